#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "replaycheck/ReplayRecording.h"

namespace {

class ReplayDeterminismTest : public ReplayRecordingTest {
protected:
    static std::string Data(const char* name) {
        return std::string(MARCHLANDS_TEST_DATA) + "/replays/" + name;
    }
};

}  // namespace

// Replays recorded once by the default build (tests/data/replays) play back to the same end,
// state hash and time in every build this test runs in (the default one, the sanitizer one, and
// the headless one the server's checker is made of: marchlands_headless_tests) and in the
// checker itself. A change of the simulation's results is a deliberate update of the files
// (MARCHLANDS_UPDATE_GOLDEN=1).
TEST_F(ReplayDeterminismTest, RecordedWinsPlayTheSameInEveryBuild) {
    // A four-land map, and a campaign map's document played as a community map.
    for (const char* name : {"big-sky-win", "western-win"}) {
        SCOPED_TRACE(name);
        const std::string replayFile = Data(name) + ".replay", mapFile = Data(name) + ".json",
                          expectedFile = Data(name) + ".txt";
        if (const char* update = std::getenv("MARCHLANDS_UPDATE_GOLDEN"); update && *update == '1') {
            std::string doc = ReadFile(mapFile);
            if (doc.empty()) doc = Map();
            auto [won, endHash] = RecordScriptedWin(doc, 9);
            ASSERT_EQ(won.result, Replay::Result::Won);
            WriteFile(mapFile, doc);
            WriteFile(replayFile, won.Encode());
            std::ostringstream expected;
            expected << std::hex << endHash << std::dec << ' ' << won.deltas.size() << '\n';
            WriteFile(expectedFile, expected.str());
            std::printf("recorded %s: %s", name, expected.str().c_str());
            continue;
        }
        const std::string doc = ReadFile(mapFile);
        auto replay = Replay::Decode(ReadFile(replayFile));
        ASSERT_TRUE(replay) << "no replay at " << replayFile;
        std::istringstream expected(ReadFile(expectedFile));
        uint64_t expectedHash = 0;
        size_t expectedSteps = 0;
        ASSERT_TRUE(expected >> std::hex >> expectedHash >> std::dec >> expectedSteps) << expectedFile;

        uint64_t endHash = 0;
        const MatchReplay::Outcome played = WatchHere(*replay, doc, endHash);
        EXPECT_FALSE(played.diverged) << "a recorded state hash differs in this build";
        EXPECT_TRUE(played.ended);
        EXPECT_EQ(played.result, Replay::Result::Won);
        EXPECT_EQ(played.step, expectedSteps);
        EXPECT_NEAR(played.seconds, replay->gameSeconds, 1e-3);
        EXPECT_EQ(endHash, expectedHash) << "the replay ended in another state in this build";

        // And in the server's checker, as a record sent to it is checked.
        const CheckerRun run = RunChecker(replayFile, mapFile);
        EXPECT_EQ(run.status, 0) << run.output;
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(expectedHash));
        EXPECT_NE(run.output.find(hash), std::string::npos) << run.output;
    }
}
