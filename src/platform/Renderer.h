#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/FlatRegions.h"
#include "platform/Math.h"
#include "platform/Transform.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;
struct SDL_Rect;

namespace ml {

class Camera;
class Canvas;
class CircleSprite;
class Component;
class GameObject;
class Image;
class Label;
class PolygonSprite;
class RectTransform;
class SpriteRenderer;

// Draws the current scene into an SDL renderer, in this order:
//   1. the main camera's background colour;
//   2. world sprites and world-space canvases by sortingOrder (ties: hierarchy order), seen
//      through the main camera;
//   3. screen-space canvases by sortingOrder.
// Inside a canvas, graphics are drawn in hierarchy order (depth first, children over their
// parent, later siblings over earlier ones). Inactive objects and disabled components are
// skipped. Colours are clamped into 0..1 here, never where they are stored.
//
// Speed on the software renderer: opaque triangles go to SDL without blending (a blended
// triangle costs a scratch surface of its size), and the land (the leading run of polygon
// sprites in drawing order, under everything else) is kept in a texture of its own. Each frame
// that texture is copied to the screen; only the regions of sprites whose colour, mesh, place or
// presence changed are drawn again, and all of it when the camera or the screen size changes.
// The pictures are the same as drawing everything every frame, pixel for pixel.
//
// On the screen, the renderer also keeps track through the frame of where the pixels are one
// known flat colour (the cleared background, the inside of a panel drawn over it): a
// translucent flat shape lying wholly in such a place is written unblended with the colour
// blending gives there, which SDL itself computes once for each pair of colours.
//
// What each scene root's subtree holds to draw in the world is kept while the subtree's
// structure stays the same (Transform::GetStructureVersion), and units' discs that share no
// pixel are drawn in groups (DrawDiscs).
//
// Each shortcut is a file of its own (Renderer.cpp has the frame and the batches; RendererLand,
// RendererFlat, RendererScratch, RendererDiscs, RendererBanding and RendererCanvas the rest),
// with one switch each in Shortcuts.
class SceneRenderer {
public:
    explicit SceneRenderer(SDL_Renderer* renderer);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Draws one frame into the back buffer (no present).
    void DrawFrame();

    // The shortcuts, each kept in a file of its own whose top comment says what it keeps, when
    // it is invalid and how it is checked against plain drawing. Each one can be turned off on
    // its own; the pictures must not change (tests compare both ways). Those that pay only on
    // SDL's software renderer (flat colours, scratch blending, disc groups, banding) run only
    // there whatever their switch says.
    struct Shortcuts {
        bool landCache = true;        // RendererLand.cpp
        bool flatColours = true;      // RendererFlat.cpp
        bool scratchBlending = true;  // RendererScratch.cpp
        bool discGroups = true;       // RendererDiscs.cpp
        bool banding = true;          // RendererBanding.cpp
        bool canvasWalk = true;       // RendererCanvas.cpp
        bool unblendedOpaque = true;  // Renderer.cpp: opaque triangles written without blending
    };
    void SetShortcuts(const Shortcuts& on) { shortcuts_ = on; }
    const Shortcuts& GetShortcuts() const { return shortcuts_; }
    // Off: everything drawn as plainly as SDL allows, every frame: every triangle blended on its
    // own, no land cache. The pictures must not change; tests compare both ways.
    void SetFastPaths(bool on) {
        shortcuts_ = on ? Shortcuts{} : Shortcuts{false, false, false, false, false, false, false};
    }
    // One draw call the frame sent to the screen: triangles with a texture (or none), blended
    // or written as they are. Text is recorded as the two triangles of its picture.
    struct RecordedDraw {
        SDL_Texture* texture = nullptr;
        bool blended = true;
        std::vector<SDL_Vertex> vertices;
    };
    // While set, frames are drawn plainly (as with the fast paths off) and every draw call is
    // appended to `into`: what a frame asks of SDL, for the render bench to replay in the
    // fewest calls. Null stops it.
    void RecordDraws(std::vector<RecordedDraw>* into) { record_ = into; }
    // The cached land must be drawn again in full at the next frame (render targets lost).
    void InvalidateLand() { land_.valid = false; }
    // How the last frame drew the land.
    struct LandStats {
        int sprites = 0;       // in the cached run (0: not cached)
        bool redrawn = false;  // drawn again in full
        int regions = 0;       // regions drawn again, when not in full
        int spritesDrawn = 0;  // sprite draws into the cache
    };
    const LandStats& LastLandStats() const { return landStats_; }
    // What the last frame drew in place over a flat colour it knew.
    struct FlatStats {
        int shapes = 0;    // translucent shapes written unblended
        int pictures = 0;  // pictures copied from an earlier frame's pixels
    };
    const FlatStats& LastFlatStats() const { return flatStats_; }

private:
    struct WorldItem {
        int order;
        size_t seq;
        const SpriteRenderer* sprite;
        const Canvas* canvas;
    };
    // One sprite of the cached land, its mesh already in screen space.
    struct LandSprite {
        const PolygonSprite* sprite = nullptr;
        uint64_t id = 0;
        uint64_t worldVersion = 0, meshVersion = 0;
        uint32_t fill = 0, outline = 0;  // RGBA as drawn (clamped and rounded); alpha 0 draws nothing
        std::vector<Vector2> fillPoints, outlinePoints;  // SDL pixel space
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;              // pixel bounds, empty when x1 <= x0
        bool exact = true;  // every coordinate small enough to shift by whole pixels exactly
    };
    struct Land {
        SDL_Texture* texture = nullptr;
        int textureWidth = 0, textureHeight = 0;
        int width = 0, height = 0;  // of the target
        // The part of the target the texture holds (its top left corner there): the bounds of
        // the land's sprites. Around it is the background.
        int x = 0, y = 0, w = 0, h = 0;
        bool valid = false;
        Affine2D view;
        int screenHeight = 0;
        uint32_t background = 0;
        std::vector<LandSprite> sprites;
    };
    struct Region {
        int x0, y0, x1, y1;
    };

    // A world sprite or canvas of a scene root's subtree, whether drawn or not this frame: its
    // enabled flag, sorting order and render mode are read when it is drawn.
    struct Collected {
        const Component* component;
        bool sprite;
        bool canvasAbove;  // a canvas up its parent chain (then it is drawn with that one)
    };
    // What one scene root's subtree holds, kept while the subtree's structure stays the same:
    // the land of a big map is walked again only when something is added to it or taken away.
    struct RootItems {
        uint64_t structureVersion = 0;
        uint64_t frame = 0;  // of the last frame the root was met in
        std::vector<Collected> items;
    };
    void CollectWorld(std::vector<WorldItem>& world);
    // Draws the leading run of polygon sprites through the cache and returns its length (0: no
    // cache, nothing drawn, the caller clears the screen).
    size_t DrawLand(const std::vector<WorldItem>& world, const Affine2D& view, uint32_t background);
    bool PrepareLandTexture(int width, int height);
    void PlaceLandSprite(LandSprite& entry, const Affine2D& view) const;
    void DrawLandSprite(const LandSprite& entry);
    bool ListDirtyRegions(std::vector<LandSprite>& fresh, std::vector<Region>& dirty);
    void RedrawRegion(const Region& r, uint32_t background);

    void DrawSprite(const SpriteRenderer* sprite, const Affine2D& worldToScreen);
    // A circle's inside and rim as triangles in its local units (into circleFill_ and
    // circleOutline_) and its mapping to the screen; false when it is too small to draw.
    bool CircleShape(const CircleSprite* circle, const Affine2D& view, Affine2D& m, float& ring);
    // Units' discs: a run of circle sprites in drawing order, from `i`; returns the index past
    // it. A disc with an opaque inside and a translucent rim costs a pass through the scratch
    // texture of its own; discs that share no pixel are drawn as a group instead: their insides
    // one by one, then their rims into places of their own in the scratch texture in one pass,
    // each blended from there. The pixels are those of drawing each disc in turn.
    size_t DrawDiscs(const std::vector<WorldItem>& world, size_t i, const Affine2D& view);
    // Adds the disc to the group; false when it cannot go with the group as it is (then the
    // group is drawn and the disc tried again in a new one) or at all (`alone` set).
    bool AddDisc(const CircleSprite* circle, const Affine2D& view, bool& alone);
    void DrawDiscGroup();
    void DrawCanvas(const Canvas* canvas);
    // `nearest`: the closest canvas at or above the object's parent, mapped to the screen by
    // `canvasToScreen` (found once per canvas rather than per element).
    void DrawCanvasNode(const GameObject* object, const Canvas* nearest, const Affine2D& canvasToScreen);
    void DrawImage(const Image* image, const RectTransform* rt, const Affine2D& toScreen);
    void DrawLabel(const Label* label, const RectTransform* rt, const Affine2D& toScreen);
    // Consecutive triangles with the same texture (or none) go to SDL in one call: a map of a
    // few thousand regions is then a handful of draw calls.
    // Opaque untextured triangles are drawn without blending, so batches also split there.
    void Begin(SDL_Texture* texture, bool blended = true);
    void Flush();
    // `disjoint`: no two of the triangles share a pixel (a fan or pie of one convex shape, a
    // ring), so a translucent set may be blended as one piece.
    void PushTriangles(const std::vector<Vector2>& tris, const Affine2D& m, const Color& color,
                       bool disjoint = false);
    void PushPoints(const std::vector<Vector2>& points, uint32_t rgba, float dx = 0, float dy = 0);
    // Blends the untextured triangles of the batch as one piece on the software renderer: they
    // are written unblended into a scratch texture and that is blended over the target once,
    // the same pixels as blending each triangle through a scratch surface of its own.
    void FlushDisjointBlended();
    // Untextured triangles to SDL; on the software renderer big thin ones go in bands of rows.
    void SubmitUntextured(const SDL_Vertex* vertices, size_t count, float bandedBox);
    void SubmitBanded(const SDL_Vertex* triangle, const SDL_Rect* clip);
    bool PrepareScratch(int width, int height);
    SDL_Texture* LoadImage(const std::string& path);
    Affine2D CanvasToScreen(const Canvas* canvas) const;

    // Flat colours on the screen through the frame (see the class comment).
    // What is known once the screen is cleared and the land copied onto it (`land`: the part
    // the cached land covers, or null).
    void StartFlat(uint32_t background, const SDL_Rect* land);
    // Forgets what the triangles (or the rectangle) drawn on the screen may cover.
    void ForgetUnder(const SDL_Vertex* vertices, size_t count);
    void ForgetUnder(const SDL_Rect& drawn);
    // Notes the pixels a flat image's shape surely covers (the arms of a rounded rectangle),
    // for the one-piece blend of its triangles that follows.
    void NoteShapeInside(const Rect& r, float radius, const Affine2D& m);
    // The batch (one translucent colour, blended as one piece over `area`) written unblended
    // when `area` lies in one known colour; false when it does not, nothing drawn.
    bool DrawOverFlat(const SDL_Rect& area, const SDL_Rect* clip);
    // An opaque flat shape that surely fills a big enough box drawn at once, what came before it
    // first; false when it goes into the batch as usual.
    bool DrawOpaqueShape(const std::vector<Vector2>& tris, const Affine2D& m, uint32_t rgba);
    // The batch (one shape of one colour, written unblended over `whole`, the pixels it can
    // reach): its inside filled as a rectangle, its rim by its triangles. The shape's inside is
    // then known to be that colour.
    void DrawFlatShape(const FlatRegions::Box& whole, uint32_t rgba);
    void DrawClipped(const FlatRegions::Box& box);  // the batch's triangles, inside `box`
    // What blending `colour` over a pixel of `under` gives on the screen, as SDL blends the
    // scratch texture; false when SDL's answer would not be the same for every pixel.
    bool BlendedOver(uint32_t under, uint32_t colour, uint32_t& result);
    // The batch (one picture, alone in it) drawn at once when all it can reach is one known
    // colour: from a copy of SDL's pixels when the same picture was drawn over the same colour
    // in the last frame, else by SDL, and copied back the second time it is seen. False when
    // not over one known colour, the batch left as it was.
    bool DrawPictureOverFlat(SDL_Texture* source);
    SDL_Texture* CapturePicture(const SDL_Rect& area);  // a copy of the screen there
    // At the end of a frame: the pictures not drawn in it are let go.
    void KeepUsedPictures();
    bool ProbeBlend(uint32_t under, uint32_t colour, uint32_t& result);

    struct ClipRect {
        int x, y, w, h;
    };
    void ApplyClip();

    SDL_Renderer* renderer_;
    std::vector<SDL_Vertex>* verts_;
    SDL_Texture* batchTexture_ = nullptr;
    bool batchBlended_ = true;
    size_t queued_ = 0;                                // vertices given to SDL since it last drew
    std::vector<Vector2> circleFill_, circleOutline_;  // reused for every circle of a frame
    int circleSegments_ = 0;                           // what they were made for
    float circleRadius_ = -1, circleRing_ = -1;
    bool software_ = false;  // SDL's software renderer: blending is what costs
    SDL_Texture* scratch_ = nullptr;
    int scratchWidth_ = 0, scratchHeight_ = 0;
    Shortcuts shortcuts_;
    size_t lastWorldSize_ = 0;
    bool cacheLand_ = true;  // off when the renderer cannot give the cache a texture
    Land land_;
    LandStats landStats_;
    std::vector<ClipRect> clips_;  // RectMask stack, SDL pixel coordinates
    FlatRegions flat_;             // of the screen, this frame
    bool flatOn_ = false;          // this frame keeps track of flat colours
    FlatStats flatStats_;
    struct ShapeInside {
        FlatRegions::Box boxes[2];
        int count = 0;
    } shapeInside_;  // of the image being drawn
    struct Blend {
        uint32_t under, colour, result;
        bool exact;
    };
    std::vector<Blend> blends_;  // what SDL answered for each pair of colours
    struct Picture {
        SDL_Texture* source;
        uint32_t under;
        FlatRegions::Box area;  // on the screen, all of it `under` before the picture
        std::vector<SDL_Vertex> vertices;
        SDL_Texture* pixels;  // what SDL drew there, once the picture was seen twice
        bool used = true;     // this frame
    };
    std::vector<Picture> pictures_;
    SDL_Texture* probeTarget_ = nullptr;
    SDL_Texture* probeScratch_ = nullptr;
    std::unordered_map<std::string, SDL_Texture*> images_;
    std::unordered_map<uint64_t, RootItems> rootItems_;  // by the root's instance id
    const Camera* frameCamera_ = nullptr;                // the main camera while a frame is drawn
    Affine2D frameView_;                                 // and its mapping to the screen
    struct DiscGroup;
    std::unique_ptr<DiscGroup> discs_;
    uint64_t collectFrame_ = 0;
    std::vector<RecordedDraw>* record_ = nullptr;
};

}  // namespace ml
