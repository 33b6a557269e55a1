#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/EventSystem.h"
#include "platform/Graphic.h"
#include "platform/ui/Button.h"

// Gives a button its pressed and disabled looks by the transparency of its labels and images:
// alpha 0.7 while pressed, 0.55 (labels) and 0.5 (images) while not interactable, 1 otherwise.
// Placed only on objects that carry a Button.
class ButtonDimmer : public ml::ComponentT<ButtonDimmer>, public ml::IPointerHandler {
public:
    static constexpr float kPressedAlpha = 0.7f;
    static constexpr float kDisabledTextAlpha = 0.55f;
    static constexpr float kDisabledImageAlpha = 0.5f;

    bool includeAllChildren = false;  // also dim every label and image of the object and its children
    std::vector<ml::Handle<ml::Label>> dimTexts;
    std::vector<ml::Handle<ml::Image>> dimImages;
    ml::Handle<ml::Button> self;
    bool deltaInteractable = true;  // the button's interactable state in the previous frame

    // Takes the button; with includeAllChildren appends the labels and images of the object and
    // its active children (entries already listed stay, so one may appear twice).
    void Start() override;
    // Dims or restores on a change of the button's interactable state since the last frame; a
    // button that starts non-interactable is dimmed in its first frame.
    void Update() override;
    void OnPointerDown(const ml::PointerEventData&) override;
    void OnPointerUp(const ml::PointerEventData&) override;
    std::string TypeName() const override { return "ButtonDimmer"; }

private:
    void SetAlpha(float textAlpha, float imageAlpha);
};
