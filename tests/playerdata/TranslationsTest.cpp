// Checks of the shipped translations file, Resources/Translations/Translations.csv.
//
// Every English text the game shows must have a row, with a text in every language. The
// sources are scanned for texts passed as one string literal to Tools::TranslateText("...")
// or marked with TR("...") (scene captions, dropdown options); each needs a row. Texts built
// at run time (team names, map and template names) are listed below or come with their data.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/Resources.h"
#include "playerdata/CSVLoader.h"
#include "playerdata/LocalizationSystem.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSourceRoot = fs::path(__FILE__).parent_path().parent_path().parent_path();
const char* const kLanguages[] = {"English",  "Chinese", "Spanish", "Russian", "Ukrainian", "French",
                                  "Japanese", "German",  "Polish",  "Arabic",  "Hindi"};

// Team names are shown through their enumerator names.
const char* const kTeamNames[] = {
    "Neutral",     "Red",        "Green",      "Blue",       "Yellow",    "Purple",      "Orange",
    "Gray",        "Brown",      "LightRed",   "LightGreen", "LightBlue", "LightYellow", "LightPurple",
    "LightOrange", "LightGray",  "LightBrown", "DarkRed",    "DarkGreen", "DarkBlue",    "DarkYellow",
    "DarkPurple",  "DarkOrange", "DarkGray",   "DarkBrown",  "Spectator"};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TranslationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousRoot_ = ml::Resources::Root();
        ml::Resources::SetRoot((kSourceRoot / "Resources").string());
        loader_.LoadCSV(LocalizationSystem::kResourcePath);
        ASSERT_TRUE(loader_.csvFile) << "translations file missing";
        english_ = loader_.GetDictionaryValuies("English");
    }
    void TearDown() override { ml::Resources::SetRoot(previousRoot_); }

    CSVLoader loader_;
    CSVLoader::Dictionary english_;
    std::string previousRoot_;
};

// The file in the form the loader needs: a header naming every language once, one row per
// key with a quoted, non-empty text in every column, line feeds only, no repeated key.
TEST_F(TranslationsTest, EveryRowHasATextInEveryLanguage) {
    const std::string& text = *loader_.csvFile;
    EXPECT_EQ(text.find('\r'), std::string::npos) << "carriage return in the file";
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF") << "byte order mark";

    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    const size_t columns = CSVLoader::SplitRow(line).size();
    EXPECT_EQ(columns, 12u) << "header: key and eleven languages";
    for (const char* language : kLanguages) {
        int cells = 0;
        for (const auto& cell : CSVLoader::SplitRow(line)) cells += cell.find(language) != std::string::npos;
        EXPECT_EQ(cells, 1) << language << " must name exactly one header cell";
    }

    std::set<std::string> keys;
    for (int row = 2; std::getline(lines, line); ++row) {
        const auto fields = CSVLoader::SplitRow(line);
        ASSERT_EQ(fields.size(), columns) << "row " << row << ": " << line;
        for (const auto& field : fields) {
            // Quoted, with no quote inside: the loader's trimming then gives the text exactly.
            ASSERT_GE(field.size(), 3u) << "row " << row << ": empty or unquoted field [" << field << "]";
            EXPECT_TRUE(field.front() == '"' && field.back() == '"')
                << "row " << row << ": unquoted " << field;
            EXPECT_EQ(field.find('"', 1), field.size() - 1) << "row " << row << ": quote inside " << field;
            EXPECT_NE(field[1], ' ') << "row " << row << ": leading space is lost: " << field;
        }
        const std::string key = loader_.TrimField(fields[0]);
        EXPECT_TRUE(keys.insert(key).second) << "row " << row << ": repeated key [" << key << "]";
    }
    EXPECT_EQ(keys.size(), english_.size());

    for (const char* language : kLanguages) {
        const auto table = loader_.GetDictionaryValuies(language);
        for (const auto& key : keys) {
            auto it = table.find(key);
            EXPECT_TRUE(it != table.end() && !it->second.empty())
                << language << " has no text for [" << key << "]";
        }
    }
    for (const auto& [key, value] : english_) EXPECT_EQ(value, key) << "English column differs from its key";
}

// The placeholders {0}, {1}... of a text (what Tools::Format fills in).
std::set<std::string> Placeholders(const std::string& text) {
    std::set<std::string> found;
    for (size_t i = text.find('{'); i != std::string::npos; i = text.find('{', i + 1)) {
        size_t j = i + 1;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
        if (j > i + 1 && j < text.size() && text[j] == '}') found.insert(text.substr(i, j - i + 1));
    }
    return found;
}

// A composed text keeps every part in every language, and no language invents one: a missing
// placeholder drops a part (the team of "{0} Won!"), an extra one shows as "{1}".
TEST_F(TranslationsTest, EveryLanguageHasThePlaceholdersOfTheEnglish) {
    EXPECT_EQ(Placeholders("{0} Won! {12} {} {x} {1"), (std::set<std::string>{"{0}", "{12}"}));
    for (const char* language : kLanguages) {
        for (const auto& [key, text] : loader_.GetDictionaryValuies(language))
            EXPECT_EQ(Placeholders(text), Placeholders(key)) << language << " [" << key << "]: " << text;
    }
}

// A text literal handed to TranslateText or marked with TR, found without being fooled by
// comments and other string literals.
std::vector<std::string> MarkedTexts(const std::string& src) {
    std::vector<std::string> found;
    auto isIdent = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (size_t i = 0; i < src.size();) {
        if (src.compare(i, 2, "//") == 0) {
            i = src.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        if (src.compare(i, 2, "/*") == 0) {
            i = src.find("*/", i + 2);
            if (i == std::string::npos) break;
            i += 2;
            continue;
        }
        if (src[i] == '"' || src[i] == '\'') {  // skip a literal
            const char end = src[i++];
            while (i < src.size() && src[i] != end) i += src[i] == '\\' ? 2 : 1;
            ++i;
            continue;
        }
        if (isIdent(src[i])) {
            size_t j = i;
            while (j < src.size() && isIdent(src[j])) ++j;
            const std::string word = src.substr(i, j - i);
            i = j;
            if (word != "TranslateText" && word != "TR") continue;
            while (j < src.size() && std::isspace(static_cast<unsigned char>(src[j]))) ++j;
            if (j >= src.size() || src[j] != '(') continue;
            ++j;
            while (j < src.size() && std::isspace(static_cast<unsigned char>(src[j]))) ++j;
            if (j >= src.size() || src[j] != '"') continue;
            // Adjacent literals ("a " "b") are one text, as the compiler joins them.
            std::string text;
            while (j < src.size() && src[j] == '"') {
                for (++j; j < src.size() && src[j] != '"'; ++j) {
                    if (src[j] == '\\' && j + 1 < src.size()) {
                        const char e = src[++j];
                        text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                    } else {
                        text += src[j];
                    }
                }
                ++j;
                while (j < src.size() && std::isspace(static_cast<unsigned char>(src[j]))) ++j;
            }
            found.push_back(text);
            i = j;
            continue;
        }
        ++i;
    }
    return found;
}

TEST_F(TranslationsTest, MarkerScanFindsOnlyMarkedLiterals) {
    const std::string src =
        "label.text = Tools::TranslateText(\"Retry\");\n"
        "// Tools::TranslateText(\"in a comment\")\n"
        "/* TR(\"in a block\") */ auto s = \"TR(\\\"inside a literal\\\")\";\n"
        "auto o = TR( \"Say \\\"hi\\\"\" ); auto v = Tools::TranslateText(name); NOTTR(\"x\");\n"
        "TR(\"one \"\n    \"text\");\n";
    EXPECT_EQ(MarkedTexts(src), (std::vector<std::string>{"Retry", "Say \"hi\"", "one text"}));
}

TEST_F(TranslationsTest, EveryTextShownByTheGameHasARow) {
    std::vector<std::pair<std::string, std::string>> needed;  // text, where
    for (const char* team : kTeamNames) needed.emplace_back(team, "team names");
    for (const auto& entry : fs::recursive_directory_iterator(kSourceRoot / "src")) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        for (const auto& text : MarkedTexts(ReadFile(entry.path())))
            needed.emplace_back(text, fs::relative(entry.path(), kSourceRoot).string());
    }
    for (const auto& [text, where] : needed)
        EXPECT_TRUE(english_.count(text))
            << "no row in Translations.csv for [" << text << "] used in " << where;
}

}  // namespace
