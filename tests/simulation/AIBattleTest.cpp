#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/Log.h"
#include "platform/Random.h"
#include "support/MatchFixture.h"

// Whole battles between computer teams on the real map layouts, watched by a spectator.
class AIBattleTest : public MatchTest {
protected:
    void UseRealTemplate(const std::string& name) {
        MapTemplates::UseFolder("Templates");
        ml::GameObject* t = MapTemplates::Find(name);
        ASSERT_NE(t, nullptr) << name;
        node->mapTemplates = {t};
    }

    // Every tile neutral with half its maximum, four teams in the corners.
    MapData Battle(const std::string& templateName, const std::vector<std::pair<std::string, int>>& starts,
                   int difficulty) {
        MapData d = Doc(templateName, {}, "Spectator", difficulty);
        for (auto& [name, team] : starts) d.tiles.emplace_back(true, team, name, 30, 40);
        return d;
    }

    // FNV-1a over the state that matters: teams, populations, units.
    uint64_t StateHash() {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&](const void* p, size_t n) {
            auto* b = static_cast<const unsigned char*>(p);
            for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
        };
        for (Tile* t : node->map->gameObject()->GetComponentsInChildren<Tile>()) {
            mix(&t->team, sizeof t->team);
            mix(&t->currentPopulation, sizeof t->currentPopulation);
        }
        for (auto& u : node->movingPopulations)
            if (u) {
                ml::Vector3 p = u->transform()->GetPosition();
                mix(&p, sizeof p);
                mix(&u->population, sizeof u->population);
            }
        return h;
    }

    int RunUntilOver(int maxFrames) {
        int frames = 0;
        while (!node->gameOver() && frames < maxFrames) {
            Step(1);
            ++frames;
        }
        return frames;
    }

    // Three teams on the USA, 3,000 frames at 4x from a fixed seed.
    uint64_t SeededBattleHash(uint64_t seed) {
        SetUp();
        UseRealTemplate("USA");
        ml::Random::InitState(seed);
        ml::Time::timeScale = 4;
        MapPlacing::FromJson(Battle("USA", {{"Texas", 2}, {"Ohio", 3}, {"Utah", 4}}, 5));
        for (int i = 0; i < 3000; ++i) Step(1);
        uint64_t h = StateHash();
        TearDown();
        return h;
    }
};

TEST_F(AIBattleTest, FourTeamsOnTheUSAFightUntilOneIsLeft) {
    UseRealTemplate("USA");
    ml::Time::timeScale = 8;
    ml::LogCapture log;
    Place(Battle("USA", {{"California", 2}, {"Florida", 3}, {"Maine", 4}, {"Washington", 5}}, 10));
    int frames = RunUntilOver(60 * 60 * 10);
    EXPECT_TRUE(node->gameOver()) << "after " << frames << " frames";
    EXPECT_TRUE(log.Contains("AI won"));
    Team winner = Team::Neutral;
    for (Tile* t : node->map->gameObject()->GetComponentsInChildren<Tile>())
        if (t->team != Team::Neutral) {
            if (winner == Team::Neutral) winner = t->team;
            EXPECT_EQ(t->team, winner) << t->gameObject()->name;
        }
}

TEST_F(AIBattleTest, SameSeedSameBattle) {
    uint64_t a = SeededBattleHash(7), b = SeededBattleHash(7), c = SeededBattleHash(8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

// The golden file pins the battle's outcome across builds (release and sanitizer) and across
// changes: a change to simulation results must be a deliberate update of the file, made by
// running this test with MARCHLANDS_UPDATE_GOLDEN=1.
TEST_F(AIBattleTest, SeededBattleMatchesTheGoldenHash) {
    const std::string path = std::string(MARCHLANDS_TEST_DATA) + "/golden/ai-battle-usa-seed7.txt";
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(SeededBattleHash(7)));
    if (std::getenv("MARCHLANDS_UPDATE_GOLDEN")) {
        std::ofstream(path) << text << "\n";
        GTEST_SKIP() << "golden hash written: " << text;
    }
    std::ifstream in(path);
    std::string golden;
    ASSERT_TRUE(in >> golden) << "no golden hash at " << path;
    EXPECT_EQ(text, golden) << "the seeded battle played differently; if that is intended, rerun with "
                               "MARCHLANDS_UPDATE_GOLDEN=1 and commit the file";
}

TEST_F(AIBattleTest, OnTwoHundredTilesOrMoreATileKeepsItsTarget) {
    UseRealTemplate("Texas Counties");
    Place(Battle("Texas Counties", {{"Harris", 2}, {"Montgomery", 2}, {"El Paso", 3}}, 5));
    ASSERT_GE(node->map->tileCount, 200);
    Tile* harris = TileNamed("Harris");
    EnemyAI::FindNearestEnemy(*harris);
    Tile* target = harris->nearestEnemy.Get();
    ASSERT_NE(target, nullptr);
    // Point it at a far enemy tile by way of an own neighbour; with 200 tiles or more the
    // decision does not search again.
    Tile* far = TileNamed("El Paso");
    harris->nearestEnemy = far;
    harris->pathToNearestEnemy = TileNamed("Montgomery");
    harris->OnPopulationChanged();
    EXPECT_EQ(harris->nearestEnemy.Get(), far);
    // Once the target has become its own, it searches again.
    far->SetTeam(Team::Green, true);
    harris->OnPopulationChanged();
    EXPECT_NE(harris->nearestEnemy.Get(), far);
}

// A kept target is given up once another team holds the way to it: the tile could neither move
// forward nor strike, and the battle would stall for good around it.
TEST_F(AIBattleTest, ATileWhoseWayIsCutLooksForANewTarget) {
    UseRealTemplate("Texas Counties");
    Place(Battle("Texas Counties", {{"Harris", 2}, {"Montgomery", 2}, {"El Paso", 3}}, 5));
    Tile* harris = TileNamed("Harris");
    Tile* montgomery = TileNamed("Montgomery");
    Tile* far = TileNamed("El Paso");
    harris->nearestEnemy = far;
    harris->pathToNearestEnemy = montgomery;
    montgomery->SetTeam(Team::Blue, true);
    harris->OnPopulationChanged();
    Tile* path = harris->pathToNearestEnemy.Get();
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(harris->IsAdjacentTo(path));
    EXPECT_TRUE(path->team == harris->team || path == harris->nearestEnemy.Get())
        << "the way leads through " << path->gameObject()->name;
    EXPECT_NE(harris->nearestEnemy.Get(), far);
}
