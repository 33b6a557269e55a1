#include "platform/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <unordered_map>

#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Graphic.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Screen.h"
#include "platform/SpriteRenderer.h"
#include "platform/Text.h"
#include "platform/sdl/PngTexture.h"

namespace ml {
namespace {

constexpr float kPi = Mathf::Pi;

SDL_Color ToSdl(const Color& c) {
    Color k = c.Clamped();
    auto b = [](float v) { return static_cast<Uint8>(std::lround(v * 255.f)); };
    return {b(k.r), b(k.g), b(k.b), b(k.a)};
}

// Screen pixels (origin bottom left) -> SDL's top-left pixel space.
SDL_FPoint ToSdlPoint(Vector2 p) {
    return {p.x, float(Screen::height) - p.y};
}

Affine2D CameraMatrix(const Camera* cam) {
    Vector3 o = cam->WorldToScreenPoint({0, 0, 0});
    Vector3 x = cam->WorldToScreenPoint({1, 0, 0});
    Vector3 y = cam->WorldToScreenPoint({0, 1, 0});
    return {x.x - o.x, x.y - o.y, y.x - o.x, y.y - o.y, o.x, o.y};
}

uint32_t Pack(SDL_Color c) {
    return uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a;
}

SDL_Color Unpack(uint32_t rgba) {
    return {Uint8(rgba >> 24), Uint8(rgba >> 16), Uint8(rgba >> 8), Uint8(rgba)};
}

bool SameView(const Affine2D& a, const Affine2D& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}

// Beyond this many separate regions, or this share of the screen, the land is drawn again in
// full: the region bookkeeping would cost more than it saves.
constexpr size_t kMostDirtyRegions = 48;

// A triangle is drawn in bands of this many rows once its bounding box is this many pixels and
// this many times its own area.
constexpr int kBandRows = 24;
constexpr float kBandedTriangleBox = 16384;
constexpr float kBandedTriangleWaste = 4;
// The fan of a translucent shape is blended as one piece already: its thin triangles are
// banded sooner.
constexpr float kBandedFanTriangleBox = 2048;
constexpr double kMostDirtyShare = 0.6;
// A batch goes to SDL at this many vertices, and SDL is made to draw at this many more since it
// last did: drawing the whole land at once would otherwise hold every triangle of it twice.
// Triangles are drawn one by one whichever way they are batched.
constexpr size_t kMostBatchedVertices = 49152;
constexpr size_t kMostQueuedVertices = 3 * kMostBatchedVertices;
// The scratch texture grows in steps of this many pixels, up to the target's width and this many
// rows; taller pieces are blended a band of rows at a time.
constexpr int kScratchStep = 64;
constexpr int kScratchRows = 256;
// Below this size every float's whole part is exact as an int and as a float.
constexpr float kExactShift = 4194304;  // 2^22

float Length(Vector2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Depth-first walk of active objects, in hierarchy order.
template <class F>
void Walk(const GameObject* g, F&& f) {
    if (!g || g->IsDestroyed() || !g->activeSelf()) return;
    f(g);
    for (Transform* c : g->transform().Children()) Walk(c->GetGameObject(), f);
}

bool HasCanvasAbove(const Canvas* canvas) {
    const Transform* p = canvas->transform()->GetParent();
    return p && p->GetGameObject()->GetComponentInParent<Canvas>() != nullptr;
}

// The convex outline of an image's shape (rectangle or rounded rectangle) in local units.
std::vector<Vector2> ShapeOutline(const Rect& r, float radius, float pixelsPerUnit) {
    radius = std::clamp(radius, 0.f, std::min(r.width, r.height) / 2);
    if (radius * pixelsPerUnit < 0.5f)
        return {{r.x, r.y}, {r.xMax(), r.y}, {r.xMax(), r.yMax()}, {r.x, r.yMax()}};
    int steps = std::clamp(int(radius * pixelsPerUnit / 2), 3, 16);
    std::vector<Vector2> out;
    const Vector2 centres[4] = {{r.xMax() - radius, r.y + radius},
                                {r.xMax() - radius, r.yMax() - radius},
                                {r.x + radius, r.yMax() - radius},
                                {r.x + radius, r.y + radius}};
    for (int corner = 0; corner < 4; ++corner) {
        float a0 = -kPi / 2 + corner * kPi / 2;
        for (int i = 0; i <= steps; ++i) {
            float a = a0 + (kPi / 2) * float(i) / float(steps);
            out.push_back(
                {centres[corner].x + radius * std::cos(a), centres[corner].y + radius * std::sin(a)});
        }
    }
    return out;
}

// Keeps the part of a convex polygon where dot(p, n) <= limit.
std::vector<Vector2> ClipHalfPlane(const std::vector<Vector2>& poly, Vector2 n, float limit) {
    std::vector<Vector2> out;
    for (size_t i = 0; i < poly.size(); ++i) {
        Vector2 a = poly[i], b = poly[(i + 1) % poly.size()];
        float da = a.x * n.x + a.y * n.y - limit, db = b.x * n.x + b.y * n.y - limit;
        if (da <= 0) out.push_back(a);
        if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
            float t = da / (da - db);
            out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
    }
    return out;
}

std::vector<Vector2> Fan(const std::vector<Vector2>& convex) {
    std::vector<Vector2> tris;
    for (size_t i = 1; i + 1 < convex.size(); ++i)
        tris.insert(tris.end(), {convex[0], convex[i], convex[i + 1]});
    return tris;
}

// The filled share of a radial fill: a pie starting at the top and running clockwise over
// `amount` of the turn, cut from the convex shape.
std::vector<Vector2> RadialFill(const std::vector<Vector2>& shape, Vector2 centre, float amount) {
    std::vector<Vector2> tris;
    amount = Mathf::Clamp01(amount);
    if (amount <= 0) return tris;
    // Angle measured clockwise from straight up, in 0..1 of a turn.
    auto turn = [&](Vector2 p) {
        float a = std::atan2(p.x - centre.x, p.y - centre.y) / (2 * kPi);
        return a < 0 ? a + 1 : a;
    };
    auto rayHit = [&](float t) {
        Vector2 d{std::sin(t * 2 * kPi), std::cos(t * 2 * kPi)};
        float best = 0;
        for (size_t i = 0; i < shape.size(); ++i) {
            Vector2 a = shape[i] - centre, b = shape[(i + 1) % shape.size()] - centre;
            Vector2 e = b - a;
            float den = d.x * e.y - d.y * e.x;
            if (std::fabs(den) < 1e-12f) continue;
            float s = (a.x * e.y - a.y * e.x) / den;  // along the ray
            float u = (a.x * d.y - a.y * d.x) / den;  // along the edge
            if (s > 0 && u >= -1e-4f && u <= 1 + 1e-4f) best = std::max(best, s);
        }
        return Vector2{centre.x + d.x * best, centre.y + d.y * best};
    };
    struct Pt {
        float t;
        Vector2 p;
    };
    std::vector<Pt> pts{{0, rayHit(0)}};
    for (auto& v : shape) {
        float t = turn(v);
        if (t > 0 && t < amount) pts.push_back({t, v});
    }
    pts.push_back({amount, rayHit(amount >= 1 ? 0.99999f : amount)});
    std::sort(pts.begin(), pts.end(), [](const Pt& a, const Pt& b) { return a.t < b.t; });
    for (size_t i = 0; i + 1 < pts.size(); ++i) tris.insert(tris.end(), {centre, pts[i].p, pts[i + 1].p});
    if (amount >= 1) tris.insert(tris.end(), {centre, pts.back().p, pts.front().p});
    return tris;
}

// The n + 1 unit directions of a circle cut into n segments (the last is the first again, as
// computed), kept per segment count: units are drawn by the thousand each frame.
const std::vector<Vector2>& CircleDirections(int n) {
    static std::unordered_map<int, std::vector<Vector2>> tables;
    std::vector<Vector2>& t = tables[n];
    if (t.empty())
        for (int i = 0; i <= n; ++i) {
            float a = 2 * kPi * float(i) / float(n);
            t.push_back({std::cos(a), std::sin(a)});
        }
    return t;
}

}  // namespace

// A group of units' discs that share no pixel (see DrawDiscs), gathered before it is drawn.
struct SceneRenderer::DiscGroup {
    struct Disc {
        size_t fill0, fill1, ring0, ring1;  // their vertices in `fill` and `ring`
        SDL_Rect area;                      // the rim's pixels on the target (w 0: none)
        SDL_Rect slot;                      // and in the scratch texture
    };
    std::vector<SDL_Vertex> fill, ring;  // SDL pixel space; the rims already in their slots
    std::vector<Disc> discs;
    // Which cells of the target the group's discs reach, stamped with the group's number.
    std::vector<uint16_t> cells;
    int cellsWide = 0, cellsHigh = 0;
    uint16_t number = 1;
    // Slots are laid out in shelves: left to right, then a new shelf above.
    int shelfX = 0, shelfY = 0, shelfHeight = 0, usedWidth = 0;
    std::vector<SDL_Vertex> one;  // one rim, to test
    // The target and its clip as the group is drawn.
    int width = 0, height = 0;
    bool clipped = false;
    SDL_Rect clip{};
};

SceneRenderer::SceneRenderer(SDL_Renderer* renderer)
    : renderer_(renderer), verts_(new std::vector<SDL_Vertex>), discs_(std::make_unique<DiscGroup>()) {
    SDL_RendererInfo info;
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

SceneRenderer::~SceneRenderer() {
    if (land_.texture) SDL_DestroyTexture(land_.texture);
    if (scratch_) SDL_DestroyTexture(scratch_);
    if (probeTarget_) SDL_DestroyTexture(probeTarget_);
    if (probeScratch_) SDL_DestroyTexture(probeScratch_);
    for (Picture& p : pictures_)
        if (p.pixels) SDL_DestroyTexture(p.pixels);
    for (auto& [k, t] : images_)
        if (t) SDL_DestroyTexture(t);
    Text::ReleaseTextures();
    delete verts_;
}

SDL_Texture* SceneRenderer::LoadImage(const std::string& path) {
    auto it = images_.find(path);
    if (it != images_.end()) return it->second;
    SDL_Texture* texture = nullptr;
    if (auto file = Resources::Find(path)) {
        std::string why;
        texture = LoadPngTexture(renderer_, *file, why);
        if (!texture) Log::Warning("cannot load image " + path + ": " + why);
    } else {
        Log::Warning("image not found: " + path);
    }
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    images_[path] = texture;
    return texture;
}

void SceneRenderer::PushTriangles(const std::vector<Vector2>& tris, const Affine2D& m, const Color& color,
                                  bool disjoint) {
    SDL_Color c = ToSdl(color);
    if (c.a == 0 || tris.empty()) return;
    bool asOnePiece = disjoint && software_ && fast_ && c.a < 255;
    if (asOnePiece) Flush();
    Begin(nullptr, c.a < 255 || !fast_);
    for (const Vector2& p : tris) verts_->push_back({ToSdlPoint(m.Apply(p)), c, {0, 0}});
    if (asOnePiece)
        FlushDisjointBlended();
    else if (verts_->size() >= kMostBatchedVertices)
        Flush();
}

// Whether the triangles still all turn the same way once SDL has snapped their corners to whole
// pixels (it truncates). A fan or ring whose snapped corners fold a triangle over has pixels
// covered twice, which blending one triangle at a time shows; such a set is drawn that way.
namespace {
bool SameTurnWhenSnapped(const std::vector<SDL_Vertex>& v) {
    for (bool rounded : {false, true}) {  // truncated as SDL does, and rounded to be safe
        auto snap = [rounded](float f, long long& out) {
            if (!(std::fabs(f) < 1e8f)) return false;
            out = rounded ? std::llround(f) : (long long)(int)f;
            return true;
        };
        int turn = 0;
        for (size_t t = 0; t + 3 <= v.size(); t += 3) {
            long long ax, ay, bx, by, cx, cy;
            if (!snap(v[t].position.x, ax) || !snap(v[t].position.y, ay) || !snap(v[t + 1].position.x, bx) ||
                !snap(v[t + 1].position.y, by) || !snap(v[t + 2].position.x, cx) ||
                !snap(v[t + 2].position.y, cy))
                return false;
            long long cross = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
            int sign = cross > 0 ? 1 : cross < 0 ? -1 : 0;
            if (sign == 0) continue;  // SDL skips it
            if (turn == 0) turn = sign;
            if (sign != turn) return false;
        }
    }
    return true;
}
}  // namespace

namespace {
// The format SDL itself fills a blended triangle into: the screen's own when it has alpha, else
// 32-bit ARGB.
Uint32 ScratchFormat(SDL_Renderer* renderer) {
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    if (SDL_Window* window = SDL_RenderGetWindow(renderer))
        if (SDL_Surface* surface = SDL_GetWindowSurface(window))
            if (surface->format->Amask) format = surface->format->format;
    return format;
}

// Whether two triangles in a row have their corners on just two columns and two rows (as given,
// or once truncated to whole pixels): SDL may draw such a pair as a rectangle.
bool MayHoldRectangle(const SDL_Vertex* v, size_t count, bool truncated) {
    auto at = [&](size_t i, bool y) {
        float f = y ? v[i].position.y : v[i].position.x;
        return truncated ? std::trunc(f) : f;
    };
    for (size_t t = 0; t + 6 <= count; t += 3) {
        float xs[2] = {at(t, false), at(t, false)}, ys[2] = {at(t, true), at(t, true)};
        bool two = true;
        for (size_t i = t; two && i < t + 6; ++i) {
            auto fits = [](float(&vals)[2], float f) {
                if (f == vals[0] || f == vals[1]) return true;
                if (vals[0] != vals[1]) return false;
                vals[1] = f;
                return true;
            };
            two = fits(xs, at(i, false)) && fits(ys, at(i, true));
        }
        if (two) return true;
    }
    return false;
}
}  // namespace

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
    if (!(std::fabs(x0) < kExactShift && std::fabs(y0) < kExactShift && std::fabs(x1) < kExactShift &&
          std::fabs(y1) < kExactShift)) {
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

void SceneRenderer::PushPoints(const std::vector<Vector2>& points, uint32_t rgba, float dx, float dy) {
    SDL_Color c = Unpack(rgba);
    if (c.a == 0 || points.empty()) return;
    Begin(nullptr, c.a < 255 || !fast_);
    for (const Vector2& p : points) verts_->push_back({{p.x - dx, p.y - dy}, c, {0, 0}});
    if (verts_->size() >= kMostBatchedVertices) Flush();
}

void SceneRenderer::Begin(SDL_Texture* texture, bool blended) {
    if (texture) blended = true;  // pictures blend through their texture's own mode
    if (texture == batchTexture_ && blended == batchBlended_) return;
    Flush();
    batchTexture_ = texture;
    batchBlended_ = blended;
}

void SceneRenderer::Flush() {
    if (verts_->empty()) return;
    if (!flat_.Empty()) ForgetUnder(verts_->data(), verts_->size());
    // Untextured triangles blend by the draw mode. On the software renderer a blended triangle
    // is filled into a scratch surface and blended over, an opaque one is written in place:
    // the same pixels for full alpha, at a fraction of the cost.
    if (!batchTexture_)
        SDL_SetRenderDrawBlendMode(renderer_, batchBlended_ ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    if (batchTexture_)
        SDL_RenderGeometry(renderer_, batchTexture_, verts_->data(), int(verts_->size()), nullptr, 0);
    else
        SubmitUntextured(verts_->data(), verts_->size(), kBandedTriangleBox);
    // SDL keeps what it is given until it draws, in a pool that stays as big as it once grew:
    // it is made to draw after so many.
    queued_ += verts_->size();
    verts_->clear();
    if (queued_ >= kMostQueuedVertices) {
        SDL_RenderFlush(renderer_);
        queued_ = 0;
    }
}

void SceneRenderer::SubmitUntextured(const SDL_Vertex* v, size_t count, float bandedBox) {
    if (!software_ || !fast_) {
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

void SceneRenderer::ApplyClip() {
    Flush();
    if (clips_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const ClipRect& c = clips_.back();
    SDL_Rect r{c.x, c.y, c.w, c.h};
    SDL_RenderSetClipRect(renderer_, &r);
}

Affine2D SceneRenderer::CanvasToScreen(const Canvas* canvas) const {
    if (!canvas->IsWorldSpace()) {
        float s = canvas->ScaleFactor();
        return {s, 0, 0, s, 0, 0};
    }
    const Camera* cam = Camera::main();
    Affine2D world = canvas->transform()->LocalToWorldMatrix();
    if (!cam) return world;
    return (cam == frameCamera_ ? frameView_ : CameraMatrix(cam)) * world;
}

namespace {

// Depth-first walk of active objects in hierarchy order, gathering world sprites and the world
// canvases that have no canvas above them.
enum class DrawKind { None, Sprite, Canvas, RectTransform, RectMask, Image, Label };

// What a component type draws, found once per type: a scene walk meets tens of thousands of
// components a frame, and a failed dynamic_cast costs a walk of the class tree each time.
DrawKind KindOf(const Component* c) {
    // A small direct-mapped table in front of the map: a scene has a few dozen types.
    struct Slot {
        const std::type_info* type = nullptr;
        DrawKind kind = DrawKind::None;
    };
    static Slot recent[64];
    static std::unordered_map<const std::type_info*, DrawKind> kinds;
    const std::type_info* type = &typeid(*c);
    Slot& slot = recent[(reinterpret_cast<uintptr_t>(type) >> 4) & 63];
    if (slot.type == type) return slot.kind;
    auto it = kinds.find(type);
    if (it != kinds.end()) {
        slot = {type, it->second};
        return it->second;
    }
    DrawKind kind = dynamic_cast<const SpriteRenderer*>(c)  ? DrawKind::Sprite
                    : dynamic_cast<const Canvas*>(c)        ? DrawKind::Canvas
                    : dynamic_cast<const RectTransform*>(c) ? DrawKind::RectTransform
                    : dynamic_cast<const RectMask*>(c)      ? DrawKind::RectMask
                    : dynamic_cast<const Image*>(c)         ? DrawKind::Image
                    : dynamic_cast<const Label*>(c)         ? DrawKind::Label
                                                            : DrawKind::None;
    kinds.emplace(type, kind);
    slot = {type, kind};
    return kind;
}

template <class Item>
void CollectFrom(const GameObject* g, bool canvasAbove, std::vector<Item>& items) {
    if (!g || g->IsDestroyed() || !g->activeSelf()) return;
    bool canvasHere = false;
    for (auto& c : g->Components()) {
        if (c->IsDestroyed()) continue;
        switch (KindOf(c.get())) {
            case DrawKind::Sprite:
                items.push_back({c.get(), true, canvasAbove});
                break;
            case DrawKind::Canvas:
                canvasHere = true;
                items.push_back({c.get(), false, canvasAbove});
                break;
            default:
                break;
        }
    }
    for (Transform* child : g->transform().Children())
        CollectFrom(child->GetGameObject(), canvasAbove || canvasHere, items);
}

}  // namespace

void SceneRenderer::CollectWorld(std::vector<WorldItem>& world) {
    // Sprites and world canvases together, by sorting order, ties in hierarchy order.
    ++collectFrame_;
    for (const GameObject* root : Engine::Get().SceneRoots()) {
        if (!root || root->IsDestroyed() || !root->activeSelf()) continue;
        RootItems& entry = rootItems_[root->GetInstanceId().Key()];
        uint64_t version = root->transform().GetStructureVersion();
        if (entry.frame == 0 || entry.structureVersion != version) {
            entry.items.clear();
            CollectFrom(root, false, entry.items);
            entry.structureVersion = version;
        }
        entry.frame = collectFrame_;
        for (const Collected& c : entry.items) {
            if (c.sprite) {
                auto* s = static_cast<const SpriteRenderer*>(c.component);
                if (s->enabled) world.push_back({s->sortingOrder, world.size(), s, nullptr});
            } else {
                auto* cv = static_cast<const Canvas*>(c.component);
                if (cv->enabled && cv->IsWorldSpace() && !c.canvasAbove)
                    world.push_back({cv->sortingOrder, world.size(), nullptr, cv});
            }
        }
    }
    // Roots gone since (destroyed, or now under another object) are forgotten.
    std::erase_if(rootItems_, [&](const auto& e) { return e.second.frame != collectFrame_; });
    auto byOrder = [](const WorldItem& a, const WorldItem& b) { return a.order < b.order; };
    if (!std::is_sorted(world.begin(), world.end(), byOrder))
        std::stable_sort(world.begin(), world.end(), byOrder);
}

void SceneRenderer::DrawFrame() {
    RectTransform::BeginDrawingPass();
    SDL_RenderSetClipRect(renderer_, nullptr);
    clips_.clear();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    Camera* cam = Camera::main();
    bool cameraOn = cam && cam->IsActiveAndEnabled();
    // The camera's mapping, once for the frame rather than once for every world canvas.
    frameCamera_ = cam;
    if (cam) frameView_ = CameraMatrix(cam);
    SDL_Color bg = cameraOn ? ToSdl(cam->backgroundColor.WithAlpha(1)) : SDL_Color{0, 0, 0, 255};

    std::vector<WorldItem> world;
    world.reserve(lastWorldSize_);
    CollectWorld(world);
    lastWorldSize_ = world.size();
    landStats_ = {};
    flat_.Clear();
    size_t first = 0;  // world items already on screen through the land cache
    if (cameraOn && cacheLand_ && fast_) first = DrawLand(world, CameraMatrix(cam), Pack(bg));
    if (first == 0) {
        SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
        SDL_RenderClear(renderer_);
    }
    SDL_Rect landOnScreen{land_.x, land_.y, land_.w, land_.h};
    StartFlat(Pack(bg), first ? &landOnScreen : nullptr);
    if (cameraOn) {
        Affine2D view = CameraMatrix(cam);
        for (size_t i = first; i < world.size(); ++i) {
            const WorldItem& item = world[i];
            if (item.sprite && software_ && fast_ && dynamic_cast<const CircleSprite*>(item.sprite))
                i = DrawDiscs(world, i, view) - 1;
            else if (item.sprite)
                DrawSprite(item.sprite, view);
            else
                DrawCanvas(item.canvas);
        }
        Flush();
    }

    // Screen pass.
    for (Canvas* canvas : Canvas::All()) {
        if (canvas->IsWorldSpace() || !canvas->IsActiveAndEnabled() || HasCanvasAbove(canvas)) continue;
        DrawCanvas(canvas);
    }
    Flush();
    SDL_RenderSetClipRect(renderer_, nullptr);
    flat_.Clear();
    flatOn_ = false;
    KeepUsedPictures();
    Text::EndFrame();
    RectTransform::EndDrawingPass();
    frameCamera_ = nullptr;
}

// ---------------------------------------------------------------- flat colours on the screen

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
    if (!software_ || !fast_ || SDL_GetRenderTarget(renderer_)) return;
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
    if (!(std::fabs(x0) < kExactShift && std::fabs(y0) < kExactShift && std::fabs(x1) < kExactShift &&
          std::fabs(y1) < kExactShift)) {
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
        if (!(std::fabs(x0) < kExactShift && std::fabs(y0) < kExactShift && std::fabs(x1) < kExactShift &&
              std::fabs(y1) < kExactShift))
            return;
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
    if (!(std::fabs(x0) < kExactShift && std::fabs(y0) < kExactShift && std::fabs(x1) < kExactShift &&
          std::fabs(y1) < kExactShift)) {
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
    if (!(std::fabs(x0) < kExactShift && std::fabs(y0) < kExactShift && std::fabs(x1) < kExactShift &&
          std::fabs(y1) < kExactShift))
        return false;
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

// ---------------------------------------------------------------- the cached land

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
    if (!entry.exact)
        entry.exact = std::fabs(x0) < kExactShift && std::fabs(x1) < kExactShift &&
                      std::fabs(y0) < kExactShift && std::fabs(y1) < kExactShift;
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

bool SceneRenderer::CircleShape(const CircleSprite* circle, const Affine2D& view, Affine2D& m, float& ring) {
    m = view * circle->transform()->LocalToWorldMatrix();
    float r = std::max(0.f, circle->radius);
    float px = r * std::max(Length(m.ApplyVector({1, 0})), Length(m.ApplyVector({0, 1})));
    if (px < 0.25f) return false;
    int n = std::clamp(int(px * 0.6f), 12, 128);
    ring = std::clamp(circle->outlineWidth, 0.f, r);
    const std::vector<Vector2>& rim = CircleDirections(n);
    std::vector<Vector2>& fill = circleFill_;
    std::vector<Vector2>& outline = circleOutline_;
    fill.clear();
    outline.clear();
    for (int i = 0; i < n; ++i) {
        Vector2 d0 = rim[size_t(i)], d1 = rim[size_t(i) + 1];
        float inner = r - ring;
        fill.insert(fill.end(), {{0, 0}, d0 * inner, d1 * inner});
        if (ring > 0)
            outline.insert(outline.end(), {d0 * inner, d0 * r, d1 * r, d0 * inner, d1 * r, d1 * inner});
    }
    return true;
}

void SceneRenderer::DrawSprite(const SpriteRenderer* sprite, const Affine2D& view) {
    Affine2D m = view * sprite->transform()->LocalToWorldMatrix();
    if (auto* poly = dynamic_cast<const PolygonSprite*>(sprite)) {
        PushTriangles(poly->FillTriangles(), m, poly->color);
        if (poly->outlineWidth > 0) PushTriangles(poly->OutlineTriangles(), m, poly->outlineColor);
    } else if (auto* circle = dynamic_cast<const CircleSprite*>(sprite)) {
        float ring = 0;
        if (!CircleShape(circle, view, m, ring)) return;
        PushTriangles(circleFill_, m, circle->color, true);
        PushTriangles(circleOutline_, m, circle->outlineColor, true);
    } else if (auto* img = dynamic_cast<const ImageSprite*>(sprite)) {
        SDL_Texture* tex = img->image.empty() ? nullptr : LoadImage(img->image);
        if (!tex) return;
        Begin(tex);
        SDL_Color c = ToSdl(img->color);
        Vector2 h = img->size * 0.5f;
        const Vector2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
        const SDL_FPoint uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (int i : {0, 1, 2, 0, 2, 3}) verts_->push_back({ToSdlPoint(m.Apply(corners[i])), c, uv[i]});
    }
}

namespace {
// The scratch texture's width for a group of discs' rims (it is never made narrower), and the
// side of the cells that tell whether two discs of a group could share a pixel.
constexpr int kDiscScratchWidth = 256;
constexpr int kDiscCell = 8;
}  // namespace

namespace {
// Drops the triangles from `begin` on whose corners, truncated to whole pixels as SDL does, lie
// on one line: SDL draws nothing for them, but on the software renderer each costs a command.
// The first is kept (it may follow other triangles in a batch), and nothing is dropped when
// two triangles brought together could be a pair SDL draws as one rectangle.
void DropFlatTriangles(std::vector<SDL_Vertex>& v, size_t begin) {
    auto flat = [&](size_t t) {
        long long p[6];
        for (int i = 0; i < 3; ++i) {
            const SDL_FPoint& q = v[t + size_t(i)].position;
            if (!(std::fabs(q.x) < 1e8f) || !(std::fabs(q.y) < 1e8f)) return false;
            p[2 * i] = (long long)(int)q.x, p[2 * i + 1] = (long long)(int)q.y;
        }
        return (p[2] - p[0]) * (p[5] - p[1]) - (p[3] - p[1]) * (p[4] - p[0]) == 0;
    };
    if (v.size() < begin + 6) return;
    std::vector<size_t> kept{begin};
    bool dropped = false;
    for (size_t t = begin + 3; t + 3 <= v.size(); t += 3) {
        if (flat(t)) {
            dropped = true;
            continue;
        }
        if (kept.back() + 3 != t) {  // brought together: must not be a rectangle
            SDL_Vertex pair[6] = {v[kept.back()], v[kept.back() + 1], v[kept.back() + 2],
                                  v[t],           v[t + 1],           v[t + 2]};
            if (MayHoldRectangle(pair, 6, false) || MayHoldRectangle(pair, 6, true)) return;
        }
        kept.push_back(t);
    }
    if (!dropped) return;
    size_t out = begin;
    for (size_t t : kept) {
        for (size_t i = 0; i < 3; ++i) v[out + i] = v[t + i];
        out += 3;
    }
    v.resize(out);
}
}  // namespace

size_t SceneRenderer::DrawDiscs(const std::vector<WorldItem>& world, size_t i, const Affine2D& view) {
    DiscGroup& g = *discs_;
    g.width = g.height = 0;
    if (SDL_Texture* target = SDL_GetRenderTarget(renderer_))
        SDL_QueryTexture(target, nullptr, nullptr, &g.width, &g.height);
    else
        SDL_GetRendererOutputSize(renderer_, &g.width, &g.height);
    g.clipped = SDL_RenderIsClipEnabled(renderer_);
    if (g.clipped) SDL_RenderGetClipRect(renderer_, &g.clip);
    const bool grouped = g.width > 0 && g.height > 0 &&
                         PrepareScratch(std::max(kDiscScratchWidth, scratchWidth_), kScratchRows);
    if (grouped) {
        int wide = (g.width + kDiscCell - 1) / kDiscCell, high = (g.height + kDiscCell - 1) / kDiscCell;
        if (wide != g.cellsWide || high != g.cellsHigh) {
            g.cellsWide = wide, g.cellsHigh = high;
            g.cells.assign(size_t(wide) * size_t(high), 0);
            g.number = 1;
        }
    }
    for (; i < world.size(); ++i) {
        const auto* circle = world[i].sprite ? dynamic_cast<const CircleSprite*>(world[i].sprite) : nullptr;
        if (!circle) break;
        bool alone = !grouped;
        if (!alone && AddDisc(circle, view, alone)) continue;
        DrawDiscGroup();  // the disc goes after the group, in a new one or on its own
        if (alone || !AddDisc(circle, view, alone)) DrawSprite(circle, view);
    }
    DrawDiscGroup();
    return i;
}

bool SceneRenderer::AddDisc(const CircleSprite* circle, const Affine2D& view, bool& alone) {
    DiscGroup& g = *discs_;
    alone = false;
    Affine2D m;
    float ring = 0;
    if (!CircleShape(circle, view, m, ring)) return true;  // too small: drawn nowhere
    SDL_Color inside = ToSdl(circle->color), rim = ToSdl(circle->outlineColor);
    // Only a disc whose rim goes through the scratch texture on its own gains from a group.
    if (inside.a != 255 || circleOutline_.empty() || rim.a == 0 || rim.a == 255) {
        alone = true;
        return false;
    }
    const size_t fill0 = g.fill.size(), ring0 = g.ring.size();
    for (const Vector2& p : circleFill_) g.fill.push_back({ToSdlPoint(m.Apply(p)), inside, {0, 0}});
    for (const Vector2& p : circleOutline_) g.ring.push_back({ToSdlPoint(m.Apply(p)), rim, {0, 0}});
    auto refuse = [&](bool onItsOwn) {
        g.fill.resize(fill0);
        g.ring.resize(ring0);
        alone = onItsOwn;
        return false;
    };
    g.one.assign(g.ring.begin() + std::ptrdiff_t(ring0), g.ring.end());
    if (!SameTurnWhenSnapped(g.one)) return refuse(true);
    // The rim's pixels as FlushDisjointBlended finds them, and every pixel of the disc.
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const SDL_Vertex& v : g.one) {
        x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
        y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
    }
    if (!(std::fabs(x0) < kExactShift && std::fabs(y0) < kExactShift && std::fabs(x1) < kExactShift &&
          std::fabs(y1) < kExactShift))
        return refuse(true);
    SDL_Rect area{int(std::clamp(std::floor(x0) - 1, 0.f, float(g.width))),
                  int(std::clamp(std::floor(y0) - 1, 0.f, float(g.height))), 0, 0};
    area.w = int(std::clamp(std::ceil(x1) + 2, 0.f, float(g.width))) - area.x;
    area.h = int(std::clamp(std::ceil(y1) + 2, 0.f, float(g.height))) - area.y;
    const int cornerX = area.x, cornerY = area.y;
    if (g.clipped && !SDL_IntersectRect(&area, &g.clip, &area)) area.w = 0;
    if (area.w <= 0 || area.h <= 0) area.w = area.h = 0;
    const bool banded = !MayHoldRectangle(g.one.data(), g.one.size(), false) &&
                        !MayHoldRectangle(g.one.data(), g.one.size(), true);
    if (area.w > scratchWidth_ || area.h > std::min(kScratchRows, scratchHeight_)) return refuse(true);
    for (size_t k = fill0; k < g.fill.size(); ++k) {
        const SDL_FPoint& q = g.fill[k].position;
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) return refuse(true);
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    auto cell = [](float v, int cells) {
        return int(std::clamp(v / float(kDiscCell), 0.f, float(cells - 1)));
    };
    const int cx0 = cell(std::floor(x0) - 2, g.cellsWide), cx1 = cell(std::ceil(x1) + 2, g.cellsWide);
    const int cy0 = cell(std::floor(y0) - 2, g.cellsHigh), cy1 = cell(std::ceil(y1) + 2, g.cellsHigh);
    for (int y = cy0; y <= cy1; ++y)
        for (int x = cx0; x <= cx1; ++x)
            if (g.cells[size_t(y) * size_t(g.cellsWide) + size_t(x)] == g.number) return refuse(false);
    SDL_Rect slot{g.shelfX, g.shelfY, area.w, area.h};
    if (area.w > 0) {
        if (slot.x + area.w > scratchWidth_) slot.x = 0, slot.y += g.shelfHeight;
        if (slot.y + area.h > std::min(kScratchRows, scratchHeight_)) return refuse(false);  // full
        // Into the slot by whole pixels, as FlushDisjointBlended shifts a piece to the corner of
        // the scratch texture: truncated first as SDL would, or (a piece that may hold a pair of
        // triangles SDL draws as a rectangle) as they are, when the shift is exact and no
        // coordinate changes sign, so that each still truncates the same.
        const float dx = float(area.x - slot.x), dy = float(area.y - slot.y);
        for (size_t k = ring0; k < g.ring.size(); ++k) {
            SDL_FPoint& q = g.ring[k].position;
            if (banded) {
                q.x = std::trunc(q.x) - dx, q.y = std::trunc(q.y) - dy;
                continue;
            }
            const float sx = q.x - dx, sy = q.y - dy;
            if (q.x < float(cornerX) || q.y < float(cornerY) || sx < 0 || sy < 0 ||
                double(sx) != double(q.x) - double(dx) || double(sy) != double(q.y) - double(dy))
                return refuse(true);
            q.x = sx, q.y = sy;
        }
        if (slot.x == 0 && slot.y != g.shelfY) g.shelfHeight = 0;  // a new shelf
        g.shelfX = slot.x + area.w, g.shelfY = slot.y;
        g.shelfHeight = std::max(g.shelfHeight, area.h);
        g.usedWidth = std::max(g.usedWidth, g.shelfX);
        DropFlatTriangles(g.ring, ring0);
    } else {
        g.ring.resize(ring0);  // nothing of the rim shows
    }
    DropFlatTriangles(g.fill, fill0);
    for (int y = cy0; y <= cy1; ++y)
        for (int x = cx0; x <= cx1; ++x) g.cells[size_t(y) * size_t(g.cellsWide) + size_t(x)] = g.number;
    g.discs.push_back({fill0, g.fill.size(), ring0, g.ring.size(), area, slot});
    return true;
}

void SceneRenderer::DrawDiscGroup() {
    DiscGroup& g = *discs_;
    if (g.discs.empty()) return;
    // The insides, each on its own as a disc drawn alone sends it before its rim.
    for (const DiscGroup::Disc& d : g.discs) {
        Begin(nullptr, false);
        verts_->insert(verts_->end(), g.fill.begin() + std::ptrdiff_t(d.fill0),
                       g.fill.begin() + std::ptrdiff_t(d.fill1));
        if (verts_->size() >= kMostBatchedVertices) Flush();
        Flush();
    }
    // The rims, unblended into their slots, then each blended over its own pixels.
    const int usedHeight = g.shelfY + g.shelfHeight;
    if (g.usedWidth > 0 && usedHeight > 0) {
        SDL_Texture* target = SDL_GetRenderTarget(renderer_);
        SDL_SetRenderTarget(renderer_, scratch_);
        SDL_Rect used{0, 0, g.usedWidth, usedHeight};
        SDL_RenderSetClipRect(renderer_, &used);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderFillRect(renderer_, &used);
        for (const DiscGroup::Disc& d : g.discs) {
            if (d.area.w <= 0) continue;
            SDL_RenderSetClipRect(renderer_, &d.slot);
            SubmitUntextured(g.ring.data() + d.ring0, d.ring1 - d.ring0, kBandedFanTriangleBox);
        }
        SDL_SetRenderTarget(renderer_, target);
        SDL_RenderSetClipRect(renderer_, g.clipped ? &g.clip : nullptr);
        for (const DiscGroup::Disc& d : g.discs)
            if (d.area.w > 0) {
                SDL_RenderCopy(renderer_, scratch_, &d.slot, &d.area);
                ForgetUnder(d.area);  // a rim reaches past the inside, which forgot only its own box
            }
    }
    // As after a rim drawn alone: nothing waiting, blended triangles next.
    batchTexture_ = nullptr;
    batchBlended_ = true;
    g.fill.clear();
    g.ring.clear();
    g.discs.clear();
    g.shelfX = g.shelfY = g.shelfHeight = g.usedWidth = 0;
    if (++g.number == 0) {
        std::fill(g.cells.begin(), g.cells.end(), uint16_t(0));
        g.number = 1;
    }
}

void SceneRenderer::DrawCanvas(const Canvas* canvas) {
    clips_.clear();
    ApplyClip();
    DrawCanvasNode(canvas->gameObject(), nullptr, Affine2D{});
    clips_.clear();
    ApplyClip();
}

void SceneRenderer::DrawCanvasNode(const GameObject* g, const Canvas* nearest,
                                   const Affine2D& canvasToScreen) {
    if (!g || g->IsDestroyed() || !g->activeSelf()) return;
    // One pass over the components finds what GetComponent would (the first of each kind);
    // the nearest canvas and its mapping to the screen come down from the parent.
    const RectTransform* rt = nullptr;
    const RectMask* mask = nullptr;
    const Canvas* own = nullptr;
    for (auto& c : g->Components()) {
        if (c->IsDestroyed()) continue;
        switch (KindOf(c.get())) {
            case DrawKind::RectTransform:
                if (!rt) rt = static_cast<const RectTransform*>(c.get());
                break;
            case DrawKind::RectMask:
                if (!mask) mask = static_cast<const RectMask*>(c.get());
                break;
            case DrawKind::Canvas:
                if (!own) own = static_cast<const Canvas*>(c.get());
                break;
            default:
                break;
        }
    }
    Affine2D toCanvasScreen = canvasToScreen;
    if (own) {
        nearest = own;
        toCanvasScreen = CanvasToScreen(own);
    }
    bool masked = false;
    if (mask && mask->enabled && rt) {
        Rect s = rt->GetScreenRect();
        int x0 = int(std::floor(s.x)), x1 = int(std::ceil(s.xMax()));
        int y0 = int(std::floor(float(Screen::height) - s.yMax())),
            y1 = int(std::ceil(float(Screen::height) - s.y));
        if (!clips_.empty()) {
            const ClipRect& p = clips_.back();
            x0 = std::max(x0, p.x), y0 = std::max(y0, p.y);
            x1 = std::min(x1, p.x + p.w), y1 = std::min(y1, p.y + p.h);
        }
        if (x1 <= x0 || y1 <= y0) return;  // nothing of the subtree can show
        clips_.push_back({x0, y0, x1 - x0, y1 - y0});
        ApplyClip();
        masked = true;
    }
    if (rt && nearest) {
        Affine2D toScreen = toCanvasScreen * rt->CanvasMatrix();
        for (auto& c : g->Components()) {
            if (c->IsDestroyed() || !c->enabled) continue;
            DrawKind kind = KindOf(c.get());
            if (kind == DrawKind::Image)
                DrawImage(static_cast<const Image*>(c.get()), rt, toScreen);
            else if (kind == DrawKind::Label)
                DrawLabel(static_cast<const Label*>(c.get()), rt, toScreen);
        }
    }
    for (Transform* child : g->transform().Children())
        DrawCanvasNode(child->GetGameObject(), nearest, toCanvasScreen);
    if (masked) {
        clips_.pop_back();
        ApplyClip();
    }
}

void SceneRenderer::DrawImage(const Image* image, const RectTransform* rt, const Affine2D& m) {
    Rect r = rt->LocalRect();
    if (!(r.width > 0) || !(r.height > 0)) return;
    SDL_Texture* tex = image->sprite.empty() ? nullptr : LoadImage(image->sprite);
    if (!image->sprite.empty() && !tex) return;  // missing picture: warned once, nothing drawn
    if (tex && image->preserveAspect) {
        int tw = 1, th = 1;
        SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
        float aspect = float(tw) / float(std::max(1, th));
        if (r.width / r.height > aspect) {
            float w = r.height * aspect;
            r.x += (r.width - w) / 2, r.width = w;
        } else {
            float h = r.width / aspect;
            r.y += (r.height - h) / 2, r.height = h;
        }
    }
    float ppu = std::max(Length(m.ApplyVector({1, 0})), Length(m.ApplyVector({0, 1})));
    std::vector<Vector2> shape = ShapeOutline(r, image->cornerRadius, ppu);
    std::vector<Vector2> tris;
    float amount = Mathf::Clamp01(image->fillAmount);
    switch (image->fillMethod) {
        case Image::FillMethod::None:
            tris = Fan(shape);
            break;
        case Image::FillMethod::Horizontal:
            tris = Fan(ClipHalfPlane(shape, {1, 0}, r.x + amount * r.width));
            break;
        case Image::FillMethod::Vertical:
            tris = Fan(ClipHalfPlane(shape, {0, 1}, r.y + amount * r.height));
            break;
        case Image::FillMethod::Radial360:
            tris = RadialFill(shape, r.Center(), amount);
            break;
    }
    SDL_Color c = ToSdl(image->color);
    if (c.a == 0) return;
    if (!tex) {  // a plain shape: a fan or pie of one convex outline, so its triangles are disjoint
        bool noted = flatOn_ && image->fillMethod == Image::FillMethod::None;
        if (noted) NoteShapeInside(r, image->cornerRadius, m);
        if (!(noted && c.a == 255 && DrawOpaqueShape(tris, m, Pack(c))))
            PushTriangles(tris, m, image->color, true);
        shapeInside_.count = 0;
        return;
    }
    Begin(tex);
    const size_t first = verts_->size();
    for (const Vector2& p : tris) {
        SDL_FPoint uv{(p.x - r.x) / r.width, 1 - (p.y - r.y) / r.height};
        verts_->push_back({ToSdlPoint(m.Apply(p)), c, uv});
    }
    if (!flat_.Empty() && first == 0) DrawPictureOverFlat(tex);
}

void SceneRenderer::DrawLabel(const Label* label, const RectTransform* rt, const Affine2D& m) {
    if (label->text.empty()) return;
    SDL_Color c = ToSdl(label->color);
    if (c.a == 0) return;
    float kx = Length(m.ApplyVector({1, 0})), ky = Length(m.ApplyVector({0, 1}));
    int px = int(std::lround(label->fontSize * ky));
    // Below this size text is a smudge nobody can read (the population numbers of a whole
    // country's counties seen at once): skipping it keeps big maps smooth.
    constexpr int kSmallestReadablePixels = 5;
    if (px < kSmallestReadablePixels) return;
    Rect r = rt->LocalRect();
    Vector2 a = m.Apply({r.x, r.y}), b = m.Apply({r.xMax(), r.yMax()});
    float left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    float bottom = std::min(a.y, b.y), top = std::max(a.y, b.y);
    float boxW = r.width * kx, boxH = r.height * ky;
    const bool inWorld = rt->GetCanvas() && rt->GetCanvas()->IsWorldSpace();
    const TextLayout* layout = &Text::Fit(label->text, label->FitAt(px, boxW, boxH, inWorld));
    Flush();  // text is copied straight to the target: earlier triangles go first
    int col = int(label->alignment) % 3, row = int(label->alignment) / 3;  // upper, middle, lower
    float y = row == 0 ? top : row == 1 ? (top + bottom) / 2 + layout->height / 2 : bottom + layout->height;
    for (const TextLine& line : layout->lines) {
        float baseline = y - line.ascent;
        float x0 = col == 0 ? left : col == 1 ? (left + right) / 2 - line.width / 2 : right - line.width;
        for (const PlacedRun& run : line.runs) {
            int w, h;
            float fromTop;
            SDL_Texture* tex =
                Text::RunTexture(renderer_, run, layout->pixelSize, layout->bold, w, h, fromTop);
            if (!tex) continue;
            if (!run.colour) SDL_SetTextureColorMod(tex, c.r, c.g, c.b);  // emoji keep their colours
            SDL_SetTextureAlphaMod(tex, c.a);
            SDL_FRect dst{std::round(x0 + run.x), std::round(float(Screen::height) - baseline - fromTop),
                          float(w), float(h)};
            SDL_RenderCopyF(renderer_, tex, nullptr, &dst);
            if (!flat_.Empty()) ForgetUnder(SDL_Rect{int(dst.x), int(dst.y), w, h});
        }
        y -= line.ascent + line.descent;
    }
}

}  // namespace ml
