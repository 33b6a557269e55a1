#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "simulation/Team.h"

// What turned a lost match, kept while it is played so the game-over popup can say it in one
// line: who took the player's lands and when, whether a land fell right after the player emptied
// it, and how strong each team was over the last half minute.
class MatchStory {
public:
    static constexpr double kJustEmptied = 6;     // game seconds from a send to a capture
    static constexpr double kLookBack = 20;       // game seconds before the end the strengths are read
    static constexpr double kSampleEvery = 1;     // game seconds between two strength samples
    static constexpr float kOutgrownRatio = 2.f;  // an enemy this many times stronger outgrew the player

    // A land of the player's went to another team.
    void OnPlayerLandTaken(const void* tile, Team by, double now);
    // The player sent from a land with this share of it.
    void OnPlayerSent(const void* tile, float proportion, double now);
    // The population of every team now (lands and units in transit), at most once a sample time.
    bool WantsSample(double now) const {
        return samples_.empty() || now - samples_.back().time >= kSampleEvery;
    }
    void Sample(const std::array<double, kTeamCount>& populations, double now);

    // The translated line for the game-over popup of a lost match; empty when nothing is known.
    std::string LossReason(Team player, double now) const;

private:
    struct Strengths {
        double time = 0;
        std::array<double, kTeamCount> population{};
    };
    const Strengths* SampleBefore(double time) const;

    Team lastTakenBy_ = Team::Neutral;
    bool lastTaken_ = false;
    bool lastTakenJustEmptied_ = false;
    const void* lastSentFrom_ = nullptr;
    double lastSentAt_ = -1e9;
    float lastSentShare_ = 0;
    std::deque<Strengths> samples_;
};
