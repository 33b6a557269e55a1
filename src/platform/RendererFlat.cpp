// Flat colours: the renderer keeps track through the frame of where the screen's pixels are one
// known colour (the cleared background, the inside of a panel drawn over it). A translucent flat
// shape lying wholly in such a place is written unblended with the colour blending gives there
// (which SDL itself computes once for each pair of colours, probed in a one-row texture); an
// opaque shape that surely fills a big box is drawn with the box as a rectangle; a picture drawn
// over the same colour as in the last frame is copied from SDL's own pixels of that frame.
// Keeps: the known regions (for one frame), the blends SDL gave for each pair of colours, the
// pictures seen in the last frame with their pixels.
// Invalid: wherever anything else is drawn (the regions under it are forgotten), off the screen
// (render targets), and when the renderer scales or offsets its output; on renderers other than
// the software one it is never started: the probes, read-backs and copies cost more there than
// they save.
// Checked: FastDrawingTest draws the same screens with Shortcuts::flatColours off and on and
// compares every pixel, and counts the shapes and pictures it drew this way.

#include "platform/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/RendererParts.h"

namespace ml {

using namespace render;

namespace {

// Pixels a blended probe holds: more than a row of any width SDL's blitters work in, and odd, so
// that a blitter's leftover pixels are among them.
constexpr int kProbeWidth = 67;
// Pairs of colours remembered; a screen has a handful.
constexpr size_t kMostBlends = 64;
// An opaque shape that surely fills a box of this many pixels is drawn on its own, the box as a
// rectangle; smaller ones stay in their batch.
constexpr int kFilledInside = 2048;
// Pixels of pictures kept as drawn over their flat colour (a screen's logo is a hundred thousand).
constexpr long long kMostPicturePixels = 1 << 17;

FlatRegions::Box BoxOf(const SDL_Rect& r) {
    return {r.x, r.y, r.x + r.w, r.y + r.h};
}

FlatRegions::Box Intersect(const FlatRegions::Box& a, const FlatRegions::Box& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

long long Area(const FlatRegions::Box& b) {
    return (long long)(b.x1 - b.x0) * (b.y1 - b.y0);
}

// Every pixel a shape with corners within x0..x1, y0..y1 can reach (two pixels of margin: SDL
// snaps corners to its own grid), within the screen and the clip in force, which is passed back
// so that it can be restored.
FlatRegions::Box ReachedBox(SDL_Renderer* renderer, float x0, float y0, float x1, float y1, int width,
                            int height, SDL_Rect& clip, bool& clipped) {
    FlatRegions::Box box{int(std::floor(x0)) - 2, int(std::floor(y0)) - 2, int(std::ceil(x1)) + 2,
                         int(std::ceil(y1)) + 2};
    box = Intersect(box, {0, 0, width, height});
    clipped = SDL_RenderIsClipEnabled(renderer);
    if (clipped) {
        SDL_RenderGetClipRect(renderer, &clip);
        box = Intersect(box, BoxOf(clip));
    }
    return box;
}

bool SameColour(SDL_Color a, SDL_Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

}  // namespace

void SceneRenderer::StartFlat(uint32_t background, const SDL_Rect* land) {
    flat_.Clear();
    flatOn_ = false;
    flatStats_ = {};
    if (!software_ || !shortcuts_.flatColours || SDL_GetRenderTarget(renderer_)) return;
    // Only where the renderer draws in the screen's own pixels.
    float scaleX = 1, scaleY = 1;
    SDL_RenderGetScale(renderer_, &scaleX, &scaleY);
    int logicalW = 0, logicalH = 0;
    SDL_RenderGetLogicalSize(renderer_, &logicalW, &logicalH);
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    SDL_Rect viewport;
    SDL_RenderGetViewport(renderer_, &viewport);
    if (scaleX != 1 || scaleY != 1 || logicalW || logicalH || viewport.x || viewport.y ||
        viewport.w != width || viewport.h != height)
        return;
    flatOn_ = true;
    flat_.Add({0, 0, width, height}, background);
    if (land) flat_.Forget(BoxOf(*land));
}

void SceneRenderer::ForgetUnder(const SDL_Vertex* v, size_t count) {
    if (flat_.Empty() || count == 0 || SDL_GetRenderTarget(renderer_)) return;
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (size_t i = 0; i < count; ++i) {
        x0 = std::min(x0, v[i].position.x), x1 = std::max(x1, v[i].position.x);
        y0 = std::min(y0, v[i].position.y), y1 = std::max(y1, v[i].position.y);
    }
    if (!(Exact(x0, y0, x1, y1))) {
        flat_.Clear();  // too far out (or not a number) to say where it lands
        return;
    }
    // A pixel or two of margin: SDL snaps the corners to its own grid.
    flat_.Forget(
        {int(std::floor(x0)) - 2, int(std::floor(y0)) - 2, int(std::ceil(x1)) + 2, int(std::ceil(y1)) + 2});
}

void SceneRenderer::ForgetUnder(const SDL_Rect& drawn) {
    if (flat_.Empty() || SDL_GetRenderTarget(renderer_)) return;
    flat_.Forget({drawn.x - 1, drawn.y - 1, drawn.x + drawn.w + 1, drawn.y + drawn.h + 1});
}

void SceneRenderer::NoteShapeInside(const Rect& r, float radius, const Affine2D& m) {
    shapeInside_.count = 0;
    // Only a shape kept upright and unsheared is known by its boxes.
    if (m.b != 0 || m.c != 0) return;
    radius = std::clamp(radius, 0.f, std::min(r.width, r.height) / 2);
    const Rect arms[2] = {{r.x + radius, r.y, r.width - 2 * radius, r.height},
                          {r.x, r.y + radius, r.width, r.height - 2 * radius}};
    for (const Rect& arm : arms) {
        SDL_FPoint a = ToSdlPoint(m.Apply({arm.x, arm.y})), b = ToSdlPoint(m.Apply({arm.xMax(), arm.yMax()}));
        float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x), y0 = std::min(a.y, b.y),
              y1 = std::max(a.y, b.y);
        if (!(Exact(x0, y0, x1, y1))) return;
        // SDL fills the pixels whose centres lie in the shape once its corners are snapped to
        // whole pixels, which moves an edge by less than one: two pixels in from every edge are
        // filled whichever way the snapping goes.
        FlatRegions::Box box{int(std::ceil(x0)) + 2, int(std::ceil(y0)) + 2, int(std::floor(x1)) - 2,
                             int(std::floor(y1)) - 2};
        if (!box.Empty()) shapeInside_.boxes[shapeInside_.count++] = box;
    }
}

bool SceneRenderer::DrawOverFlat(const SDL_Rect& area, const SDL_Rect* clip) {
    uint32_t under = 0;
    if (flat_.Empty() || verts_->empty() || !flat_.ColourOf(BoxOf(area), under)) return false;
    const SDL_Color colour = verts_->front().color;
    for (const SDL_Vertex& v : *verts_)
        if (!SameColour(v.color, colour)) return false;
    uint32_t over = 0;
    if (!BlendedOver(under, Pack(colour), over)) return false;
    // Every pixel the piece covers turns from `under` into `over`; the rest of the area stays.
    // The clip keeps the writes inside the area, as the scratch texture's copy would.
    const SDL_Color k = Unpack(over);
    for (SDL_Vertex& v : *verts_) v.color = k;
    DrawFlatShape(BoxOf(area), over);
    SDL_RenderSetClipRect(renderer_, clip);
    ++flatStats_.shapes;
    return true;
}

bool SceneRenderer::DrawOpaqueShape(const std::vector<Vector2>& tris, const Affine2D& m, uint32_t rgba) {
    const SDL_Color c = Unpack(rgba);
    int most = 0;  // the biggest box the shape surely fills
    for (int i = 0; i < shapeInside_.count; ++i)
        most = std::max(most, int(std::min(Area(shapeInside_.boxes[i]), 1LL << 30)));
    if (most < kFilledInside || SDL_GetRenderTarget(renderer_) || tris.empty()) return false;
    Flush();
    Begin(nullptr, false);
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const Vector2& p : tris) {
        SDL_FPoint q = ToSdlPoint(m.Apply(p));
        verts_->push_back({q, c, {0, 0}});
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    if (!(Exact(x0, y0, x1, y1))) {
        Flush();
        return true;
    }
    SDL_Rect clip;
    bool clipped = false;
    FlatRegions::Box box = ReachedBox(renderer_, x0, y0, x1, y1, width, height, clip, clipped);
    if (!box.Empty()) {
        DrawFlatShape(box, rgba);
        SDL_RenderSetClipRect(renderer_, clipped ? &clip : nullptr);
    }
    verts_->clear();
    return true;
}

void SceneRenderer::DrawFlatShape(const FlatRegions::Box& whole, uint32_t rgba) {
    const SDL_Color k = Unpack(rgba);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    FlatRegions::Box inside{0, 0, 0, 0};  // the biggest box the shape surely fills
    for (int i = 0; i < shapeInside_.count; ++i) {
        FlatRegions::Box b = Intersect(shapeInside_.boxes[i], whole);
        if (!b.Empty() && (inside.Empty() || Area(b) > Area(inside))) inside = b;
    }
    if (inside.Empty()) {
        DrawClipped(whole);
    } else {
        // The box is filled as a rectangle, which costs SDL a fraction of testing its pixels
        // against the triangles; the triangles then draw the rim around it.
        SDL_Rect fill{inside.x0, inside.y0, inside.x1 - inside.x0, inside.y1 - inside.y0};
        SDL_Rect all{whole.x0, whole.y0, whole.x1 - whole.x0, whole.y1 - whole.y0};
        SDL_RenderSetClipRect(renderer_, &all);
        SDL_SetRenderDrawColor(renderer_, k.r, k.g, k.b, k.a);
        SDL_RenderFillRect(renderer_, &fill);
        DrawClipped({whole.x0, whole.y0, whole.x1, inside.y0});
        DrawClipped({whole.x0, inside.y1, whole.x1, whole.y1});
        DrawClipped({whole.x0, inside.y0, inside.x0, inside.y1});
        DrawClipped({inside.x1, inside.y0, whole.x1, inside.y1});
    }
    verts_->clear();
    flat_.Forget(whole);
    for (int i = 0; i < shapeInside_.count; ++i) flat_.Add(Intersect(shapeInside_.boxes[i], whole), rgba);
}

void SceneRenderer::DrawClipped(const FlatRegions::Box& box) {
    if (box.Empty()) return;
    SDL_Rect r{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
    SDL_RenderSetClipRect(renderer_, &r);
    SubmitUntextured(verts_->data(), verts_->size(), kBandedFanTriangleBox);
}

bool SceneRenderer::DrawPictureOverFlat(SDL_Texture* source) {
    if (SDL_GetRenderTarget(renderer_)) return false;
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const SDL_Vertex& v : *verts_) {
        x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
        y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
    }
    if (!(Exact(x0, y0, x1, y1))) return false;
    SDL_Rect clip;
    bool clipped = false;
    FlatRegions::Box box = ReachedBox(renderer_, x0, y0, x1, y1, width, height, clip, clipped);
    uint32_t under = 0;
    if (box.Empty() || !flat_.ColourOf(box, under)) return false;
    const SDL_Rect area{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
    auto same = [&](const Picture& p) {
        return p.source == source && p.under == under && p.area.x0 == box.x0 && p.area.y0 == box.y0 &&
               p.area.x1 == box.x1 && p.area.y1 == box.y1 && p.vertices.size() == verts_->size() &&
               std::equal(p.vertices.begin(), p.vertices.end(), verts_->begin(),
                          [](const SDL_Vertex& a, const SDL_Vertex& b) {
                              return a.position.x == b.position.x && a.position.y == b.position.y &&
                                     SameColour(a.color, b.color) && a.tex_coord.x == b.tex_coord.x &&
                                     a.tex_coord.y == b.tex_coord.y;
                          });
    };
    auto it = std::find_if(pictures_.begin(), pictures_.end(), same);
    if (it != pictures_.end() && it->pixels) {
        // SDL's own pixels from a frame that drew the same picture over the same colour.
        verts_->clear();
        SDL_Rect from{0, 0, area.w, area.h};
        SDL_RenderCopy(renderer_, it->pixels, &from, &area);
        ++flatStats_.pictures;
    } else {
        SDL_RenderSetClipRect(renderer_, &area);
        SDL_RenderGeometry(renderer_, source, verts_->data(), int(verts_->size()), nullptr, 0);
        SDL_RenderSetClipRect(renderer_, clipped ? &clip : nullptr);
        if (it == pictures_.end()) {
            // Seen once: kept only by its description. A picture that changes every frame is
            // never copied back.
            pictures_.push_back({source, under, box, *verts_, nullptr});
            it = pictures_.end() - 1;
        } else {
            it->pixels = CapturePicture(area);
        }
        verts_->clear();
    }
    it->used = true;
    flat_.Forget(box);
    return true;
}

SDL_Texture* SceneRenderer::CapturePicture(const SDL_Rect& area) {
    long long held = 0;
    for (const Picture& p : pictures_)
        if (p.pixels) held += Area(p.area);
    if (held + (long long)area.w * area.h > kMostPicturePixels) return nullptr;
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    if (SDL_Window* window = SDL_RenderGetWindow(renderer_))
        if (SDL_Surface* surface = SDL_GetWindowSurface(window)) format = surface->format->format;
    SDL_Texture* texture = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, area.w, area.h);
    if (!texture) return nullptr;
    void* pixels = nullptr;
    int pitch = 0;
    bool read = SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0 &&
                SDL_RenderReadPixels(renderer_, &area, format, pixels, pitch) == 0;
    if (pixels) SDL_UnlockTexture(texture);
    if (!read) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    return texture;
}

void SceneRenderer::KeepUsedPictures() {
    for (Picture& p : pictures_)
        if (!p.used && p.pixels) SDL_DestroyTexture(p.pixels);
    pictures_.erase(
        std::remove_if(pictures_.begin(), pictures_.end(), [](const Picture& p) { return !p.used; }),
        pictures_.end());
    for (Picture& p : pictures_) p.used = false;
}

bool SceneRenderer::BlendedOver(uint32_t under, uint32_t colour, uint32_t& result) {
    for (const Blend& b : blends_)
        if (b.under == under && b.colour == colour) {
            result = b.result;
            return b.exact;
        }
    Blend b{under, colour, 0, false};
    b.exact = ProbeBlend(under, colour, b.result);
    if (blends_.size() >= kMostBlends) blends_.clear();
    blends_.push_back(b);
    result = b.result;
    return b.exact;
}

bool SceneRenderer::ProbeBlend(uint32_t under, uint32_t colour, uint32_t& result) {
    // A row of the screen's format filled with `under`, and a scratch row of `colour` blended
    // over it as the scratch texture is; the answer is read back, and must also be what
    // writing it unblended leaves.
    if (!probeTarget_) {
        Uint32 format = SDL_PIXELFORMAT_ARGB8888;
        if (SDL_Window* window = SDL_RenderGetWindow(renderer_))
            if (SDL_Surface* surface = SDL_GetWindowSurface(window)) format = surface->format->format;
        probeTarget_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, kProbeWidth, 1);
        probeScratch_ =
            SDL_CreateTexture(renderer_, ScratchFormat(renderer_), SDL_TEXTUREACCESS_TARGET, kProbeWidth, 1);
        if (probeTarget_) SDL_SetTextureBlendMode(probeTarget_, SDL_BLENDMODE_NONE);
        if (probeScratch_) SDL_SetTextureBlendMode(probeScratch_, SDL_BLENDMODE_BLEND);
    }
    if (!probeTarget_ || !probeScratch_) return false;
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    SDL_Rect clip;
    bool clipped = SDL_RenderIsClipEnabled(renderer_);
    if (clipped) SDL_RenderGetClipRect(renderer_, &clip);
    auto fill = [&](SDL_Texture* texture, uint32_t rgba) {
        SDL_Color c = Unpack(rgba);
        SDL_SetRenderTarget(renderer_, texture);
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRect(renderer_, nullptr);
    };
    Uint32 row[kProbeWidth];
    const SDL_Rect all{0, 0, kProbeWidth, 1};
    auto read = [&] {
        return SDL_RenderReadPixels(renderer_, &all, SDL_PIXELFORMAT_ARGB8888, row, int(sizeof row)) == 0 &&
               std::all_of(row, row + kProbeWidth, [&](Uint32 p) { return p == row[0]; });
    };
    fill(probeTarget_, under);
    fill(probeScratch_, colour);
    SDL_SetRenderTarget(renderer_, probeTarget_);
    SDL_RenderCopy(renderer_, probeScratch_, nullptr, nullptr);
    bool exact = read();
    const Uint32 blended = row[0];
    result = uint32_t((blended >> 16) & 0xff) << 24 | uint32_t((blended >> 8) & 0xff) << 16 |
             uint32_t(blended & 0xff) << 8 | (blended >> 24);
    if (exact) {
        fill(probeTarget_, result);
        exact = read() && row[0] == blended;
    }
    SDL_SetRenderTarget(renderer_, target);
    SDL_RenderSetClipRect(renderer_, clipped ? &clip : nullptr);
    return exact;
}

}  // namespace ml
