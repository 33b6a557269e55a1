#pragma once

#include <cstdint>
#include <string>

#include "platform/Canvas.h"
#include "platform/Event.h"
#include "platform/EventSystem.h"
#include "platform/Graphic.h"
#include "platform/ui/Selectable.h"

namespace ml {

// One line of editable text. A press on the field takes the keyboard focus (the caret goes
// under the pointer); a press anywhere else, Enter or Escape gives it up and raises onEndEdit.
// While focused, typed text (any script, UTF-8 from the platform's text input) goes in at the
// caret; Backspace/Delete remove a character, Left/Right/Home/End move the caret; Ctrl+A
// selects the whole text, Ctrl+C copies the selection, Ctrl+X cuts it and Ctrl+V pastes the
// clipboard's text (typing, pasting and deleting replace a selection). Text that would go past
// the character limit, or make a whole-number field leave its range, is refused. Keys are
// handled in the frame's input phase, before any Update reads the text.
class InputField : public ComponentT<InputField, Selectable>, public ISelectHandler {
public:
    enum class ContentType { Standard, IntegerNumber, DecimalNumber };

    Handle<Label> textComponent;
    Handle<Label> placeholder;     // shown while the text is empty
    Handle<Graphic> caret;         // thin graphic moved to the caret, blinking while focused
    Handle<Graphic> focusGraphic;  // shown while focused (the focus ring)
    Handle<Graphic> selection;     // drawn behind the selected text
    ContentType contentType = ContentType::Standard;
    int characterLimit = 0;  // characters (code points); 0 for none
    // The values an IntegerNumber field takes; typing that would leave them is refused.
    int64_t minValue = INT64_MIN;
    int64_t maxValue = INT64_MAX;

    Event<const std::string&> onValueChanged;  // every change of the text, from code or typing
    Event<const std::string&> onEndEdit;       // the focus was given up

    const std::string& GetText() const { return text_; }
    // Fires onValueChanged when the text changes. Cut to characterLimit.
    void SetText(const std::string& text);
    void SetTextWithoutNotify(const std::string& text);
    // Whether the field has the keyboard focus now.
    bool IsFocused() const { return focused_; }
    // Caret as a byte offset into the text, always on a character boundary.
    size_t GetCaretPosition() const { return caretPos_; }
    // The selected text (empty without a selection).
    std::string GetSelectedText() const;
    // Takes or gives up the focus from code, as a press on or off the field would.
    void ActivateInputField();
    void DeactivateInputField();

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnPointerDown(const PointerEventData& data) override;
    void OnSelect() override;
    void OnDeselect() override;
    void OnUpdateSelected() override;
    std::string TypeName() const override { return "InputField"; }

private:
    void Insert(const std::string& typed);
    bool HasSelection() const { return selectionAnchor_ != caretPos_; }
    // Removes the selected text; false when there was none.
    bool EraseSelection();
    bool InRange(const std::string& text) const;
    void ClipboardKeys();
    void Changed();
    // The typed characters the field takes, were they put in `base` at byte `at`.
    std::string Filter(const std::string& typed, const std::string& base, size_t at) const;
    void UpdateVisuals();
    float PrefixWidth(size_t bytes) const;
    size_t CaretFromScreen(Vector2 screen) const;

    std::string text_;
    size_t caretPos_ = 0;
    size_t selectionAnchor_ = 0;  // the other end of the selection; equal to caretPos_ without one
    bool focused_ = false;
    double blinkStart_ = 0;
    float scroll_ = 0;  // canvas units the text is shifted left to keep the caret in view
};

}  // namespace ml
