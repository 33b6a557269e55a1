#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bot/PlayerBot.h"
#include "replaycheck/ReplayRecording.h"
#include "support/TempDataDir.h"

namespace {

class ReplayCheckTest : public ReplayRecordingTest {};

}  // namespace

// The server's checker, a program without SDL, plays a won match of a community map back to the
// same end and time, and refuses, with a reason a player can read, every replay that does not
// check out: not a replay, another version, not a win, another map, a changed document, a state
// that goes differently, a claimed time that is not the match's, steps after the end.
TEST_F(ReplayCheckTest, AcceptsAWonMatchAndRefusesWhatDoesNotCheckOut) {
    const std::string doc = Map();
    auto [won, endHash] = RecordScriptedWin(doc, 5);
    ASSERT_EQ(won.result, Replay::Result::Won);
    ASSERT_GT(won.checkpoints.size(), 2u);
    const std::string dir =
        std::filesystem::temp_directory_path() / ("replay-check-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string mapFile = dir + "/map.json", replayFile = dir + "/match.replay";
    WriteFile(mapFile, doc);
    WriteFile(replayFile, won.Encode());

    CheckerRun run = RunChecker(replayFile, mapFile);
    ASSERT_EQ(run.status, 0) << run.output;
    const auto verdict = nlohmann::json::parse(run.output);
    EXPECT_TRUE(verdict["accepted"].get<bool>());
    EXPECT_NEAR(verdict["time"].get<double>(), won.gameSeconds, 0.001);
    EXPECT_EQ(verdict["steps"].get<size_t>(), won.deltas.size());
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(endHash));
    EXPECT_EQ(verdict["hash"].get<std::string>(), hash) << "the checker ends where the match ended";

    const std::string changedDoc = Western("Red", 31);
    const struct {
        const char* name;
        void (*spoil)(Replay&);
        bool withMap;
        const char* reason;
    } refused[] = {
        {"another version", [](Replay& r) { r.gameVersion = "0.0.1"; }, true, "another version of the game"},
        {"a loss", [](Replay& r) { r.result = Replay::Result::Lost; }, true, "not of a win"},
        {"no map on the server", [](Replay&) {}, false, "not on the server"},
        {"another map's id", [](Replay& r) { r.mapId = "other"; }, true, "no longer here"},
        {"a state that goes differently", [](Replay& r) { r.checkpoints[1].hash ^= 1; }, true,
         "went differently"},
        {"a faster time than played", [](Replay& r) { r.gameSeconds -= 1; }, true, "claims"},
        {"steps after the end", [](Replay& r) { r.deltas.resize(r.deltas.size() + 120, 1.f / 60); }, true,
         "goes on after its match ended"},
        {"the commands left out", [](Replay& r) { r.events.clear(); }, true, "went differently"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        Replay r = won;
        c.spoil(r);
        WriteFile(replayFile, r.Encode());
        run = RunChecker(replayFile, c.withMap ? mapFile : "");
        EXPECT_EQ(run.status, 1) << run.output;
        const auto v = nlohmann::json::parse(run.output, nullptr, false);
        ASSERT_TRUE(v.is_object()) << run.output;
        EXPECT_FALSE(v.value("accepted", true));
        EXPECT_NE(v.value("reason", std::string()).find(c.reason), std::string::npos) << run.output;
    }

    WriteFile(replayFile, won.Encode());
    WriteFile(mapFile, changedDoc);
    run = RunChecker(replayFile, mapFile);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("has changed since it was recorded"), std::string::npos) << run.output;

    WriteFile(replayFile, "MLRP but not really a replay");
    run = RunChecker(replayFile, mapFile);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("not a replay the game wrote"), std::string::npos) << run.output;
    EXPECT_EQ(RunChecker(dir + "/missing.replay", "").status, 2) << "a file it cannot read is no verdict";
    std::filesystem::remove_all(dir);
}

// A built-in level's win, played by the player bot, checks out on the built-in map of the
// Resources folder the checker is given.
TEST_F(ReplayCheckTest, AcceptsAWinOfABuiltInLevel) {
    PlayerBot::Options options;
    options.seed = 11;
    ASSERT_EQ(PlayerBot::PlayLevel(0, 3, options).result, PlayerBot::Result::Win);
    ml::Engine::Get().LoadSceneNow(GameScenes::kMainMenu);  // kept as the match goes
    Step(1);
    const auto kept = ReplayStore::List();
    ASSERT_FALSE(kept.empty());
    const Replay& won = kept.front().replay;
    ASSERT_FALSE(won.playerMap);
    const std::string file =
        std::filesystem::temp_directory_path() / ("built-in-" + std::to_string(getpid()));
    WriteFile(file, won.Encode());
    const CheckerRun run = RunChecker(file, "");
    std::filesystem::remove(file);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\"accepted\":true"), std::string::npos) << run.output;
}
