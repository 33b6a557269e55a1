// What the scene renderer's files share: colour and point conversions, the limits they agree
// on, and the tests of how SDL will snap and split a set of triangles. Only Renderer*.cpp
// include it.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/Graphic.h"
#include "platform/Math.h"
#include "platform/Renderer.h"
#include "platform/Screen.h"
#include "platform/SpriteRenderer.h"
#include "platform/Transform.h"

namespace ml::render {

constexpr float kPi = Mathf::Pi;

inline SDL_Color ToSdl(const Color& c) {
    Color k = c.Clamped();
    auto b = [](float v) { return static_cast<Uint8>(std::lround(v * 255.f)); };
    return {b(k.r), b(k.g), b(k.b), b(k.a)};
}

// Screen pixels (origin bottom left) -> SDL's top-left pixel space.
inline SDL_FPoint ToSdlPoint(Vector2 p) {
    return {p.x, float(Screen::height) - p.y};
}

// Appends `points` mapped by `m`, all in colour `c`, to `out`.
inline void AppendTransformed(std::vector<SDL_Vertex>& out, const std::vector<Vector2>& points,
                              const Affine2D& m, SDL_Color c) {
    const size_t at = out.size();
    out.resize(at + points.size());
    SDL_Vertex* v = out.data() + at;
    for (const Vector2& p : points) *v++ = {ToSdlPoint(m.Apply(p)), c, {0, 0}};
}

inline Affine2D CameraMatrix(const Camera* cam) {
    Vector3 o = cam->WorldToScreenPoint({0, 0, 0});
    Vector3 x = cam->WorldToScreenPoint({1, 0, 0});
    Vector3 y = cam->WorldToScreenPoint({0, 1, 0});
    return {x.x - o.x, x.y - o.y, y.x - o.x, y.y - o.y, o.x, o.y};
}

inline uint32_t Pack(SDL_Color c) {
    return uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a;
}

inline SDL_Color Unpack(uint32_t rgba) {
    return {Uint8(rgba >> 24), Uint8(rgba >> 16), Uint8(rgba >> 8), Uint8(rgba)};
}

inline float Length(Vector2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// A triangle is drawn in bands of this many rows once its bounding box is this many pixels and
// this many times its own area.
constexpr int kBandRows = 24;
constexpr float kBandedTriangleBox = 16384;
constexpr float kBandedTriangleWaste = 4;
// The fan of a translucent shape is blended as one piece already: its thin triangles are
// banded sooner.
constexpr float kBandedFanTriangleBox = 2048;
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

// Whether every corner lies within kExactShift of the origin (and is a number).
inline bool Exact(float x0, float y0, float x1, float y1) {
    return std::fabs(x0) < kExactShift && std::fabs(y0) < kExactShift && std::fabs(x1) < kExactShift &&
           std::fabs(y1) < kExactShift;
}

// Whether the triangles still all turn the same way once SDL has snapped their corners to whole
// pixels (it truncates). A fan or ring whose snapped corners fold a triangle over has pixels
// covered twice, which blending one triangle at a time shows; such a set is drawn that way.
inline bool SameTurnWhenSnapped(const std::vector<SDL_Vertex>& v) {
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

// The format SDL itself fills a blended triangle into: the screen's own when it has alpha, else
// 32-bit ARGB.
inline Uint32 ScratchFormat(SDL_Renderer* renderer) {
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    if (SDL_Window* window = SDL_RenderGetWindow(renderer))
        if (SDL_Surface* surface = SDL_GetWindowSurface(window))
            if (surface->format->Amask) format = surface->format->format;
    return format;
}

// Whether two triangles in a row have their corners on just two columns and two rows (as given,
// or once truncated to whole pixels): SDL may draw such a pair as a rectangle.
inline bool MayHoldRectangle(const SDL_Vertex* v, size_t count, bool truncated) {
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

enum class DrawKind { None, Sprite, Canvas, RectTransform, RectMask, Image, Label };

// What a component type draws, found once per type: a scene walk meets tens of thousands of
// components a frame, and a failed dynamic_cast costs a walk of the class tree each time.
inline DrawKind KindOf(const Component* c) {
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

}  // namespace ml::render

namespace ml {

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
    std::vector<size_t> kept;     // DropFlatTriangles' list, kept for its room
    // The target and its clip as the group is drawn.
    int width = 0, height = 0;
    bool clipped = false;
    SDL_Rect clip{};
};

}  // namespace ml
