#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "fuzz/ServerFuzzTargets.h"

namespace {

// Every input committed under fuzz/corpus/<target>/ runs through its target; inputs that once
// broke a property stay there as regressions.
void Replay(const std::string& target, const std::function<std::string(std::string_view)>& run) {
    const auto folder = std::filesystem::path(MARCHLANDS_SERVER_FUZZ_CORPUS) / target;
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(run(bytes.str()), "") << entry.path();
        ++inputs;
    }
    EXPECT_GT(inputs, 0) << "no corpus in " << folder;
}

TEST(ServerFuzzReplayTest, RequestCorpus) {
    Replay("request", FuzzServerRequest);
}

// The hand-made inputs for the front end's deadlines and the store's failures get the answers
// those paths give (the corpus replay above only checks the properties).
TEST(ServerFuzzReplayTest, HandMadeInputsReachDeadlinesAndBusyAnswers) {
    struct Case {
        const char* input;
        std::vector<std::string> statuses;  // the status lines answered, in order
    };
    const Case cases[] = {
        {"body-too-slow", {"408"}},
        {"expect-continue-then-stall", {"100", "408"}},
        {"kept-alive-then-idle", {"200"}},
        {"store-failing-list", {"503", "503"}},
        {"store-failing-news", {"503"}},
        {"store-full-upload", {"507", "200"}},  // a download's view is let go
        {"store-lost-download", {"503", "503"}},
    };
    for (const Case& c : cases) {
        std::ifstream in(std::filesystem::path(MARCHLANDS_SERVER_FUZZ_CORPUS) / "request" / c.input,
                         std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string answer = ServerRequestAnswer(bytes.str());
        std::vector<std::string> statuses;
        for (size_t at = answer.find("HTTP/1.1 "); at != std::string::npos;
             at = answer.find("HTTP/1.1 ", at + 1))
            statuses.push_back(answer.substr(at + 9, 3));
        EXPECT_EQ(statuses, c.statuses) << c.input << ":\n" << answer;
    }
}

TEST(ServerFuzzReplayTest, RepliesCorpus) {
    Replay("replies", FuzzServerReplies);
}

}  // namespace
