#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/Text.h"

using ml::Script;
using ml::Text;

namespace {

using Pieces = std::vector<std::pair<Script, std::string>>;

Pieces Split(const std::string& text) {
    Pieces out;
    for (const auto& r : Text::SplitRuns(text))
        out.push_back({r.script, text.substr(r.begin, r.end - r.begin)});
    return out;
}

// Metrics that do not depend on the fonts on the machine: 0.55 x size per character.
class ApproximateText : public ::testing::Test {
protected:
    void SetUp() override { Text::SetApproximateMetrics(true); }
    void TearDown() override { Text::SetApproximateMetrics(false); }
};

}  // namespace

TEST(TextRuns, SplitByScript) {
    const std::pair<const char*, Pieces> cases[] = {
        {"", {}},
        {"Conquer!", {{Script::Latin, "Conquer!"}}},
        {"  12 tiles", {{Script::Latin, "  12 tiles"}}},  // leading neutrals join the first run
        {"42", {{Script::Latin, "42"}}},                  // only neutrals: drawn with the Latin font
        {"Map: Карта", {{Script::Latin, "Map: "}, {Script::Cyrillic, "Карта"}}},
        {"Γειά σου", {{Script::Greek, "Γειά σου"}}},
        {"关卡 3", {{Script::Han, "关卡 3"}}},
        {"Level 3 关卡", {{Script::Latin, "Level 3 "}, {Script::Han, "关卡"}}},
        {"2020年大选", {{Script::Han, "2020年大选"}}},
        // With kana in the text, Han is Japanese (the Japanese font, not the Chinese one).
        {"地図を征服", {{Script::Japanese, "地図を征服"}}},
        {"マップ: 地図", {{Script::Japanese, "マップ: 地図"}}},
        {"한국어 지도", {{Script::Hangul, "한국어 지도"}}},
        {"नक्शा जीतें", {{Script::Devanagari, "नक्शा जीतें"}}},
        {"مرحبا بالعالم", {{Script::Arabic, "مرحبا بالعالم"}}},
        // Digits inside Arabic keep their own left-to-right order.
        {"لديك 25 جنديا", {{Script::Arabic, "لديك "}, {Script::Latin, "25 "}, {Script::Arabic, "جنديا"}}},
        {"Play العب", {{Script::Latin, "Play "}, {Script::Arabic, "العب"}}},
        {"é\xCC\x81x", {{Script::Latin, "é\xCC\x81x"}}},  // a combining accent stays with its letter
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Split(text), expected);
    }
    for (const auto& r : Text::SplitRuns("مرحبا abc")) EXPECT_EQ(r.rightToLeft, r.script == Script::Arabic);
}

TEST(TextRuns, BrokenUtf8StillCoversEveryByte) {
    for (std::string text : {std::string("\xFF\xFE abc"), std::string("ab\xE4\xB8"), std::string("\xC0"),
                             std::string("x\xF0\x9F\x98\x80y")}) {
        auto runs = Text::SplitRuns(text);
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs.front().begin, 0u);
        EXPECT_EQ(runs.back().end, text.size());
        for (size_t i = 1; i < runs.size(); ++i) EXPECT_EQ(runs[i].begin, runs[i - 1].end);
        Text::Measure(text, 20, false, 50);  // and lays out without trouble
    }
}

TEST_F(ApproximateText, MeasureWrapsAtWordsAndBetweenCjkCharacters) {
    struct Case {
        const char* text;
        float maxWidth;
        float width, lines;
    };
    // At size 20 a character is 11 units wide and a line 24 high.
    const Case cases[] = {
        {"abcd", 0, 44, 1},
        {"aaa bbb ccc", 0, 121, 1},
        {"aaa bbb ccc", 80, 77, 2},  // "aaa bbb" fits 80, "ccc" goes down
        {"aaa bbb ccc", 40, 33, 3},
        {"aaa   bbb", 40, 33, 2},         // spaces at the break take no room
        {"abcdefghij", 45, 44, 3},        // a word wider than the line is cut between characters
        {"你好世界你好", 45, 44, 2},      // CJK breaks anywhere
        {"你好。世界", 25, 22, 3},        // ...but never before "。"
        {"one\ntwo\n\nthree", 0, 55, 4},  // newlines, an empty line included
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ml::Vector2 size = Text::Measure(c.text, 20, false, c.maxWidth);
        EXPECT_FLOAT_EQ(size.x, c.width);
        EXPECT_FLOAT_EQ(size.y, c.lines * 24);
    }
}

std::vector<std::string> LineTexts(const ml::TextLayout& layout) {
    std::vector<std::string> out;
    for (const auto& line : layout.lines) {
        std::string text;
        for (const auto& run : line.runs) text += run.text;
        out.push_back(text);
    }
    return out;
}

TEST_F(ApproximateText, LinesBreakOnlyWhereTheScriptAllows) {
    struct Case {
        const char* text;
        float maxWidth;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"Fähigkeiten-Laden", 150, {"Fähigkeiten-", "Laden"}},  // after the hyphen
        {"Rückgängig / Wiederholen", 150, {"Rückgängig /", "Wiederholen"}},
        {"«Ворот на Запад»", 100, {"«Ворот на", "Запад»"}},  // quotes stay with their words
        {"みんなのマップ", 50, {"みんなの", "マップ"}},      // between kana, not before a small one...
        {"みんなのコミュニティマップ",
         100,
         {"みんなの", "コミュニティマップ"}},  // ...nor inside a katakana word
        {"新しいマップエディター", 90, {"新しい", "マップエディター"}},
        {"你好。世界", 25, {"你", "好。", "世界"}},  // ...but never before "。"
        {"(25) ok", 50, {"(25)", "ok"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto& layout = Text::Layout(c.text, 20, false, c.maxWidth);
        EXPECT_EQ(LineTexts(layout), c.lines);
        EXPECT_FALSE(layout.brokenWord);
    }
}

// A label's text: never a broken word; the whole text shrinks down to the readable minimum, and
// below it the text ends in an ellipsis.
TEST_F(ApproximateText, FittedTextShrinksAsAWholeThenEndsInAnEllipsis) {
    struct Case {
        const char* text;
        float boxWidth, boxHeight;
        bool wrap, shrinkToHeight;
        int pixelSize;
        std::vector<std::string> lines;
    };
    // A character is 0.55 x size wide, a line 1.2 x size high; the minimum size is 11.
    const Case cases[] = {
        {"Play", 100, 30, true, false, 20, {"Play"}},
        {"Community-Karten", 100, 100, true, false, 18, {"Community-", "Karten"}},
        {"Fähigkeiten", 50, 100, true, false, 11, {"Fähigke…"}},
        {"Free Coins", 40, 30, false, false, 11, {"Free…"}},
        {"aaa bbb ccc ddd", 40, 30, true, true, 11, {"aaa", "bbb…"}},
        {"aaa bbb", 200, 10, true, false, 20, {"aaa bbb"}},  // too tall, but allowed to overflow
        // One right-to-left run with the ellipsis at its logical end: drawn at the left.
        {"مرحبا بالعالم الكبير", 50, 30, false, false, 11, {"مرحبا ب…"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ml::TextFit fit;
        fit.pixelSize = 20;
        fit.boxWidth = c.boxWidth;
        fit.boxHeight = c.boxHeight;
        fit.wrap = c.wrap;
        fit.shrinkToHeight = c.shrinkToHeight;
        const auto& layout = Text::Fit(c.text, fit);
        EXPECT_EQ(layout.pixelSize, c.pixelSize);
        EXPECT_EQ(Text::FittedPixelSize(c.text, fit), c.pixelSize);
        EXPECT_EQ(LineTexts(layout), c.lines);
        EXPECT_FALSE(layout.brokenWord);
        EXPECT_LE(layout.width, c.boxWidth + 0.5f);
    }
}

TEST(TextLimits, TruncateCutsAtCharacterBoundaries) {
    EXPECT_EQ(Text::Truncate("abc", 5), "abc");
    EXPECT_EQ(Text::Truncate("abcdef", 3), "abc");
    EXPECT_EQ(Text::Truncate("Карта", 2), "Ка");
    EXPECT_EQ(Text::Truncate("地図を征服", 0), "");
    EXPECT_EQ(Text::Truncate("a\U0001F600b", 2), "a\U0001F600");
}

// Runs are listed left to right as drawn, in the visual order of the bidirectional algorithm.
TEST_F(ApproximateText, RunsStandInVisualOrder) {
    struct Case {
        const char* text;
        std::vector<std::string> leftToRight;
    };
    const Case cases[] = {
        {"مرحبا abc", {"abc", "مرحبا "}},
        {"abc مرحبا", {"abc ", "مرحبا"}},
        // Digits in Arabic read left to right, with the spaces on their own sides.
        {"تفجّر 25 شخصًا", {"شخصًا", " ", "25", "تفجّر "}},
        {"Level 3: مرحبا", {"Level 3: ", "مرحبا"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto& line = Text::Layout(c.text, 20, false, 0).lines.at(0);
        std::vector<std::string> order;
        float x = 0;
        for (const auto& run : line.runs) {
            order.push_back(run.text);
            EXPECT_FLOAT_EQ(run.x, x);
            if (run.script == Script::Arabic) {
                EXPECT_TRUE(run.rightToLeft);
            }
            x += run.width;
        }
        EXPECT_EQ(order, c.leftToRight);
    }
}

TEST(TextFonts, EveryScriptHasGlyphsAndIsShaped) {
    if (Text::UsingApproximateMetrics()) GTEST_SKIP() << "no font engine";
    for (const char* text : {"Marchlands", "Захвати карту", "Κατάκτηση", "征服地图", "地図を征服せよ",
                             "السيطرة على الخريطة", "नक्शा जीतें", "지도"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Text::MissingGlyphs(text), 0);
        EXPECT_EQ(Text::MissingGlyphs(text, true), 0);
    }
    // What the script's font lacks comes from the fallback fonts: symbols, emoji, a slash in
    // Arabic; tabs read as spaces.
    for (const char* text : {"تفعيل / تعطيل", "Team\tOne", "★ ⚔ → ✓", "Hello 🙂👍🏽", "北京 ♥ 東京"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Text::MissingGlyphs(text), 0);
    }
    bool colour = false;
    for (const auto& run : Text::Layout("Hi 🙂", 20, false, 0).lines.at(0).runs) colour |= run.colour;
    EXPECT_TRUE(colour);
    // Joined Arabic letters are narrower than the same letters standing alone.
    float joined = Text::Measure("سسسس", 40, false).x;
    float alone = 4 * Text::Measure("س", 40, false).x;
    EXPECT_LT(joined, alone * 0.9f);
    // Bold is bold.
    EXPECT_GT(Text::Measure("Marchlands", 40, true).x, Text::Measure("Marchlands", 40, false).x);
    // Sizes scale: twice the size, about twice the width.
    EXPECT_NEAR(Text::Measure("Marchlands", 80, false).x / Text::Measure("Marchlands", 40, false).x, 2, 0.1);
}

// Han without kana could be Chinese or Japanese: the interface language decides, so a Japanese
// label such as "中立" takes the Japanese shapes. Kana and the other scripts decide by themselves.
TEST(TextFonts, LanguageHintChoosesTheFontOfHanWithoutKana) {
    struct Restore {
        std::string hint = Text::LanguageHint();
        ~Restore() { Text::SetLanguageHint(hint); }
    } restore;
    const std::pair<const char*, Pieces> cases[][3] = {
        // hint "", hint "zh", hint "ja"
        {{"", {{Script::Han, "中立"}}},
         {"zh", {{Script::Han, "中立"}}},
         {"ja", {{Script::Japanese, "中立"}}}},
        {{"", {{Script::Han, "最大：50"}}},
         {"zh", {{Script::Han, "最大：50"}}},
         {"ja", {{Script::Japanese, "最大：50"}}}},
        {{"", {{Script::Japanese, "地図を征服"}}},
         {"zh", {{Script::Japanese, "地図を征服"}}},
         {"ja", {{Script::Japanese, "地図を征服"}}}},
        {{"", {{Script::Latin, "Level 3 "}, {Script::Han, "関卡"}}},
         {"zh", {{Script::Latin, "Level 3 "}, {Script::Han, "関卡"}}},
         {"ja", {{Script::Latin, "Level 3 "}, {Script::Japanese, "関卡"}}}},
        {{"", {{Script::Cyrillic, "Карта"}}},
         {"zh", {{Script::Cyrillic, "Карта"}}},
         {"ja", {{Script::Cyrillic, "Карта"}}}},
    };
    for (const auto& row : cases) {
        for (const auto& [hint, expected] : row) {
            Text::SetLanguageHint(hint);
            SCOPED_TRACE(std::string(hint) + ": " + expected.back().second);
            std::string text;
            for (const auto& piece : expected) text += piece.second;
            EXPECT_EQ(Split(text), expected);
        }
    }

    // A cached layout follows a change of the hint, and the two scripts take different faces.
    Text::SetLanguageHint("zh");
    const ml::PlacedRun chinese = Text::Layout("無題", 20, false, 0).lines.at(0).runs.at(0);
    Text::SetLanguageHint("ja");
    const ml::PlacedRun japanese = Text::Layout("無題", 20, false, 0).lines.at(0).runs.at(0);
    EXPECT_EQ(chinese.script, Script::Han);
    EXPECT_EQ(japanese.script, Script::Japanese);
    if (!Text::UsingApproximateMetrics()) {
        EXPECT_NE(chinese.face, japanese.face);
        EXPECT_EQ(Text::MissingGlyphs("無題"), 0);
    }
}
