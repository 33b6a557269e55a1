#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/EventSystem.h"

// On a button that can be greyed out: a press while it is not interactable shows, for a moment,
// why it cannot be used ("Win the tutorial first"), instead of doing nothing.
class LockedHint : public ml::ComponentT<LockedHint>, public ml::IPointerHandler {
public:
    std::string reason;  // English; translated when shown

    void OnPointerClick(const ml::PointerEventData& data) override;
    std::string TypeName() const override { return "LockedHint"; }
    // Puts the hint on the button's object (or changes its reason).
    static void Attach(ml::Component* button, const std::string& reason);
};

// A short line over the current scene that fades by itself after a few seconds; a new one
// replaces the one showing.
class Toast : public ml::ComponentT<Toast> {
public:
    static constexpr float kSeconds = 2.5f;
    float shownFor = 0;

    void Update() override;
    std::string TypeName() const override { return "Toast"; }
    static Toast* Show(const std::string& text);
};
