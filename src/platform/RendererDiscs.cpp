// Disc groups: a unit's disc with an opaque inside and a translucent rim costs a pass through
// the scratch texture of its own. Discs that share no pixel are drawn as a group instead: their
// insides one by one, then their rims into slots of their own in the scratch texture in one
// pass, each blended from there.
// Keeps: a grid of cells stamped with the group's number (which discs could share a pixel), and
// the group's vertices until it is drawn.
// Invalid: for discs that may share a pixel with one in the group (a new group starts), whose
// rim does not fit a slot, or whose corners cannot be shifted exactly (those are drawn alone).
// Only on the software renderer.
// Checked: FastDrawingTest draws crowds of units with Shortcuts::discGroups off and on and
// compares every pixel.

#include "platform/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/RendererParts.h"

namespace ml {

using namespace render;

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
void DropFlatTriangles(std::vector<SDL_Vertex>& v, size_t begin, std::vector<size_t>& kept) {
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
    kept.assign(1, begin);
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
    AppendTransformed(g.fill, circleFill_, m, inside);
    AppendTransformed(g.ring, circleOutline_, m, rim);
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
    if (!(Exact(x0, y0, x1, y1))) return refuse(true);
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
        DropFlatTriangles(g.ring, ring0, g.kept);
    } else {
        g.ring.resize(ring0);  // nothing of the rim shows
    }
    DropFlatTriangles(g.fill, fill0, g.kept);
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

}  // namespace ml
