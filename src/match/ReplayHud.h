#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Graphic.h"

namespace ml {
class Button;
class SpriteRenderer;
}  // namespace ml

// The match scene's controls for a replay being watched: the banner at the top (the map, or
// why the replay stopped), the jumps a minute back and ahead, the speed button naming the
// replay's speed, and a short arrow from a tile to its target for each of the player's sends as
// it happened. The match's own controls a watcher cannot use (perks, rating) go. Outside a
// replay the whole panel goes at the start.
class ReplayHud : public ml::ComponentT<ReplayHud> {
public:
    static constexpr float kJumpSeconds = 60;
    static constexpr float kFlashSeconds = 0.7f;  // how long a send's arrow shows (wall time)

    // --- set by the scene ---
    ml::Handle<ml::Label> banner;
    ml::Handle<ml::Label> speedLabel;  // the speed button's label
    ml::Handle<ml::Label> clock;       // the replay's time, and its length

    void Start() override;
    void Update() override;
    std::string TypeName() const override { return "ReplayHud"; }

private:
    struct Flash {
        ml::Handle<ml::GameObject> arrow;
        ml::Handle<ml::SpriteRenderer> body, head;
        double shownAt = -1;
    };
    void HideMatchControls();
    void ShowSends();
    Flash& FreeFlash();
    std::vector<Flash> flashes_;
};
