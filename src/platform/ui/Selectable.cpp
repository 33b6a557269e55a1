#include "platform/ui/Selectable.h"

#include "platform/ui/Theme.h"

namespace ml {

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
