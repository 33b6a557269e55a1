#pragma once

#include "platform/Component.h"

namespace ml {

class Label;

// Gives the shrinking captions of the buttons below its object (a row, a grid, a card of
// actions) one text size: the smallest that each of them would shrink to on its own, so that one long
// caption does not leave its neighbours looking larger. Follows text, language and screen
// changes every frame; the sizes come from the text layer's cache.
class SharedTextSize : public ComponentT<SharedTextSize> {
public:
    void Update() override { Apply(); }
    std::string TypeName() const override { return "SharedTextSize"; }

    // Sets the shared size now (the engine calls it every frame).
    void Apply();
    // The pixel size a label draws at on its own, in its current place on the screen; 0 when
    // it is not on the screen.
    static int OwnPixelSize(const Label& label);
};

}  // namespace ml
