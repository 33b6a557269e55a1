// Banding: the software rasterizer tests every pixel of a triangle's bounding box, so a long
// thin triangle across a big shape (a fan of a rounded panel has dozens) costs the whole panel.
// Such a triangle is sent once per band of kBandRows rows, clipped to where it lies in that band.
// Keeps: nothing between calls.
// Invalid: never for the pixels (the clip only narrows what SDL looks at; the bands partition the
// rows, with margins for SDL's snapping), but it pays only on the software renderer, which is
// the only one it runs on.
// Checked: FastDrawingTest draws the same scenes with Shortcuts::banding off and on and compares
// every pixel.

#include "platform/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/RendererParts.h"

namespace ml {

using namespace render;

void SceneRenderer::SubmitUntextured(const SDL_Vertex* v, size_t count, float bandedBox) {
    if (!software_ || !shortcuts_.banding) {
        SDL_RenderGeometry(renderer_, nullptr, v, int(count), nullptr, 0);
        return;
    }
    // The software rasterizer tests every pixel of a triangle's bounding box (and blends a
    // scratch surface that size): a long thin triangle across a big shape, as a fan of a
    // rounded panel has dozens of, costs the whole panel each time. Such a triangle is sent
    // once per band of rows, clipped to where it lies in that band. The clip only narrows
    // what SDL looks at; every pixel it touches comes out as without it.
    size_t runStart = 0;
    SDL_Rect clip{};
    bool clipped = false, clipRead = false;
    for (size_t t = 0; t + 3 <= count; t += 3) {
        const SDL_FPoint& a = v[t].position;
        const SDL_FPoint& b = v[t + 1].position;
        const SDL_FPoint& c = v[t + 2].position;
        float w = std::max({a.x, b.x, c.x}) - std::min({a.x, b.x, c.x});
        float h = std::max({a.y, b.y, c.y}) - std::min({a.y, b.y, c.y});
        float area = std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
        if (!(w * h > bandedBox && w * h > kBandedTriangleWaste * area && h > 2 * kBandRows)) continue;
        if (t > runStart) SDL_RenderGeometry(renderer_, nullptr, v + runStart, int(t - runStart), nullptr, 0);
        runStart = t + 3;
        if (!clipRead) {
            clipped = SDL_RenderIsClipEnabled(renderer_);
            if (clipped) SDL_RenderGetClipRect(renderer_, &clip);
            clipRead = true;
        }
        SubmitBanded(v + t, clipped ? &clip : nullptr);
        SDL_RenderSetClipRect(renderer_, clipped ? &clip : nullptr);
    }
    if (count > runStart)
        SDL_RenderGeometry(renderer_, nullptr, v + runStart, int(count - runStart), nullptr, 0);
}

void SceneRenderer::SubmitBanded(const SDL_Vertex* tri, const SDL_Rect* clip) {
    const SDL_FPoint p[3] = {tri[0].position, tri[1].position, tri[2].position};
    float top = std::min({p[0].y, p[1].y, p[2].y});
    float bottom = std::max({p[0].y, p[1].y, p[2].y});
    if (!std::isfinite(top) || !std::isfinite(bottom)) return;
    // The x extent of the triangle between two heights: its corners in that span and where its
    // edges cross the span's ends.
    auto extent = [&](float ya, float yb, float& x0, float& x1) {
        x0 = INFINITY, x1 = -INFINITY;
        for (int i = 0; i < 3; ++i) {
            const SDL_FPoint& a = p[i];
            const SDL_FPoint& b = p[(i + 1) % 3];
            if (a.y >= ya && a.y <= yb) x0 = std::min(x0, a.x), x1 = std::max(x1, a.x);
            for (float y : {ya, yb})
                if ((a.y < y && b.y > y) || (a.y > y && b.y < y)) {
                    float x = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                }
        }
        return x0 <= x1;
    };
    // Rows partition the bands, so no pixel is drawn twice; margins of two pixels cover SDL
    // snapping the corners to its own grid.
    int first = int(std::floor(top)) - 2, last = int(std::ceil(bottom)) + 2;
    for (int y = first; y < last; y += kBandRows) {
        int y1 = std::min(y + kBandRows, last);
        float x0, x1;
        if (!extent(float(y - 2), float(y1 + 2), x0, x1)) continue;
        SDL_Rect r{int(std::floor(x0)) - 2, y, 0, y1 - y};
        r.w = int(std::ceil(x1)) + 2 - r.x;
        if (clip && !SDL_IntersectRect(&r, clip, &r)) continue;
        if (r.w <= 0 || r.h <= 0) continue;
        SDL_RenderSetClipRect(renderer_, &r);
        SDL_RenderGeometry(renderer_, nullptr, tri, 3, nullptr, 0);
    }
}

}  // namespace ml
