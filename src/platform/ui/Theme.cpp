#include "platform/ui/Theme.h"

#include "platform/ui/Selectable.h"

namespace ml::ui {

Color StateColor(Color normal, SelectionState state) {
    auto gain = [&](float k) { return Color{normal.r * k, normal.g * k, normal.b * k, normal.a}; };
    switch (state) {
        case SelectionState::Normal: return normal;
        case SelectionState::Highlighted: return gain(Theme::highlightedGain);
        case SelectionState::Pressed: return gain(Theme::pressedGain);
        case SelectionState::Disabled: {
            float grey = 0.299f * normal.r + 0.587f * normal.g + 0.114f * normal.b;
            auto mix = [&](float c) {
                return (grey + (c - grey) * Theme::disabledSaturation) * Theme::disabledGain;
            };
            return {mix(normal.r), mix(normal.g), mix(normal.b), normal.a};
        }
    }
    return normal;
}

}  // namespace ml::ui
