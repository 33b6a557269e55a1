#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Math.h"
#include "platform/Transform.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;

namespace ml {

class Canvas;
class GameObject;
class Image;
class Label;
class SpriteRenderer;

// Draws the current scene into an SDL renderer, in this order:
//   1. the main camera's background colour;
//   2. world sprites and world-space canvases by sortingOrder (ties: hierarchy order), seen
//      through the main camera;
//   3. screen-space canvases by sortingOrder.
// Inside a canvas, graphics are drawn in hierarchy order (depth first, children over their
// parent, later siblings over earlier ones). Inactive objects and disabled components are
// skipped. Colours are clamped into 0..1 here, never where they are stored.
class SceneRenderer {
public:
    explicit SceneRenderer(SDL_Renderer* renderer);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Draws one frame into the back buffer (no present).
    void DrawFrame();

private:
    void DrawSprite(const SpriteRenderer* sprite, const Affine2D& worldToScreen);
    void DrawCanvas(const Canvas* canvas);
    void DrawCanvasNode(const GameObject* object, const Canvas* canvas);
    void DrawImage(const Image* image, const Affine2D& toScreen);
    void DrawLabel(const Label* label, const Affine2D& toScreen);
    // Consecutive triangles with the same texture (or none) go to SDL in one call: a map of a
    // few thousand regions is then a handful of draw calls.
    void Begin(SDL_Texture* texture);
    void Flush();
    void PushTriangles(const std::vector<Vector2>& tris, const Affine2D& m, const Color& color);
    SDL_Texture* LoadImage(const std::string& path);
    Affine2D CanvasToScreen(const Canvas* canvas) const;

    struct ClipRect {
        int x, y, w, h;
    };
    void ApplyClip();

    SDL_Renderer* renderer_;
    std::vector<SDL_Vertex>* verts_;
    SDL_Texture* batchTexture_ = nullptr;
    std::vector<ClipRect> clips_;  // RectMask stack, SDL pixel coordinates
    std::unordered_map<std::string, SDL_Texture*> images_;
};

}  // namespace ml
