#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Log.h"
#include "support/MatchFixture.h"

using ml::LogCapture;

class EnemyAITest : public MatchTest {};

TEST(EnemyAI, DifficultyDelays) {
    struct Case {
        int difficulty;
        float seconds;
    } cases[] = {{1, 6.79f}, {2, 4.30f}, {3, 3.20f}, {5, 2.09f}, {10, 0.98f}, {20, 0.20f}};
    for (auto c : cases)
        EXPECT_NEAR(EnemyAI::CalculateDifficultyDelay(c.difficulty), c.seconds, 0.005f) << c.difficulty;
    EXPECT_LE(EnemyAI::CalculateDifficultyDelay(25), 0);
    EXPECT_TRUE(std::isinf(EnemyAI::CalculateDifficultyDelay(0)));
}

TEST_F(EnemyAITest, PlayerNeutralDisabledAndTestModeTilesNeverDecide) {
    MakeRow("Row", {"P", "N", "D", "G", "E"});
    Place(Doc("Row", {{true, 1, "P", 50, 60},
                      {true, 0, "N", 1, 60},
                      {false, 2, "D", 50, 60},
                      {true, 2, "G", 50, 60},
                      {true, 3, "E", 1, 60}}));
    for (const char* name : {"P", "N", "D"}) {
        Tile* t = TileNamed(name);
        t->OnPopulationChanged();
        EXPECT_FALSE(t->nearestEnemy) << name;
        EXPECT_FALSE(t->alreadyWaitingSend) << name;
    }
    node->isTestMode = true;
    TileNamed("G")->OnPopulationChanged();
    EXPECT_FALSE(TileNamed("G")->alreadyWaitingSend);
    node->isTestMode = false;
    TileNamed("G")->OnPopulationChanged();
    EXPECT_EQ(TileNamed("G")->nearestEnemy.Get(), TileNamed("E"));
    EXPECT_TRUE(TileNamed("G")->alreadyWaitingSend) << "50 against 1: it attacks";
}

TEST_F(EnemyAITest, StrongInteriorTileMovesTowardTheNearestEnemy) {
    // G1 - G2 - G3 - R: G1 is far inside its territory.
    MakeRow("Row", {"G1", "G2", "G3", "R"});
    Place(Doc(
        "Row",
        {{true, 2, "G1", 30, 60}, {true, 2, "G2", 1, 60}, {true, 2, "G3", 1, 60}, {true, 1, "R", 5, 60}}));
    Tile* g1 = TileNamed("G1");
    g1->sendThresholdFluctuation = 1;
    g1->OnPopulationChanged();
    EXPECT_EQ(g1->nearestEnemy.Get(), TileNamed("R"));
    EXPECT_EQ(g1->pathToNearestEnemy.Get(), TileNamed("G2"));
    EXPECT_TRUE(g1->alreadyWaitingSend) << "strong (30 >= 60/3): moves forward";

    // A weak interior tile stays.
    Tile* g2 = TileNamed("G2");
    g2->sendThresholdFluctuation = 1;
    g2->OnPopulationChanged();
    EXPECT_EQ(g2->pathToNearestEnemy.Get(), TileNamed("G3"));
    EXPECT_FALSE(g2->alreadyWaitingSend);
}

TEST_F(EnemyAITest, AdjacentTargetIsAttackedWhenOutnumberedOrNearlyFull) {
    struct Case {
        int own, max, target;
        float f;
        bool attacks;
    } cases[] = {
        {6, 60, 5, 1, true},       // outnumbers
        {5, 60, 5, 1, false},      // equal, weak, not above 75 %
        {46, 60, 50, 1, true},     // 46 > 60 * 0.75
        {45, 60, 50, 1, false},    // 45 is not above 45
        {40, 60, 50, 0.8f, true},  // 40 > 60 * 0.75 * 0.8 = 36
        {40, 60, 50, 1.2f, false}  // min(f, 1) caps the factor at 1
    };
    MakeRow("Row", {"G", "R"});
    Place(Doc("Row", {{true, 2, "G", 1, 60}, {true, 1, "R", 1, 60}}));
    node->difficulty = 3;
    for (auto c : cases) {
        Tile* g = TileNamed("G");
        Tile* r = TileNamed("R");
        g->StopAllCoroutines();
        g->alreadyWaitingSend = false;
        g->SetMaxPopulation(c.max);
        g->SetPopulation(c.own);
        r->SetPopulation(c.target);
        g->sendThresholdFluctuation = c.f;
        g->OnPopulationChanged();
        EXPECT_EQ(g->alreadyWaitingSend, c.attacks)
            << c.own << "/" << c.max << " vs " << c.target << " f " << c.f;
    }
}

TEST_F(EnemyAITest, StrongNeutralNeighbourIsIgnoredWhileAnotherTeamIsReachable) {
    // N(20) - G(10) - G2 - R: the neutral holds more than 70 % of G, so the red tile is chosen.
    MakeRow("Row", {"N", "G", "G2", "R"});
    Place(
        Doc("Row",
            {{true, 0, "N", 20, 60}, {true, 2, "G", 10, 60}, {true, 2, "G2", 1, 60}, {true, 1, "R", 5, 60}}));
    Tile* g = TileNamed("G");
    EnemyAI::FindNearestEnemy(*g);
    EXPECT_EQ(g->nearestEnemy.Get(), TileNamed("R"));
    EXPECT_EQ(g->pathToNearestEnemy.Get(), TileNamed("G2"));
    // A weak neutral neighbour (at most 70 %) is taken at once.
    TileNamed("N")->SetPopulation(7);
    EnemyAI::FindNearestEnemy(*g);
    EXPECT_EQ(g->nearestEnemy.Get(), TileNamed("N"));
}

TEST_F(EnemyAITest, OnlyStrongNeutralsLeftAreTakenInTheLenientPass) {
    MakeRow("Row", {"G", "G2", "N"});
    Place(Doc("Row", {{true, 2, "G", 10, 60}, {true, 2, "G2", 1, 60}, {true, 0, "N", 50, 60}}, "Red"));
    Tile* g = TileNamed("G");
    EnemyAI::FindNearestEnemy(*g);
    EXPECT_EQ(g->nearestEnemy.Get(), TileNamed("N"));
    EXPECT_EQ(g->pathToNearestEnemy.Get(), TileNamed("G2"));
}

TEST_F(EnemyAITest, NoEnemyAnywhereIsLoggedAndKeepsTheOldTarget) {
    MakeRow("Row", {"G", "G2"});
    Place(Doc("Row", {{true, 2, "G", 10, 60}, {true, 2, "G2", 1, 60}}));
    Tile* g = TileNamed("G");
    g->nearestEnemy = TileNamed("G2");
    LogCapture log;
    EnemyAI::FindNearestEnemy(*g);
    EXPECT_TRUE(log.Contains("no enemy found"));
    EXPECT_EQ(g->nearestEnemy.Get(), TileNamed("G2"));
}

TEST_F(EnemyAITest, ACapturedTileDecidesAtOnce) {
    MakeRow("Row", {"G", "R", "R2"});
    Place(Doc("Row", {{true, 2, "G", 40, 60}, {true, 1, "R", 1, 60}, {true, 1, "R2", 1, 60}}, "Red", 30));
    node->isTestMode = false;
    Tile* g = TileNamed("G");
    g->SendPopulation(TileNamed("R"), 1);
    for (int i = 0; i < 600 && TileNamed("R")->team != Team::Green; ++i) Step(1);
    ASSERT_EQ(TileNamed("R")->team, Team::Green);
    // Difficulty 30 reacts in the frame of the decision: R (39) attacks R2 straight away.
    EXPECT_EQ(TileNamed("R")->currentPopulation, 0);
}

// The search as plainly written: breadth first through own tiles, every layer looking again at
// everything found so far. The game's search must choose the same targets and paths and draw
// the same random numbers.
namespace {

struct Choice {
    Tile* target = nullptr;
    Tile* path = nullptr;
    uint64_t nextBits = 0;  // the random source after the search
};

bool PlainTrace(Tile& tile, const std::vector<Tile*>& found, const std::unordered_map<Tile*, Tile*>& origin,
                bool includeNeutral, Choice& out) {
    for (Tile* E : found) {
        if (E->team == Team::Neutral && !includeNeutral) {
            bool weak = tile.IsAdjacentTo(E) && !(0.7f * static_cast<float>(tile.currentPopulation) <
                                                  static_cast<float>(E->currentPopulation));
            if (!weak) continue;
        }
        if (static_cast<int64_t>(E->currentPopulation) + ml::Random::Range(0, 2) > 999999) continue;
        out.target = E;
        for (Tile* t = E; t; t = origin.count(t) ? origin.at(t) : nullptr)
            if (tile.IsAdjacentTo(t)) {
                out.path = t;
                break;
            }
        return true;
    }
    return false;
}

Choice PlainSearch(Tile& tile) {
    Choice c;
    std::vector<Tile*> found, own;
    std::unordered_set<Tile*> seen;
    std::unordered_map<Tile*, Tile*> origin;
    auto join = [&](Tile* n, Tile* from) {
        seen.insert(n);
        (n->team == tile.team ? own : found).push_back(n);
        if (from) origin.emplace(n, from);
    };
    for (Tile* n : tile.GetAdjacentTiles())
        if (n->isEnabled && !seen.count(n)) join(n, nullptr);
    size_t expanded = 0;
    while (!PlainTrace(tile, found, origin, false, c)) {
        const size_t layer = own.size();
        bool discovered = false;
        for (size_t i = expanded; i < layer; ++i)
            for (Tile* n : own[i]->GetAdjacentTiles())
                if (n->isEnabled && !seen.count(n)) {
                    join(n, own[i]);
                    discovered = true;
                }
        expanded = layer;
        if (!discovered) {
            PlainTrace(tile, found, origin, true, c);
            break;
        }
    }
    c.nextBits = ml::Random::NextBits();
    return c;
}

}  // namespace

TEST_F(EnemyAITest, OnABigMapEverySearchChoosesAsAPlainBreadthFirstSearch) {
    MapTemplates::UseFolder("Templates");
    ml::GameObject* layout = MapTemplates::Find("Texas Counties");
    ASSERT_NE(layout, nullptr);
    node->mapTemplates = {layout};
    // Six teams in regions of the map, neutral counties sprinkled over them, some counties
    // switched off and some enemies too many to be chosen (they draw again at every layer).
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (ml::Transform* child : layout->transform().Children()) {
        ml::Vector3 p = child->GetLocalPosition();
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    MapData d = Doc("Texas Counties", {}, "Spectator", 5);
    int i = 0;
    for (ml::Transform* child : layout->transform().Children()) {
        if (!child->GetGameObject()->GetComponent<Tile>()) continue;
        ml::Vector3 p = child->GetLocalPosition();
        int column = std::min(2, static_cast<int>(3 * (p.x - minX) / (maxX - minX + 1e-3f)));
        int row = std::min(1, static_cast<int>(2 * (p.y - minY) / (maxY - minY + 1e-3f)));
        int team = i % 9 == 0 ? 0 : 1 + column + 3 * row;
        int population = i % 23 == 0 ? 999998 + i % 2 : 5 + i % 40;
        d.tiles.emplace_back(i % 17 != 0, team, child->GetGameObject()->name, population, 40);
        ++i;
    }
    Place(d);
    size_t searches = 0, deep = 0;
    for (Tile* t : node->map->gameObject()->GetComponentsInChildren<Tile>()) {
        if (!t->isEnabled || t->team == Team::Neutral) continue;
        ml::Random::InitState(searches);
        Choice plain = PlainSearch(*t);
        ml::Random::InitState(searches);
        t->nearestEnemy.Reset();
        t->pathToNearestEnemy.Reset();
        EnemyAI::FindNearestEnemy(*t);
        EXPECT_EQ(t->nearestEnemy.Get(), plain.target) << t->gameObject()->name;
        EXPECT_EQ(t->pathToNearestEnemy.Get(), plain.path) << t->gameObject()->name;
        EXPECT_EQ(ml::Random::NextBits(), plain.nextBits) << t->gameObject()->name << ": other draws";
        ++searches;
        deep += plain.target && !t->IsAdjacentTo(plain.target);
    }
    EXPECT_GT(searches, 100u);
    EXPECT_GT(deep, 10u) << "searches that go through own land";
}
