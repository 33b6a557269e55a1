#pragma once

#include "platform/Math.h"

namespace ml {

// Size of the drawable area in pixels and the part of it not covered by notches or rounded
// corners. The back end keeps these current; tests set them directly.
struct Screen {
    static inline int width = 1280;
    static inline int height = 720;
    static inline Rect safeArea{0, 0, 1280, 720};
    static void SetSize(int w, int h, Rect safe) {
        width = w;
        height = h;
        safeArea = safe;
    }
    static void SetSize(int w, int h) { SetSize(w, h, Rect{0, 0, float(w), float(h)}); }
};

}  // namespace ml
