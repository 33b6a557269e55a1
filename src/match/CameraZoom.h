#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

// The player's own zoom and pan on top of the view the match sets (the map's zoom and height,
// the scroll bar's position): the mouse wheel zooms about the pointer, a pinch zooms about the
// fingers, dragging with the right or middle button and the arrow keys pan. The player's view
// always stays inside the match's view, so the map never leaves the screen and zooming all the
// way out gives the match's view back. Sits on the main camera after its controller, so it sees
// each frame's view as the match left it.
class CameraZoom : public ml::ComponentT<CameraZoom> {
public:
    float maxZoom = 10;        // how far in the player may go
    float wheelStep = 1.2f;    // zoom factor per wheel notch
    float pinchFactor = 4;     // zoom exponent per unit of finger spread (fraction of the window)
    float keyPanSpeed = 0.9f;  // view heights per second while an arrow key is held

    float unreadablePixels = 18;  // population boxes below this are hidden: the map opens zoomed
    float readablePixels = 24;    // the height the opening zoom gives the player's boxes

    float zoom = 1;            // 1: the match's own view
    ml::Vector2 offset{0, 0};  // world units from the centre of the match's view

    void Update() override;
    std::string TypeName() const override { return "CameraZoom"; }

    // Zooms by `factor` (> 1 closer) keeping the world point under `screen` where it is.
    void ZoomAbout(ml::Vector2 screen, float factor);
    // Moves the view so that the map follows a pointer that moved by `pixels`.
    void PanByScreen(ml::Vector2 pixels);
    // The match's view before the player's zoom: its centre and half height.
    ml::Vector2 BaseCentre() const { return base_; }
    float BaseSize() const { return baseSize_; }

    // On a map too big for its numbers to be read at the whole-map view: zooms in on the
    // player's own tiles until the largest of their number boxes is readablePixels tall (the
    // whole map is a wheel flick away). Small maps, and watched battles, keep the match's view. Runs once, on
    // the first frame the map is there.
    void OpenOnOwnTiles();

private:
    void ReadBase();
    bool opened_ = false;
    void Apply();
    ml::Vector2 base_{0, 0};
    float baseSize_ = 5;
    ml::Vector2 applied_{0, 0};
    float appliedSize_ = 0;
    bool hasApplied_ = false;
    bool dragging_ = false;
    ml::Vector2 lastDrag_{0, 0};
};
