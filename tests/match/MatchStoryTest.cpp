#include "match/MatchStory.h"

#include <gtest/gtest.h>

namespace {

std::array<double, kTeamCount> People(std::initializer_list<std::pair<Team, double>> teams) {
    std::array<double, kTeamCount> p{};
    for (auto [t, n] : teams) p[static_cast<size_t>(t)] = n;
    return p;
}

}  // namespace

// The line says what turned the match: a land lost right after the player emptied it, a team
// that grew far stronger over the last half minute, or else who took the last land.
TEST(MatchStory, TheLineNamesWhatTurnedTheMatch) {
    const int land = 0, other = 0;
    struct Case {
        const char* name;
        double sentAt;    // the player's last send, from `land`, or < 0 for none
        float share;      // of that send
        double strength;  // Blue's people against the player's 10, sampled every second
        const char* line;
    } cases[] = {
        {"emptied just before", 57, 1.f, 15, "Blue took a land you had just emptied"},
        {"emptied long before", 40, 1.f, 15, "Your last land was taken by Blue"},
        {"a quarter sent", 57, 0.25f, 15, "Your last land was taken by Blue"},
        {"outgrown", -1, 1.f, 35, "Blue outgrew you: 3 times your population"},
        {"evenly matched", -1, 1.f, 19, "Your last land was taken by Blue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchStory story;
        for (int t = 0; t <= 60; ++t)
            story.Sample(People({{Team::Red, 10}, {Team::Blue, c.strength}, {Team::Neutral, 500}}), t);
        if (c.sentAt >= 0) story.OnPlayerSent(&land, c.share, c.sentAt);
        story.OnPlayerLandTaken(&other, Team::Green, 58);
        story.OnPlayerLandTaken(&land, Team::Blue, 60);
        EXPECT_EQ(story.LossReason(Team::Red, 60), c.line);
    }
    EXPECT_EQ(MatchStory().LossReason(Team::Red, 10), "") << "nothing taken, nothing said";
}
