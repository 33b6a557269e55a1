// Jumping through a replay of the largest map: a match on "Every County" (campaign level 39,
// 3,141 counties and six rivals) is played at 1x for a little over ten minutes of game time by a
// scripted player who sends from its strongest lands every half second, and kept as a replay.
// Then the replay is watched and jumped ten minutes ahead from its start, as the replay panel's
// jumps do: every recorded step is simulated again in one undrawn frame (headless, one core).
// The reference is the same ten minutes as they were first played, a frame at a time, timed in
// the same run. Goal: the jump takes under a second.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchStats.h"
#include "maps/MapManager.h"
#include "maps/ReplayStore.h"
#include "match/MatchReplay.h"
#include "match/Node.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"
#include "scenes/GameScenes.h"
#include "scenes/GameSetup.h"
#include "simulation/GameMap.h"
#include "simulation/MovingPopulation.h"
#include "simulation/Tile.h"

namespace {

constexpr double kTick = 1.0 / 60;
constexpr double kJump = 600;           // game seconds jumped
constexpr double kPlayed = kJump + 30;  // game seconds recorded
constexpr int kEveryCounty = 39;

// The scripted player's turn: each of its lands with people to spare sends half to the
// neighbour with the fewest people.
void Command(Node& node) {
    GameMap* map = node.map.Get();
    if (!map) return;
    const Team player = map->GetPlayerTeam();
    std::vector<Tile*> own;
    for (const auto& h : node.MapTiles())
        if (Tile* t = h.Get(); t && t->isEnabled && t->team == player && t->currentPopulation >= 8)
            own.push_back(t);
    for (Tile* from : own) {
        Tile* target = nullptr;
        for (const auto& n : from->adjacentTiles)
            if (Tile* t = n.Get(); t && t->isEnabled && t->team != player &&
                                   (!target || t->currentPopulation < target->currentPopulation))
                target = t;
        if (!target || target->currentPopulation >= from->currentPopulation / 2) continue;
        if (auto* unit = from->SendPopulation(target, 0.5f))
            node.OnPlayerSent(*from, *target, unit->GetIntegerPopulation(), 0.5f);
    }
}

// Plays the level at 1x and returns the wall seconds of its first kJump game seconds.
double Record() {
    MyPlayerPrefs::SetInt(PrefKeys::LevelsUnlocked(0), kEveryCounty);
    ml::Random::InitState(7);
    GameScenes::BootToMatch(0, kEveryCounty);
    for (int i = 0; i < 3; ++i) ml::Engine::Get().Tick(kTick);
    double live = 0, nextCommand = 0;
    while (Node::instance && !Node::instance->gameOver() && ml::Time::time < kPlayed) {
        const auto t0 = bench::Clock::now();
        if (ml::Time::time >= nextCommand) {
            Command(*Node::instance);
            nextCommand += 0.5;
        }
        ml::Engine::Get().Tick(kTick);
        if (ml::Time::time <= kJump) live += bench::Seconds(bench::Clock::now() - t0);
    }
    ml::Engine::Get().LoadSceneNow(GameScenes::kMainMenu);  // the match is kept as it is left
    ml::Engine::Get().Tick(kTick);
    return live;
}

// Starts watching `replay` and jumps kJump seconds ahead; the wall seconds of the jump.
double Jump(const Replay& replay) {
    if (!MatchReplay::Watch(replay).empty()) return -1;
    for (int i = 0; i < 3; ++i) ml::Engine::Get().Tick(kTick);
    MatchReplay::TogglePause();
    const auto t0 = bench::Clock::now();
    MatchReplay::Seek(kJump);
    while (MatchReplay::Seeking()) ml::Engine::Get().Tick(kTick);
    const double took = bench::Seconds(bench::Clock::now() - t0);
    if (MatchReplay::GameTime() < kJump - 1)
        std::printf("  the jump stopped at %.1f s: %s\n", MatchReplay::GameTime(),
                    MatchReplay::Banner().c_str());
    MatchReplay::Stop();
    ml::Engine::Get().LoadSceneNow(GameScenes::kMainMenu);
    ml::Engine::Get().Tick(kTick);
    return took;
}

}  // namespace

int main(int argc, char** argv) {
    ConfigureGamePlatform();
    auto dir = std::filesystem::temp_directory_path() / "marchlands-bench-replays";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    setenv("MARCHLANDS_DATA_DIR", dir.c_str(), 1);
    ml::Log::BeginCapture();
    GameScenes::RegisterAll();
    GameScenes::CreateRunLongObjects();
    ml::Engine::Get().Tick(kTick);  // the catalogue reads the built-in maps
    const int repeats = bench::Quick(argc, argv) ? 1 : 3;

    std::printf("ReplaySeekBench: a %.0f-minute jump on Every County\n", kJump / 60);
    const double live = Record();
    const auto kept = ReplayStore::List();
    if (kept.empty() || kept[0].replay.mapName != "Every County") {
        std::printf("  no replay of Every County was kept\n");
        return 1;
    }
    const Replay& replay = kept[0].replay;
    std::printf("  recorded %zu steps, %zu commands, %.0f game seconds\n", replay.deltas.size(),
                replay.events.size(), replay.gameSeconds);
    bench::Samples jumps;
    for (int r = 0; r < repeats; ++r) {
        const double took = Jump(replay);
        if (took < 0) {
            std::printf("  the replay could not be watched\n");
            return 1;
        }
        jumps.Add(took);
    }
    jumps.Print("ten-minute jump", "s");
    std::printf("  %-28s %9.3f s\n", "the same minutes played live", live);
    std::printf("  %-28s %9.3f x\n", "jump / live", jumps.Median() / live);
    bench::Goal("ten-minute jump on Every County", jumps.Median(), 1.0, " s");
    std::filesystem::remove_all(dir);
    return bench::ExitCode();
}
