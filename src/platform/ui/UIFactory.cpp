#include "platform/ui/UIFactory.h"

#include <algorithm>

#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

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

Image* CreateImage(Transform* parent, const std::string& name, Vector2 size, Color color,
                   float cornerRadius) {
    auto* img = NewRect(parent, name, size)->gameObject()->AddComponent<Image>();
    img->color = color;
    img->cornerRadius = cornerRadius;
    return img;
}

Image* CreatePanel(Transform* parent, const std::string& name, Vector2 size) {
    return CreateImage(parent, name, size, Theme::Current().panel, Theme::Current().cornerRadius * 1.5f);
}

Label* CreateLabel(Transform* parent, const std::string& text, Vector2 size, float fontSize,
                   TextAnchor alignment, Color color) {
    auto* label = NewRect(parent, "Text", size)->gameObject()->AddComponent<Label>();
    label->text = text;
    label->fontSize = fontSize;
    label->alignment = alignment;
    label->color = color;
    return label;
}

Button* CreateButton(Transform* parent, const std::string& text, Vector2 size, ButtonStyle style) {
    Color body = style == ButtonStyle::Primary  ? Theme::Current().accent
                 : style == ButtonStyle::Danger ? Theme::Current().danger
                                                : Theme::Current().surface;
    Image* bg = CreateImage(parent, "Button", size, body, Theme::Current().cornerRadius);
    Label* label = CreateLabel(&bg->gameObject()->transform(), text, {0, 0}, Theme::Current().fontBody);
    label->bold = style != ButtonStyle::Secondary;
    label->shrinkToFit = true;
    Fill(label, 0);
    RectOf(label)->sizeDelta = {-2 * Theme::Current().padding, 0};
    auto* button = bg->gameObject()->AddComponent<Button>();
    button->targetGraphic = bg;
    button->captionLabel = label;
    return button;
}

Toggle* CreateToggle(Transform* parent, const std::string& text, bool isOn, Vector2 size) {
    // The root needs a raycast target over the whole row: a clear image.
    Image* root = CreateImage(parent, "Toggle", size, Color::Clear());
    float box = std::min(size.y, Theme::Current().toggleBox);
    Image* background = CreateImage(root->transform(), "Background", {box, box}, Theme::Current().surface,
                                    Theme::Current().smallCornerRadius);
    Place(background, {0, 0.5f});
    Image* check = CreateImage(background->transform(), "Checkmark", {0, 0}, Theme::Current().accent,
                               Theme::Current().smallCornerRadius * 0.6f);
    Fill(check, box * 0.2f);
    check->raycastTarget = false;
    Label* label =
        CreateLabel(root->transform(), text, {0, 0}, Theme::Current().fontBody, TextAnchor::MiddleLeft);
    Fill(label);
    label->shrinkToFit = true;  // a long caption never runs out of its row
    RectOf(label)->sizeDelta = {-(box + Theme::Current().padding), 0};
    RectOf(label)->anchoredPosition = {(box + Theme::Current().padding) / 2, 0};
    auto* toggle = root->gameObject()->AddComponent<Toggle>();
    toggle->targetGraphic = background;
    toggle->captionLabel = label;
    toggle->graphic = check;
    toggle->SetIsOnWithoutNotify(isOn);
    return toggle;
}

Slider* CreateSlider(Transform* parent, float minValue, float maxValue, bool wholeNumbers, Vector2 size) {
    Image* root = CreateImage(parent, "Slider", size, Color::Clear());
    Image* track = CreateImage(root->transform(), "Background", {0, Theme::Current().sliderTrack},
                               Theme::Current().track, Theme::Current().sliderTrack / 2);
    RectOf(track)->SetAnchors({0, 0.5f}, {1, 0.5f});
    RectOf(track)->sizeDelta = {-Theme::Current().sliderKnob, Theme::Current().sliderTrack};
    // The fill area and the handle area leave half a knob free at each end, so the handle's
    // centre reaches both ends of the track without leaving the control.
    RectTransform* fillArea = CreateRect(root->transform(), "Fill Area", {0, Theme::Current().sliderTrack});
    fillArea->SetAnchors({0, 0.5f}, {1, 0.5f});
    fillArea->sizeDelta = {-Theme::Current().sliderKnob, Theme::Current().sliderTrack};
    Image* fill = CreateImage(fillArea->transform(), "Fill", {0, 0}, Theme::Current().accent,
                              Theme::Current().sliderTrack / 2);
    Fill(fill);
    fill->raycastTarget = false;
    RectTransform* handleArea = CreateRect(root->transform(), "Handle Slide Area", {0, 0});
    handleArea->Stretch();
    handleArea->sizeDelta = {-Theme::Current().sliderKnob, 0};
    Image* handle = CreateImage(handleArea->transform(), "Handle",
                                {Theme::Current().sliderKnob, Theme::Current().sliderKnob},
                                Theme::Current().knob, Theme::Current().sliderKnob / 2);
    auto* slider = root->gameObject()->AddComponent<Slider>();
    slider->fillRect = RectOf(fill);
    slider->handleRect = RectOf(handle);
    slider->targetGraphic = handle;
    slider->SetMinValue(minValue);
    slider->SetMaxValue(maxValue);
    slider->SetWholeNumbers(wholeNumbers);
    slider->SetValueWithoutNotify(minValue);
    return slider;
}

Scrollbar* CreateScrollbar(Transform* parent, SlideDirection direction, Vector2 size) {
    bool vertical = Axis(direction) == 1;
    if (size.x <= 0 || size.y <= 0)
        size = vertical ? Vector2{Theme::Current().scrollbarWidth, 400}
                        : Vector2{400, Theme::Current().scrollbarWidth};
    float thickness = vertical ? size.x : size.y;
    Image* track = CreateImage(parent, "Scrollbar", size, Theme::Current().track, thickness / 2);
    RectTransform* area = CreateRect(track->transform(), "Sliding Area", {0, 0});
    area->Stretch();
    Image* handle =
        CreateImage(area->transform(), "Handle", {0, 0}, Theme::Current().textMuted, thickness / 2);
    RectOf(handle)->SetAnchors({0, 0}, {1, 1});
    RectOf(handle)->sizeDelta = {0, 0};
    auto* bar = track->gameObject()->AddComponent<Scrollbar>();
    bar->direction = direction;
    bar->handleRect = RectOf(handle);
    bar->targetGraphic = handle;
    bar->SetSize(0.2f);
    return bar;
}

Dropdown* CreateDropdown(Transform* parent, const std::vector<std::string>& options, Vector2 size) {
    Image* body =
        CreateImage(parent, "Dropdown", size, Theme::Current().surface, Theme::Current().cornerRadius);
    Label* caption =
        CreateLabel(body->transform(), {}, {0, 0}, Theme::Current().fontBody, TextAnchor::MiddleLeft);
    caption->wrap = false;
    caption->shrinkToFit = true;
    Fill(caption);
    float arrowSpace = size.y * 0.8f;
    RectOf(caption)->sizeDelta = {-(2 * Theme::Current().padding + arrowSpace), 0};
    RectOf(caption)->anchoredPosition = {-arrowSpace / 2, 0};
    caption->gameObject()->name = "Label";
    // The arrow: a small solid triangle pointing down, stacked from thin bars (fonts do not
    // agree on an arrow glyph).
    RectTransform* arrow = CreateRect(body->transform(), "Arrow", {arrowSpace, size.y});
    Place(arrow, {1, 0.5f}, {-Theme::Current().padding / 2, 0});
    constexpr int kBars = 8;
    constexpr float kArrowWidth = 22, kBar = 1.6f;
    for (int i = 0; i < kBars; ++i) {
        float w = kArrowWidth * float(kBars - i) / kBars;
        Image* bar = CreateImage(arrow->transform(), "Bar", {w, kBar + 0.2f}, Theme::Current().textMuted);
        bar->raycastTarget = false;
        Place(bar, {0.5f, 0.5f}, {-w / 2, kBars * kBar / 2 - i * kBar});
        RectOf(bar)->pivot = {0, 0.5f};
    }
    auto* dropdown = body->gameObject()->AddComponent<Dropdown>();
    dropdown->targetGraphic = body;
    dropdown->captionLabel = caption;
    dropdown->captionText = caption;
    dropdown->itemHeight = Theme::Current().dropdownItemHeight;
    dropdown->maxVisibleItems = Theme::Current().dropdownVisibleItems;
    dropdown->AddOptions(options);
    return dropdown;
}

InputField* CreateInputField(Transform* parent, const std::string& placeholderText, Vector2 size) {
    Image* ring = CreateImage(parent, "InputField", size, Theme::Current().accent,
                              Theme::Current().cornerRadius + Theme::Current().focusOutline);
    Image* body = CreateImage(ring->transform(), "Body", {0, 0}, Theme::Current().surface,
                              Theme::Current().cornerRadius);
    Fill(body, Theme::Current().focusOutline);
    RectTransform* area = CreateRect(body->transform(), "Text Area", {0, 0});
    area->Stretch();
    area->sizeDelta = {-2 * Theme::Current().padding, 0};
    area->gameObject()->AddComponent<RectMask>();
    Label* placeholder = CreateLabel(area->transform(), placeholderText, {0, 0}, Theme::Current().fontBody,
                                     TextAnchor::MiddleLeft, Theme::Current().textMuted);
    placeholder->wrap = false;
    placeholder->gameObject()->name = "Placeholder";
    Fill(placeholder);
    Color selectionColour = Theme::Current().accent;
    selectionColour.a = 0.35f;
    Image* selection = CreateImage(area->transform(), "Selection", {0, 0}, selectionColour);
    selection->raycastTarget = false;
    selection->enabled = false;
    Label* text =
        CreateLabel(area->transform(), {}, {0, 0}, Theme::Current().fontBody, TextAnchor::MiddleLeft);
    text->wrap = false;
    Image* caret =
        CreateImage(area->transform(), "Caret", {Theme::Current().caretWidth, Theme::Current().fontBody},
                    Theme::Current().accent);
    caret->raycastTarget = false;
    auto* field = ring->gameObject()->AddComponent<InputField>();
    field->targetGraphic = body;
    field->captionLabel = text;
    field->textComponent = text;
    field->placeholder = placeholder;
    field->caret = caret;
    field->selection = selection;
    field->focusGraphic = ring;
    ring->enabled = false;
    return field;
}

RectTransform* RectOf(const Component* c) {
    return c ? c->GetComponent<RectTransform>() : nullptr;
}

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
