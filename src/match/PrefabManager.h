#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Object.h"

namespace ml {
class AudioSource;
}

// The run-long holder of the object templates the game instantiates (population displays,
// units, effects, popups) and of the click sound. Created with the main menu; the copy that
// every later entry into the main menu creates removes itself, so the first holder and its
// templates serve the whole run. The templates are built in code by the scene builders.
class PrefabManager : public ml::ComponentT<PrefabManager> {
public:
    ml::Handle<ml::GameObject> tilePopulationDisplay;  // every tile's population label
    ml::Handle<ml::GameObject> movingPopulation;       // one per unit sent
    ml::Handle<ml::GameObject> perkTriggerEffect;      // reinforcement and capacity perks
    ml::Handle<ml::GameObject> bombExplosion;          // the bomb perk
    ml::Handle<ml::GameObject> tutorialDragger;        // hand on the first campaign level
    ml::Handle<ml::GameObject> downloadMapUI;          // community browser entry chosen
    ml::Handle<ml::GameObject> uploadMapUI;            // map editor screen's upload button
    ml::Handle<ml::GameObject> gameOverPopup;
    ml::Handle<ml::GameObject> recordPopup;   // the win popup's record button
    ml::Handle<ml::GameObject> recordsPopup;  // a map's records, from level select and the browser
    ml::Handle<ml::GameObject> showAdPopup;
    ml::Handle<ml::GameObject> showRewardPopup;
    ml::Handle<ml::GameObject> messagesPopup;
    ml::Handle<ml::AudioSource> buttonSound;  // played by UISound

    // The live holder; empty until the first one is created and again once it is gone.
    static inline ml::Handle<PrefabManager> instance;

    // On creation: survives scene loads; a second holder destroys its own object at once.
    void Awake() override;
    std::string TypeName() const override { return "PrefabManager"; }
};
