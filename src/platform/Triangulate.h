#pragma once

#include <vector>

#include "platform/Math.h"

namespace ml {

// Ear clipping for the simple (possibly concave) outlines of map regions and UI shapes.
// Returns a flat triangle list (three points per triangle, counter-clockwise). Repeated points,
// collinear runs and slivers are dropped first; an outline that encloses no area, has fewer than
// three distinct corners or contains non-finite coordinates gives no triangles. A
// self-intersecting outline still yields triangles (what can be clipped) and never hangs.
std::vector<Vector2> Triangulate(const std::vector<Vector2>& outline);

// Signed area (positive for counter-clockwise outlines).
double SignedArea(const std::vector<Vector2>& outline);

// Triangles of a band `width` wide centred on the closed outline, with mitred corners (sharp
// corners are cut back so a spike never shoots far past the shape).
std::vector<Vector2> OutlineStrip(const std::vector<Vector2>& outline, float width);

}  // namespace ml
