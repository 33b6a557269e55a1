// Scratch blending: a translucent set of triangles that share no pixel (a fan or pie of one
// convex shape, a ring) is written unblended into a scratch texture and that is blended over the
// target once, instead of SDL's software renderer blending each triangle through a scratch
// surface of its own.
// Keeps: the scratch texture, as big as the biggest piece blended so far (in steps).
// Invalid: for sets whose snapped corners fold a triangle over (pixels covered twice), that may
// hold a pair SDL draws as a rectangle from unsnapped corners unless shifted exactly, or lie too
// far out to shift by whole pixels: those are blended triangle by triangle.
// Checked: FastDrawingTest draws the same scenes with Shortcuts::scratchBlending off and on and
// compares every pixel. Only on the software renderer, where blending is what costs.

#include "platform/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/RendererParts.h"

namespace ml {

using namespace render;

bool SceneRenderer::PrepareScratch(int width, int height) {
    if (scratch_ && scratchWidth_ >= width && scratchHeight_ >= height) return true;
    if (scratch_) SDL_DestroyTexture(scratch_);
    // Only as big as the biggest piece blended so far (in steps, so that it is seldom made
    // again): on most screens that is far less than the whole target.
    auto step = [](int v) { return (v + kScratchStep - 1) / kScratchStep * kScratchStep; };
    scratchWidth_ = std::max(step(width), scratchWidth_);
    scratchHeight_ = std::max(step(height), scratchHeight_);
    scratch_ = SDL_CreateTexture(renderer_, ScratchFormat(renderer_), SDL_TEXTUREACCESS_TARGET, scratchWidth_,
                                 scratchHeight_);
    if (!scratch_) {
        scratchWidth_ = scratchHeight_ = 0;
        return false;
    }
    SDL_SetTextureBlendMode(scratch_, SDL_BLENDMODE_BLEND);
    return true;
}

void SceneRenderer::FlushDisjointBlended() {
    int width = 0, height = 0;
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    if (target)
        SDL_QueryTexture(target, nullptr, nullptr, &width, &height);
    else
        SDL_GetRendererOutputSize(renderer_, &width, &height);
    if (verts_->empty() || width <= 0 || height <= 0 || !SameTurnWhenSnapped(*verts_)) {
        Flush();
        return;
    }
    // The pixels the triangles can reach, within the target and the clip in force.
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const SDL_Vertex& v : *verts_) {
        x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
        y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
    }
    if (!(Exact(x0, y0, x1, y1))) {
        Flush();
        return;
    }
    SDL_Rect area{int(std::clamp(std::floor(x0) - 1, 0.f, float(width))),
                  int(std::clamp(std::floor(y0) - 1, 0.f, float(height))), 0, 0};
    area.w = int(std::clamp(std::ceil(x1) + 2, 0.f, float(width))) - area.x;
    area.h = int(std::clamp(std::ceil(y1) + 2, 0.f, float(height))) - area.y;
    const int cornerX = area.x, cornerY = area.y;  // every corner is a pixel past these, or they are 0
    SDL_Rect clip;
    bool clipped = SDL_RenderIsClipEnabled(renderer_);
    if (clipped) {
        SDL_RenderGetClipRect(renderer_, &clip);
        if (!SDL_IntersectRect(&area, &clip, &area)) area.w = 0;
    }
    if (area.w <= 0 || area.h <= 0) {
        verts_->clear();
        return;
    }
    if (!target && DrawOverFlat(area, clipped ? &clip : nullptr)) return;
    // The piece goes through the scratch texture shifted by whole pixels. SDL truncates each
    // corner to a whole pixel: truncated here first, the corners are whole numbers that every
    // shift keeps exactly, and the piece goes a band of rows at a time. But SDL draws two
    // triangles that make an axis-aligned rectangle as one rectangle, from unsnapped corners
    // (and truncated corners could make one where there was none):
    // a piece that may hold such a pair is shifted whole to the corner of its bounds, so that
    // no coordinate turns negative and each truncates as it would unshifted.
    const bool banded = !MayHoldRectangle(verts_->data(), verts_->size(), false) &&
                        !MayHoldRectangle(verts_->data(), verts_->size(), true);
    const int shiftX = banded ? area.x : cornerX;
    const int bandRows = banded ? std::min(area.h, kScratchRows) : area.y + area.h - cornerY;
    if (!PrepareScratch(area.x + area.w - shiftX, bandRows)) {
        Flush();
        return;
    }
    for (SDL_Vertex& v : *verts_) {
        if (banded) v.position.x = std::trunc(v.position.x), v.position.y = std::trunc(v.position.y);
        v.position.x -= float(shiftX);
    }
    int shiftedY = 0;  // rows the corners are shifted up by so far
    for (int y = area.y; y < area.y + area.h; y += bandRows) {
        const int shiftY = banded ? y : cornerY;
        SDL_Rect band{area.x, y, area.w, std::min(bandRows, area.y + area.h - y)};
        SDL_Rect local{area.x - shiftX, y - shiftY, band.w, band.h};
        for (SDL_Vertex& v : *verts_) v.position.y -= float(shiftY - shiftedY);
        shiftedY = shiftY;
        SDL_SetRenderTarget(renderer_, scratch_);
        SDL_RenderSetClipRect(renderer_, &local);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderFillRect(renderer_, &local);
        SubmitUntextured(verts_->data(), verts_->size(), kBandedFanTriangleBox);
        SDL_SetRenderTarget(renderer_, target);
        SDL_RenderSetClipRect(renderer_, clipped ? &clip : nullptr);
        SDL_RenderCopy(renderer_, scratch_, &local, &band);
    }
    verts_->clear();
    if (!target) ForgetUnder(area);
}

}  // namespace ml
