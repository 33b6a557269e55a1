#include <gtest/gtest.h>

#include "menus/Popup.h"
#include "platform/Log.h"
#include "playerdata/MyPlayerPrefs.h"
#include "support/MatchFixture.h"

using ml::LogCapture;

class GameOverTest : public MatchTest {
protected:
    GameOverPopup* Popup() {
        ml::GameObject* canvas = ml::GameObject::Find("Canvas");
        return canvas ? canvas->GetComponentInChildren<GameOverPopup>() : nullptr;
    }
    std::string Text(int i) { return Popup()->texts[static_cast<size_t>(i)]->text; }
    void Capture(const char* from, const char* to) { TileNamed(to)->SetTeam(TileNamed(from)->team); }
};

TEST_F(GameOverTest, FirstAndRepeatedWinsOfABuiltInLevel) {
    MapManager::systemMaps[0] = {"level 0", "level 1"};
    MakeRow("Row", {"A", "B"});
    Place(Doc("Row", {{true, 1, "A", 10, 50}, {true, 2, "B", 1, 20}}));
    LogCapture log;
    Capture("A", "B");
    ASSERT_TRUE(node->gameOver());
    EXPECT_TRUE(log.Contains("finished tutorial"));
    EXPECT_TRUE(log.Contains("You won"));
    EXPECT_EQ(MyPlayerPrefs::GetInt("levelsUnlocked0"), 1);
    EXPECT_EQ(MyPlayerPrefs::GetInt("money"), 100);
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Text(0), "You Won!");
    EXPECT_EQ(Text(1), "Next Level");
    EXPECT_TRUE(Popup()->isNextLevel);
    // Later checks do nothing once the match is over.
    TileNamed("A")->SetTeam(Team::Green);
    EXPECT_EQ(MyPlayerPrefs::GetInt("money"), 100);
}

TEST_F(GameOverTest, RewardsByLevelAndLastLevelShowsRetry) {
    struct Case {
        int level, unlocked, pays;
        const char* log;
        const char* button;
    } cases[] = {{0, 1, 2, nullptr, "Next Level"},
                 {1, 1, 105, "finished category 0 level 1", "Next Level"},
                 {9, 12, 11, nullptr, "Retry"},
                 {9, 9, 145, "finished category 0 level 9", "Retry"}};
    for (auto c : cases) {
        SetUp();
        MapManager::systemMaps[0] = std::vector<std::string>(10, "doc");
        MapManager::mapIndex = c.level;
        MyPlayerPrefs::SetInt("levelsUnlocked0", c.unlocked);
        MakeRow("Row", {"A", "B"});
        Place(Doc("Row", {{true, 1, "A", 10, 50}, {true, 2, "B", 1, 20}}));
        LogCapture log;
        Capture("A", "B");
        EXPECT_EQ(MyPlayerPrefs::GetInt("money"), c.pays) << "level " << c.level;
        if (c.log) {
            EXPECT_TRUE(log.Contains(c.log)) << c.log;
        }
        EXPECT_EQ(Text(1), c.button);
        TearDown();
    }
}

TEST_F(GameOverTest, LosingAndUnitsInTransitKeepTheMatchGoing) {
    MakeRow("Row", {"A", "B"});
    Place(Doc("Row", {{true, 1, "A", 10, 50}, {true, 2, "B", 30, 60}}));
    node->isTestMode = true;
    MovingPopulation* u = TileNamed("A")->SendPopulation(TileNamed("B"), 1);
    ASSERT_NE(u, nullptr);
    Capture("B", "A");
    EXPECT_FALSE(node->gameOver()) << "an own unit is still travelling";
    LogCapture log;
    for (int i = 0; i < 600 && !node->gameOver(); ++i) Step(1);
    EXPECT_TRUE(node->gameOver());
    EXPECT_TRUE(log.Contains("You lost"));
    EXPECT_EQ(Text(0), "Game Over");
    EXPECT_EQ(Text(1), "Retry");
    EXPECT_EQ(MyPlayerPrefs::GetInt("money"), 0);
}

TEST_F(GameOverTest, ADecidedMapEndsOnlyWithOneTeamLeft) {
    MakeRow("Row", {"A", "B", "C"});
    Place(Doc("Row", {{true, 1, "A", 10, 50}, {true, 0, "B", 1, 20}, {true, 0, "C", 1, 20}}));
    EXPECT_TRUE(node->cannotGameOver) << "no enemy when placed";
    LogCapture log;
    Capture("A", "B");
    ASSERT_TRUE(node->gameOver());
    EXPECT_TRUE(log.Contains("AI won"));
    EXPECT_EQ(Text(0), "Red Won!");
    EXPECT_EQ(Text(1), "Retry");
    EXPECT_EQ(MyPlayerPrefs::GetInt("money"), 0);
}

TEST_F(GameOverTest, SpectatorMapsEndWhenOneFightingTeamIsLeft) {
    MakeRow("Row", {"A", "B", "C"});
    Place(Doc("Row", {{true, 2, "A", 10, 50}, {true, 3, "B", 1, 20}, {true, 0, "C", 1, 20}}, "Spectator"));
    EXPECT_TRUE(node->cannotGameOver);
    Capture("A", "C");
    EXPECT_FALSE(node->gameOver()) << "Green and Blue still fight";
    Capture("A", "B");
    EXPECT_TRUE(node->gameOver());
    EXPECT_EQ(Text(0), "Green Won!");
}

// The end of the match follows the units in transit and the enabled tiles, however many there
// are; removing units keeps the others in the order they were sent.
TEST_F(GameOverTest, UnitsInTransitAndDisabledTilesDecideTheEnd) {
    MakeRow("Row", {"A", "B", "C"});
    Place(Doc("Row", {{true, 1, "A", 1000, 2000}, {true, 2, "B", 10, 50}, {true, 2, "C", 10, 50}}));
    node->isTestMode = true;
    std::vector<MovingPopulation*> sent;
    for (int i = 0; i < 100; ++i) sent.push_back(TileNamed("A")->SendPopulation(TileNamed("B"), 0.01f));
    MovingPopulation* green = TileNamed("C")->SendPopulation(TileNamed("A"), 1);
    ASSERT_NE(green, nullptr);
    Capture("A", "B");
    Capture("A", "C");
    EXPECT_FALSE(node->gameOver()) << "a green unit is still on its way";
    // Remove two units in three, out of order.
    for (size_t i = 0; i < sent.size(); ++i)
        if (i % 3 != 1) sent[i]->DestroySelf();
    std::vector<MovingPopulation*> left;
    for (auto& h : node->movingPopulations)
        if (MovingPopulation* u = h.Get(); u && u->team == Team::Red) left.push_back(u);
    ASSERT_EQ(left.size(), 33u);
    for (size_t i = 0; i < left.size(); ++i) EXPECT_EQ(left[i], sent[3 * i + 1]) << i;
    Step(1);
    EXPECT_FALSE(node->gameOver());
    green->DestroySelf();
    EXPECT_TRUE(node->gameOver()) << "no green tile or unit left";
    EXPECT_EQ(Text(0), "You Won!");

    // A switched-off tile does not keep its team in the match.
    TearDown();
    SetUp();
    MakeRow("Row", {"A", "B", "C"});
    Place(Doc("Row", {{true, 1, "A", 10, 50}, {true, 2, "B", 1, 20}, {true, 2, "C", 1, 20}}));
    TileNamed("B")->SetIsEnabled(false);
    Capture("A", "C");
    EXPECT_TRUE(node->gameOver());
    EXPECT_EQ(Text(0), "You Won!");
}
