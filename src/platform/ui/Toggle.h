#pragma once

#include "platform/Event.h"
#include "platform/ui/Selectable.h"

namespace ml {

// An on/off switch flipped by a click. `graphic` (the check mark) is shown while on.
class Toggle : public ComponentT<Toggle, Selectable> {
public:
    Handle<Graphic> graphic;
    Event<bool> onValueChanged;

    bool IsOn() const { return isOn_; }
    // Fires onValueChanged when the state changes, from code as from a click.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    void Start() override;
    void OnPointerClick(const PointerEventData&) override;
    std::string TypeName() const override { return "Toggle"; }

private:
    void ShowGraphic();
    bool isOn_ = false;
};

}  // namespace ml
