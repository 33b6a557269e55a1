// Canvas drawing: a canvas's elements in hierarchy order, each image as a fan or pie of its
// convex shape, each label as its runs of text. One pass over an object's components finds its
// rectangle, mask and canvas, and the nearest canvas with its mapping to the screen comes down
// from the parent (Shortcuts::canvasWalk) instead of being looked up for every element.
// Keeps: nothing between frames.
// Invalid: never; the mapping handed down is the one each element would find itself.
// Checked: FastDrawingTest draws the menus with Shortcuts::canvasWalk off and on and compares
// every pixel.

#include "platform/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Text.h"

#include "platform/RendererParts.h"

namespace ml {

using namespace render;

namespace {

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

// An image's shape as triangles in its local units, cut to its fill.
std::vector<Vector2> ImageTriangles(const Image& image, const Rect& r, float ppu, float amount) {
    std::vector<Vector2> shape = ShapeOutline(r, image.cornerRadius, ppu);
    switch (image.fillMethod) {
        case Image::FillMethod::None:
            return Fan(shape);
        case Image::FillMethod::Horizontal:
            return Fan(ClipHalfPlane(shape, {1, 0}, r.x + amount * r.width));
        case Image::FillMethod::Vertical:
            return Fan(ClipHalfPlane(shape, {0, 1}, r.y + amount * r.height));
        case Image::FillMethod::Radial360:
            return RadialFill(shape, r.Center(), amount);
    }
    return {};
}

}  // namespace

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
    if (!shortcuts_.canvasWalk) {  // each element finds its canvas and mapping on its own
        nearest = g->GetComponentInParent<Canvas>();
        toCanvasScreen = nearest ? CanvasToScreen(nearest) : Affine2D{};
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
    const float amount = Mathf::Clamp01(image->fillAmount);
    Image::Shape& cached = image->shape_;
    if (!(cached.rect.x == r.x && cached.rect.y == r.y && cached.rect.width == r.width &&
          cached.rect.height == r.height && cached.radius == image->cornerRadius &&
          cached.pixelsPerUnit == ppu && cached.method == image->fillMethod && cached.amount == amount)) {
        cached = {r,      image->cornerRadius, ppu,
                  amount, image->fillMethod,   ImageTriangles(*image, r, ppu, amount)};
    }
    const std::vector<Vector2>& tris = cached.triangles;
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
            if (record_) {
                const SDL_Color k = run.colour ? SDL_Color{255, 255, 255, c.a} : c;
                const SDL_Vertex corners[4] = {{{dst.x, dst.y}, k, {0, 0}},
                                               {{dst.x + dst.w, dst.y}, k, {1, 0}},
                                               {{dst.x + dst.w, dst.y + dst.h}, k, {1, 1}},
                                               {{dst.x, dst.y + dst.h}, k, {0, 1}}};
                RecordedDraw& d = record_->emplace_back();
                d.texture = tex;
                for (int i : {0, 1, 2, 0, 2, 3}) d.vertices.push_back(corners[i]);
            }
            if (!flat_.Empty()) ForgetUnder(SDL_Rect{int(dst.x), int(dst.y), w, h});
        }
        y -= line.ascent + line.descent;
    }
}

}  // namespace ml
