#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Routine.h"

// The hand that shows a new player the press-drag-release command on the first campaign level,
// stroking from `origin` to `destination` over and over until the player's first send removes it.
class TutorialDragger : public ml::ComponentT<TutorialDragger> {
public:
    ml::Vector2 destination{};
    ml::Vector2 origin{};

    static constexpr float kStrokeSeconds = 1.f;
    static constexpr float kRestSeconds = 0.5f;

    void Start() override;
    std::string TypeName() const override { return "TutorialDragger"; }

private:
    ml::Routine Dragging();
};
