#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bot/PlayerBot.h"
#include "maps/ReplayStore.h"
#include "match/MatchReplay.h"
#include "match/Perks.h"
#include "simulation/GameMap.h"
#include "simulation/MovingPopulation.h"
#include "support/MatchSceneFixture.h"

namespace {

class HostileReplayTest : public MatchSceneTest {
protected:
    void SetUp() override {
        MatchSceneTest::SetUp();
        PlayerBot::Options options;
        options.seed = 3;
        PlayerBot::PlayLevel(0, 1, options);
        ml::Engine::Get().LoadSceneNow(0);
        auto kept = ReplayStore::List();
        ASSERT_FALSE(kept.empty());
        quiet_ = kept[0].replay;
        quiet_.events.clear();  // the match as it goes with the player's hands off
        quiet_.checkpoints.clear();
        ASSERT_EQ(MatchReplay::Watch(quiet_), "");
        Step(2);
        ASSERT_TRUE(Node::instance && Node::instance->map);
        const Team player = Node::instance->map->GetPlayerTeam();
        const auto& tiles = Node::instance->MapTiles();
        for (size_t i = 0; i < tiles.size(); ++i)
            if (const Tile* t = tiles[i].Get(); t && t->isEnabled)
                (t->team == player ? own_ : others_).push_back(int(i));
        ASSERT_FALSE(own_.empty());
        ASSERT_FALSE(others_.empty());
        neighbourOfOwn_ = -1;
        for (const auto& n : tiles[size_t(own_[0])]->adjacentTiles)
            for (size_t i = 0; i < tiles.size(); ++i)
                if (tiles[i] == n) neighbourOfOwn_ = int(i);
        quietHash_ = PlayToTheEnd();
    }
    void TearDown() override {
        MatchReplay::Stop();
        MatchSceneTest::TearDown();
    }
    // Plays the replay being watched to its end at 8x, within its length in frames; the end state.
    uint64_t PlayToTheEnd() {
        for (int i = 0; i < 3; ++i) MatchReplay::NextSpeed();
        const size_t frames = MatchReplay::Length() + 10;
        for (size_t f = 0; f < frames && MatchReplay::Step() < MatchReplay::Length(); ++f) Step(1);
        EXPECT_EQ(MatchReplay::Step(), MatchReplay::Length())
            << "the replay plays to its end in bounded frames";
        return Node::instance ? MatchReplay::StateHash(*Node::instance) : 0;
    }
    uint64_t Watch(const Replay& r) {
        // Written and read back as a file, so that what is played is what a file can hold.
        std::string why;
        auto read = Replay::Decode(r.Encode(), &why);
        EXPECT_TRUE(read) << why;
        if (!read) return 0;
        MatchReplay::Stop();
        EXPECT_EQ(MatchReplay::Watch(*read), "");
        Step(2);
        return PlayToTheEnd();
    }
    static Replay::Event Send(uint32_t step, int from, int to, float share = 1) {
        return {step, Replay::Event::Kind::Send, from, to, share, 0, 0};
    }
    static Replay::Event Drop(uint32_t step, int perk, int tile) {
        return {step, Replay::Event::Kind::Perk, perk, tile, 1, 0, 0};
    }
    Replay quiet_;
    std::vector<int> own_, others_;
    int neighbourOfOwn_ = -1;
    uint64_t quietHash_ = 0;
};

// Commands the player's hands could not have given are not played: the match goes exactly as
// with no commands at all.
TEST_F(HostileReplayTest, CommandsThePlayerCouldNotGiveChangeNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int own = own_[0], other = others_[0];
    const struct {
        const char* name;
        std::vector<Replay::Event> events;
        std::array<int32_t, 3> perks;
    } cases[] = {
        {"sends from lands of other teams", {Send(5, other, own), Send(6, others_.back(), other)}, {0, 0, 0}},
        {"sends to a land that is not a neighbour", {Send(5, own, own)}, {0, 0, 0}},
        {"sends of no people, a negative share, NaN, more than all",
         {Send(5, own, neighbourOfOwn_, 0), Send(5, own, neighbourOfOwn_, -1),
          Send(5, own, neighbourOfOwn_, nan), Send(6, own, neighbourOfOwn_, 1e30f)},
         {0, 0, 0}},
        {"tiles that do not exist", {Send(5, -1, own), Send(5, own, 1 << 30), Drop(6, 0, -7)}, {5, 5, 5}},
        {"perks the player did not have", {Drop(5, 0, other), Drop(6, 1, own), Drop(7, 2, own)}, {0, 0, 0}},
        {"perks the game does not know",
         {Drop(5, -1, own), Drop(5, Perks::kCount, own), Drop(5, 1 << 30, own)},
         {5, 5, 5}},
        {"a stock of less than none", {Drop(5, 1, own)}, {-100000, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Replay r = quiet_;
        r.events = c.events;
        r.perks = c.perks;
        EXPECT_EQ(Watch(r), quietHash_);
    }
}

// Commands the rules allow are played, however many: the same send a thousand times in one
// step sends what the land holds and no more, a huge stock drops a perk once per cooldown, and
// the replay still ends within its length.
TEST_F(HostileReplayTest, HugeCountsArePlayedAsTheRulesAllow) {
    Replay r = quiet_;
    r.perks = {std::numeric_limits<int32_t>::max(), 0, 0};
    for (int i = 0; i < 1000; ++i) r.events.push_back(Send(5, own_[0], neighbourOfOwn_, 0.01f));
    for (uint32_t step = 6; step < 400 && step < r.deltas.size(); ++step)
        r.events.push_back(Drop(step, 0, others_[0]));
    EXPECT_NE(Watch(r), quietHash_) << "allowed commands do change the match";
}

// What a file may not hold is refused before anything plays: commands out of order, past the
// end, and a file cut short or with commands duplicated into it by hand (its checksum).
TEST_F(HostileReplayTest, DisorderedOrDamagedFilesAreRefused) {
    Replay r = quiet_;
    r.events = {Send(9, own_[0], neighbourOfOwn_), Send(5, own_[0], neighbourOfOwn_)};
    EXPECT_FALSE(Replay::Decode(r.Encode()));
    r.events = {Send(static_cast<uint32_t>(r.deltas.size()), own_[0], neighbourOfOwn_)};
    EXPECT_FALSE(Replay::Decode(r.Encode())) << "a command in the future";
    r.events = {Send(5, own_[0], neighbourOfOwn_)};
    r.checkpoints = {{static_cast<uint32_t>(r.deltas.size() + 5), 1}};
    EXPECT_FALSE(Replay::Decode(r.Encode())) << "a checkpoint in the future";
    r.checkpoints.clear();
    const std::string bytes = r.Encode();
    EXPECT_FALSE(Replay::Decode(bytes.substr(0, bytes.size() - 3))) << "cut short";
    EXPECT_FALSE(Replay::Decode(bytes + bytes.substr(bytes.size() - 30))) << "bytes duplicated at the end";
    r.events = {Send(5, own_[0], neighbourOfOwn_), Send(5, own_[0], neighbourOfOwn_)};
    EXPECT_TRUE(Replay::Decode(r.Encode())) << "the same command twice in a step is a player's double tap";
}

}  // namespace
