#pragma once

#include <cstdint>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Transform.h"

namespace ml {

// Root of a tree of user-interface rectangles.
//  - ScreenSpace: drawn over the world in screen pixels; canvas units are scaled from
//    `referenceResolution` (blend of width and height by `matchWidthOrHeight`, in log space, as
//    common toolkits do), so a layout made for 1920x1080 fits any screen.
//  - WorldSpace: the canvas lives in the world (population displays on tiles); one canvas unit
//    is one local unit of the canvas object, mapped to the world by its transform.
class Canvas : public ComponentT<Canvas> {
public:
    enum class RenderMode { ScreenSpace, WorldSpace };
    RenderMode renderMode = RenderMode::ScreenSpace;
    Vector2 referenceResolution{1920, 1080};
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;  // screen canvases draw in this order, world canvases with the sprites
    // Off: the pointer passes through the whole canvas (labels on the map: tile populations,
    // unit counts), so hit tests need not look at it.
    bool receivesPointer = true;

    // Screen pixels per canvas unit (screen space only; 1 for world space).
    float ScaleFactor() const;
    // The root rectangle in canvas units, lower left at (0, 0) for screen space.
    Rect RootRect() const;
    bool IsWorldSpace() const { return renderMode == RenderMode::WorldSpace; }

    void Awake() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "Canvas"; }
    static std::vector<Canvas*> All();  // live canvases, screen ones by sortingOrder then age
    // Grows whenever a canvas registers (Awake) or leaves (OnDestroy, ForgetAll): a list of
    // canvases taken from All() names every live one, and only live ones, while it stays the same.
    static uint64_t RegistryVersion();
    // Forgets every registered canvas (engine reset, once every object is gone).
    static void ForgetAll();
};

// Layout of a user-interface element inside its parent's rectangle: anchors (fractions of the
// parent rectangle), pivot (fraction of the own rectangle), position of the pivot relative to the
// anchors, and size beyond the anchor span. The object's local scale scales the element and its
// children about the pivot, and its rotation turns them (hit tests use the turned bounds).
class RectTransform : public ComponentT<RectTransform> {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{};
    Vector2 sizeDelta{100, 100};

    // Shorthand for the common layouts.
    void SetAnchors(Vector2 min, Vector2 max) {
        anchorMin = min;
        anchorMax = max;
    }
    void Stretch() {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        sizeDelta = {0, 0};
        anchoredPosition = {0, 0};
    }

    // Own rectangle in own local units, relative to the pivot.
    Rect LocalRect() const;
    // Own local units -> canvas units of the root canvas.
    Affine2D CanvasMatrix() const;
    // Bounds of the element in canvas units.
    Rect GetCanvasRect() const;
    // Bounds of the element in screen pixels (origin bottom left), through the main camera for
    // world-space canvases.
    Rect GetScreenRect() const;
    bool ContainsScreenPoint(Vector2 screen) const { return GetScreenRect().Contains(screen); }
    // Canvas units -> screen pixels for this element's canvas (for drawing).
    Vector2 CanvasToScreen(Vector2 canvasPoint) const;
    // Size of the own rectangle in own local units.
    Vector2 GetSize() const {
        Rect r = LocalRect();
        return {r.width, r.height};
    }
    Canvas* GetCanvas() const;
    // Moves the element (through anchoredPosition) so that its pivot lands on a screen point.
    void SetScreenPosition(Vector2 screen);
    Vector2 GetScreenPosition() const { return CanvasToScreen(CanvasMatrix().Apply({0, 0})); }

    std::string TypeName() const override { return "RectTransform"; }

    // While a drawing pass runs nothing of the scene changes, so each element's rectangle and
    // canvas matrix are worked out once in it (not once for every element below it) and kept
    // until the pass ends. Passes do not nest; outside one every call works them out afresh.
    static void BeginDrawingPass();
    static void EndDrawingPass();

private:
    RectTransform* ParentRect() const;
    Rect ComputeLocalRect() const;
    Affine2D ComputeCanvasMatrix() const;

    static inline uint64_t drawingPass_ = 0;  // 0: no pass running
    static inline uint64_t lastPass_ = 0;
    mutable uint64_t rectPass_ = 0, matrixPass_ = 0;
    mutable Rect rect_{};
    mutable Affine2D matrix_{};
};

}  // namespace ml
