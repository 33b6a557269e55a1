#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/FuzzMatch.h"
#include "fuzz/ReplayCheckFuzz.h"
#include "platform/Files.h"

// Every input under corpus/replaycheck/ through the server's replay checker (FuzzReplayCheck).
TEST(FuzzReplayTest, ReplayCheckCorpus) {
    FuzzMatch::Drop();
    int inputs = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(MARCHLANDS_FUZZ_CORPUS) / "replaycheck")) {
        if (!entry.is_regular_file()) continue;
        auto bytes = ml::Files::ReadAll(entry.path().string(), size_t(8) << 20);
        ASSERT_TRUE(bytes) << entry.path();
        EXPECT_EQ(FuzzReplayCheck(*bytes), "") << entry.path();
        ++inputs;
    }
    EXPECT_GT(inputs, 0);
    DropReplayCheckFuzz();
}
