#include "platform/ui/InputField.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "platform/Time.h"
#include "platform/ui/Theme.h"

namespace ml {
namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

size_t PrevBoundary(const std::string& s, size_t pos) {
    if (pos == 0) return 0;
    --pos;
    while (pos > 0 && IsContinuation(static_cast<unsigned char>(s[pos]))) --pos;
    return pos;
}

size_t NextBoundary(const std::string& s, size_t pos) {
    if (pos >= s.size()) return s.size();
    ++pos;
    while (pos < s.size() && IsContinuation(static_cast<unsigned char>(s[pos]))) ++pos;
    return pos;
}

size_t CodePoints(const std::string& s) {
    return size_t(std::count_if(s.begin(), s.end(),
                                [](char c) { return !IsContinuation(static_cast<unsigned char>(c)); }));
}

// The first `limit` characters of `s`.
std::string CutTo(const std::string& s, size_t limit) {
    size_t pos = 0;
    for (size_t n = 0; n < limit && pos < s.size(); ++n) pos = NextBoundary(s, pos);
    return s.substr(0, pos);
}

}  // namespace

void InputField::SetText(const std::string& text) {
    std::string before = text_;
    SetTextWithoutNotify(text);
    if (text_ != before) onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(const std::string& text) {
    text_ = characterLimit > 0 ? CutTo(text, size_t(characterLimit)) : text;
    caretPos_ = std::min(caretPos_, text_.size());
    while (caretPos_ > 0 && caretPos_ < text_.size() &&
           IsContinuation(static_cast<unsigned char>(text_[caretPos_])))
        --caretPos_;
    selectionAnchor_ = caretPos_;
    UpdateVisuals();
}

std::string InputField::GetSelectedText() const {
    const size_t from = std::min(selectionAnchor_, caretPos_), to = std::max(selectionAnchor_, caretPos_);
    return text_.substr(from, to - from);
}

bool InputField::EraseSelection() {
    if (!HasSelection()) return false;
    const size_t from = std::min(selectionAnchor_, caretPos_), to = std::max(selectionAnchor_, caretPos_);
    text_.erase(from, to - from);
    caretPos_ = selectionAnchor_ = from;
    return true;
}

bool InputField::InRange(const std::string& text) const {
    if (contentType != ContentType::IntegerNumber || text.empty()) return true;
    if (text == "-") return minValue < 0;
    int64_t v = 0;
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), v);
    return err == std::errc{} && end == text.data() + text.size() && v >= minValue && v <= maxValue;
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    // Pressed while not interactable, the field may already be the selection without focus.
    if (EventSystem::GetSelectedGameObject() == gameObject())
        OnSelect();
    else
        EventSystem::SetSelectedGameObject(gameObject());
}

void InputField::DeactivateInputField() {
    if (EventSystem::GetSelectedGameObject() == gameObject())
        EventSystem::SetSelectedGameObject(nullptr);
    else if (focused_)
        OnDeselect();
}

void InputField::OnSelect() {
    if (!IsInteractable() || focused_) return;
    focused_ = true;
    caretPos_ = selectionAnchor_ = text_.size();
    blinkStart_ = Time::unscaledTime;
    UpdateVisuals();
}

void InputField::OnDeselect() {
    if (!focused_) return;
    focused_ = false;
    UpdateVisuals();
    onEndEdit.Invoke(text_);
}

void InputField::OnDestroy() {
    if (EventSystem::GetSelectedGameObject() == gameObject()) EventSystem::SetSelectedGameObject(nullptr);
}

void InputField::OnPointerDown(const PointerEventData& data) {
    Selectable::OnPointerDown(data);
    if (!focused_) return;  // the event system selects the field just before this
    caretPos_ = selectionAnchor_ = CaretFromScreen(data.position);
    blinkStart_ = Time::unscaledTime;
    UpdateVisuals();
}

std::string InputField::Filter(const std::string& typed, const std::string& base, size_t at) const {
    std::string out;
    for (char c : typed) {
        if (c == '\n' || c == '\r' || c == '\t') continue;
        if (contentType == ContentType::Standard) {
            out += c;
            continue;
        }
        bool digit = c >= '0' && c <= '9';
        bool minus =
            c == '-' && minValue < 0 && at == 0 && out.empty() && base.find('-') == std::string::npos;
        bool point = contentType == ContentType::DecimalNumber && c == '.' &&
                     base.find('.') == std::string::npos && out.find('.') == std::string::npos;
        if (digit || minus || point) out += c;
    }
    return out;
}

// Puts text in at the caret, over the selection if there is one.
void InputField::Insert(const std::string& typed) {
    std::string base = text_;
    size_t at = caretPos_;
    if (HasSelection()) {
        at = std::min(selectionAnchor_, caretPos_);
        base.erase(at, std::max(selectionAnchor_, caretPos_) - at);
    }
    std::string add = Filter(typed, base, at);
    if (characterLimit > 0) {
        size_t room = size_t(characterLimit) - std::min(size_t(characterLimit), CodePoints(base));
        add = CutTo(add, room);
    }
    if (add.empty()) return;
    base.insert(at, add);
    if (!InRange(base)) return;
    text_ = std::move(base);
    caretPos_ = selectionAnchor_ = at + add.size();
    Changed();
}

void InputField::ClipboardKeys() {
    if (Input::GetKeyDown(Key::SelectAll)) {
        selectionAnchor_ = 0;
        caretPos_ = text_.size();
        UpdateVisuals();
    }
    if ((Input::GetKeyDown(Key::Copy) || Input::GetKeyDown(Key::Cut)) && HasSelection())
        System::SetClipboardText(GetSelectedText());
    if (Input::GetKeyDown(Key::Cut) && EraseSelection()) Changed();
    if (Input::GetKeyDown(Key::Paste)) Insert(System::GetClipboardText());
}

void InputField::Changed() {
    blinkStart_ = Time::unscaledTime;
    UpdateVisuals();
    onValueChanged.Invoke(text_);
}

void InputField::OnUpdateSelected() {
    if (!focused_) return;
    if (!IsInteractable()) {
        DeactivateInputField();
        return;
    }
    // Typed text first, then the keys of the frame: fast typing followed by Backspace or
    // Enter in one frame comes out as typed.
    if (!Input::inputString().empty()) Insert(Input::inputString());
    ClipboardKeys();
    const bool erase = Input::GetKeyDown(Key::Backspace) || Input::GetKeyDown(Key::Delete);
    if (erase && EraseSelection()) {
        Changed();
    } else if (Input::GetKeyDown(Key::Backspace) && caretPos_ > 0) {
        size_t from = PrevBoundary(text_, caretPos_);
        text_.erase(from, caretPos_ - from);
        caretPos_ = selectionAnchor_ = from;
        Changed();
    } else if (Input::GetKeyDown(Key::Delete) && caretPos_ < text_.size()) {
        text_.erase(caretPos_, NextBoundary(text_, caretPos_) - caretPos_);
        selectionAnchor_ = caretPos_;
        Changed();
    }
    size_t before = caretPos_;
    if (Input::GetKeyDown(Key::Left)) caretPos_ = PrevBoundary(text_, caretPos_);
    if (Input::GetKeyDown(Key::Right)) caretPos_ = NextBoundary(text_, caretPos_);
    if (Input::GetKeyDown(Key::Home)) caretPos_ = 0;
    if (Input::GetKeyDown(Key::End)) caretPos_ = text_.size();
    if (caretPos_ != before) {
        selectionAnchor_ = caretPos_;  // moving the caret ends the selection
        blinkStart_ = Time::unscaledTime;
        UpdateVisuals();
    }
    if (Input::GetKeyDown(Key::Enter) || Input::GetKeyDown(Key::Escape)) DeactivateInputField();
}

void InputField::Start() {
    Selectable::Start();
    UpdateVisuals();
}

void InputField::Update() {
    Selectable::Update();
    if (focused_ && !IsInteractable()) DeactivateInputField();
    UpdateVisuals();
}

float InputField::PrefixWidth(size_t bytes) const {
    Label* label = textComponent.Get();
    if (!label || bytes == 0) return 0;
    return Text::Measure(text_.substr(0, bytes), label->fontSize, label->bold).x;
}

size_t InputField::CaretFromScreen(Vector2 screen) const {
    Label* label = textComponent.Get();
    RectTransform* rt = label ? label->GetComponent<RectTransform>() : nullptr;
    if (!rt) return text_.size();
    Canvas* canvas = rt->GetCanvas();
    float scale = canvas ? canvas->ScaleFactor() : 1;
    float x = (screen.x - rt->GetScreenRect().x) / (scale > 0 ? scale : 1);
    size_t best = 0;
    float bestDistance = std::fabs(x);
    for (size_t pos = NextBoundary(text_, 0); pos <= text_.size(); pos = NextBoundary(text_, pos)) {
        float d = std::fabs(x - PrefixWidth(pos));
        if (d < bestDistance) best = pos, bestDistance = d;
        if (pos == text_.size()) break;
    }
    return best;
}

void InputField::UpdateVisuals() {
    if (Label* p = placeholder.Get()) p->enabled = text_.empty();
    if (Graphic* f = focusGraphic.Get()) f->enabled = focused_;
    Label* label = textComponent.Get();
    if (!label) return;
    label->text = text_;
    RectTransform* rt = label->GetComponent<RectTransform>();
    RectTransform* area = nullptr;
    if (rt && rt->transform()->GetParent())
        area = rt->transform()->GetParent()->GetGameObject()->GetComponent<RectTransform>();
    float caretX = PrefixWidth(caretPos_);
    float full = PrefixWidth(text_.size());
    if (rt && area) {
        // Keep the caret inside the visible area, scrolling the text sideways.
        float width = area->GetSize().x;
        float margin = ui::Theme::Current().caretWidth * 2;
        if (caretX - scroll_ > width - margin) scroll_ = caretX - width + margin;
        if (caretX - scroll_ < 0) scroll_ = caretX;
        scroll_ = std::clamp(scroll_, 0.f, std::max(0.f, full + margin - width));
        rt->anchorMin = {0, 0};
        rt->anchorMax = {0, 1};
        rt->pivot = {0, 0.5f};
        rt->sizeDelta = {std::max(width, full + margin), 0};
        rt->anchoredPosition = {-scroll_, 0};
    }
    if (Graphic* sel = selection.Get()) {
        sel->enabled = focused_ && HasSelection();
        if (auto* srt = sel->GetComponent<RectTransform>(); srt && sel->enabled) {
            const float a = PrefixWidth(std::min(selectionAnchor_, caretPos_));
            const float b = PrefixWidth(std::max(selectionAnchor_, caretPos_));
            srt->anchorMin = srt->anchorMax = {0, 0.5f};
            srt->pivot = {0, 0.5f};
            srt->anchoredPosition = {a - scroll_, 0};
            srt->sizeDelta = {b - a, label->fontSize * 1.2f};
        }
    }
    if (Graphic* c = caret.Get()) {
        double t = Time::unscaledTime - blinkStart_;
        c->enabled = focused_ && std::fmod(t, 1.0) < 0.6;
        if (auto* crt = c->GetComponent<RectTransform>()) {
            crt->anchorMin = crt->anchorMax = {0, 0.5f};
            crt->pivot = {0.5f, 0.5f};
            crt->anchoredPosition = {caretX - scroll_, 0};
            crt->sizeDelta = {ui::Theme::Current().caretWidth, label->fontSize * 1.15f};
        }
    }
}

}  // namespace ml
