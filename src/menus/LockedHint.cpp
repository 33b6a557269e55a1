#include "menus/LockedHint.h"

#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScaleToFit.h"
#include "platform/ui/UIFactory.h"
#include "playerdata/Tools.h"

void LockedHint::Attach(ml::Component* button, const std::string& reason) {
    if (!button) return;
    LockedHint* hint = button->GetComponent<LockedHint>();
    if (!hint) hint = button->gameObject()->AddComponent<LockedHint>();
    hint->reason = reason;
}

void LockedHint::OnPointerClick(const ml::PointerEventData&) {
    const ml::Button* button = GetComponent<ml::Button>();
    if (!button || button->interactable || reason.empty()) return;
    Toast::Show(Tools::TranslateText(reason));
}

Toast* Toast::Show(const std::string& text) {
    if (ml::GameObject* old = ml::GameObject::Find("Toast")) ml::Destroy(old);
    ml::Canvas* canvas = ml::ui::CreateCanvas("Toast", {1920, 1080}, 800);
    canvas->receivesPointer = false;
    ml::Transform* t = canvas->transform();
    ml::Image* panel = ml::ui::CreatePanel(t, "Panel", {1100, 110});
    panel->color = {0.08f, 0.1f, 0.14f, 0.92f};
    panel->raycastTarget = false;
    ml::ui::Place(panel, {0.5f, 0}, {0, 120});
    panel->gameObject()->AddComponent<ml::ScaleToFit>()->SetMargins(16, 16, 16, 16);  // narrow screens
    ml::Label* label = ml::ui::CreateLabel(panel->transform(), text, {1040, 96}, 40);
    label->shrinkToFit = true;
    label->raycastTarget = false;
    ml::ui::Fill(label, 8);
    return canvas->gameObject()->AddComponent<Toast>();
}

void Toast::Update() {
    shownFor += ml::Time::unscaledDeltaTime;
    if (shownFor >= kSeconds) ml::Destroy(gameObject());
}
