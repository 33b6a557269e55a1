#include "platform/ui/Selectable.h"

#include "platform/ui/Theme.h"

namespace ml {

float ui::Along(const Rect& area, Vector2 screen, SlideDirection d) {
    int axis = Axis(d);
    float len = axis ? area.height : area.width;
    if (!(len > 0)) return 0;
    float t = ((axis ? screen.y : screen.x) - (axis ? area.y : area.x)) / len;
    return Reversed(d) ? 1 - t : t;
}

Selectable::State Selectable::CurrentState() const {
    if (!interactable) return State::Disabled;
    if (pointerDown_ && pointerInside_) return State::Pressed;
    if (pointerInside_) return State::Highlighted;
    return State::Normal;
}

void Selectable::Start() { ApplyLook(); }

void Selectable::Update() { ApplyLook(); }

void Selectable::ApplyLook() {
    Graphic* g = targetGraphic.Get();
    if (!g) return;
    Color now = g->color;
    bool changedByCode = !hasBase_ || now.r != written_.r || now.g != written_.g || now.b != written_.b;
    if (changedByCode) {
        base_ = now;
        hasBase_ = true;
    }
    Color look = ui::StateColor(base_, CurrentState());
    look.a = now.a;
    g->color = look;
    written_ = look;
}

}  // namespace ml
