#pragma once

#include "platform/Canvas.h"
#include "platform/Event.h"
#include "platform/ui/Selectable.h"

namespace ml {

// A value between a minimum and a maximum chosen by dragging a handle along a track. A press
// on the track moves the handle there; a press on the handle keeps the grab point under the
// pointer. `fillRect` spans from the start to the value, `handleRect` sits at the value; both
// move inside their parent rectangles, and the handle's parent is the area the pointer maps to.
class Slider : public ComponentT<Slider, Selectable> {
public:
    Handle<RectTransform> fillRect;
    Handle<RectTransform> handleRect;
    SlideDirection direction = SlideDirection::LeftToRight;
    Event<float> onValueChanged;

    float GetValue() const { return value_; }
    // Clamped into the range (and rounded with whole numbers on); fires onValueChanged when the
    // stored value changes, from code as from the pointer.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    float GetNormalizedValue() const;
    void SetNormalizedValue(float t);

    float GetMinValue() const { return minValue_; }
    float GetMaxValue() const { return maxValue_; }
    bool GetWholeNumbers() const { return wholeNumbers_; }
    // Changing the range or rounding re-clamps the value (firing onValueChanged if it moves).
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetWholeNumbers(bool whole);

    void Start() override;
    void OnPointerDown(const PointerEventData& data) override;
    void OnDrag(const PointerEventData& data) override;
    std::string TypeName() const override { return "Slider"; }

private:
    float Clamp(float v) const;
    void Set(float v, bool notify);
    void MoveTo(Vector2 screen);
    void UpdateVisuals();
    Rect AreaRect() const;

    float minValue_ = 0, maxValue_ = 1;
    bool wholeNumbers_ = false;
    float value_ = 0;
    float grabOffset_ = 0;  // pointer minus handle centre along the axis, in pixels
};

}  // namespace ml
