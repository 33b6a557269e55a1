// What the user-interface event pass costs a headless match:
//  1. simulated game seconds per wall second of a watched battle on "USA" at 8x and at 1x, the
//     pointer resting over the map;
//  2. one event pass (EventSystem::Process) on the match scene with the pointer still, with the
//     pointer moving every frame, and with the interface changing under a still pointer, against
//     the same pass on an empty scene (no canvas) as the reference.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchBattles.h"
#include "BenchStats.h"
#include "maps/MapData.h"
#include "maps/MapManager.h"
#include "maps/MapTemplates.h"
#include "match/Node.h"
#include "platform/Engine.h"
#include "platform/EventSystem.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "scenes/GameScenes.h"
#include "scenes/GameSetup.h"
#include "simulation/GameMap.h"
#include "simulation/Tile.h"

namespace {

bool Play(const std::string& doc) {
    MapManager::systemMaps[2] = {doc};
    MapManager::mapCategory = 2;
    MapManager::mapIndex = 0;
    ml::Engine::Get().LoadSceneNow(GameScenes::kMatch);
    ml::Engine::Get().Tick(1.0 / 60);
    return Node::instance && Node::instance->map;
}

// Game seconds per wall second over `frames` ticks at `scale` (or until the battle ends).
double GameSecondsPerWallSecond(float scale, int frames) {
    ml::Time::timeScale = scale;
    double game0 = ml::Time::time;
    auto t0 = bench::Clock::now();
    for (int f = 0; f < frames && !Node::instance->gameOver(); ++f) ml::Engine::Get().Tick(1.0 / 60);
    return (ml::Time::time - game0) / bench::Seconds(bench::Clock::now() - t0);
}

// Microseconds of one event pass, `repeats` times; `between` runs before each pass.
template <class F>
bench::Samples EventPasses(int repeats, F&& between) {
    bench::Samples s;
    for (int r = 0; r < repeats; ++r) {
        between(r);
        ml::Input::BeginFrame();
        auto t0 = bench::Clock::now();
        ml::EventSystem::Process();
        s.Add(bench::Seconds(bench::Clock::now() - t0) * 1e6);
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const bool battlesOnly = argc > 1 && std::string(argv[1]) == "battles";
    ConfigureGamePlatform();
    auto dir = std::filesystem::temp_directory_path() / "marchlands-events-bench-data";
    std::filesystem::create_directories(dir);
    setenv("MARCHLANDS_DATA_DIR", dir.c_str(), 1);
    ml::Log::BeginCapture();  // the battles' log lines are not the point here
    ml::Screen::SetSize(1920, 1080);
    GameScenes::RegisterAll();
    GameScenes::CreateRunLongObjects();
    ml::Engine::Get().Tick(1.0 / 60);

    // The pointer rests over the middle of the map, away from every control.
    const ml::Vector2 rest{960, 600};
    ml::Input::SimulatePointerMove(rest);

    // 1. game seconds per wall second
    const std::string usa = bench::WatchedBattle("USA", 5, 9);
    std::printf("watched battle on USA, 5 teams, pointer resting over the map\n");
    // A fresh battle each run: at 8x from the start to its end, at 1x its first minute.
    for (float scale : {8.f, 1.f}) {
        bench::Samples rate;
        for (int r = 0; r < 5; ++r) {
            ml::Random::InitState(5);
            if (!Play(usa)) return 1;
            const uint64_t tests0 = ml::EventSystem::HitTestCount();
            const uint64_t frames0 = ml::Time::frameCount;
            rate.Add(GameSecondsPerWallSecond(scale, scale > 1 ? 60 * 60 * 20 : 60 * 60));
            if (r == 0)
                std::printf("  %.0fx: %llu hit tests in %llu frames\n", static_cast<double>(scale),
                            static_cast<unsigned long long>(ml::EventSystem::HitTestCount() - tests0),
                            static_cast<unsigned long long>(ml::Time::frameCount - frames0));
        }
        char label[32];
        std::snprintf(label, sizeof label, "%.0fx", static_cast<double>(scale));
        rate.Print(label, "game s per wall s");
    }

    if (battlesOnly) {
        ml::Log::EndCapture();
        std::filesystem::remove_all(dir);
        return 0;
    }

    // How often each screen is hit-tested again with the pointer resting in the middle.
    std::printf("hit tests in 600 frames, pointer still in the middle of the screen\n");
    ml::Input::SimulatePointerMove({960, 540});
    for (int scene : {GameScenes::kMainMenu, GameScenes::kMapEditor, GameScenes::kLevelSelect,
                      GameScenes::kPerkShop, GameScenes::kSkillShop}) {
        ml::Engine::Get().LoadSceneNow(scene);
        ml::Engine::Get().Tick(1.0 / 60);
        const uint64_t tests0 = ml::EventSystem::HitTestCount();
        for (int f = 0; f < 600; ++f) ml::Engine::Get().Tick(1.0 / 60);
        std::printf("  scene %d: %llu\n", scene,
                    static_cast<unsigned long long>(ml::EventSystem::HitTestCount() - tests0));
    }
    ml::Input::SimulatePointerMove(rest);

    // 2. one event pass
    ml::Random::InitState(5);
    if (!Play(usa)) return 1;
    ml::Time::timeScale = 1;
    ml::Engine::Get().Tick(1.0 / 60);
    const int repeats = 2000;
    bench::Samples still = EventPasses(repeats, [](int) {});
    bench::Samples moving = EventPasses(repeats, [&](int r) {
        ml::Input::SimulatePointerMove({rest.x + static_cast<float>(r % 50), rest.y});
    });
    ml::GameObject* pauseButton =
        Node::instance->pauseButton ? Node::instance->pauseButton->gameObject() : nullptr;
    bench::Samples changing = EventPasses(repeats, [&](int r) {
        if (pauseButton) pauseButton->SetActive(r % 2 == 0);
    });
    if (pauseButton) pauseButton->SetActive(true);

    ml::Engine::Get().Reset();
    ml::Screen::SetSize(1920, 1080);
    bench::Samples empty = EventPasses(repeats, [](int) {});

    std::printf("one event pass on the match scene, pointer over the map\n");
    still.Print("pointer still", "us");
    moving.Print("pointer moving", "us");
    changing.Print("UI changing, pointer still", "us");
    empty.Print("empty scene (reference)", "us");
    std::printf("  still / empty %.1fx, moving / empty %.1fx, changing / empty %.1fx\n",
                still.Median() / empty.Median(), moving.Median() / empty.Median(),
                changing.Median() / empty.Median());

    ml::Log::EndCapture();
    std::filesystem::remove_all(dir);
    return 0;
}
