#include <gtest/gtest.h>

#include <vector>

#include "platform/Engine.h"
#include "platform/Time.h"
#include "support/EngineFixture.h"

using namespace ml;

namespace {

class Host : public ComponentT<Host> {};

Routine CountFrames(std::vector<uint64_t>& log, int n) {
    for (int i = 0; i < n; ++i) {
        log.push_back(Time::frameCount);
        co_await NextFrame{};
    }
    log.push_back(Time::frameCount);
}

Routine AfterSeconds(float s, double& firedAt, bool& done) {
    co_await WaitSeconds{s};
    firedAt = Time::time;
    done = true;
}

Routine Nested(std::vector<int>& log) {
    log.push_back(1);
    std::vector<uint64_t> frames;
    co_await CountFrames(frames, 2);
    log.push_back(static_cast<int>(frames.size()));
}

}  // namespace

TEST_F(EngineTest, FirstStepRunsAtStartThenOnePerFrame) {
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    std::vector<uint64_t> frames;
    h->StartCoroutine(CountFrames(frames, 2));
    EXPECT_EQ(frames, (std::vector<uint64_t>{0}));
    Step(3);
    EXPECT_EQ(frames, (std::vector<uint64_t>{0, 1, 2}));
}

TEST_F(EngineTest, WaitSecondsFollowsGameTime) {
    struct Case {
        float scale;
        int framesToFire;  // at 1/60 s real time per frame, 1 s of game time
    } cases[] = {{1, 60}, {8, 8}, {0.5f, 120}};
    for (auto c : cases) {
        Engine::Get().Reset();
        Time::timeScale = c.scale;
        auto* h = GameObject::Create("h")->AddComponent<Host>();
        double at = 0;
        bool done = false;
        h->StartCoroutine(AfterSeconds(0.999f, at, done));
        int frames = 0;
        while (!done && frames < 1000) {
            Step();
            ++frames;
        }
        EXPECT_EQ(frames, c.framesToFire) << "time scale " << c.scale;
    }
}

TEST_F(EngineTest, PausedAndNearlyPausedTimeHoldsRoutines) {
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    double at = 0;
    bool done = false;
    h->StartCoroutine(AfterSeconds(0.5f, at, done));
    Time::timeScale = 0;
    Step(600);
    EXPECT_FALSE(done);
    Time::timeScale = 1e-5f;
    Step(600);
    EXPECT_FALSE(done) << "ten seconds at 1e-5 is a tenth of a millisecond of game time";
    Time::timeScale = 1;
    Step(31);
    EXPECT_TRUE(done);
}

TEST_F(EngineTest, RoutinesEndWithTheirComponent) {
    auto* g = GameObject::Create("h");
    auto* h = g->AddComponent<Host>();
    std::vector<uint64_t> frames;
    RoutineId id = h->StartCoroutine(CountFrames(frames, 100));
    Step(2);
    Destroy(g);
    Step(5);
    EXPECT_EQ(frames.size(), 3u);
    EXPECT_FALSE(Engine::Get().RoutineRunning(id));
}

TEST_F(EngineTest, WaitUntilAndExternalOperations) {
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    bool flag = false;
    int resumed = 0;
    Pending<std::string> reply;
    std::string got;
    auto waiter = [](bool& f, int& r, Pending<std::string> p, std::string& out) -> Routine {
        co_await WaitUntil{[&f] { return f; }};
        ++r;
        out = co_await p;
        ++r;
    };
    h->StartCoroutine(waiter(flag, resumed, reply, got));
    Step(3);
    EXPECT_EQ(resumed, 0);
    flag = true;
    Step();
    EXPECT_EQ(resumed, 1);
    Step(3);
    EXPECT_EQ(resumed, 1);
    reply.Complete("body");
    Step();
    EXPECT_EQ(resumed, 2);
    EXPECT_EQ(got, "body");
}

TEST_F(EngineTest, AwaitingARoutineRunsItToTheEnd) {
    auto* h = GameObject::Create("h")->AddComponent<Host>();
    std::vector<int> log;
    h->StartCoroutine(Nested(log));
    EXPECT_EQ(log, (std::vector<int>{1}));
    Step(2);
    EXPECT_EQ(log, (std::vector<int>{1}));
    Step(2);
    EXPECT_EQ(log, (std::vector<int>{1, 3}));
}
