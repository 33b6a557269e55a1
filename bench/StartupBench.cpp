// Start-up costs of the game against a minimal SDL program built with the same flags:
//  1. cold start to the first presented menu frame: both programs run as child processes
//     (offscreen video, dummy audio, a fresh data folder) and say "first frame shown" on their
//     error output right after presenting; the time is taken from spawning to that line, so the
//     game's shutdown is not counted. Also the peak memory of each child, and the game's run
//     with --version (loading its libraries and exiting: the part of the start before main);
//  2. in this process: the layout catalogue (names, playable names, every layout read), and a
//     match start on the biggest layout: reading the layout, then placing the document and the
//     first frame of the match;
//  3. the peak memory of the game in the menu and in a watched battle on the biggest layout, at
//     full HD with a screenshot at the end.
//
// `--quick` is the gate's short run (scripts/bench --check): fewer cold starts, no part 2. Exits
// 1 when a goal is missed: the start at most 4x the reference's, the menu's peak memory at full HD
// 36 MiB, the battle's 80 MiB, a match start on the biggest layout 250 ms.
//
// Built twice from this file: StartupBench (the driver, linked with the game) and
// StartupReference (STARTUP_REFERENCE: only SDL, the reference program).

#include <SDL.h>

#include <cstdio>
#include <cstring>

#ifdef STARTUP_REFERENCE

// Opens the window and renderer the way the game's desktop back end does, clears, presents once.
int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280,
                                          720, SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
    if (!window) return 1;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool offscreen = driver && std::strcmp(driver, "offscreen") == 0;
    if (offscreen) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* renderer = offscreen ? nullptr : SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) return 1;
    SDL_SetRenderDrawColor(renderer, 14, 23, 38, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    std::fputs("first frame shown\n", stderr);
    std::fflush(stderr);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

#else

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchBattles.h"
#include "BenchStats.h"
#include "maps/MapData.h"
#include "maps/MapManager.h"
#include "maps/MapTemplates.h"
#include "match/Node.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "scenes/GameScenes.h"
#include "scenes/GameSetup.h"
#include "simulation/GameMap.h"
#include "simulation/Tile.h"

extern char** environ;

namespace {

struct ChildRun {
    double firstFrameSeconds = -1;  // spawn to the line; -1 when it never came
    double closedSeconds = -1;      // spawn to the end of its error output (its exit)
    double peakMiB = 0;
    double cpuSeconds = 0;  // user and system time of the whole run, its threads included
    int status = -1;
};

// Runs `argv` with the bench's environment; times spawn -> "first frame shown" on its stderr.
ChildRun RunChild(const std::vector<std::string>& argv) {
    ChildRun run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", 0, 0);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const auto t0 = bench::Clock::now();
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return run;
    }
    std::string seen;
    char buf[4096];
    ssize_t n = 0;
    while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) {
        seen.append(buf, static_cast<size_t>(n));
        if (run.firstFrameSeconds < 0 && seen.find("first frame shown") != std::string::npos)
            run.firstFrameSeconds = bench::Seconds(bench::Clock::now() - t0);
    }
    run.closedSeconds = bench::Seconds(bench::Clock::now() - t0);
    close(pipeFds[0]);
    struct rusage usage {};
    wait4(pid, &run.status, 0, &usage);
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return run;
}

std::string SelfDirectory() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}

// The catalogue's costs, each from a cold catalogue: the names (level select, map checks), the
// playable names (the editor's list), and reading every layout, as the game once did at start.
void MeasureCatalogue() {
    bench::Samples names, playable, all;
    for (int r = 0; r < 5; ++r) {
        MapTemplates::UseFolder("Templates");
        names.Add(bench::Time(1, [] { MapTemplates::Names(); }).Median() * 1e3);
        MapTemplates::UseFolder("Templates");
        playable.Add(bench::Time(1, [] { MapTemplates::PlayableNames(); }).Median() * 1e3);
        if (r < 2) {
            MapTemplates::UseFolder("Templates");
            all.Add(bench::Time(1, [] { MapTemplates::All(); }).Median() * 1e3);
            MapTemplates::UseFolder("Templates");
            ml::Engine::Get().Tick(1.0 / 60);  // frees them
        }
    }
    std::printf("layout catalogue (%zu layouts)\n", MapTemplates::Names().size());
    names.Print("names", "ms");
    playable.Print("playable names", "ms");
    all.Print("every layout read", "ms");
}

void MeasureMatchStart(const std::string& layoutName) {
    ml::GameObject* layout = MapTemplates::Find(layoutName);
    if (!layout) {
        std::printf("no layout %s\n", layoutName.c_str());
        return;
    }
    const std::string doc = bench::WatchedBattle(layoutName, 8, 40, MapData::Empty().aiDifficulty);
    bench::Samples load, place;
    for (int r = 0; r < 5; ++r) {
        // From the level select, as a player starts a match (leaving the last match is not
        // part of starting one), with a cold read of the layout each time.
        ml::Engine::Get().LoadSceneNow(GameScenes::kLevelSelect);
        ml::Engine::Get().Tick(1.0 / 60);
        MapManager::systemMaps[2] = {doc};
        MapManager::mapCategory = 2;
        MapManager::mapIndex = 0;
        MapManager::isPlayerMap = false;
        MapManager::isEditor = false;
        MapTemplates::UseFolder("Templates");
        auto t0 = bench::Clock::now();
        MapTemplates::Find(layoutName);
        auto t1 = bench::Clock::now();
        ml::Engine::Get().LoadSceneNow(GameScenes::kMatch);
        // The scene's objects start in the first frame, the map's tiles (placed by the match
        // controller's start) in the next: then every tile has found its neighbours.
        for (int f = 0; f < 3; ++f) ml::Engine::Get().Tick(1.0 / 60);
        auto t2 = bench::Clock::now();
        if (!Node::instance || !Node::instance->map || Node::instance->MapTiles().size() < 1000) {
            std::printf("the match on %s did not start\n", layoutName.c_str());
            return;
        }
        load.Add(bench::Seconds(t1 - t0) * 1e3);
        place.Add(bench::Seconds(t2 - t1) * 1e3);
    }
    std::printf("match start on %s (layout read cold each time)\n", layoutName.c_str());
    load.Print("read the layout", "ms");
    place.Print("place it, first frames", "ms");
    bench::Goal("match start, read and placed", load.Median() + place.Median(), 250, " ms");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = SelfDirectory();
    const bool quick = bench::Quick(argc, argv);
    std::string game = dir + "/../marchlands";
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--quick") != 0) game = argv[i];
    const std::string reference = dir + "/StartupReference";
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("MARCHLANDS_LOG", "info", 1);
    auto data = std::filesystem::temp_directory_path() / "marchlands-startup-bench";
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    setenv("MARCHLANDS_DATA_DIR", data.c_str(), 1);

    // 1. cold start, alternating so that both see the same machine
    constexpr int kRepeats = 31;
    bench::Samples gameStart, referenceStart, gameMiB, referenceMiB, gameLoaded, gameCpu, referenceCpu;
    RunChild({game, "--frames", "1"});  // the first run of a fresh data folder writes the save file
    for (int r = 0; r < kRepeats; ++r) {
        ChildRun ref = RunChild({reference});
        ChildRun run = RunChild({game, "--frames", "1"});
        gameLoaded.Add(RunChild({game, "--version"}).closedSeconds * 1e3);
        if (ref.firstFrameSeconds < 0 || run.firstFrameSeconds < 0) {
            std::printf("a child never showed its first frame (reference %d, game %d)\n", ref.status,
                        run.status);
            return 1;
        }
        referenceStart.Add(ref.firstFrameSeconds * 1e3);
        gameStart.Add(run.firstFrameSeconds * 1e3);
        referenceMiB.Add(ref.peakMiB);
        gameMiB.Add(run.peakMiB);
        referenceCpu.Add(ref.cpuSeconds * 1e3);
        gameCpu.Add(run.cpuSeconds * 1e3);
    }
    std::printf("cold start to the first presented frame (1280x720)\n");
    referenceStart.Print("minimal SDL program", "ms");
    gameStart.Print("game, main menu", "ms");
    gameLoaded.Print("game, --version (libraries)", "ms");
    const double startRatio = gameStart.Median() / referenceStart.Median();
    bench::Goal("cold start, game / reference", startRatio, 4);
    referenceCpu.Print("CPU time, reference", "ms");
    gameCpu.Print("CPU time, game (1 frame)", "ms");
    referenceMiB.Print("peak memory, reference", "MiB");
    gameMiB.Print("peak memory, game menu", "MiB");

    // 3. memory over a longer run at full HD, with the screenshot at the end: the menu playing,
    // and the watched battle on all counties
    const std::string shot = (data / "shot.png").string();
    ChildRun menu = RunChild({game, "--size", "1920x1080", "--screenshot", shot, "--frames", "120"});
    ChildRun battle =
        RunChild({game, "--size", "1920x1080", "--screenshot", shot, "--frames", "120", "--level", "2:5"});
    std::printf("peak memory at 1920x1080, 120 frames and a screenshot\n");
    bench::Goal("menu", menu.peakMiB, 36, " MiB");
    bench::Goal("Counties at War battle", battle.peakMiB, 80, " MiB");
    // The wall time to the first frame, and the CPU time of the whole run, which a busy
    // machine's waits do not lengthen.
    bench::Gated("first-frame.reference", gameStart, referenceStart);
    bench::Gated("cpu.reference", gameCpu, referenceCpu);
    bench::Gated("menu-memory.reference", menu.peakMiB / referenceMiB.Median());
    if (quick) return bench::ExitCode();

    // 2. the layouts and the match start, in this process
    ConfigureGamePlatform();
    ml::Log::BeginCapture();
    GameScenes::RegisterAll();
    GameScenes::CreateRunLongObjects();
    ml::Engine::Get().Tick(1.0 / 60);
    MeasureCatalogue();
    MeasureMatchStart("US Counties");
    return bench::ExitCode();
}

#endif
