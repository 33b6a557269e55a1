// The land cache: the land (the leading run of polygon sprites in drawing order, under
// everything else) is kept in a texture of its own, copied to the screen each frame. Only the
// regions of sprites whose colour, mesh, place or presence changed are drawn again, clipped, with
// every sprite reaching into them in drawing order.
// Keeps: the texture (the part of the screen the land's sprites cover), and each sprite's mesh in
// screen space with the versions and colours it was drawn with.
// Invalid: when the camera, the screen size or the background changes, the drawing order
// changes, a sprite moves out of the part the texture holds, too many regions changed (then it
// is drawn again in full), or the render targets were lost (InvalidateLand).
// Checked: FastDrawingTest draws the same maps with Shortcuts::landCache off and on, changing
// tiles between frames, and compares every pixel; LastLandStats says what was drawn again.

#include "platform/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/Log.h"

#include "platform/RendererParts.h"

namespace ml {

using namespace render;

namespace {

bool SameView(const Affine2D& a, const Affine2D& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}

// Beyond this many separate regions, or this share of the screen, the land is drawn again in
// full: the region bookkeeping would cost more than it saves.
constexpr size_t kMostDirtyRegions = 48;
constexpr double kMostDirtyShare = 0.6;

}  // namespace

bool SceneRenderer::PrepareLandTexture(int width, int height) {
    if (land_.texture && land_.textureWidth >= width && land_.textureHeight >= height) return true;
    if (land_.texture) SDL_DestroyTexture(land_.texture);
    land_.texture = nullptr;
    land_.textureWidth = land_.textureHeight = 0;
    land_.valid = false;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) != 0 || !(info.flags & SDL_RENDERER_TARGETTEXTURE)) {
        cacheLand_ = false;
        return false;
    }
    // On the software renderer the cache takes the window's own pixel format, so that what is
    // blended into it comes out exactly as it would on the screen.
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    if (info.flags & SDL_RENDERER_SOFTWARE)
        if (SDL_Window* window = SDL_RenderGetWindow(renderer_))
            if (SDL_Surface* surface = SDL_GetWindowSurface(window)) format = surface->format->format;
    land_.texture = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!land_.texture) {
        Log::Warning(std::string("cannot cache the land, drawing it every frame: ") + SDL_GetError());
        cacheLand_ = false;
        return false;
    }
    SDL_SetTextureBlendMode(land_.texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(land_.texture, SDL_ScaleModeNearest);
    land_.textureWidth = width;
    land_.textureHeight = height;
    return true;
}

void SceneRenderer::PlaceLandSprite(LandSprite& entry, const Affine2D& view) const {
    const PolygonSprite* poly = entry.sprite;
    Affine2D m = view * poly->transform()->LocalToWorldMatrix();
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    auto place = [&](const std::vector<Vector2>& tris, std::vector<Vector2>& out) {
        out.clear();
        out.reserve(tris.size());
        for (const Vector2& p : tris) {
            SDL_FPoint q = ToSdlPoint(m.Apply(p));
            out.push_back({q.x, q.y});
            x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        }
    };
    place(poly->FillTriangles(), entry.fillPoints);
    if (poly->outlineWidth > 0)
        place(poly->OutlineTriangles(), entry.outlinePoints);
    else
        entry.outlinePoints.clear();
    entry.exact = entry.fillPoints.empty() && entry.outlinePoints.empty();
    if (!entry.exact) entry.exact = Exact(x0, x1, y0, y1);
    if (entry.fillPoints.empty() && entry.outlinePoints.empty()) {
        entry.x0 = entry.y0 = entry.x1 = entry.y1 = 0;
    } else if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) {
        entry.x0 = entry.y0 = 0, entry.x1 = land_.width, entry.y1 = land_.height;
    } else {
        // A pixel or two of margin: SDL rounds the corners to its own grid.
        auto clampX = [&](float v) { return int(std::clamp(v, 0.f, float(land_.width))); };
        auto clampY = [&](float v) { return int(std::clamp(v, 0.f, float(land_.height))); };
        entry.x0 = clampX(std::floor(x0) - 2), entry.x1 = clampX(std::ceil(x1) + 2);
        entry.y0 = clampY(std::floor(y0) - 2), entry.y1 = clampY(std::ceil(y1) + 2);
    }
}

void SceneRenderer::DrawLandSprite(const LandSprite& entry) {
    // Into the texture, whose corner is at (x, y) of the target: a shift by whole pixels that
    // keeps every corner where SDL truncates it, as none is left of or above that corner
    // unless it is 0.
    PushPoints(entry.fillPoints, entry.fill, float(land_.x), float(land_.y));
    PushPoints(entry.outlinePoints, entry.outline, float(land_.x), float(land_.y));
    ++landStats_.spritesDrawn;
}

namespace {

// Adds a region, merging it with every region it touches.
template <class Region>
void AddRegion(std::vector<Region>& regions, Region r) {
    if (r.x1 <= r.x0 || r.y1 <= r.y0) return;
    for (size_t i = 0; i < regions.size();) {
        const Region& o = regions[i];
        if (r.x0 <= o.x1 && o.x0 <= r.x1 && r.y0 <= o.y1 && o.y0 <= r.y1) {
            r = {std::min(r.x0, o.x0), std::min(r.y0, o.y0), std::max(r.x1, o.x1), std::max(r.y1, o.y1)};
            regions.erase(regions.begin() + std::ptrdiff_t(i));
            i = 0;  // the grown region may now touch one passed over
        } else {
            ++i;
        }
    }
    regions.push_back(r);
}

}  // namespace

bool SceneRenderer::ListDirtyRegions(std::vector<LandSprite>& fresh, std::vector<Region>& dirty) {
    // Fresh entries carry the sprite and its id only; the rest comes from the last frame's entry
    // of the same sprite, when there is one. Returns false when the whole land must be drawn.
    std::vector<LandSprite>& old = land_.sprites;
    bool sameList = old.size() == fresh.size();
    for (size_t i = 0; sameList && i < fresh.size(); ++i)
        sameList = old[i].sprite == fresh[i].sprite && old[i].id == fresh[i].id;
    std::vector<int> previous(fresh.size(), -1);  // index of the same sprite last frame
    if (sameList) {
        for (size_t i = 0; i < fresh.size(); ++i) previous[i] = int(i);
    } else {
        std::unordered_map<uint64_t, int> at;
        at.reserve(old.size());
        for (size_t i = 0; i < old.size(); ++i) at[old[i].id] = int(i);
        std::vector<bool> kept(old.size(), false);
        int last = -1;
        for (size_t i = 0; i < fresh.size(); ++i) {
            auto it = at.find(fresh[i].id);
            if (it == at.end() || old[size_t(it->second)].sprite != fresh[i].sprite) continue;
            if (it->second < last) return false;  // the drawing order changed
            last = it->second;
            previous[i] = it->second;
            kept[size_t(it->second)] = true;
        }
        for (size_t i = 0; i < old.size(); ++i)
            if (!kept[i]) AddRegion(dirty, Region{old[i].x0, old[i].y0, old[i].x1, old[i].y1});
    }
    for (size_t i = 0; i < fresh.size(); ++i) {
        LandSprite& e = fresh[i];
        const PolygonSprite* poly = e.sprite;
        uint64_t worldVersion = poly->transform()->GetWorldVersion();
        uint64_t meshVersion = poly->MeshVersion();
        uint32_t fill = Pack(ToSdl(poly->color));
        uint32_t outline = poly->outlineWidth > 0 ? Pack(ToSdl(poly->outlineColor)) : 0;
        bool placed = previous[i] >= 0;
        if (placed) {
            LandSprite& before = old[size_t(previous[i])];
            if (before.worldVersion == worldVersion && before.meshVersion == meshVersion &&
                before.fill == fill && before.outline == outline) {
                e = std::move(before);
                continue;
            }
            AddRegion(dirty, Region{before.x0, before.y0, before.x1, before.y1});
            bool moved = before.worldVersion != worldVersion || before.meshVersion != meshVersion;
            e = std::move(before);
            placed = !moved;
        }
        e.worldVersion = worldVersion;
        e.meshVersion = meshVersion;
        e.fill = fill;
        e.outline = outline;
        if (!placed) PlaceLandSprite(e, land_.view);
        AddRegion(dirty, Region{e.x0, e.y0, e.x1, e.y1});
    }
    double area = 0;
    for (const Region& r : dirty) area += double(r.x1 - r.x0) * double(r.y1 - r.y0);
    return dirty.size() <= kMostDirtyRegions && area <= kMostDirtyShare * land_.width * land_.height;
}

void SceneRenderer::RedrawRegion(const Region& r, uint32_t background) {
    SDL_Rect rect{r.x0 - land_.x, r.y0 - land_.y, r.x1 - r.x0, r.y1 - r.y0};
    SDL_RenderSetClipRect(renderer_, &rect);
    SDL_Color bg = Unpack(background);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
    SDL_RenderFillRect(renderer_, &rect);
    // Every sprite reaching into the region, in drawing order; the clip keeps the rest of the
    // cache as it was, and inside it each pixel is drawn exactly as in a full pass.
    for (const LandSprite& e : land_.sprites)
        if (e.x0 < r.x1 && r.x0 < e.x1 && e.y0 < r.y1 && r.y0 < e.y1) DrawLandSprite(e);
    Flush();
    ++landStats_.regions;
}

size_t SceneRenderer::DrawLand(const std::vector<WorldItem>& world, const Affine2D& view,
                               uint32_t background) {
    size_t n = 0;
    while (n < world.size() && world[n].sprite && dynamic_cast<const PolygonSprite*>(world[n].sprite)) ++n;
    int width = 0, height = 0;
    if (n == 0 || SDL_GetRendererOutputSize(renderer_, &width, &height) != 0 || width <= 0 || height <= 0)
        return 0;

    std::vector<LandSprite> fresh(n);
    for (size_t i = 0; i < n; ++i) {
        fresh[i].sprite = static_cast<const PolygonSprite*>(world[i].sprite);
        fresh[i].id = fresh[i].sprite->GetInstanceId().Key();
    }
    bool full = !land_.valid || !SameView(land_.view, view) || land_.screenHeight != Screen::height ||
                land_.background != background || land_.width != width || land_.height != height;
    std::vector<Region> dirty;
    if (!full) full = !ListDirtyRegions(fresh, dirty);
    // A sprite that moved out of the part the texture holds needs a bigger part.
    for (size_t i = 0; !full && i < dirty.size(); ++i)
        full = dirty[i].x0 < land_.x || dirty[i].y0 < land_.y || dirty[i].x1 > land_.x + land_.w ||
               dirty[i].y1 > land_.y + land_.h;
    for (size_t i = 0; !full && i < fresh.size(); ++i) full = !fresh[i].exact && (land_.x || land_.y);
    if (full) {
        land_.width = width;
        land_.height = height;
        int x0 = width, y0 = height, x1 = 0, y1 = 0;
        bool exact = true;
        for (LandSprite& e : fresh) {
            e.worldVersion = e.sprite->transform()->GetWorldVersion();
            e.meshVersion = e.sprite->MeshVersion();
            e.fill = Pack(ToSdl(e.sprite->color));
            e.outline = e.sprite->outlineWidth > 0 ? Pack(ToSdl(e.sprite->outlineColor)) : 0;
            PlaceLandSprite(e, view);
            exact = exact && e.exact;
            if (e.x1 <= e.x0 || e.y1 <= e.y0) continue;
            x0 = std::min(x0, e.x0), y0 = std::min(y0, e.y0);
            x1 = std::max(x1, e.x1), y1 = std::max(y1, e.y1);
        }
        if (!exact) x0 = y0 = 0, x1 = width, y1 = height;  // too far out to shift exactly
        if (x1 <= x0 || y1 <= y0) x0 = y0 = 0, x1 = y1 = 1;
        if (!PrepareLandTexture(x1 - x0, y1 - y0)) return 0;
        land_.x = x0, land_.y = y0, land_.w = x1 - x0, land_.h = y1 - y0;
        land_.view = view;
        land_.screenHeight = Screen::height;
        land_.background = background;
    }
    land_.sprites = std::move(fresh);

    landStats_.sprites = int(n);
    SDL_Color bg = Unpack(background);
    if (full || !dirty.empty()) {
        Flush();
        SDL_SetRenderTarget(renderer_, land_.texture);
        if (full) {
            SDL_RenderSetClipRect(renderer_, nullptr);
            SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
            SDL_RenderClear(renderer_);
            for (const LandSprite& e : land_.sprites) DrawLandSprite(e);
            Flush();
            landStats_.redrawn = true;
        } else {
            for (const Region& r : dirty) RedrawRegion(r, background);
        }
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        land_.valid = true;
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (land_.w < width || land_.h < height) {
        SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
        SDL_RenderClear(renderer_);
    }
    SDL_Rect from{0, 0, land_.w, land_.h}, to{land_.x, land_.y, land_.w, land_.h};
    SDL_RenderCopy(renderer_, land_.texture, &from, &to);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    return n;
}

}  // namespace ml
