// Checks of the built-in maps: every document of the campaign, the election maps and the AI
// battles reads, names only tiles its layout has, and is placed in the real match scene without a
// warning; the campaign is long enough and gets harder; every map and layout name (and every
// campaign and battle description) is translated.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/Resources.h"
#include "playerdata/CSVLoader.h"
#include "playerdata/LocalizationSystem.h"
#include "simulation/GameMap.h"
#include "simulation/MovingPopulation.h"
#include "support/MatchSceneFixture.h"

namespace {

struct BuiltIn {
    int category;
    int index;
    std::string text;
    MapData data = MapData::Empty();
};

}  // namespace

class ContentTest : public MatchSceneTest {
protected:
    void SetUp() override {
        MatchSceneTest::SetUp();
        for (int c = 0; c < 3; ++c) {
            const auto& docs = MapManager::systemMaps[static_cast<size_t>(c)];
            for (size_t i = 0; i < docs.size(); ++i) {
                BuiltIn b{c, static_cast<int>(i), docs[i]};
                try {
                    b.data = MapData::Parse(docs[i]);
                } catch (const MapDataError& e) {
                    ADD_FAILURE() << Name(b) << " does not read: " << e.what();
                }
                maps_.push_back(std::move(b));
            }
        }
        ASSERT_FALSE(maps_.empty()) << "no built-in maps in the catalogue";
    }

    static std::string Name(const BuiltIn& b) {
        return std::string(MapManager::kCategoryFolders[b.category]) + " #" + std::to_string(b.index) + " (" +
               b.data.mapName + ")";
    }

    std::vector<const BuiltIn*> Category(int c) const {
        std::vector<const BuiltIn*> out;
        for (const BuiltIn& b : maps_)
            if (b.category == c) out.push_back(&b);
        return out;
    }

    std::vector<BuiltIn> maps_;
};

TEST_F(ContentTest, EveryMapNamesOnlyTilesOfItsLayoutAndHasAUniqueId) {
    std::set<std::string> ids;
    for (const BuiltIn& b : maps_) {
        ml::GameObject* layout = MapTemplates::Find(b.data.templateName);
        ASSERT_NE(layout, nullptr) << Name(b) << ": no layout named \"" << b.data.templateName << "\"";
        std::set<std::string> tiles;
        for (ml::Transform* child : layout->transform().Children())
            if (child->GetGameObject()->GetComponent<Tile>()) tiles.insert(child->GetGameObject()->name);
        std::set<std::string> listed;
        for (const TileInfo& t : b.data.tiles) {
            EXPECT_TRUE(tiles.count(t.tn))
                << Name(b) << ": no tile \"" << t.tn << "\" in " << b.data.templateName;
            EXPECT_TRUE(listed.insert(t.tn).second) << Name(b) << ": tile \"" << t.tn << "\" listed twice";
            EXPECT_TRUE(TeamFromNumber(t.t).has_value())
                << Name(b) << ": tile \"" << t.tn << "\" has team " << t.t;
            EXPECT_GE(t.p, 0) << Name(b) << ": " << t.tn;
            EXPECT_GT(t.mp, 0) << Name(b) << ": " << t.tn;
        }
        const std::string& id = b.data.mapId;
        EXPECT_TRUE(id.size() == 25 || id.size() == 26) << Name(b) << ": id " << id;
        EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
            << Name(b);
        EXPECT_TRUE(ids.insert(id).second) << Name(b) << ": id " << id << " used twice";
        EXPECT_FALSE(b.data.mapName.empty()) << Name(b);
        EXPECT_FALSE(b.data.mapDescription.empty()) << Name(b);
    }
}

TEST_F(ContentTest, EveryMapIsPlacedAndPlaysAMomentWithoutAWarning) {
    const std::vector<BuiltIn> maps = maps_;  // Play() replaces the catalogue's list
    for (const BuiltIn& b : maps) {
        ml::LogCapture log;
        Play(b.text);
        Step(30);
        for (const ml::Log::Line& line : log.Lines())
            EXPECT_NE(line.level, ml::Log::Level::Warning) << Name(b) << ": " << line.text;
        GameMap* map = Node::instance->map.Get();
        ASSERT_NE(map, nullptr) << Name(b);
        EXPECT_EQ(map->templateName, b.data.templateName) << Name(b);
        EXPECT_EQ(Node::instance->difficulty, b.data.aiDifficulty) << Name(b);
        // Somebody plays: the player's team (or, on a watched map, at least two computer teams).
        std::set<Team> teams;
        for (Tile* t : map->gameObject()->GetComponentsInChildren<Tile>())
            if (t->isEnabled && t->team != Team::Neutral) teams.insert(t->team);
        if (b.category == 2 && map->GetPlayerTeam() == Team::Spectator) {
            EXPECT_GE(teams.size(), 3u) << Name(b) << ": a battle to watch needs three teams or more";
        } else {
            EXPECT_TRUE(teams.count(map->GetPlayerTeam())) << Name(b) << ": the player starts with no land";
            EXPECT_GE(teams.size(), 2u) << Name(b) << ": nobody to fight";
        }
        EXPECT_FALSE(Node::instance->gameOver()) << Name(b) << ": over before it began";
    }
}

// Level i's reward is paid for winning it, so the order is the file-name order. From one level
// to the next the computer never gets weaker, the rivals never fewer and the map never smaller,
// and the last levels play the largest layouts whole.
TEST_F(ContentTest, TheCampaignIsLongAndGetsHarder) {
    std::vector<const BuiltIn*> campaign = Category(0);
    ASSERT_GE(campaign.size(), 40u);
    EXPECT_EQ(campaign[0]->data.mapName, "Tutorial");
    EXPECT_EQ(campaign[0]->data.aiDifficulty, 1);
    struct Shape {
        int difficulty;
        size_t rivals;
        size_t tiles;
    };
    std::vector<Shape> shapes;
    std::set<std::string> whole;  // layouts played with every tile on
    for (const BuiltIn* b : campaign) {
        EXPECT_NE(b->data.playerTeam, "Spectator") << Name(*b);
        const int player = static_cast<int>(TeamFromName(b->data.playerTeam).value_or(Team::Red));
        std::set<int> rivals;
        size_t tiles = 0;
        for (const TileInfo& t : b->data.tiles)
            if (t.e) {
                ++tiles;
                if (t.t != 0 && t.t != player) rivals.insert(t.t);
            }
        ml::GameObject* layout = MapTemplates::Find(b->data.templateName);
        ASSERT_NE(layout, nullptr) << Name(*b);
        if (tiles == layout->GetComponentsInChildren<Tile>().size()) whole.insert(b->data.templateName);
        shapes.push_back({b->data.aiDifficulty, rivals.size(), tiles});
    }
    for (size_t i = 1; i < shapes.size(); ++i) {
        EXPECT_GE(shapes[i].difficulty, shapes[i - 1].difficulty) << Name(*campaign[i]) << " is easier";
        EXPECT_GE(shapes[i].rivals, shapes[i - 1].rivals) << Name(*campaign[i]) << " has fewer rivals";
        EXPECT_GE(shapes[i].tiles, shapes[i - 1].tiles) << Name(*campaign[i]) << " is smaller";
    }
    EXPECT_GE(shapes.back().difficulty, shapes.front().difficulty + 5);
    for (const char* layout : {"Texas Counties", "World", "US Counties"})
        EXPECT_TRUE(whole.count(layout)) << "no level plays all of " << layout;
}

TEST_F(ContentTest, AIBattlesAreWatched) {
    std::vector<const BuiltIn*> battles = Category(2);
    ASSERT_GE(battles.size(), 12u);
    std::set<std::string> layouts;
    for (const BuiltIn* b : battles) {
        EXPECT_EQ(b->data.playerTeam, "Spectator") << Name(*b);
        layouts.insert(b->data.templateName);
    }
    EXPECT_GE(layouts.size(), 12u) << "battles on different layouts";
}

TEST_F(ContentTest, EveryMapAndLayoutNameHasATranslation) {
    const std::string previousRoot = ml::Resources::Root();
    ml::Resources::SetRoot(
        (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "Resources").string());
    CSVLoader loader;
    loader.LoadCSV(LocalizationSystem::kResourcePath);
    ml::Resources::SetRoot(previousRoot);
    ASSERT_TRUE(loader.csvFile);
    const CSVLoader::Dictionary english = loader.GetDictionaryValuies("English");
    for (const BuiltIn& b : maps_) {
        EXPECT_TRUE(english.count(b.data.mapName)) << Name(b) << ": no row for the map name";
        if (b.category != 1) {
            EXPECT_TRUE(english.count(b.data.mapDescription)) << Name(b) << ": no row for the description";
        }
        EXPECT_TRUE(english.count(b.data.templateName))
            << Name(b) << ": no row for \"" << b.data.templateName << "\"";
    }
}
