#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bot/PlayerBot.h"
#include "maps/ReplayStore.h"
#include "match/MatchReplay.h"
#include "playerdata/Tools.h"
#include "simulation/GameMap.h"
#include "simulation/MovingPopulation.h"
#include "support/MatchSceneFixture.h"

// A replay recorded by one build plays back the same in the other: the desktop build and the
// browser build (run under Node) each record a won match into a shared folder and watch the
// other's recording to its end, checkpoint by checkpoint, to the recorded end state.
// tests/web/replay-parity.js runs the two builds in turn; without MARCHLANDS_REPLAY_EXCHANGE
// (the shared folder) there is nothing to compare with, and the test is skipped.
namespace {

#ifdef __EMSCRIPTEN__
constexpr const char* kThisBuild = "web";
constexpr const char* kOtherBuild = "desktop";
#else
constexpr const char* kThisBuild = "desktop";
constexpr const char* kOtherBuild = "web";
#endif

std::optional<std::string> ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteWhole(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

class ReplayAcrossBuilds : public MatchSceneTest {
protected:
    void TearDown() override {
        MatchReplay::Stop();
        MatchSceneTest::TearDown();
    }
};

TEST_F(ReplayAcrossBuilds, EachBuildPlaysTheOthersRecordingToTheSameEnd) {
    const char* exchange = std::getenv("MARCHLANDS_REPLAY_EXCHANGE");
    if (!exchange || !*exchange) GTEST_SKIP() << "no MARCHLANDS_REPLAY_EXCHANGE folder";
    const std::filesystem::path dir(exchange);

    // Record: a won level, its replay and the hash of its end state.
    PlayerBot::Options options;
    options.seed = 11;
    ASSERT_EQ(PlayerBot::PlayLevel(0, 20, options).result, PlayerBot::Result::Win);
    const uint64_t endHash = MatchReplay::StateHash(*Node::instance);
    ml::Engine::Get().LoadSceneNow(0);  // the recording is kept when the match ends
    Step(2);
    std::vector<ReplayStore::Entry> kept = ReplayStore::List();
    ASSERT_EQ(kept.size(), 1u);
    WriteWhole(dir / (std::string(kThisBuild) + ".replay"), kept[0].replay.Encode());
    WriteWhole(dir / (std::string(kThisBuild) + ".hash"), std::to_string(endHash));

    // Play the other build's recording, when it has made one.
    const std::optional<std::string> bytes = ReadWhole(dir / (std::string(kOtherBuild) + ".replay"));
    const std::optional<std::string> hash = ReadWhole(dir / (std::string(kOtherBuild) + ".hash"));
    if (!bytes || !hash) return;
    std::string why;
    std::optional<Replay> replay = Replay::Decode(*bytes, &why);
    ASSERT_TRUE(replay) << why;
    ASSERT_EQ(MatchReplay::Watch(*replay), "");
    for (int i = 0; i < 3; ++i) MatchReplay::NextSpeed();  // 8x
    Step(2);
    const std::string playing = Tools::Format(Tools::TranslateText("Replay: {0}"), {replay->mapName});
    for (int frame = 0; frame < 200000 && MatchReplay::Step() < MatchReplay::Length(); ++frame) {
        Step(1);
        if (MatchReplay::Banner() != playing) break;  // ended, or stopped at a checkpoint
    }
    Step(2);
    EXPECT_EQ(MatchReplay::Step(), MatchReplay::Length());
    EXPECT_EQ(MatchReplay::Banner(), "Replay over: " + replay->mapName);
    EXPECT_EQ(std::to_string(MatchReplay::StateHash(*Node::instance)), *hash)
        << "the " << kOtherBuild << " build's recording ends elsewhere in the " << kThisBuild << " build";
}

}  // namespace
