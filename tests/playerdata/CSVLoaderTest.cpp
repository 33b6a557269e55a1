#include "playerdata/CSVLoader.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "platform/Log.h"

namespace {

CSVLoader::Dictionary Column(const std::string& file, const std::string& language) {
    CSVLoader loader;
    loader.csvFile = file;
    return loader.GetDictionaryValuies(language);
}

TEST(CSVLoaderTest, RowsAreSplitAndTrimmedAsTheFileFormatSays) {
    struct Case {
        const char* name;
        std::string file;
        std::string key;
        std::optional<std::string> value;  // nothing: no entry
    };
    const std::string header = "\"Key\",\"English\",\"French\"\n";
    const Case cases[] = {
        {"quoted fields, French in column 2", "\"Key\",\"French\"\n\"Play\",\"Jouer\"", "Play", "Jouer"},
        {"unquoted fields", header + "Play,Play,Jouer\n", "Play", "Jouer"},
        {"comma inside quotes stays in the field", header + "\"Max: \",\"Max: \",\"Max, : \"\n",
         "Max: ", "Max, : "},
        {"first of two rows with the same key wins", header + "Play,Play,Jouer\nPlay,Play,Lancer\n", "Play",
         "Jouer"},
        {"row too short for the column is skipped", header + "Play,Play\n", "Play", std::nullopt},
        {"leading spaces go, trailing spaces stay", header + " \"Level \", \"Level \", \"Niveau \"\n",
         "Level ", "Niveau "},
        {"CRLF line ends", "\"Key\",\"French\"\r\n\"Play\",\"Jouer\"\r\n\"Quit\",\"Quitter\"\r\n", "Play",
         "Jouer"},
        {"CRLF line ends, last row", "\"Key\",\"French\"\r\n\"Play\",\"Jouer\"\r\n\"Quit\",\"Quitter\"\r\n",
         "Quit", "Quitter"},
        {"CR-only line ends", "\"Key\",\"French\"\r\"Play\",\"Jouer\"\r\"Quit\",\"Quitter\"", "Quit",
         "Quitter"},
        {"doubled quotes are not reduced", header + "\"Say \"\"hi\"\"\",x,\"Dis \"\"salut\"\" ici\"\n",
         "Say \"\"hi", "Dis \"\"salut\"\" ici"},
        {"header cell matched exactly, not by substring",
         "\"Key\",\"FrenchCanadian\",\"French\"\nPlay,Jouer,Lancer\n", "Play", "Lancer"},
        {"no exact header cell", "\"Key\",\"French (France)\"\nPlay,Jouer\n", "Play", std::nullopt},
        {"empty cell is kept as empty text", header + "Play,Play,\n", "Play", ""},
    };
    for (const auto& c : cases) {
        auto table = Column(c.file, "French");
        auto it = table.find(c.key);
        if (c.value) {
            ASSERT_NE(it, table.end()) << c.name;
            EXPECT_EQ(it->second, *c.value) << c.name;
        } else {
            EXPECT_EQ(it, table.end()) << c.name;
        }
    }
}

// A stray quote would shift every later column of its row; the row is reported by number
// (counting the header as row 1) and left out, the other rows still load.
TEST(CSVLoaderTest, MalformedRowsAreReportedByNumberAndSkipped) {
    const std::string file =
        "\"Key\",\"English\",\"French\"\n\"Play\",\"Play\",\"Jouer\"\n\"Quit\",\"Qu\"it\",\"Quitter\"\n\n"
        "\"Back\",\"Back\",\"Retour\"\n\"Short\",\"Short\"\n";
    ml::LogCapture log;
    CSVLoader loader;
    loader.csvFile = file;
    auto french = loader.GetDictionaryValuies("French");
    auto english = loader.GetDictionaryValuies("English");
    EXPECT_EQ(french.count("Quit"), 0u);
    EXPECT_EQ(french["Play"], "Jouer");
    EXPECT_EQ(french["Back"], "Retour");
    EXPECT_EQ(english["Short"], "Short");
    // Each once, although two languages were read.
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{"translations file row 3 is malformed (unbalanced quotes); skipped",
                                        "translations file row 6 has 2 fields, the header has 3"}));
}

TEST(CSVLoaderTest, LanguageMissingFromHeaderGivesEmptyTableWithWarning) {
    ml::LogCapture log;
    EXPECT_TRUE(Column("\"Key\",\"English\"\nPlay,Play,Jouer\n", "French").empty());
    EXPECT_TRUE(log.Contains("no column for French in the translations file"));
    CSVLoader none;
    EXPECT_TRUE(none.GetDictionaryValuies("English").empty());
}

// The translations are built from one pass for all languages; it must give each column's table
// as reading that column alone does, and still warn about the rows and the missing column once.
TEST(CSVLoaderTest, SeveralColumnsInOnePassMatchOneAtATime) {
    const std::string file =
        "\"Key\",\"English\",\"French\",\"German\"\nPlay,Play,Jouer,Spielen\nQuit,Quit\n\"Odd,Odd,Impair\n"
        "Play,Play,Lancer,Starten\n";
    CSVLoader loader;
    loader.csvFile = file;
    std::vector<CSVLoader::Dictionary> tables;
    {
        ml::LogCapture log;
        tables = loader.GetDictionaryValuies({"German", "Polish", "English", "French"});
        EXPECT_TRUE(log.Contains("no column for Polish in the translations file"));
        size_t rowWarnings = 0;
        for (const auto& line : log.Lines())
            rowWarnings += line.text.find("row 4 is malformed") != std::string::npos;
        EXPECT_EQ(rowWarnings, 1u);
    }
    ASSERT_EQ(tables.size(), 4u);
    ml::LogCapture quiet;
    EXPECT_EQ(tables[0], Column(file, "German"));
    EXPECT_TRUE(tables[1].empty());
    EXPECT_EQ(tables[2], Column(file, "English"));
    EXPECT_EQ(tables[3], Column(file, "French"));
    EXPECT_EQ(tables[3].at("Play"), "Jouer");
    EXPECT_EQ(tables[2].at("Quit"), "Quit");
    EXPECT_EQ(tables[3].count("Quit"), 0u);
}

// The row split must agree with the pattern the file format is defined by.
TEST(CSVLoaderTest, RowSplitMatchesTheDefiningPattern) {
    const std::regex pattern(R"(,(?=(?:[^"]*"[^"]*")*(?![^"]*")))");
    std::mt19937 rng(7);
    const char alphabet[] = {'a', ',', '"', ' '};
    for (int n = 0; n < 3000; ++n) {
        std::string row;
        const int length = int(rng() % 14);
        for (int i = 0; i < length; ++i) row.push_back(alphabet[rng() % 4]);
        std::vector<std::string> expected;
        size_t start = 0;
        for (auto it = std::sregex_iterator(row.begin(), row.end(), pattern); it != std::sregex_iterator();
             ++it) {
            expected.push_back(row.substr(start, size_t(it->position()) - start));
            start = size_t(it->position() + it->length());
        }
        expected.push_back(row.substr(start));
        EXPECT_EQ(CSVLoader::SplitRow(row), expected) << "row [" << row << "]";
    }
}

}  // namespace
