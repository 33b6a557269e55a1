#pragma once

#include <array>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Graphic.h"
#include "playerdata/Tools.h"

class Tile;

// Short hints for the first campaign levels after the tutorial, each shown once (the ones seen
// are kept in the preferences), at the moment it applies: a plate at the bottom left that a tap
// closes and that goes by itself after a few seconds. A player who has won the campaign's fifth
// level has learnt the game and sees none of them again.
class LearningHints : public ml::ComponentT<LearningHints> {
public:
    enum Hint { Merge, EmptyLand, WeakerFirst, Speed, Perks, Share, kHintCount };
    static constexpr std::array<const char*, kHintCount> kTexts{
        TR("Send to one of your own lands to gather your strength there"),
        TR("A land you empty is easy to take: leave some people at home"),
        TR("That land is stronger than what you sent: attack a weaker neighbour first"),
        TR("The speed button at the top makes the match faster or slower"),
        TR("Open the perks with the lightning button and drag one onto a land"),
        TR("The Send button chooses how much a drag sends; the keys 1 to 4 do it too")};
    static constexpr float kShownSeconds = 9;  // unscaled: a paused or fast match reads the same
    static constexpr float kQuietSeconds = 4;  // between two hints
    static constexpr int kLastLevel = 5;       // campaign levels 1 to 5 teach

    static inline ml::Handle<LearningHints> instance;

    ml::Handle<ml::GameObject> plate;  // shown and hidden; a button that closes it
    ml::Handle<ml::Label> hintText;

    // Whether the match being played teaches: one of the first campaign levels, before the
    // campaign's fifth level has been won.
    static bool Teaches();
    // The player's send of this frame, after it left: its tile, its target and what it carried.
    static void OnPlayerSent(const Tile& from, const Tile& target, int sent);

    // The hint on the plate now, or -1.
    int Showing() const { return showing_; }
    static bool Seen(Hint h);
    void Dismiss();

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    std::string TypeName() const override { return "LearningHints"; }

private:
    void Notice(Hint h);
    void WatchTheMatch();
    void Show(Hint h);
    std::array<bool, kHintCount> pending_{};
    int showing_ = -1;
    float shownFor_ = 0;
    float quietFor_ = kQuietSeconds;
    int sends_ = 0;
    double played_ = 0;  // game time since the map was placed
};
