#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Log.h"
#include "support/MatchFixture.h"

using ml::LogCapture;

TEST(MapDataText, NewMapRoundTripsWithKeysInOrder) {
    MapData d("WesternUS");
    EXPECT_EQ(d.mapId.size(), 26u);
    EXPECT_TRUE(std::all_of(d.mapId.begin(), d.mapId.end(), ::isdigit));
    std::string text = d.ToText();
    EXPECT_EQ(text.find(' '), std::string::npos);
    const char* keys[] = {"\"tiles\":[]",
                          "\"templateName\":\"WesternUS\"",
                          "\"mapName\":\"Untitled\"",
                          "\"mapDescription\":\"\"",
                          "\"mapId\":",
                          "\"cameraInitialPosition\":0.5",
                          "\"cameraOffset\":0",
                          "\"cameraZoom\":0",
                          "\"aiDifficulty\":3",
                          "\"hideSlider\":false",
                          "\"playerTeam\":\"Red\"}"};
    size_t at = 0;
    for (const char* k : keys) {
        size_t found = text.find(k, at);
        ASSERT_NE(found, std::string::npos) << k << " in " << text;
        at = found;
    }
    MapData back = MapData::Parse(text + "\n");
    EXPECT_EQ(back.ToText(), text);
}

TEST(MapDataText, ValuesRoundTripExactly) {
    MapData d("T");
    d.tiles = {{true, 1, "Quote \" and \\ slash", 10, 50}, {false, 24, "Zürich 東京", -3, 0}};
    d.mapName = "Line\nbreak";
    d.cameraInitialPosition = 0.1f;
    d.cameraOffset = -1.2345678f;
    d.cameraZoom = 19.999998f;
    d.aiDifficulty = 97;
    d.hideSlider = true;
    d.playerTeam = "LightBlue";
    MapData back = MapData::Parse(d.ToText());
    EXPECT_EQ(back.ToText(), d.ToText());
    EXPECT_EQ(back.tiles[0].tn, d.tiles[0].tn);
    EXPECT_EQ(back.tiles[1].tn, d.tiles[1].tn);
    EXPECT_EQ(back.cameraInitialPosition, 0.1f);
    EXPECT_EQ(back.cameraOffset, -1.2345678f);
    EXPECT_EQ(back.cameraZoom, 19.999998f);
    EXPECT_EQ(back.mapName, "Line\nbreak");
}

TEST(MapDataText, KeysByNameInAnyOrderUnknownIgnoredMissingEmpty) {
    MapData d = MapData::Parse(
        R"({"playerTeam":"Blue","extra":[1,2],"tiles":[{"mp":5,"tn":"X","p":2,"t":3,"e":true,"z":0}],"templateName":"T"})");
    EXPECT_EQ(d.playerTeam, "Blue");
    ASSERT_EQ(d.tiles.size(), 1u);
    EXPECT_EQ(d.tiles[0].t, 3);
    EXPECT_EQ(d.tiles[0].mp, 5);
    EXPECT_EQ(d.mapName, "");
    EXPECT_EQ(d.aiDifficulty, 0);
    EXPECT_FALSE(d.hideSlider);
}

TEST(MapDataText, TextsThatAreNotDocumentsFail) {
    const char* bad[] = {"",
                         "[]",
                         "42",
                         "{",
                         R"({"tiles":5})",
                         R"({"tiles":[{"p":"ten"}]})",
                         R"({"aiDifficulty":1.5})",
                         R"({"aiDifficulty":99999999999})",
                         R"({"hideSlider":"yes"})",
                         R"({"templateName":7})"};
    for (const char* text : bad) EXPECT_THROW(MapData::Parse(text), MapDataError) << text;
}

// Every number is read as the type the format gives it, never wrapped, and brought into the
// range the game plays (docs/TemplateFormat.md).
TEST(MapDataText, NumbersAreReadExactlyAndKeptToThePlayableRange) {
    const char* const outside32Bits[] = {
        R"({"tiles":[{"tn":"A","p":18446744073709551615}]})",
        R"({"tiles":[{"tn":"A","mp":4294967297}]})",
        R"({"tiles":[{"tn":"A","t":2147483648}]})",
        R"({"aiDifficulty":-2147483649})",
        R"({"aiDifficulty":9223372036854775808})",
    };
    for (const char* text : outside32Bits) EXPECT_THROW(MapData::Parse(text), MapDataError) << text;

    struct Case {
        const char* text;
        int32_t p, mp, difficulty;
        float position, offset, zoom;
        bool logged;
    };
    const Case cases[] = {
        {R"({"tiles":[{"tn":"A","p":5,"mp":30}],"aiDifficulty":4,"cameraInitialPosition":0.25,"cameraOffset":-2,"cameraZoom":1.5})",
         5, 30, 4, 0.25f, -2, 1.5f, false},
        {R"({"tiles":[{"tn":"A","p":-5,"mp":-1}],"aiDifficulty":-2147483648})", -5, -1, 0, 0, 0, 0, true},
        {R"({"tiles":[{"tn":"A","p":2147483647,"mp":5000000}],"aiDifficulty":1000})", MapData::kMaxPopulation,
         MapData::kMaxPopulation, MapData::kMaxDifficulty, 0, 0, 0, true},
        {R"({"cameraInitialPosition":7,"cameraOffset":-1e300,"cameraZoom":-5})", 0, 0, 0, 1,
         -MapData::kMaxCameraOffset, MapData::kMinCameraZoom, true},
        {R"({"cameraInitialPosition":-1,"cameraOffset":1e300,"cameraZoom":1e300})", 0, 0, 0, 0,
         MapData::kMaxCameraOffset, MapData::kMaxCameraZoom, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        MapData d = MapData::Parse(c.text);
        if (!d.tiles.empty()) {
            EXPECT_EQ(d.tiles[0].p, c.p);
            EXPECT_EQ(d.tiles[0].mp, c.mp);
        }
        EXPECT_EQ(d.aiDifficulty, c.difficulty);
        EXPECT_EQ(d.cameraInitialPosition, c.position);
        EXPECT_EQ(d.cameraOffset, c.offset);
        EXPECT_EQ(d.cameraZoom, c.zoom);
        EXPECT_EQ(!log.Lines().empty(), c.logged);
    }
}

TEST(MapDataText, NegativeZeroRoundTrips) {
    MapData d("T");
    d.cameraOffset = -0.0f;
    d.cameraZoom = -0.0f;
    d.cameraInitialPosition = -0.0f;
    MapData back = MapData::Parse(d.ToText());
    EXPECT_TRUE(std::signbit(back.cameraOffset)) << d.ToText();
    EXPECT_TRUE(std::signbit(back.cameraZoom));
    EXPECT_TRUE(std::signbit(back.cameraInitialPosition));
    EXPECT_EQ(back.ToText(), d.ToText());
}

TEST(MapDataText, TeamNames) {
    LogCapture log;
    EXPECT_EQ(MapData::ConvertStringToIntTeam("Spectator"), 25);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(MapData::ConvertStringToIntTeam("red"), 1);
    EXPECT_TRUE(log.Contains("cannot find team"));
}

class MapPlacingTest : public MatchTest {};

TEST_F(MapPlacingTest, RecordsBindByNameInAnyOrder) {
    MakeRow("Row", {"A", "B", "C"});
    MapData d = Doc("Row", {{true, 1, "A", 10, 50}, {true, 3, "B", 7, 20}, {false, 2, "Missing", 1, 1}});
    MapData reversed = d;
    std::reverse(reversed.tiles.begin(), reversed.tiles.end());
    Place(reversed);
    EXPECT_EQ(TileNamed("B")->team, Team::Blue);
    EXPECT_EQ(TileNamed("B")->currentPopulation, 7);
    EXPECT_EQ(TileNamed("B")->maxPopulation, 20);
    EXPECT_EQ(TileNamed("A")->team, Team::Red);
    EXPECT_EQ(TileNamed("C")->team, Team::Neutral) << "no record: template values";
    EXPECT_EQ(TileNamed("C")->currentPopulation, 10);
    EXPECT_EQ(node->map->tileCount, 3) << "the measurer goes in the same frame but is not a tile";
    EXPECT_EQ(node->map->mapSize, 3);
    EXPECT_EQ(node->map->gameObject()->name, "Row");
    EXPECT_EQ(node->map->transform()->GetPosition().x, -20);
}

TEST_F(MapPlacingTest, WrongCaseTeamAndDuplicateNamesAndUnknownTemplates) {
    MakeRow("Row", {"A", "B"});
    {
        LogCapture log;
        EXPECT_FALSE(MapPlacing::FromJson(Doc("Nowhere", {}).ToText()));
        EXPECT_TRUE(log.Contains("cannot place map: no map template named \"Nowhere\""));
        EXPECT_FALSE(node->map);
    }
    LogCapture log;
    Place(Doc("Row", {{true, 2, "A", 3, 9}, {true, 3, "A", 4, 9}}, "red"));
    EXPECT_TRUE(log.Contains("cannot find team"));
    EXPECT_EQ(node->map->playerTeam, Team::Red);
    EXPECT_EQ(TileNamed("A")->team, Team::Neutral) << "duplicate names: no tile takes values";
    EXPECT_EQ(TileNamed("A")->currentPopulation, 10);
}

TEST_F(MapPlacingTest, CaptureGivesANewIdEachTimeAndPlacesTheSameMap) {
    MakeRow("Row", {"A", "B", "C"});
    Place(Doc("Row", {{true, 1, "A", 10, 50}, {true, 3, "B", 7, 20}, {false, 0, "C", 0, 5}}, "Blue", 7));
    MapData first = MapPlacing::Capture(*node), second = MapPlacing::Capture(*node);
    EXPECT_NE(first.mapId, second.mapId);
    EXPECT_EQ(first.playerTeam, "Blue");
    EXPECT_EQ(first.aiDifficulty, 7);
    EXPECT_EQ(first.templateName, "Row");
    ASSERT_EQ(first.tiles.size(), 3u);
    EXPECT_EQ(first.tiles[2].tn, "C");
    EXPECT_FALSE(first.tiles[2].e);
    EXPECT_EQ(first.tiles[1].t, 3);
}

TEST_F(MapPlacingTest, StrengthBarSegmentsInTeamOrderWithThePlayerLast) {
    ml::GameObject* container = ml::GameObject::Create("Bar");
    ml::GameObject* first = ml::GameObject::Create("Segment", &container->transform());
    first->AddComponent<ml::Image>();
    auto* bar = container->AddComponent<StrengthBar>();
    bar->ratioBar = first;
    node->strengthBar = bar;
    MapManager::mapCategory = 2;  // not the campaign: no tutorial hand is looked for
    MakeRow("Row", {"A", "B"});
    Place(Doc("Row", {{true, 3, "A", 10, 50}, {true, 2, "B", 7, 20}}, "Blue"));
    ASSERT_EQ(container->transform().GetChildCount(), 25);
    auto name = [&](int i) { return container->transform().GetChild(i)->GetGameObject()->name; };
    EXPECT_EQ(name(0), "Neutral");
    EXPECT_EQ(name(1), "Red");
    EXPECT_EQ(name(2), "Green");
    EXPECT_EQ(name(3), "Yellow");
    EXPECT_EQ(name(23), "DarkBrown");
    EXPECT_EQ(name(24), "Blue");
    EXPECT_EQ(container->transform().GetChild(24)->GetGameObject()->GetComponent<ml::Image>()->color,
              TeamColor(Team::Blue));
}

// Each tile's neighbours (and their order, which the computer teams' random draws follow) on every
// shipped layout, found with the outline test's shortcut and with the general test alone.
TEST_F(MapPlacingTest, NeighboursOnEveryLayoutAreThoseOfThePlainExactSearch) {
    MapTemplates::UseFolder("Templates");
    using Neighbours = std::vector<std::vector<std::string>>;  // per tile, in child order
    auto find = [&](const std::string& layout, bool shortcut) {
        ml::Physics2D::useOutlineShortcut = shortcut;
        Place(Doc(layout, {}, "Spectator"));
        Neighbours out;
        for (Tile* t : node->map->gameObject()->GetComponentsInChildren<Tile>()) {
            std::vector<std::string> names{t->gameObject()->name};
            for (Tile* n : t->GetAdjacentTiles()) names.push_back(n->gameObject()->name);
            out.push_back(std::move(names));
        }
        ml::Destroy(node->map->gameObject());
        Step(1);
        return out;
    };
    size_t layouts = 0, pairs = 0;
    for (const std::string& layout : MapTemplates::PlayableNames()) {
        SCOPED_TRACE(layout);
        const Neighbours quick = find(layout, true), plain = find(layout, false);
        ASSERT_EQ(quick.size(), plain.size());
        for (size_t i = 0; i < quick.size(); ++i) EXPECT_EQ(quick[i], plain[i]);
        for (const auto& n : plain) pairs += n.size() - 1;
        ++layouts;
    }
    ml::Physics2D::useOutlineShortcut = true;
    EXPECT_GE(layouts, 10u);
    EXPECT_GT(pairs, 2 * 9000u) << "US Counties alone has over 9,000 borders";
}
