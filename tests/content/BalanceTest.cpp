// A small version of the balance report of marchlands-sim, one test per built-in level so that
// they run side by side: the player bot wins every campaign level within 15 minutes of game time,
// and every AI battle ends (one team left) within 15 minutes, the battles fought over a whole
// layout with the winner holding at least half of it. The heavy battle on every US county is
// played for its first minutes only. The full report (`marchlands-sim --all --seeds 5`,
// `marchlands-sim --battle --all --seeds 1000 --max-minutes 30`) plays many more seeds and also
// weighs the battles' winners.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "bot/PlayerBot.h"
#include "simulation/GameMap.h"
#include "simulation/MovingPopulation.h"
#include "support/MatchSceneFixture.h"

namespace {

// The level files of a built-in folder, in level order, read from the source tree so that the
// tests are listed before any game is set up.
std::vector<std::string> LevelFiles(const char* folder) {
    const std::filesystem::path dir =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "Resources" / "Maps" /
        folder;
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".json") out.push_back(entry.path().stem().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string TestName(const std::string& file) {
    std::string out;
    for (char c : file) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

struct Level {
    int index;
    std::string file;
};

void PrintTo(const Level& level, std::ostream* out) {
    *out << level.file;
}

std::vector<Level> Levels(const char* folder) {
    std::vector<Level> out;
    for (const std::string& f : LevelFiles(folder)) out.push_back({static_cast<int>(out.size()), f});
    return out;
}

std::string ParamName(const testing::TestParamInfo<Level>& info) {
    return TestName(info.param.file);
}

}  // namespace

class CampaignBalanceTest : public MatchSceneTest, public testing::WithParamInterface<Level> {};

TEST_P(CampaignBalanceTest, TheBotWinsWithinFifteenMinutes) {
    const Level& level = GetParam();
    ASSERT_LT(static_cast<size_t>(level.index), MapManager::systemMaps[0].size());
    PlayerBot::Options options;
    options.maxGameSeconds = 900;
    options.seed = 1;
    PlayerBot::Report r = PlayerBot::PlayLevel(0, level.index, options);
    EXPECT_EQ(r.result, PlayerBot::Result::Win)
        << level.file << " after " << r.gameSeconds << " s: " << PlayerBot::ResultName(r.result);
    EXPECT_FALSE(r.watched);
}

INSTANTIATE_TEST_SUITE_P(Campaign, CampaignBalanceTest, testing::ValuesIn(Levels("Campaign")), ParamName);

class BattleBalanceTest : public MatchSceneTest, public testing::WithParamInterface<Level> {};

namespace {

// Battles fought over every tile of their layout: the winner ends holding most of the map.
bool FillsItsMap(const std::string& mapName) {
    return mapName == "Counties at War" || mapName == "Golden Gate Melee";
}

// A map this big takes minutes of computing per battle: the suite watches its opening only.
constexpr int kHeavyTiles = 1000;
constexpr float kHeavyOpeningSeconds = 120;

int Held(const PlayerBot::Report& r, Team team) {
    return r.tilesHeld[static_cast<size_t>(team)];
}

}  // namespace

TEST_P(BattleBalanceTest, EndsWithAWinner) {
    const Level& level = GetParam();
    ASSERT_LT(static_cast<size_t>(level.index), MapManager::systemMaps[2].size());
    const MapData doc = MapData::Parse(MapManager::systemMaps[2][static_cast<size_t>(level.index)]);
    int tiles = 0, neutral = 0;
    for (const TileInfo& t : doc.tiles) {
        tiles += t.e ? 1 : 0;
        neutral += t.e && t.t == 0 ? 1 : 0;
    }
    if (tiles >= kHeavyTiles) {
        // The opening of the heavy battle: every team spreads out from its places and land keeps
        // changing hands (no team waits on a target it cannot reach).
        PlayerBot::Options options;
        options.seed = 1;
        options.maxGameSeconds = kHeavyOpeningSeconds;
        PlayerBot::Report r = PlayerBot::PlayLevel(2, level.index, options);
        ASSERT_TRUE(r.watched) << level.file;
        EXPECT_LT(Held(r, Team::Neutral), neutral - tiles / 4)
            << level.file << ": " << Held(r, Team::Neutral) << " of " << tiles << " tiles still neutral";
        EXPECT_LT(r.gameSeconds - r.lastCaptureSeconds, 10) << level.file << ": no tile changed hands lately";
        return;
    }
    for (uint64_t seed = 1; seed <= 2; ++seed) {
        PlayerBot::Options options;
        options.seed = seed;
        options.maxGameSeconds = 900;
        PlayerBot::Report r = PlayerBot::PlayLevel(2, level.index, options);
        EXPECT_TRUE(r.watched) << level.file;
        EXPECT_EQ(r.result, PlayerBot::Result::Decided)
            << level.file << ", seed " << seed << ": " << PlayerBot::ResultName(r.result) << " after "
            << r.gameSeconds << " s";
        EXPECT_NE(r.winner, Team::Neutral) << level.file << ", seed " << seed;
        EXPECT_NE(r.winner, Team::Spectator) << level.file << ", seed " << seed;
        if (FillsItsMap(r.mapName)) {
            EXPECT_GE(2 * Held(r, r.winner), r.tiles)
                << level.file << ", seed " << seed << ": the winner holds " << Held(r, r.winner) << " of "
                << r.tiles << " tiles";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AIBattles, BattleBalanceTest, testing::ValuesIn(Levels("AIBattles")), ParamName);
