#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Log.h"
#include "platform/Time.h"
#include "playerdata/MyPlayerPrefs.h"
#include "support/MatchFixture.h"

using ml::LogCapture;

class TileTest : public MatchTest {};

TEST_F(TileTest, GrowthIntervalFollowsOwnerSkillAndDifficulty) {
    MakeRow("Row", {"A", "B", "C"});
    Place(Doc("Row", {{true, 1, "A", 10, 60}, {true, 2, "B", 10, 60}, {true, 2, "C", 10, 0}}, "Red", 3));
    EXPECT_FLOAT_EQ(TileNamed("A")->growthInterval, 1.f);
    EXPECT_NEAR(TileNamed("B")->growthInterval, 1 / 1.05f, 1e-6);
    EXPECT_TRUE(std::isinf(TileNamed("C")->growthInterval));

    MyPlayerPrefs::SetInt("skill1", 49);
    TileNamed("A")->UpdateGrowthInterval();
    EXPECT_NEAR(TileNamed("A")->growthInterval, 1 / 3.5f, 1e-6);
}

TEST_F(TileTest, GrowthStepsOnlyForLiveOwnedTilesAndAddWholeStepsOfLongFrames) {
    MakeRow("Row", {"A", "N", "D", "Z"});
    // Red player's tiles grow 1 per second at max 60; N is neutral, D disabled, Z has max 0.
    Place(
        Doc("Row",
            {{true, 1, "A", 10, 60}, {true, 0, "N", 10, 60}, {false, 1, "D", 10, 60}, {true, 1, "Z", 0, 0}}),
        0);
    Tile* a = TileNamed("A");
    float neutralTimer = TileNamed("N")->growthTimer;
    Step(1, 1.0 / 60);  // first frame: the team change restarted A's timer, so no step yet
    EXPECT_EQ(a->currentPopulation, 10);
    ml::Time::maximumDeltaTime = 10;
    Step(1, 3.5);  // 3.5 s in one frame: three steps at once
    EXPECT_EQ(a->currentPopulation, 13);
    EXPECT_EQ(TileNamed("N")->currentPopulation, 10);
    EXPECT_EQ(TileNamed("N")->growthTimer, neutralTimer);
    EXPECT_EQ(TileNamed("D")->currentPopulation, 10);
    EXPECT_EQ(TileNamed("Z")->currentPopulation, 0);

    // One below the maximum, a long frame may pass it; above it the tile stays.
    a->SetPopulation(59);
    Step(1, 3.0);
    EXPECT_EQ(a->currentPopulation, 62);
    Step(1, 3.0);
    EXPECT_EQ(a->currentPopulation, 62);
}

TEST_F(TileTest, TinyIntervalsAgainstLongFramesStillEnd) {
    MakeRow("Row", {"A", "B"});
    Place(Doc("Row", {{true, 1, "A", 0, 2000000000}, {true, 2, "B", 10, 10}}));
    ml::Time::maximumDeltaTime = 10;
    ml::Time::timeScale = 8;
    Step(1, 3.0);
    EXPECT_GT(TileNamed("A")->currentPopulation, 1000000);
}

TEST_F(TileTest, SetTeamRestartsTheTimerAndIgnoresTheSameTeam) {
    MakeRow("Row", {"A", "B"});
    Place(Doc("Row", {{true, 2, "A", 10, 60}, {true, 1, "B", 10, 60}}));
    Tile* a = TileNamed("A");
    a->growthTimer = 0.25f;
    a->SetTeam(Team::Green);
    EXPECT_EQ(a->growthTimer, 0.25f);
    a->SetTeam(Team::Blue);
    EXPECT_EQ(a->growthTimer, a->growthInterval);
    EXPECT_EQ(a->GetLandColor(), TeamColor(Team::Blue));
}

TEST_F(TileTest, NegativeValuesAreIgnoredAndLabelsShowPopulationAndMaximum) {
    MakeRow("Row", {"A", "B"});
    Place(Doc("Row", {{true, 1, "A", 7, 30}, {true, 2, "B", 10, 60}}));
    Tile* a = TileNamed("A");
    a->SetPopulation(-1);
    a->SetMaxPopulation(-5);
    EXPECT_EQ(a->currentPopulation, 7);
    EXPECT_EQ(a->maxPopulation, 30);
    ASSERT_TRUE(a->populationText);
    EXPECT_EQ(a->populationText->text, "7");
    EXPECT_EQ(a->maxPopulationText->text, "Max: 30");
}

TEST_F(TileTest, DecisionsComeAtEachStepAndFiveSecondsAfterForLongIntervals) {
    // Green tiles on a map without enemies log "no enemy found" at every decision.
    MakeRow("Row", {"A", "B"});
    // Max 6 at difficulty 3: interval 60 / (1.05 * 6) = 9.52 s, longer than 5 s.
    Place(Doc("Row", {{true, 2, "A", 1, 6}, {true, 2, "B", 1, 6}}, "Red", 3), 0);
    LogCapture log;
    Step(1);  // restarted timers: no decision in the first frame
    EXPECT_TRUE(log.Lines().empty()) << (log.Lines().empty() ? "" : log.Lines()[0].text);
    for (int i = 0; i < 60 * 20; ++i) Step(1);
    int decisions = 0;
    for (auto& l : log.Lines()) decisions += l.text == "no enemy found";
    // 20 s: growth steps at 9.52 s and 19.05 s, and 5 s after each interval began (5 s and
    // 14.52 s): 4 decisions per tile.
    EXPECT_EQ(decisions, 8);
}

TEST_F(TileTest, ColourStatesOfSelectionAndHighlight) {
    MakeRow("Row", {"A", "B", "C"});
    Place(Doc("Row", {{true, 1, "A", 10, 60}, {true, 2, "B", 10, 60}, {false, 2, "C", 10, 60}}));
    Tile* a = TileNamed("A");
    Tile* b = TileNamed("B");
    Tile* c = TileNamed("C");
    EXPECT_EQ(c->GetLandColor(), Tile::kDisabledColor);
    // Aiming keeps each tile in its owner's colour, lifted; source and target are ringed.
    a->SelectTile();
    EXPECT_EQ(a->GetLandColor(), Tile::Lift(TeamColor(Team::Red), Tile::kSourceLift));
    EXPECT_EQ(a->landDisplay->outlineColor, Tile::kAimColor);
    EXPECT_EQ(b->GetLandColor(), Tile::Lift(TeamColor(Team::Green), Tile::kCandidateLift));
    EXPECT_NE(b->landDisplay->outlineColor, Tile::kAimColor);
    b->HighlightTile();
    EXPECT_EQ(b->GetLandColor(), Tile::Lift(TeamColor(Team::Green), Tile::kTargetLift));
    EXPECT_EQ(b->landDisplay->outlineColor, Tile::kAimColor);
    // A capture during the selection keeps the aiming look, in the new owner's colour.
    b->SetTeam(Team::Blue);
    EXPECT_EQ(b->GetLandColor(), Tile::Lift(TeamColor(Team::Blue), Tile::kTargetLift));
    a->DeselectTile();
    EXPECT_EQ(b->GetLandColor(), TeamColor(Team::Blue));
    EXPECT_EQ(a->GetLandColor(), TeamColor(Team::Red));
    EXPECT_NE(a->landDisplay->outlineColor, Tile::kAimColor);
}

TEST_F(TileTest, NeighboursAndDirectionsBetweenPivots) {
    // A plus shape: centre C with L(eft), R(ight), U(p), D(own); corners do not touch L-U.
    MakeTemplate("Plus", {{"C", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
                          {"L", {{-1, 0.2f}, {0, 0.2f}, {0, 0.8f}, {-1, 0.8f}}},
                          {"R", {{1, 0.2f}, {2, 0.2f}, {2, 0.8f}, {1, 0.8f}}},
                          {"U", {{0.2f, 1}, {0.8f, 1}, {0.8f, 2}, {0.2f, 2}}},
                          {"D", {{0.2f, -1}, {0.8f, -1}, {0.8f, 0}, {0.2f, 0}}},
                          {"Far", {{5, 5}, {6, 5}, {6, 6}, {5, 6}}}});
    Place(Doc("Plus", {{true, 1, "C", 10, 60}, {false, 2, "U", 10, 60}}));
    Tile* c = TileNamed("C");
    EXPECT_EQ(c->GetAdjacentTiles().size(), 4u);
    EXPECT_EQ(TileNamed("L")->GetAdjacentTiles(), std::vector<Tile*>{c});
    EXPECT_TRUE(TileNamed("Far")->GetAdjacentTiles().empty());
    EXPECT_EQ(TileNamed("Far")->GetAdjacentTileByAngle(0), nullptr);
    EXPECT_NEAR(c->adjacentTileAngles.at(TileNamed("L")), 180, 1e-3);
    EXPECT_NEAR(c->adjacentTileAngles.at(TileNamed("U")), 90, 1e-3);
    EXPECT_EQ(c->GetAdjacentTileByAngle(190), TileNamed("L"));
    EXPECT_EQ(c->GetAdjacentTileByAngle(-170), TileNamed("L"));
    // U (90) is disabled: from 80 the closest is R (80 off), from 100 it is L (80 off).
    EXPECT_EQ(c->GetAdjacentTileByAngle(80), TileNamed("R"));
    EXPECT_EQ(c->GetAdjacentTileByAngle(100), TileNamed("L"));
    // The scale goes back to the authored one a frame after start-up.
    EXPECT_EQ(c->transform()->GetLocalScale(), (ml::Vector3{1, 1, 1}));
}

TEST_F(TileTest, MenuTilesPickRandomTeamsAndPopulations) {
    ml::GameObject* t = MakeRow("Menu", {"A", "B", "C", "D", "E", "F", "G", "H"});
    for (ml::Transform* c : t->transform().Children())
        if (auto* tile = c->GetGameObject()->GetComponent<Tile>()) tile->isMenu = true;
    ml::GameObject* copy = ml::Instantiate(t);
    Step(2);
    for (Tile* tile : copy->GetComponentsInChildren<Tile>()) {
        EXPECT_LE(TeamNumber(tile->team), 6);
        EXPECT_GE(tile->maxPopulation, 10);
        EXPECT_LE(tile->maxPopulation, 35);
        EXPECT_GE(tile->currentPopulation, 10);
    }
}

// The aiming ring must not read as any team's colour, whatever the team table becomes.
TEST(TileAimColour, IsFarFromEveryTeamColour) {
    const ml::Color& aim = Tile::kAimColor;
    for (int i = 0; i < kTeamCount; ++i) {
        const ml::Color& c = TeamColors()[static_cast<size_t>(i)];
        auto clamp = [](float v) { return std::clamp(v, 0.f, 1.f); };
        const float dr = clamp(c.r) - aim.r, dg = clamp(c.g) - aim.g, db = clamp(c.b) - aim.b;
        EXPECT_GT(std::sqrt(dr * dr + dg * dg + db * db), 0.45f) << TeamName(static_cast<Team>(i));
    }
}
