#pragma once

#include "platform/Event.h"
#include "platform/ui/Selectable.h"

namespace ml {

// A control that raises onClick when the pointer goes down and up on it while it is
// interactable. The click comes in the frame's input phase, before any game Update.
// Listeners are copied with the button when a template is instantiated: a listener that
// captures Handle<T> values (not raw pointers) points at the copies inside the new tree.
class Button : public ComponentT<Button, Selectable> {
public:
    Event<> onClick;

    void OnPointerClick(const PointerEventData& data) override;
    // Clicks the button from code, as a pointer click would (nothing while not interactable).
    void Press();

    std::string TypeName() const override { return "Button"; }
};

}  // namespace ml
