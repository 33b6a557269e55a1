// The layouts are read on demand: the catalogue knows every name from the files' openings, a
// scene's layout is read when asked for, and only one is kept at a time.

#include "maps/MapTemplates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "support/MatchFixture.h"
#include "support/TempDataDir.h"

namespace {

// A layout file of `tiles` squares in a row; `tileFields` go into each Tile's fields and
// `before` comes between the root's opening and its name.
std::string Layout(const std::string& name, int tiles, const std::string& tileFields = "",
                   const std::string& before = "") {
    std::string children;
    for (int i = 0; i < tiles; ++i)
        children +=
            R"({"name":"T)" + std::to_string(i) + R"(","position":[)" + std::to_string(i) +
            R"(,0],"components":[{"type":"Tile","fields":{)" + tileFields +
            R"(}},{"type":"PolygonCollider2D","fields":{"paths":[[[0,0],[1,0],[1,1],[0,1]]]}}],"children":[{"name":"Pivot"}]},)";
    return R"({"format":1,"root":{)" + before + R"("name":")" + name +
           R"(","components":[{"type":"GameMap","fields":{"mapMeasurer":{"ref":"Measurer"}}}],"children":[)" +
           children + R"({"name":"Measurer"}]}})";
}

}  // namespace

class MapTemplatesTest : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        std::filesystem::create_directories(root_.Path() / "Templates");
        oldRoot_ = ml::Resources::Root();
        ml::Resources::SetRoot(root_.Path().string());
        MapTemplates::UseFolder("Templates");
    }
    void TearDown() override {
        ml::Resources::SetRoot(oldRoot_);
        MapTemplates::UseFolder("NoTemplatesInUnitTests");
        MatchTest::TearDown();
    }
    TempDataDir root_;
    std::string oldRoot_;
};

// The catalogue never builds a layout: a file that breaks after its name is still listed,
// until it is read and refused.
TEST_F(MapTemplatesTest, TheCatalogueNeedsOnlyEachFilesOpening) {
    std::ofstream(root_.Path() / "Templates" / "B.json") << Layout("Beta", 3);
    std::ofstream(root_.Path() / "Templates" / "A.json") << Layout("Alpha", 2);
    std::ofstream(root_.Path() / "Templates" / "C.json") << Layout("Broken", 2).substr(0, 200);
    // A name past the opening read for the catalogue.
    std::ofstream(root_.Path() / "Templates" / "D.json")
        << Layout("Delta", 1, "", R"("pad":")" + std::string(8000, 'x') + R"(",)");
    std::ofstream(root_.Path() / "Templates" / "E.json") << R"({"format":1,"root":{"children":[]}})";
    ml::LogCapture log;
    MapTemplates::UseFolder("Templates");
    EXPECT_EQ(MapTemplates::Names(), (std::vector<std::string>{"Alpha", "Beta", "Broken", "Delta"}));
    EXPECT_TRUE(log.Contains("template Templates/E skipped: no root object with a name"));
    EXPECT_TRUE(MapTemplates::Has("Broken"));
    EXPECT_FALSE(MapTemplates::Has("alpha"));

    EXPECT_EQ(MapTemplates::Find("Broken"), nullptr);
    const auto texts = log.Texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
        return t.rfind("template Templates/C skipped: ", 0) == 0;
    }));
    EXPECT_FALSE(MapTemplates::Has("Broken"));
    EXPECT_EQ(MapTemplates::Names(), (std::vector<std::string>{"Alpha", "Beta", "Delta"}));
    ml::GameObject* delta = MapTemplates::Find("Delta");
    ASSERT_NE(delta, nullptr);
    EXPECT_EQ(delta->transform().GetChildCount(), 2u);
}

// One layout is kept: asking for another lets the first go at the end of the frame; asking
// again for the kept one reads nothing.
TEST_F(MapTemplatesTest, OneLayoutIsKeptAtATime) {
    std::ofstream(root_.Path() / "Templates" / "A.json") << Layout("Alpha", 2);
    std::ofstream(root_.Path() / "Templates" / "B.json") << Layout("Beta", 3);
    MapTemplates::UseFolder("Templates");
    ml::Handle<ml::GameObject> alpha = MapTemplates::Find("Alpha");
    ASSERT_TRUE(alpha);
    EXPECT_EQ(MapTemplates::Find("Alpha"), alpha.Get());
    ml::Handle<ml::GameObject> beta = MapTemplates::Find("Beta");
    ASSERT_TRUE(beta);
    EXPECT_EQ(beta->transform().GetChildCount(), 4u);
    Step(1);
    EXPECT_FALSE(alpha) << "the layout asked for before is let go";
    EXPECT_EQ(MapTemplates::Find("Beta"), beta.Get());
    EXPECT_EQ(MapTemplates::Find("Gamma"), nullptr);
    EXPECT_EQ(MapTemplates::Find("Beta"), beta.Get()) << "an unknown name drops nothing";

    // Checks and tools may hold every layout at once.
    const auto all = MapTemplates::All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->name, "Alpha");
    EXPECT_EQ(all[1], beta.Get());
}

// A big layout goes into the scene itself and is read again for the next placing; a small one
// is copied and kept for the next copy.
TEST_F(MapTemplatesTest, ABigLayoutIsPlacedItselfASmallOneCopied) {
    const std::string big =
        Layout("Big", 4, "", R"("pad":")" + std::string(MapTemplates::kKeepBytes, 'x') + R"(",)");
    std::ofstream(root_.Path() / "Templates" / "Big.json") << big;
    std::ofstream(root_.Path() / "Templates" / "Small.json") << Layout("Small", 2);
    MapTemplates::UseFolder("Templates");
    struct Case {
        const char* name;
        size_t children;
        bool kept;
    };
    // Tiles only: the map lets go of its measurer once it has started.
    for (const Case c : {Case{"Small", 2, true}, Case{"Big", 4, false}}) {
        ml::Handle<ml::GameObject> layout = MapTemplates::Find(c.name);
        ASSERT_TRUE(layout) << c.name;
        ml::GameObject* placed = MapTemplates::Instantiate(c.name, {3, 0, 0});
        ASSERT_NE(placed, nullptr) << c.name;
        Step(1);
        ASSERT_TRUE(layout) << c.name;
        EXPECT_EQ(layout.Get() != placed, c.kept) << c.name;
        EXPECT_EQ(layout->IsTemplate(), c.kept) << c.name;
        EXPECT_FALSE(placed->IsTemplate()) << c.name;
        EXPECT_TRUE(placed->GetComponent<GameMap>()) << c.name;
        EXPECT_EQ(placed->transform().GetPosition().x, 3) << c.name;
        EXPECT_EQ(placed->transform().GetChildCount(), c.children) << c.name;
        EXPECT_EQ(placed->GetComponentsInChildren<Tile>()[0]->GetAdjacentTiles().size(), 1u)
            << c.name << ": its tiles woke and found their neighbours";
        ml::Destroy(placed);
        Step(1);
    }
    ml::GameObject* again = MapTemplates::Find("Big");
    ASSERT_NE(again, nullptr) << "read again for the next placing";
    EXPECT_TRUE(again->IsTemplate());
    EXPECT_EQ(MapTemplates::Instantiate("Nothing", {}), nullptr);
}

TEST_F(MapTemplatesTest, PlayableLayoutsLeaveOutThoseOfMenuTiles) {
    std::ofstream(root_.Path() / "Templates" / "Menu.json") << Layout("Menu", 2, R"("isMenu":true)");
    std::ofstream(root_.Path() / "Templates" / "Play.json") << Layout("Play", 2, R"("isMenu":false)");
    std::ofstream(root_.Path() / "Templates" / "Plain.json") << Layout("Plain", 2);
    // The field's name spelled with an escape reads as the same field.
    std::ofstream(root_.Path() / "Templates" / "Spelled.json")
        << Layout("Spelled", 2, R"("isMen\u0075":true)");
    MapTemplates::UseFolder("Templates");
    EXPECT_EQ(MapTemplates::PlayableNames(), (std::vector<std::string>{"Plain", "Play"}));
    EXPECT_EQ(MapTemplates::Names(), (std::vector<std::string>{"Menu", "Plain", "Play", "Spelled"}));
}
