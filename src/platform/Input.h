#pragma once

#include <string>
#include <vector>

#include "platform/Math.h"

namespace ml {

// Undo and Redo are the platform's shortcuts (Ctrl+Z, Ctrl+Y or Ctrl+Shift+Z on a desktop).
enum class Key {
    Backspace,
    Delete,
    Enter,
    Escape,
    Left,
    Right,
    Home,
    End,
    Tab,
    Undo,
    Redo,
    Up,
    Down,
    Space,
    F11,
    SelectAll,  // Ctrl+A
    Copy,       // Ctrl+C
    Paste,      // Ctrl+V
    Cut,        // Ctrl+X
    Digit1,     // the number row's or the keypad's 1 to 4
    Digit2,
    Digit3,
    Digit4
};

// The primary pointer (mouse button 0 or the first touch) and keyboard state of this frame.
// Positions are screen pixels with the origin at the bottom left. The back end feeds events
// in the frame's input phase; tests queue them with the Simulate* calls before a Tick.
class Input {
public:
    static bool GetMouseButtonDown(int button);  // went down this frame
    static bool GetMouseButton(int button);      // is down
    static bool GetMouseButtonUp(int button);    // went up this frame
    static Vector3 mousePosition();
    static bool GetKeyDown(Key key);
    // Held keys (arrow keys that pan while held); GetKeyDown is the press of this frame.
    static bool GetKey(Key key);
    // Secondary buttons (1 right, 2 middle) follow the same down / held / up rules as the
    // primary pointer but never move it; GetMouseButton* above answers for them too.
    // Wheel steps of this frame (positive: away from the player), and a two-finger pinch:
    // the change in finger distance as a fraction of the screen diagonal, about its centre.
    // The primary pointer's release this frame was a second finger touching down (a pinch
    // begins): it ends the press but is no command.
    static bool PointerCancelled();
    static float mouseScrollDelta();
    static float pinchDelta();
    static Vector2 pinchCentre();
    static const std::string& inputString();  // UTF-8 text typed this frame

    // Test and back-end side. Events queued now are applied in the next input phase, in order;
    // a press and release in one frame both count for that frame.
    static void SimulatePointerMove(Vector2 screen);
    static void SimulatePointerDown(Vector2 screen);
    static void SimulatePointerUp(Vector2 screen);
    static void SimulatePointerCancel(Vector2 screen);
    static void SimulateKey(Key key);
    static void SimulateKeyUp(Key key);
    static void SimulateButton(int button, bool down);
    static void SimulateWheel(float steps);
    static void SimulatePinch(float delta, Vector2 centre);
    static void SimulateText(const std::string& utf8);

    // Called by the engine at the start of the input phase.
    static void BeginFrame();
    static void Reset();
};

}  // namespace ml
