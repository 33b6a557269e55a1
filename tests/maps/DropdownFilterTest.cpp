#include "maps/DropdownFilter.h"

#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/UIFactory.h"
#include "support/EngineFixture.h"

TEST(DropdownFilterMatch, APrefixWinsOverAnEarlierOptionThatOnlyContainsTheText) {
    const std::vector<std::string> options = {"Pascal County", "California", "Nevada", "Calaveras"};
    struct Case {
        const char* input;
        int index;
    } cases[] = {{"CAL", 1},   {"cal", 1}, {"ascal", 0}, {"vada", 2},
                 {"Calav", 3}, {"", -1},   {"xyz", -1},  {"California and more", -1}};
    for (const auto& c : cases) EXPECT_EQ(DropdownFilter::MatchIndex(options, c.input), c.index) << c.input;
}

// Letter case in every script the game ships, not only A to Z.
TEST(DropdownFilterMatch, CaseIsFoldedInEveryScript) {
    const std::vector<std::string> options = {"Africa", "Округа США", "États-Unis", "Straße",
                                              "Ελλάδα", "Україна",    "ＡＢＣ"};
    struct Case {
        const char* typed;
        int index;
    } cases[] = {{"округа", 1},     {"ОКРУГА", 1},  {"сша", 1},     {"états", 2},
                 {"ÉTATS-UNIS", 2}, {"unis", 2},    {"STRASSE", 3}, {"ελλ", 4},
                 {"ΕΛΛΆΔΑ", 4},     {"УКРАЇНА", 5}, {"abc", 6},     {"\xff\xfe", -1}};
    for (const auto& c : cases) EXPECT_EQ(DropdownFilter::MatchIndex(options, c.typed), c.index) << c.typed;
}

TEST(DropdownFilterMatch, ScrollValueStaysWithinTheBar) {
    struct Case {
        int index, count;
        float value;
    } cases[] = {{0, 10, 1}, {7, 10, 0}, {9, 10, 0}, {0, 3, 1}, {2, 3, 1}, {1, 2, 1}, {0, 1, 1}, {2, 5, 0}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(DropdownFilter::ScrollValueFor(c.index, c.count), c.value)
            << c.index << "/" << c.count;
}

class DropdownFilterTest : public EngineTest {};

TEST_F(DropdownFilterTest, LeavingTheSearchBoxOpensTheListAtTheMatch) {
    ml::Canvas* canvas = ml::ui::CreateCanvas("Canvas");
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) names.push_back("Option " + std::to_string(i));
    names[15] = "Wyoming";
    ml::Dropdown* d = ml::ui::CreateDropdown(canvas->transform(), names);
    d->maxVisibleItems = 5;
    ml::InputField* search = ml::ui::CreateInputField(canvas->transform(), "");
    auto* filter = d->gameObject()->AddComponent<DropdownFilter>();
    filter->inputField = search;
    Step(1);
    search->ActivateInputField();
    search->SetText("wyo");
    Step(1);
    EXPECT_FALSE(d->IsExpanded()) << "nothing while typing";
    search->DeactivateInputField();
    Step(2);
    ASSERT_TRUE(d->IsExpanded());
    ASSERT_NE(d->GetListScrollbar(), nullptr);
    EXPECT_FLOAT_EQ(d->GetListScrollbar()->GetValue(), 1.f - 15.f / 17.f);
    EXPECT_EQ(d->GetValue(), 0) << "the selection does not change";
}
