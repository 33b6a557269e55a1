// The scene renderer's frame: the world gathered and sorted, the land, sprites and canvases
// drawn in order, and the batches that carry triangles to SDL. Consecutive triangles with the
// same texture (or none) go in one call; opaque untextured ones are written without blending
// (Shortcuts::unblendedOpaque: the same pixels at full alpha, checked by drawing with it off).
// The shortcuts each live in a file of their own: RendererLand.cpp (the land cache),
// RendererFlat.cpp (flat colours), RendererScratch.cpp (scratch blending), RendererDiscs.cpp
// (disc groups), RendererBanding.cpp (banding), RendererCanvas.cpp (canvas drawing).

#include "platform/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Text.h"
#include "platform/sdl/PngTexture.h"

#include "platform/RendererParts.h"

namespace ml {

using namespace render;

namespace {

bool HasCanvasAbove(const Canvas* canvas) {
    const Transform* p = canvas->transform()->GetParent();
    return p && p->GetGameObject()->GetComponentInParent<Canvas>() != nullptr;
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
    bool asOnePiece = disjoint && software_ && shortcuts_.scratchBlending && c.a < 255;
    if (asOnePiece) Flush();
    Begin(nullptr, c.a < 255 || !shortcuts_.unblendedOpaque);
    AppendTransformed(*verts_, tris, m, c);
    if (asOnePiece)
        FlushDisjointBlended();
    else if (verts_->size() >= kMostBatchedVertices)
        Flush();
}

void SceneRenderer::PushPoints(const std::vector<Vector2>& points, uint32_t rgba, float dx, float dy) {
    SDL_Color c = Unpack(rgba);
    if (c.a == 0 || points.empty()) return;
    Begin(nullptr, c.a < 255 || !shortcuts_.unblendedOpaque);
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
    if (record_) record_->push_back({batchTexture_, batchBlended_ || batchTexture_, *verts_});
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

namespace {

// Depth-first walk of active objects in hierarchy order, gathering world sprites and the world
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
    const Shortcuts shortcuts = shortcuts_;
    if (record_) SetFastPaths(false);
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
    if (cameraOn && cacheLand_ && shortcuts_.landCache) first = DrawLand(world, CameraMatrix(cam), Pack(bg));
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
            if (item.sprite && software_ && shortcuts_.discGroups &&
                dynamic_cast<const CircleSprite*>(item.sprite))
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
    shortcuts_ = shortcuts;
}

bool SceneRenderer::CircleShape(const CircleSprite* circle, const Affine2D& view, Affine2D& m, float& ring) {
    m = view * circle->transform()->LocalToWorldMatrix();
    float r = std::max(0.f, circle->radius);
    float px = r * std::max(Length(m.ApplyVector({1, 0})), Length(m.ApplyVector({0, 1})));
    if (px < 0.25f) return false;
    int n = std::clamp(int(px * 0.6f), 12, 128);
    ring = std::clamp(circle->outlineWidth, 0.f, r);
    // Units come by the thousand with one radius and rim: their triangles are made once.
    if (n == circleSegments_ && r == circleRadius_ && ring == circleRing_) return true;
    circleSegments_ = n, circleRadius_ = r, circleRing_ = ring;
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

}  // namespace ml
