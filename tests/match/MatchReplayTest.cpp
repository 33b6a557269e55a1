/*
 * Checks that a replay survives being written and read, and that watching one repeats the recorded
 * match. The format test works on a small replay built by hand. The other tests let PlayerBot play
 * a level, load scene 0, take the recording from ReplayStore and hand it to MatchReplay::Watch,
 * after which frames are stepped until the replay ends or is stopped. MatchReplay is reached
 * through static calls, so the fixture stops it before the scene is torn down.
 */
#include "match/MatchReplay.h"

#include <gtest/gtest.h>

#include "bot/PlayerBot.h"
#include "maps/ReplayStore.h"
#include "playerdata/PrefKeys.h"
#include "playerdata/Tools.h"
#include "simulation/GameMap.h"
#include "simulation/MovingPopulation.h"
#include "support/MatchSceneFixture.h"

namespace {

// A small replay that Decode accepts, so that each spoiled copy below breaks one rule. It has five
// steps, numbered 0 to 4, and its events stand in step order at 1 and 4. An event at step 5 would
// already lie past the end.
Replay Sample() {
    Replay r;
    r.gameVersion = Replay::CurrentVersion();
    r.mapHash = 0x1234;
    r.category = 0;
    r.level = 3;
    r.mapName = "Big Sky";
    r.randomState = {1, 2, 3, 4};
    r.skills = {5, 6};
    r.perks = {5, 5, 4};
    r.result = Replay::Result::Won;
    r.gameSeconds = 81.5f;
    // A step of length 0 is allowed; negative and infinite ones are refused.
    r.deltas = {0.0166f, 0.0167f, 0.0166f, 0.f, 0.1333f};
    r.events = {{1, Replay::Event::Kind::Send, 2, 3, 0.5f, 0, 0},
                {4, Replay::Event::Kind::Perk, 0, 7, 1, 1.5f, -2.f}};
    r.checkpoints = {{4, 0xabcdef}};
    return r;
}

}  // namespace

// A replay's bytes read back as written; anything else is refused with its reason, never half
// read: other files, damage anywhere, a newer format, counts and steps that cannot be.
TEST(ReplayFormat, RoundTripsAndRefusesWhatIsNoReplay) {
    const Replay r = Sample();
    const std::string bytes = r.Encode();
    auto back = Replay::Decode(bytes);
    ASSERT_TRUE(back);
    // Comparing the encoded bytes covers all that is written at once, including fields not checked
    // one by one below.
    EXPECT_EQ(back->Encode(), bytes);
    EXPECT_EQ(back->deltas, r.deltas);
    EXPECT_EQ(back->events.size(), 2u);
    EXPECT_EQ(back->events[1].y, -2.f);
    EXPECT_EQ(back->perks, r.perks);

    std::string why;
    // The cuts run from no bytes at all, through the first few and the middle, to a single byte
    // short of the whole.
    for (size_t cut : {size_t{0}, size_t{3}, size_t{19}, bytes.size() / 2, bytes.size() - 1}) {
        EXPECT_FALSE(Replay::Decode(bytes.substr(0, cut), &why)) << "cut at " << cut;
        EXPECT_FALSE(why.empty());
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::string flipped = bytes;
        // Flips one bit, so the byte is sure to differ from what was written.
        flipped[i] = static_cast<char>(flipped[i] ^ 0x10);
        EXPECT_FALSE(Replay::Decode(flipped)) << "byte " << i << " changed";
    }
    std::string newer = bytes;
    // Byte 4 holds the format number. Changing it also counts as damage, so the format has to be
    // looked at first for the reader to learn that the replay is newer.
    newer[4] = static_cast<char>(Replay::kFormat + 1);
    ASSERT_FALSE(Replay::Decode(newer, &why));
    EXPECT_EQ(why, "recorded by a newer version of the game");

    const struct {
        const char* name;
        void (*spoil)(Replay&);
    } spoiled[] = {
        {"a command after the end", [](Replay& x) { x.events[1].step = 5; }},
        {"commands out of order", [](Replay& x) { std::swap(x.events[0], x.events[1]); }},
        {"an unknown command", [](Replay& x) { x.events[0].kind = static_cast<Replay::Event::Kind>(9); }},
        {"a negative step", [](Replay& x) { x.deltas[2] = -1; }},
        {"an endless step", [](Replay& x) { x.deltas[2] = std::numeric_limits<float>::infinity(); }},
        {"an unknown team", [](Replay& x) { x.winner = static_cast<Team>(40); }},
        {"too many steps", [](Replay& x) { x.deltas.resize(Replay::kMaxSteps + 1, 0.01f); }},
    };
    // The spoiled replay is encoded afresh, so its bytes are undamaged and only what they say is
    // wrong. Each case starts from a new sample, so the faults do not add up.
    for (const auto& s : spoiled) {
        Replay x = Sample();
        s.spoil(x);
        EXPECT_FALSE(Replay::Decode(x.Encode())) << s.name;
    }
}

class MatchReplayTest : public MatchSceneTest {
protected:
    void TearDown() override {
        // Also runs when a test has failed halfway through a replay, so the next test does not
        // start while one is being watched.
        MatchReplay::Stop();
        MatchSceneTest::TearDown();
    }
    // Steps the watched replay to its end (or its stop).
    void WatchToTheEnd() {
        // The limit on frames keeps a replay that no longer advances from hanging the test.
        for (int frame = 0; frame < 200000 && MatchReplay::Step() < MatchReplay::Length(); ++frame) {
            Step(1);
            // The banner reads like this only while the replay is playing. Another text means it
            // has ended or was stopped, and waiting for the last step could then go on until the
            // limit.
            if (MatchReplay::Banner() !=
                Tools::Format(Tools::TranslateText("Replay: {0}"), {Tools::TranslateText(replayed_.mapName)}))
                break;
        }
        Step(2);
    }
    // Must be set before WatchToTheEnd, which builds the expected banner from its map name and
    // would otherwise leave after one frame.
    Replay replayed_;
};

// A match the player wins is kept; watched, it plays the same steps to the same end with the
// same state at every checkpoint, at 1x and 8x, pays nothing and changes nothing in the save.
TEST_F(MatchReplayTest, AWonMatchPlaysBackTheSameAtEverySpeed) {
    PlayerBot::Options options;
    // A fixed seed, so the bot plays the same way on every run.
    options.seed = 11;
    PlayerBot::Report report = PlayerBot::PlayLevel(0, 3, options);
    ASSERT_EQ(report.result, PlayerBot::Result::Win);
    ASSERT_TRUE(Node::instance->replay.NewBest()) << "the first win of a map is its best";
    // Taken while the finished match is still loaded, since the next line replaces the scene.
    const uint64_t endHash = MatchReplay::StateHash(*Node::instance);
    ml::Engine::Get().LoadSceneNow(0);  // the recording is kept when the match ends
    Step(2);

    std::vector<ReplayStore::Entry> kept = ReplayStore::List();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].best);
    replayed_ = kept[0].replay;
    EXPECT_EQ(replayed_.result, Replay::Result::Won);
    EXPECT_EQ(replayed_.mapName, "Big Sky");
    EXPECT_GT(replayed_.events.size(), 3u);
    EXPECT_GT(replayed_.checkpoints.size(), 3u);
    ASSERT_TRUE(ReplayStore::BestTime(replayed_.mapHash));
    EXPECT_FLOAT_EQ(*ReplayStore::BestTime(replayed_.mapHash), replayed_.gameSeconds);

    // The win has already been paid by now, so a difference later on can only come from watching.
    const int money = MyPlayerPrefs::GetInt(PrefKeys::kMoney);
    const int unlocked = MyPlayerPrefs::GetInt(PrefKeys::LevelsUnlocked(0));
    // No call to NextSpeed leaves the replay at 1x, and three calls bring it to 8x.
    for (int speedSteps : {0, 3}) {
        SCOPED_TRACE(speedSteps);
        ASSERT_EQ(MatchReplay::Watch(replayed_), "");
        for (int i = 0; i < speedSteps; ++i) MatchReplay::NextSpeed();
        Step(2);
        ASSERT_TRUE(Node::instance && Node::instance->map);
        WatchToTheEnd();
        EXPECT_EQ(MatchReplay::Step(), MatchReplay::Length());
        EXPECT_TRUE(Node::instance->gameOver()) << MatchReplay::Banner();
        EXPECT_EQ(MatchReplay::Banner(), "Replay over: Big Sky");
        // The same final state is expected at both speeds: speed changes how fast the steps are
        // played, not what they are.
        EXPECT_EQ(MatchReplay::StateHash(*Node::instance), endHash);
        EXPECT_EQ(MyPlayerPrefs::GetInt(PrefKeys::kMoney), money) << "a replay pays nothing";
        EXPECT_EQ(MyPlayerPrefs::GetInt(PrefKeys::LevelsUnlocked(0)), unlocked);
        MatchReplay::Stop();
    }
    EXPECT_EQ(ReplayStore::List().size(), 1u) << "watching records nothing";
}

// A replay whose map changed or whose version differs says so and plays nothing; one whose
// recorded state differs from what plays stops with a message.
TEST_F(MatchReplayTest, MismatchedAndDivergingReplaysSaySo) {
    PlayerBot::Options options;
    options.seed = 3;
    PlayerBot::PlayLevel(0, 1, options);
    ml::Engine::Get().LoadSceneNow(0);
    std::vector<ReplayStore::Entry> kept = ReplayStore::List();
    ASSERT_FALSE(kept.empty());
    replayed_ = kept[0].replay;

    // Each case starts again from the good recording, so just one thing is wrong at a time.
    Replay other = replayed_;
    other.gameVersion = "0.0.1";
    EXPECT_EQ(MatchReplay::Watch(other), "This replay was recorded by another version of the game");
    other = replayed_;
    other.mapHash ^= 1;
    EXPECT_EQ(MatchReplay::Watch(other), "The map of this replay has changed since it was recorded");
    other = replayed_;
    other.level = 999;
    EXPECT_EQ(MatchReplay::Watch(other), "The map of this replay is no longer here");
    EXPECT_FALSE(MatchReplay::Watching());

    other = replayed_;
    ASSERT_FALSE(other.checkpoints.empty());
    // Nothing shows before playing that this replay is off: Watch accepts it, and the difference
    // comes out only when the checkpoint is reached.
    other.checkpoints[0].hash ^= 1;
    ASSERT_EQ(MatchReplay::Watch(other), "");
    Step(2);
    WatchToTheEnd();
    EXPECT_EQ(MatchReplay::Banner(), "This replay went differently from the recorded match and was stopped");
    // It must stop at the first checkpoint, at most one step past it, and not play on to the end.
    EXPECT_LE(MatchReplay::Step(), other.checkpoints[0].step + 1);
}
