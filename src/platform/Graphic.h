#pragma once

#include <algorithm>
#include <string>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Text.h"

namespace ml {

// Something drawn in a canvas inside its RectTransform. Drawn in hierarchy order (children
// over parents, later siblings over earlier ones); pointer hits go to the topmost graphic
// with raycastTarget set.
class Graphic : public Component {
public:
    Color color = Color::White();  // stored as given; clamped when drawn
    bool raycastTarget = true;
};

// A filled rectangle (optionally rounded) or a picture from Resources/Images, tinted by color.
class Image : public ComponentT<Image, Graphic> {
public:
    enum class FillMethod { None, Horizontal, Vertical, Radial360 };
    std::string sprite;      // image resource path ("Images/Bomb"); empty = plain colour
    float cornerRadius = 0;  // canvas units
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1;  // 0..1, for fill methods other than None
    bool preserveAspect = false;
    std::string TypeName() const override { return "Image"; }

private:
    friend class SceneRenderer;
    // The drawer's triangles for this shape, made again only when what they come from changes
    // (a map's thousands of population boxes are drawn each frame).
    struct Shape {
        Rect rect{};
        float radius = -1, pixelsPerUnit = 0, amount = 0;
        FillMethod method = FillMethod::None;
        std::vector<Vector2> triangles;
    };
    mutable Shape shape_;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// Text in any script: shaped, with a font picked per script, in the visual order of its
// directions. fontSize is in canvas units. Lines break only where the script allows; text wider
// than the rectangle (or taller, with shrinkToFit) shrinks as a whole, to half its size in the
// world and to kMinReadablePixels on the screen, and is cut with an ellipsis below that.
class Label : public ComponentT<Label, Graphic> {
public:
    std::string text;
    float fontSize = 36;
    bool bold = false;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = true;          // wrap at the rectangle's width
    bool shrinkToFit = false;  // also shrink until the lines fit the rectangle's height
    int pixelCap = 0;          // the largest pixel size drawn (a row sharing one size sets it); 0: none
    Label() { raycastTarget = false; }
    // How the text goes into a box of that many pixels at a pixel size (the renderer's and the
    // layout checks' one rule).
    TextFit FitAt(int px, float boxWidth, float boxHeight, bool inWorld) const {
        TextFit fit;
        fit.pixelSize = pixelCap > 0 ? std::min(px, pixelCap) : px;
        fit.minPixelSize = inWorld ? std::max(1, px / 2) : 0;
        fit.bold = bold;
        fit.boxWidth = boxWidth;
        fit.boxHeight = boxHeight;
        fit.wrap = wrap;
        fit.shrinkToHeight = shrinkToFit;
        return fit;
    }
    std::string TypeName() const override { return "Label"; }
};

// Clips the drawing of its object and every descendant to its RectTransform's rectangle (scroll
// lists). Masks nest: a masked child of a mask is clipped to both.
class RectMask : public ComponentT<RectMask> {
public:
    std::string TypeName() const override { return "RectMask"; }
};

}  // namespace ml
