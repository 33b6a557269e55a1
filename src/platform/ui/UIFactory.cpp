#include "platform/ui/UIFactory.h"

#include "platform/ui/Button.h"

namespace ml::ui {
namespace {

RectTransform* NewRect(Transform* parent, const std::string& name, Vector2 size) {
    GameObject* g = GameObject::Create(name, parent);
    auto* rt = g->AddComponent<RectTransform>();
    rt->sizeDelta = size;
    return rt;
}

}  // namespace

Canvas* CreateCanvas(const std::string& name, Vector2 referenceResolution, int sortingOrder) {
    GameObject* g = GameObject::Create(name);
    g->AddComponent<RectTransform>();
    auto* c = g->AddComponent<Canvas>();
    c->referenceResolution = referenceResolution;
    c->sortingOrder = sortingOrder;
    return c;
}

RectTransform* CreateRect(Transform* parent, const std::string& name, Vector2 size) {
    return NewRect(parent, name, size);
}

Image* CreateImage(Transform* parent, const std::string& name, Vector2 size, Color color, float cornerRadius) {
    auto* img = NewRect(parent, name, size)->gameObject()->AddComponent<Image>();
    img->color = color;
    img->cornerRadius = cornerRadius;
    return img;
}

Image* CreatePanel(Transform* parent, const std::string& name, Vector2 size) {
    return CreateImage(parent, name, size, Theme::panel, Theme::cornerRadius * 1.5f);
}

Label* CreateLabel(Transform* parent, const std::string& text, Vector2 size, float fontSize, TextAnchor alignment,
                   Color color) {
    auto* label = NewRect(parent, "Text", size)->gameObject()->AddComponent<Label>();
    label->text = text;
    label->fontSize = fontSize;
    label->alignment = alignment;
    label->color = color;
    return label;
}

Button* CreateButton(Transform* parent, const std::string& text, Vector2 size, ButtonStyle style) {
    Color body = style == ButtonStyle::Primary ? Theme::accent
                 : style == ButtonStyle::Danger ? Theme::danger
                                                : Theme::surface;
    Image* bg = CreateImage(parent, "Button", size, body, Theme::cornerRadius);
    Label* label = CreateLabel(&bg->gameObject()->transform(), text, {0, 0}, Theme::fontBody);
    label->bold = style != ButtonStyle::Secondary;
    label->shrinkToFit = true;
    Fill(label, 0);
    RectOf(label)->sizeDelta = {-2 * Theme::padding, 0};
    auto* button = bg->gameObject()->AddComponent<Button>();
    button->targetGraphic = bg;
    return button;
}

RectTransform* RectOf(const Component* c) { return c ? c->GetComponent<RectTransform>() : nullptr; }

void Place(const Component* c, Vector2 anchor, Vector2 offset) {
    RectTransform* rt = RectOf(c);
    if (!rt) return;
    rt->anchorMin = rt->anchorMax = rt->pivot = anchor;
    rt->anchoredPosition = offset;
}

void Fill(const Component* c, float margin) {
    RectTransform* rt = RectOf(c);
    if (!rt) return;
    rt->Stretch();
    rt->sizeDelta = {-2 * margin, -2 * margin};
}

}  // namespace ml::ui
