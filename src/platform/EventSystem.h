#pragma once

#include <cstdint>

#include "platform/Math.h"
#include "platform/Object.h"

namespace ml {

class GameObject;
class Graphic;

// What a pointer event carries. Positions are screen pixels, origin bottom left.
struct PointerEventData {
    Vector2 position;                    // where the pointer is now
    Vector2 delta;                       // movement since the previous frame
    Vector2 pressPosition;               // where the current press began
    GameObject* pointerEnter = nullptr;  // the object under the pointer (the hit graphic's object)
    GameObject* pointerPress = nullptr;  // the object that took the current press, if any
    bool dragging = false;               // the pointer moved while held since the press
};

// Pointer events of the user interface. The event system finds the object under the pointer
// and sends each event to every handler component on the first object, going up from the hit
// object through its parents, that carries at least one handler. Down, drag and up go to the
// object that took the press; click follows an up over that same object.
class IPointerHandler {
public:
    virtual ~IPointerHandler() = default;
    virtual void OnPointerEnter(const PointerEventData&) {}
    virtual void OnPointerExit(const PointerEventData&) {}
    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    virtual void OnPointerClick(const PointerEventData&) {}
    // Every frame the held pointer moves after a press, until it is released.
    virtual void OnDrag(const PointerEventData&) {}
};

// Keyboard focus. A press selects the first object up the hit chain with a select handler and
// deselects the previous one; a press on anything else (or on nothing) clears the selection.
class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
    // Every frame while selected, before the game's Update: keys and typed text.
    virtual void OnUpdateSelected() {}
};

// Turns the primary pointer into user-interface events. The engine runs Process once a frame,
// right after the input phase, so controls have reacted before any game Update reads them.
//
// Hit test: screen canvases from the highest sortingOrder down, then world canvases; within a
// canvas the graphic latest in hierarchy order is on top. Only active, enabled graphics with
// raycastTarget set count, and only inside every RectMask above them.
//
// Process redoes the hit test only when its answer can change: the pointer moved, a button or
// the wheel was used, or something it reads differs from the last test (screen size, canvases,
// objects, components and their flags, transforms, layout rectangles, the camera of a world
// canvas). A cheap comparison of those values replaces the test on the other frames.
class EventSystem {
public:
    static void Process();

    // Whether a raycast-target graphic was under the pointer at the start of this frame.
    static bool IsPointerOverUI();
    // The object of the topmost graphic under the pointer this frame, or nullptr.
    static GameObject* ObjectUnderPointer();
    // The same test at any screen point, against the current state of the scene.
    static Graphic* Raycast(Vector2 screen);

    // The object that took the current press, while the pointer is held.
    static GameObject* PressedObject();

    // Keyboard focus: the selected object gets OnDeselect/OnSelect at once.
    static GameObject* GetSelectedGameObject();
    static void SetSelectedGameObject(GameObject* object);

    // How many hit tests Process has run since the last Reset (tests and benchmarks).
    static uint64_t HitTestCount();

    // Forgets hover, press and selection without sending events (tests, engine reset).
    static void Reset();
};

}  // namespace ml
