#include <gtest/gtest.h>

#include "platform/System.h"
#include "platform/ui/InputField.h"
#include "support/UIFixture.h"

using namespace ml;

namespace {

class InputFieldTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        field = ui::CreateInputField(canvas->transform(), "Map name");
        field->onValueChanged.AddListener([this](const std::string& t) { changes.push_back(t); });
        field->onEndEdit.AddListener([this](const std::string& t) { ends.push_back(t); });
        Step();
    }
    InputField* field = nullptr;
    std::vector<std::string> changes, ends;
};

TEST_F(InputFieldTest, FocusComesWithAClickAndGoesWithEnterOrAClickElsewhere) {
    Type("ignored");  // not focused yet
    EXPECT_EQ(field->GetText(), "");
    EXPECT_TRUE(field->placeholder->enabled);

    Tap(Centre(field));
    EXPECT_TRUE(field->IsFocused());
    EXPECT_TRUE(field->focusGraphic->enabled);
    Type("Delta");
    EXPECT_FALSE(field->placeholder->enabled);
    Key(Key::Enter);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ends, std::vector<std::string>{"Delta"});

    Tap(Centre(field));
    Type("!");
    Tap({5, 5});
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ends, (std::vector<std::string>{"Delta", "Delta!"}));
    EXPECT_EQ(changes, (std::vector<std::string>{"Delta", "Delta!"}));

    // A field that is not interactable takes no focus; losing interactable drops the focus.
    field->interactable = false;
    Tap(Centre(field));
    EXPECT_FALSE(field->IsFocused());
    field->interactable = true;
    field->ActivateInputField();
    EXPECT_TRUE(field->IsFocused());
    field->interactable = false;
    Step();
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ends.size(), 3u);
}

TEST_F(InputFieldTest, TypingAndDeletingWholeCharactersInAnyScript) {
    field->ActivateInputField();
    Type("Ab");
    Type("你好");
    Key(Key::Backspace);  // one character, three bytes
    EXPECT_EQ(field->GetText(), "Ab你");
    Key(Key::Home);
    Key(Key::Right);
    Type("مرحبا");
    EXPECT_EQ(field->GetText(), "Aمرحباb你");
    Key(Key::Left);
    Key(Key::Delete);
    EXPECT_EQ(field->GetText(), "Aمرحبb你");
    Key(Key::End);
    Key(Key::Backspace);
    Key(Key::Backspace);
    Key(Key::Backspace);
    EXPECT_EQ(field->GetText(), "Aمرح");
    EXPECT_EQ(field->GetCaretPosition(), field->GetText().size());

    // Text then Enter in one frame: the text goes in before the edit ends.
    Input::SimulateText("x");
    Input::SimulateKey(Key::Enter);
    Step();
    EXPECT_EQ(ends, std::vector<std::string>{"Aمرحx"});
}

TEST_F(InputFieldTest, CodeChangesLimitsAndNumberFields) {
    field->SetText("abc");
    field->SetText("abc");
    field->SetTextWithoutNotify("quiet");
    EXPECT_EQ(changes, std::vector<std::string>{"abc"});
    EXPECT_EQ(field->GetText(), "quiet");

    field->characterLimit = 4;
    field->SetTextWithoutNotify("");
    field->ActivateInputField();
    Type("日本語です");
    EXPECT_EQ(field->GetText(), "日本語で");

    struct Case {
        InputField::ContentType type;
        const char* typed;
        const char* expect;
    };
    const Case cases[] = {
        {InputField::ContentType::IntegerNumber, "-12a.5-", "-125"},
        {InputField::ContentType::DecimalNumber, "3.1.4x", "3.14"},
        {InputField::ContentType::Standard, "a\tb\nc", "abc"},
    };
    field->characterLimit = 0;
    for (const Case& c : cases) {
        field->contentType = c.type;
        field->SetTextWithoutNotify("");
        Type(c.typed);
        EXPECT_EQ(field->GetText(), c.expect) << c.typed;
    }
}

TEST_F(InputFieldTest, SelectAllCopyCutAndPasteAsInEveryTextBox) {
    System::Reset();
    field->ActivateInputField();
    Type("Großes Tal");
    Key(Key::SelectAll);
    EXPECT_EQ(field->GetSelectedText(), "Großes Tal");
    EXPECT_TRUE(field->selection->enabled) << "the selection is drawn";
    Key(Key::Copy);
    EXPECT_EQ(System::GetClipboardText(), "Großes Tal");
    Type("Neu");  // typing replaces the selection
    EXPECT_EQ(field->GetText(), "Neu");
    EXPECT_FALSE(field->selection->enabled);
    Key(Key::Paste);
    EXPECT_EQ(field->GetText(), "NeuGroßes Tal");
    Key(Key::SelectAll);
    Key(Key::Cut);
    EXPECT_EQ(field->GetText(), "");
    EXPECT_EQ(System::GetClipboardText(), "NeuGroßes Tal");
    // A paste keeps to one line and to the limit.
    System::SetClipboardText("ab\ncdef");
    field->characterLimit = 4;
    Key(Key::Paste);
    EXPECT_EQ(field->GetText(), "abcd");
    Key(Key::SelectAll);
    Key(Key::Backspace);
    EXPECT_EQ(field->GetText(), "");
    // Copy without a selection leaves the clipboard alone; unfocused, the keys do nothing.
    field->SetTextWithoutNotify("xy");
    Key(Key::Copy);
    EXPECT_EQ(System::GetClipboardText(), "ab\ncdef");
    field->DeactivateInputField();
    Key(Key::SelectAll);
    Key(Key::Cut);
    EXPECT_EQ(field->GetText(), "xy");
    System::Reset();
}

TEST_F(InputFieldTest, WholeNumberFieldsRefuseWhatLeavesTheirRange) {
    field->contentType = InputField::ContentType::IntegerNumber;
    field->minValue = 0;
    field->maxValue = 100000;
    field->ActivateInputField();
    Type("-5");
    EXPECT_EQ(field->GetText(), "5") << "no minus below a range that starts at 0";
    Type("0000");
    EXPECT_EQ(field->GetText(), "50000");
    Type("0");
    EXPECT_EQ(field->GetText(), "50000") << "500000 is past the range";
    Key(Key::SelectAll);
    Type("100000");
    EXPECT_EQ(field->GetText(), "100000");
    System::SetClipboardText("99999999999999999999");
    Key(Key::SelectAll);
    Key(Key::Paste);
    EXPECT_EQ(field->GetText(), "100000") << "a paste past the range changes nothing";
    System::Reset();
}

}  // namespace
