#include "match/MatchStory.h"

#include <cmath>

#include "playerdata/Tools.h"

void MatchStory::OnPlayerLandTaken(const void* tile, Team by, double now) {
    lastTaken_ = true;
    lastTakenBy_ = by;
    // A land the player sent (nearly) all of just before it fell was emptied by the player.
    lastTakenJustEmptied_ =
        tile == lastSentFrom_ && now - lastSentAt_ <= kJustEmptied && lastSentShare_ >= 0.75f;
}

void MatchStory::OnPlayerSent(const void* tile, float proportion, double now) {
    lastSentFrom_ = tile;
    lastSentAt_ = now;
    lastSentShare_ = proportion;
}

void MatchStory::Sample(const std::array<double, kTeamCount>& populations, double now) {
    samples_.push_back({now, populations});
    // Enough to look back over, and a little more.
    while (samples_.size() > 2 && now - samples_[1].time > kLookBack + kSampleEvery) samples_.pop_front();
}

const MatchStory::Strengths* MatchStory::SampleBefore(double time) const {
    const Strengths* best = samples_.empty() ? nullptr : &samples_.front();
    for (const Strengths& s : samples_)
        if (s.time <= time) best = &s;
    return best;
}

std::string MatchStory::LossReason(Team player, double now) const {
    if (!lastTaken_) return {};
    const std::string by = Tools::TranslateText(TeamName(lastTakenBy_));
    if (lastTakenJustEmptied_)
        return Tools::Format(Tools::TranslateText("{0} took a land you had just emptied"), {by});
    if (const Strengths* s = SampleBefore(now - kLookBack)) {
        const double mine = s->population[static_cast<size_t>(player)];
        // Neutral land only grows; the teams that fight are the ones that outgrow.
        size_t strongest = 0;
        double theirs = 0;
        for (size_t t = 1; t < kTeamCount; ++t)
            if (t != static_cast<size_t>(player) && static_cast<Team>(t) != Team::Spectator &&
                s->population[t] > theirs) {
                strongest = t;
                theirs = s->population[t];
            }
        if (strongest != 0 && mine > 0 && theirs >= kOutgrownRatio * mine)
            return Tools::Format(Tools::TranslateText("{0} outgrew you: {1} times your population"),
                                 {Tools::TranslateText(TeamName(static_cast<Team>(strongest))),
                                  std::to_string(static_cast<int>(std::floor(theirs / mine)))});
    }
    return Tools::Format(Tools::TranslateText("Your last land was taken by {0}"), {by});
}
