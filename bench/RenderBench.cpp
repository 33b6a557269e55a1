// What drawing costs on SDL's software renderer (the offscreen video driver) at 1920x1080: the
// scene renderer's draw plus the present, per frame, for the main menu, the campaign maps, the
// biggest layout at the start of its AI battle and the same battle once it is in full swing.
// The frames run as in the game (the simulation moves between them, tiles change colour, numbers
// change); only the render phase is timed. The reference is the least a frame can cost on this
// renderer, measured in the same run: clearing and presenting an empty frame.
//
// `--battle-frames N` draws N frames of the busy battle instead of 60 (for a profiler).
// `RenderBench --screenshots DIR` instead saves seeded screenshots of the same scenes (every frame
// drawn on the way), so that pictures from two builds can be compared pixel by pixel with
// marchlands-image-diff.

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchStats.h"
#include "maps/MapManager.h"
#include "match/Node.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Renderer.h"
#include "platform/Time.h"
#include "platform/sdl/SdlBackend.h"
#include "scenes/GameScenes.h"
#include "scenes/GameSetup.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kStep = 1.0 / 60;

// The SDL back end with its render phase timed; drawing can be switched off to fast-forward.
class TimedBackend : public ml::Backend {
public:
    explicit TimedBackend(std::unique_ptr<ml::SdlBackend> inner) : inner_(std::move(inner)) {}
    void PollEvents() override { inner_->PollEvents(); }
    void Render() override {
        if (!draw) return;
        auto t0 = bench::Clock::now();
        inner_->Render();
        if (!samples) return;
        samples->Add(bench::Seconds(bench::Clock::now() - t0) * 1e3);
        const ml::SceneRenderer::LandStats& land = inner_->Scene().LastLandStats();
        landRedrawn += land.redrawn ? 1 : 0;
        landPatched += !land.redrawn && land.regions > 0 ? 1 : 0;
    }
    double Now() const override { return inner_->Now(); }
    void SleepFor(double seconds) override { inner_->SleepFor(seconds); }
    bool SaveScreenshot(const std::string& path) override { return inner_->SaveScreenshot(path); }
    bool IsHeadless() const override { return false; }
    SDL_Renderer* Renderer() const { return inner_->Renderer(); }

    bool draw = true;
    bench::Samples* samples = nullptr;
    int landRedrawn = 0, landPatched = 0;  // measured frames that drew the cached land again

private:
    std::unique_ptr<ml::SdlBackend> inner_;
};

TimedBackend* backend = nullptr;

// Milliseconds of render phase over `frames` game frames.
bench::Samples MeasureFrames(int frames) {
    bench::Samples s;
    backend->samples = &s;
    backend->landRedrawn = backend->landPatched = 0;
    for (int f = 0; f < frames; ++f) ml::Engine::Get().Tick(kStep);
    backend->samples = nullptr;
    return s;
}

void Warm(int frames) {
    for (int f = 0; f < frames; ++f) ml::Engine::Get().Tick(kStep);
}

// Milliseconds per empty frame: a clear and a present.
bench::Samples EmptyFrames(int frames) {
    SDL_Renderer* r = backend->Renderer();
    bench::Samples ms;
    for (int f = 0; f < frames; ++f) {
        auto t0 = bench::Clock::now();
        SDL_SetRenderDrawColor(r, 20, 23, 31, 255);
        SDL_RenderClear(r);
        SDL_RenderPresent(r);
        ms.Add(bench::Seconds(bench::Clock::now() - t0) * 1e3);
    }
    return ms;
}

size_t Units() {
    return Node::instance ? Node::instance->movingPopulations.size() : 0;
}

struct Row {
    std::string name;
    bench::Samples samples;
    int landRedrawn = 0, landPatched = 0;
};

Row Measure(const std::string& name, int frames) {
    Row row{name, MeasureFrames(frames)};
    row.landRedrawn = backend->landRedrawn;
    row.landPatched = backend->landPatched;
    return row;
}

void Report(const Row& row, double reference) {
    row.samples.Print(row.name.c_str(), "ms");
    std::printf("  %-28s %.1fx the empty frame, %.0f%% of a 16.7 ms frame\n", "",
                row.samples.Median() / reference, row.samples.Median() / 16.667 * 100);
    std::printf("  %-28s land drawn again in full in %d, in parts in %d of %zu frames\n", "", row.landRedrawn,
                row.landPatched, row.samples.Count());
}

// One picture per scene, each after a fixed number of drawn frames from a fixed seed.
bool SaveScreenshots(const std::filesystem::path& dir) {
    struct Shot {
        const char* file;
        int category, level, frames;
    };
    const Shot shots[] = {{"menu.png", -1, 0, 60},
                          {"pacific-coast.png", 0, 1, 60},
                          {"known-world.png", 0, 25, 30},
                          {"counties-start.png", 2, 5, 3},
                          {"counties-at-war.png", 2, 5, 600}};
    std::filesystem::create_directories(dir);
    bool ok = true;
    for (const Shot& shot : shots) {
        ml::Random::InitState(7);
        if (shot.category < 0)
            GameScenes::Boot();
        else
            GameScenes::BootToMatch(shot.category, shot.level);
        Warm(shot.frames);
        std::string path = (dir / shot.file).string();
        bool saved = backend->SaveScreenshot(path);
        std::printf("%s %s\n", saved ? "saved" : "FAILED", path.c_str());
        ok = ok && saved;
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::string screenshotDir;
    int battleFrames = 60;
    if (argc == 3 && std::string(argv[1]) == "--screenshots") {
        screenshotDir = argv[2];
    } else if (argc == 3 && std::string(argv[1]) == "--battle-frames") {
        battleFrames = std::max(1, std::atoi(argv[2]));  // more of the busy battle (profiling)
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: RenderBench [--screenshots DIR | --battle-frames N]\n");
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ConfigureGamePlatform();
    // A data folder of this run's own: two runs at once would otherwise see each other's lock.
    auto dir = std::filesystem::temp_directory_path() /
               ("marchlands-render-bench-data-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    setenv("MARCHLANDS_DATA_DIR", dir.c_str(), 1);
    ml::Log::BeginCapture();  // the scenes' log lines are not the point here

    ml::SdlBackendOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.hidden = true;
    options.audio = false;
    auto sdl = ml::SdlBackend::Create(options);
    if (!sdl) {
        std::fprintf(stderr, "no SDL window on the offscreen driver\n");
        return 1;
    }
    auto timed = std::make_unique<TimedBackend>(std::move(sdl));
    backend = timed.get();
    ml::Engine& engine = ml::Engine::Get();
    engine.SetBackend(std::move(timed));
    GameScenes::RegisterAll();
    if (!screenshotDir.empty()) {
        bool ok = SaveScreenshots(screenshotDir);
        ml::Log::EndCapture();
        engine.Shutdown();
        std::filesystem::remove_all(dir);
        return ok ? 0 : 1;
    }

    std::printf("draw + present per frame, software renderer, %dx%d\n", kWidth, kHeight);
    std::vector<Row> rows;
    bench::Samples empty = EmptyFrames(200);

    ml::Random::InitState(7);
    GameScenes::Boot();
    Warm(30);
    rows.push_back(Measure("main menu", 120));

    GameScenes::BootToMatch(0, 1);
    Warm(30);
    rows.push_back(Measure("Pacific Coast (0:1)", 120));

    // Every campaign map, a short run each: the slowest one matters.
    bench::Samples campaignMedians;
    std::string slowestName;
    double slowest = 0;
    int campaignLevels = int(MapManager::systemMaps[0].size());
    for (int level = 0; level < campaignLevels; ++level) {
        GameScenes::BootToMatch(0, level);
        Warm(10);
        double median = MeasureFrames(30).Median();
        campaignMedians.Add(median);
        if (median > slowest) slowest = median, slowestName = "campaign 0:" + std::to_string(level);
    }

    ml::Random::InitState(7);
    GameScenes::BootToMatch(2, 5);
    Warm(3);
    rows.push_back(Measure("US Counties at start (2:5)", 60));

    // The shipped battle at its peak, then the heavier twelve-team battle over every county that
    // it was before its rebalancing (bench/data/CountiesAtWarSpread.json, ~1,100 units).
    std::vector<std::string> peakNotes;
    auto atPeak = [&](const std::string& name) {
        // Let the battle get going without drawing, at eight times the speed, until the number
        // of units in flight has stopped growing for a while; then draw there at normal speed.
        backend->draw = false;
        ml::Time::timeScale = 8;
        size_t peak = 0;
        int peakFrame = 0;
        for (int f = 0; f < 60 * 240 && f < peakFrame + 60 * 4; ++f) {
            engine.Tick(kStep);
            if (Units() > peak) peak = Units(), peakFrame = f;
        }
        ml::Time::timeScale = 1;
        backend->draw = true;
        Warm(5);
        size_t unitsBefore = Units();
        rows.push_back(Measure(name, battleFrames));
        char note[160];
        std::snprintf(note, sizeof note, "%s: %zu to %zu units in flight (peak %zu after %d frames at 8x)",
                      name.c_str(), unitsBefore, Units(), peak, peakFrame);
        peakNotes.push_back(note);
    };
    atPeak("Counties at War, peak");
    if (std::optional<std::string> spread =
            ml::Files::ReadAll(MARCHLANDS_BENCH_DATA "/CountiesAtWarSpread.json", 64 << 20)) {
        auto& battles = MapManager::systemMaps[2];
        battles.push_back(*spread);
        ml::Random::InitState(7);
        GameScenes::BootToMatch(2, int(battles.size()) - 1);
        Warm(3);
        atPeak("12 teams on every county, peak");
        battles.pop_back();
    }

    std::printf("\n");
    empty.Print("empty frame (reference)", "ms");
    double reference = empty.Median();
    for (const Row& row : rows) Report(row, reference);
    for (const std::string& note : peakNotes) std::printf("  %s\n", note.c_str());
    campaignMedians.Print("campaign maps, medians", "ms");
    std::printf("  %-28s slowest %s: %.3f ms, %.1fx the empty frame\n", "", slowestName.c_str(), slowest,
                slowest / reference);
    ml::Log::EndCapture();
    engine.Shutdown();
    std::filesystem::remove_all(dir);
    return 0;
}
