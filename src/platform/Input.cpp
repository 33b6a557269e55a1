#include "platform/Input.h"

#include <algorithm>

namespace ml {
namespace {

struct PointerEvent {
    enum class Kind { Move, Down, Up, Key, KeyUp, Text, Button, Wheel, Pinch } kind;
    Vector2 position{};
    Key key = Key::Enter;
    std::string text{};
    int button = 0;
    bool down = false;
    float amount = 0;
};

struct InputState {
    bool down = false, pressed = false, released = false, cancelled = false;
    Vector2 position;
    std::vector<Key> keys, held;
    std::string text;
    bool buttonDown[3] = {}, buttonPressed[3] = {}, buttonReleased[3] = {};
    float wheel = 0, pinch = 0;
    Vector2 pinchCentre;
    std::vector<PointerEvent> queue;
};

InputState& S() {
    static InputState s;
    return s;
}

}  // namespace

bool Input::GetMouseButtonDown(int button) {
    if (button == 1 || button == 2) return S().buttonPressed[button];
    return button == 0 && S().pressed;
}
bool Input::GetMouseButton(int button) {
    if (button == 1 || button == 2) return S().buttonDown[button];
    return button == 0 && S().down;
}
bool Input::GetMouseButtonUp(int button) {
    if (button == 1 || button == 2) return S().buttonReleased[button];
    return button == 0 && S().released;
}
bool Input::GetKey(Key key) {
    auto& k = S().held;
    return std::find(k.begin(), k.end(), key) != k.end();
}
bool Input::PointerCancelled() {
    return S().cancelled;
}
float Input::mouseScrollDelta() {
    return S().wheel;
}
float Input::pinchDelta() {
    return S().pinch;
}
Vector2 Input::pinchCentre() {
    return S().pinchCentre;
}
Vector3 Input::mousePosition() {
    return {S().position.x, S().position.y, 0};
}
bool Input::GetKeyDown(Key key) {
    auto& k = S().keys;
    return std::find(k.begin(), k.end(), key) != k.end();
}
const std::string& Input::inputString() {
    return S().text;
}

void Input::SimulatePointerMove(Vector2 p) {
    S().queue.push_back({PointerEvent::Kind::Move, p, Key::Enter, {}});
}
void Input::SimulatePointerDown(Vector2 p) {
    S().queue.push_back({PointerEvent::Kind::Down, p, Key::Enter, {}});
}
void Input::SimulatePointerUp(Vector2 p) {
    S().queue.push_back({PointerEvent::Kind::Up, p, Key::Enter, {}});
}
void Input::SimulatePointerCancel(Vector2 p) {
    PointerEvent e{PointerEvent::Kind::Up, p, Key::Enter, {}};
    e.down = true;  // marks the release as a cancel
    S().queue.push_back(e);
}
void Input::SimulateKey(Key key) {
    S().queue.push_back({PointerEvent::Kind::Key, {}, key, {}});
}
void Input::SimulateKeyUp(Key key) {
    S().queue.push_back({PointerEvent::Kind::KeyUp, {}, key, {}});
}
void Input::SimulateButton(int button, bool down) {
    if (button < 1 || button > 2) return;
    PointerEvent e{PointerEvent::Kind::Button, {}, Key::Enter, {}};
    e.button = button;
    e.down = down;
    S().queue.push_back(e);
}
void Input::SimulateWheel(float steps) {
    PointerEvent e{PointerEvent::Kind::Wheel, {}, Key::Enter, {}};
    e.amount = steps;
    S().queue.push_back(e);
}
void Input::SimulatePinch(float delta, Vector2 centre) {
    PointerEvent e{PointerEvent::Kind::Pinch, centre, Key::Enter, {}};
    e.amount = delta;
    S().queue.push_back(e);
}
void Input::SimulateText(const std::string& t) {
    S().queue.push_back({PointerEvent::Kind::Text, {}, Key::Enter, t});
}

void Input::BeginFrame() {
    InputState& s = S();
    s.pressed = s.released = s.cancelled = false;
    s.keys.clear();
    s.text.clear();
    s.wheel = s.pinch = 0;
    for (int b = 0; b < 3; ++b) s.buttonPressed[b] = s.buttonReleased[b] = false;
    // A press that comes after a release in the same frame waits for the next frame, with
    // everything behind it: one frame must not report both the end of one drag and the start of
    // the next, or the release would be read at the new press's place.
    size_t taken = 0;
    for (; taken < s.queue.size(); ++taken) {
        const PointerEvent& e = s.queue[taken];
        if (e.kind == PointerEvent::Kind::Down && s.released) break;
        switch (e.kind) {
            case PointerEvent::Kind::Move:
                s.position = e.position;
                break;
            case PointerEvent::Kind::Down:
                s.position = e.position;
                if (!s.down) s.pressed = true;
                s.down = true;
                break;
            case PointerEvent::Kind::Up:
                s.position = e.position;
                if (s.down) s.released = true;
                if (s.down && e.down) s.cancelled = true;
                s.down = false;
                break;
            case PointerEvent::Kind::Key:
                s.keys.push_back(e.key);
                if (std::find(s.held.begin(), s.held.end(), e.key) == s.held.end()) s.held.push_back(e.key);
                break;
            case PointerEvent::Kind::KeyUp:
                s.held.erase(std::remove(s.held.begin(), s.held.end(), e.key), s.held.end());
                break;
            case PointerEvent::Kind::Button:
                if (e.down && !s.buttonDown[e.button]) s.buttonPressed[e.button] = true;
                if (!e.down && s.buttonDown[e.button]) s.buttonReleased[e.button] = true;
                s.buttonDown[e.button] = e.down;
                break;
            case PointerEvent::Kind::Wheel:
                s.wheel += e.amount;
                break;
            case PointerEvent::Kind::Pinch:
                s.pinch += e.amount;
                s.pinchCentre = e.position;
                break;
            case PointerEvent::Kind::Text:
                s.text += e.text;
                break;
        }
    }
    s.queue.erase(s.queue.begin(), s.queue.begin() + static_cast<std::ptrdiff_t>(taken));
}

void Input::Reset() {
    S() = InputState{};
}

}  // namespace ml
