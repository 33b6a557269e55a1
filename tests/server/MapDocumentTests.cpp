#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "MapDocument.h"
#include "Settings.h"
#include "WordFilter.h"
#include "support/Https.h"

using namespace mapserver;

namespace {

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const TemplateList& Shipped() {
    static const TemplateList list = TemplateList::Load(MARCHLANDS_SERVER_DATA "/templates.txt");
    return list;
}

// The shipped list is exactly the layouts the game has, so every map the game can place passes.
TEST(MapDocumentTest, ShippedTemplateListMatchesTheGamesLayouts) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(MARCHLANDS_RESOURCES_DIR "/Templates")) {
        names.insert(nlohmann::json::parse(ReadAll(entry.path()))["root"]["name"].get<std::string>());
    }
    EXPECT_EQ(Shipped().Names(), names);
}

TEST(MapDocumentTest, AcceptsEveryBuiltInAndSeedMap) {
    int count = 0;
    for (const char* folder : {MARCHLANDS_RESOURCES_DIR "/Maps", MARCHLANDS_SERVER_DATA "/seed"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.path().extension() != ".json") continue;
            EXPECT_EQ(CheckMapDocument(ReadAll(entry.path()), Shipped()), "") << entry.path();
            ++count;
        }
    }
    EXPECT_GT(count, 30);
}

TEST(MapDocumentTest, RejectsWhatTheGameCannotPlace) {
    const std::vector<std::string> bad = {
        "",
        "not json",
        "[]",
        "\"USA\"",
        "42",
        "{}",
        R"({"templateName":"Atlantis"})",
        R"({"templateName":"usa"})",
        R"({"templateName":7})",
        R"({"templateName":"USA","tiles":{}})",
        R"({"templateName":"USA","tiles":[1]})",
        R"({"templateName":"USA","tiles":[{"t":"Red"}]})",
        R"({"templateName":"USA","tiles":[{"p":4294967296}]})",
        R"({"templateName":"USA","tiles":[{"tn":"Ohio"},{"tn":"Ohio"}]})",
        R"({"templateName":"USA","mapName":5})",
        R"({"templateName":"USA","hideSlider":"no"})",
        R"({"templateName":"USA"} trailing)",
    };
    for (const auto& text : bad) EXPECT_NE(CheckMapDocument(text, Shipped()), "") << text;
    EXPECT_EQ(CheckMapDocument(R"({"templateName":"USA","extra":[1,{"x":null}]})", Shipped()), "");
}

// The largest layout, every tile with the longest numbers, still fits the caps after form
// encoding.
TEST(MapDocumentTest, LargestLayoutFitsTheSizeCaps) {
    size_t largest = 0;
    nlohmann::json biggest;
    for (const auto& entry : std::filesystem::directory_iterator(MARCHLANDS_RESOURCES_DIR "/Templates")) {
        auto t = nlohmann::json::parse(ReadAll(entry.path()));
        if (t["root"]["children"].size() > largest) {
            largest = t["root"]["children"].size();
            biggest = std::move(t);
        }
    }
    nlohmann::ordered_json doc;
    doc["tiles"] = nlohmann::json::array();
    for (const auto& child : biggest["root"]["children"]) {
        doc["tiles"].push_back(
            {{"e", false}, {"t", 25}, {"tn", child["name"]}, {"p", -2147483647}, {"mp", -2147483647}});
    }
    doc["templateName"] = biggest["root"]["name"];
    doc["mapName"] = std::string(kMaxMapNameLength, 'x');
    doc["mapDescription"] = std::string(kMaxDescriptionLength, 'x');
    const std::string text = doc.dump();
    const Limits limits;
    EXPECT_EQ(CheckMapDocument(text, Shipped()), "");
    EXPECT_LT(text.size(), limits.maxDocument);
    EXPECT_LT(("json_data=" + Encode(text)).size() + 4 * kMaxDescriptionLength, limits.maxBody);
}

// Spellings that dodge a plain comparison are caught; ordinary words that hold a filtered word
// inside them pass.
TEST(WordFilterTest, CatchesDisguisedSpellingsAndLetsLongerWordsPass) {
    const WordFilter filter({"bastard", "ass", "Ärger", "中文"});
    for (const char* hit : {"bastard",       "a Bastard here",
                            "(BASTARD)!",    "Bastards",
                            "Bästard",       "BÄSTARDS",
                            "b.a.s.t.a.r.d", "b a s t a r d",
                            "b-a-s-t-a-r-d", "baaaastard",
                            "bastaard",      "bas_tard",
                            "bas\u200btard", "\uff42\uff41\uff53\uff54\uff41\uff52\uff44",
                            "my ass",        "asses",
                            "kick-ass",      "ärger",
                            "ÄRGER",         "Arger",
                            "x中文y"}) {
        EXPECT_TRUE(filter.Matches(hit)) << hit;
    }
    for (const char* miss : {"", "class", "classes", "assess", "assets", "passage", "grass hopper", "as",
                             "bast", "ba stard", "embastard", "a s", "Sass", "\xff\xfe"}) {
        EXPECT_FALSE(filter.Matches(miss)) << miss;
    }
    EXPECT_NE(filter.Digest(), WordFilter({"bastard"}).Digest());
    EXPECT_EQ(WordFilter({"b", "a"}).Digest(), WordFilter({"A", "b", "a"}).Digest());
}

TEST(WordFilterTest, ShippedListLoads) {
    const WordFilter shipped = WordFilter::Load(MARCHLANDS_SERVER_DATA "/words.txt");
    EXPECT_TRUE(shipped.Matches("Shit Map"));
    EXPECT_FALSE(shipped.Matches("Scunthorpe and Essex"));
}

}  // namespace
