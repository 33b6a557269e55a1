// What drawing costs, per frame, present included: the main menu, the campaign maps (Every
// County, the 3,141-county map, among them), the biggest battle at its start and the heavier
// twelve-team battle over every county in full swing. The frames run as in the game (the
// simulation moves between them, tiles change colour, numbers change); only the render phase is
// timed. Two references are measured in the same run:
//  - the floor: a bare SDL program's clear and present of an empty frame (in a window: one of its
//    own, made with SDL's defaults; the game's window picks a cheaper framebuffer on software,
//    whose own clear and present is printed as "present");
//  - the replay: the vertices and draw calls the game sends for the same picture (recorded from
//    a frame drawn plainly, every triangle as it is), sent again to SDL in the fewest calls (one
//    per texture and blending), cleared and presented: the cost of drawing this picture at all.
// Game frames and replays alternate in blocks, so a busy machine weighs on both alike.
//
//   RenderBench [--renderer software|opengl] [--size WxH] [--window] [--quick]
//               [--battle-frames N] [--screenshots DIR] [--off NAME,...]
// --window draws into a real window (run it under Xvfb: scripts/bench does), where the present
// copies the picture out; without it the offscreen driver is used (software only). --quick is
// the gate's short run (scripts/bench --check). --screenshots saves seeded pictures of the same
// scenes instead, each named after what it shows, for marchlands-image-diff between two builds.
// --off turns renderer shortcuts off (land, flat, scratch, discs, banding, canvas, opaque, all).
// Exits 1 when a goal is missed: the game's frame at most 1.5x the replay for the menu, Every
// County and the heavy battle, and on the software renderer in a window at 1920x1080 a frame
// inside 60 fps (measured as a share of the floor, see kFloorAt60).

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchStats.h"
#include "maps/MapData.h"
#include "maps/MapManager.h"
#include "match/CameraZoom.h"
#include "match/Node.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Renderer.h"
#include "platform/Time.h"
#include "platform/sdl/SdlBackend.h"
#include "scenes/GameScenes.h"
#include "scenes/GameSetup.h"
#include "simulation/MovingPopulation.h"

namespace {

constexpr double kStep = 1.0 / 60;
// The game's frame over the replay of its own draw calls.
constexpr double kReplayGoal = 1.5;
// 60 fps on the software renderer at 1920x1080: the floor (clear and present in a window) is
// 7.9-8.4 ms on the machine the goal was set on, so a 16.7 ms frame is this many floors.
constexpr double kFloorAt60 = 16.667 / 8.15;

struct Options {
    std::string renderer = "software";
    int width = 1920, height = 1080;
    bool window = false, quick = false;
    int battleFrames = 0;  // 0: as the run's length gives
    int bareFloor = 0;     // --bare-floor N: only the floor's frames, in a process of their own
    std::string screenshots;
    ml::SceneRenderer::Shortcuts shortcuts;  // --off NAME,NAME turns some off
};

// The renderer's shortcuts by the names --off takes.
bool TurnOff(const std::string& list, ml::SceneRenderer::Shortcuts& s) {
    using S = ml::SceneRenderer::Shortcuts;
    const std::pair<const char*, bool S::*> names[] = {
        {"land", &S::landCache},        {"flat", &S::flatColours}, {"scratch", &S::scratchBlending},
        {"discs", &S::discGroups},      {"banding", &S::banding},  {"canvas", &S::canvasWalk},
        {"opaque", &S::unblendedOpaque}};
    size_t at = 0;
    while (at <= list.size()) {
        const size_t comma = std::min(list.find(',', at), list.size());
        const std::string name = list.substr(at, comma - at);
        bool known = false;
        for (const auto& [n, member] : names)
            if (name == n || name == "all") s.*member = false, known = true;
        if (!known) return false;
        at = comma + 1;
    }
    return true;
}
Options options;

using Draws = std::vector<ml::SceneRenderer::RecordedDraw>;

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
    ml::SceneRenderer& Scene() const { return inner_->Scene(); }

    bool draw = true;
    bench::Samples* samples = nullptr;
    int landRedrawn = 0, landPatched = 0;  // measured frames that drew the cached land again

private:
    std::unique_ptr<ml::SdlBackend> inner_;
};

TimedBackend* backend = nullptr;

void Warm(int frames) {
    for (int f = 0; f < frames; ++f) ml::Engine::Get().Tick(kStep);
}

// Milliseconds per empty frame of `r`: a clear and a present.
void EmptyFrames(SDL_Renderer* r, int frames, bench::Samples& ms) {
    for (int f = 0; f < frames; ++f) {
        auto t0 = bench::Clock::now();
        SDL_SetRenderDrawColor(r, 20, 23, 31, 255);
        SDL_RenderClear(r);
        SDL_RenderPresent(r);
        ms.Add(bench::Seconds(bench::Clock::now() - t0) * 1e3);
    }
}

// The floor: empty frames of a bare SDL program. In a window that is this program started again
// with --bare-floor: SDL picks a window's framebuffer once per process, and the game's choice
// would otherwise be the floor's too. Offscreen, the game's own renderer is the bare one.
void FloorFrames(int frames, bench::Samples& ms) {
    if (!options.window) return EmptyFrames(backend->Renderer(), frames, ms);
    char command[200];
    std::snprintf(command, sizeof command, "/proc/%d/exe --window --bare-floor %d --renderer %s --size %dx%d",
                  int(::getpid()), frames, options.renderer.c_str(), options.width, options.height);
    FILE* child = ::popen(command, "r");
    if (!child) return;
    double sample = 0;
    while (std::fscanf(child, "%lf", &sample) == 1) ms.Add(sample);
    ::pclose(child);
}

// --bare-floor N: a bare SDL program's window, N empty frames, each one's milliseconds printed.
int BareFloor(int frames) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* w = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                     options.height, SDL_WINDOW_SHOWN);
    SDL_Renderer* r = w ? SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!r) return std::fprintf(stderr, "no window for the floor: %s\n", SDL_GetError()), 1;
    SDL_PumpEvents();
    bench::Samples ms;
    EmptyFrames(r, frames, ms);
    for (double v : ms.Values()) std::printf("%.4f\n", v);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}

// One frame's draw calls gathered into the fewest: all triangles of one texture (or none) and
// blending in one call, the opaque untextured ones first.
struct Replay {
    struct Call {
        SDL_Texture* texture;
        bool blended;
        std::vector<SDL_Vertex> vertices;
    };
    std::vector<Call> calls;
    size_t recordedCalls = 0, vertices = 0;
    // Pixels the recorded triangles cover, overdraw counted: opaque untextured, translucent
    // untextured (blended), textured (blended through their texture); what fill rate pays for.
    double opaquePixels = 0, blendedPixels = 0, texturedPixels = 0;
};

Replay Gather(const Draws& draws) {
    Replay replay;
    std::map<std::pair<SDL_Texture*, bool>, size_t> at;
    replay.calls.push_back({nullptr, false, {}});
    at[{nullptr, false}] = 0;
    auto add = [&](SDL_Texture* texture, bool blended, const SDL_Vertex* v, size_t n) {
        auto [it, added] = at.try_emplace({texture, blended}, replay.calls.size());
        if (added) replay.calls.push_back({texture, blended, {}});
        replay.calls[it->second].vertices.insert(replay.calls[it->second].vertices.end(), v, v + n);
    };
    for (const auto& d : draws) {
        replay.vertices += d.vertices.size();
        for (size_t t = 0; t + 3 <= d.vertices.size(); t += 3) {
            const SDL_FPoint a = d.vertices[t].position, b = d.vertices[t + 1].position,
                             c = d.vertices[t + 2].position;
            const double area =
                std::fabs(double(b.x - a.x) * (c.y - a.y) - double(b.y - a.y) * (c.x - a.x)) / 2;
            const bool translucent = d.vertices[t].color.a < 255 || d.vertices[t + 1].color.a < 255 ||
                                     d.vertices[t + 2].color.a < 255;
            (d.texture                  ? replay.texturedPixels
             : d.blended && translucent ? replay.blendedPixels
                                        : replay.opaquePixels) += area;
        }
        if (d.texture) {
            add(d.texture, true, d.vertices.data(), d.vertices.size());
            continue;
        }
        // An opaque triangle blended or not gives the same pixels: only translucent ones blend.
        for (size_t t = 0; t + 3 <= d.vertices.size(); t += 3) {
            const SDL_Vertex* v = d.vertices.data() + t;
            const bool translucent = v[0].color.a < 255 || v[1].color.a < 255 || v[2].color.a < 255;
            add(nullptr, d.blended && translucent, v, 3);
        }
    }
    replay.recordedCalls = draws.size();
    return replay;
}

void ReplayFrames(const Replay& replay, int frames, bench::Samples& ms) {
    SDL_Renderer* r = backend->Renderer();
    for (const Replay::Call& c : replay.calls)
        if (c.texture)
            SDL_SetTextureColorMod(c.texture, 255, 255, 255), SDL_SetTextureAlphaMod(c.texture, 255);
    for (int f = 0; f < frames; ++f) {
        auto t0 = bench::Clock::now();
        SDL_RenderSetClipRect(r, nullptr);
        SDL_SetRenderDrawColor(r, 20, 23, 31, 255);
        SDL_RenderClear(r);
        for (const Replay::Call& c : replay.calls) {
            if (c.vertices.empty()) continue;
            if (!c.texture)
                SDL_SetRenderDrawBlendMode(r, c.blended ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
            SDL_RenderGeometry(r, c.texture, c.vertices.data(), int(c.vertices.size()), nullptr, 0);
        }
        SDL_RenderPresent(r);
        ms.Add(bench::Seconds(bench::Clock::now() - t0) * 1e3);
    }
}

size_t Units() {
    size_t n = 0;
    if (Node* node = Node::instance.Get())
        for (auto& h : node->movingPopulations) n += h ? 1 : 0;
    return n;
}

struct Row {
    std::string name, key;  // key: the gate's name for it, empty when it has none
    bool goal = false;      // held to the replay goal
    bench::Samples frames, replay;
    int landRedrawn = 0, landPatched = 0;
    size_t recordedCalls = 0, replayCalls = 0, vertices = 0;
    double opaquePixels = 0, blendedPixels = 0, texturedPixels = 0;
};

// `blocks` times: `perBlock` game frames, one frame recorded, `perBlock` replays of it. The
// replays run right after the recorded frame, while every texture it used is still alive.
// The whole map in view, as the match's own camera shows it: a big map opens zoomed on the
// player's lands, and the measured picture stays the all-counties one whatever the opening view.
void WholeMapView() {
    if (ml::Camera* cam = ml::Camera::main())
        if (auto* zoom = cam->GetComponent<CameraZoom>()) {
            zoom->zoom = 1;
            zoom->offset = {0, 0};
            Warm(10);
        }
}

Row Measure(const std::string& name, const std::string& key, bool goal, int blocks, int perBlock) {
    Row row;
    row.name = name;
    row.key = key;
    row.goal = goal;
    backend->landRedrawn = backend->landPatched = 0;
    for (int b = 0; b < blocks; ++b) {
        backend->samples = &row.frames;
        Warm(perBlock);
        backend->samples = nullptr;
        Draws draws;
        backend->Scene().RecordDraws(&draws);
        Warm(1);
        backend->Scene().RecordDraws(nullptr);
        Replay replay = Gather(draws);
        ReplayFrames(replay, perBlock, row.replay);
        row.recordedCalls = replay.recordedCalls;
        row.vertices = replay.vertices;
        row.opaquePixels = replay.opaquePixels, row.blendedPixels = replay.blendedPixels;
        row.texturedPixels = replay.texturedPixels;
        row.replayCalls = 0;
        for (const auto& c : replay.calls) row.replayCalls += c.vertices.empty() ? 0 : 1;
    }
    row.landRedrawn = backend->landRedrawn;
    row.landPatched = backend->landPatched;
    return row;
}

// The catalogue's index of the map called `name` in `category`, or -1.
int Level(int category, const std::string& name) {
    const auto& maps = MapManager::systemMaps[size_t(category)];
    for (size_t i = 0; i < maps.size(); ++i)
        if (MapData::Parse(maps[i]).mapName == name) return int(i);
    return -1;
}

// "Every County" -> "every-county"
std::string FileName(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += char(std::tolower(static_cast<unsigned char>(c)));
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    return out;
}

// Lets the battle get going without drawing, at eight times the speed, until the number of
// units in flight has stopped growing for a while; then it is drawn there at normal speed.
std::string ToPeak() {
    backend->draw = false;
    ml::Time::timeScale = 8;
    size_t peak = 0;
    int peakFrame = 0;
    for (int f = 0; f < 60 * 240 && f < peakFrame + 60 * 4; ++f) {
        ml::Engine::Get().Tick(kStep);
        if (Units() > peak) peak = Units(), peakFrame = f;
    }
    ml::Time::timeScale = 1;
    backend->draw = true;
    Warm(5);
    char note[120];
    std::snprintf(note, sizeof note, "%zu units in flight (peak %zu after %d frames at 8x)", Units(), peak,
                  peakFrame);
    return note;
}

std::optional<std::string> HeavyBattle() {
    return ml::Files::ReadAll(MARCHLANDS_BENCH_DATA "/CountiesAtWarSpread.json", 64 << 20);
}

// Seeded pictures of the scenes, each after a fixed number of drawn frames, named after what
// they show.
bool SaveScreenshots(const std::filesystem::path& dir) {
    struct Shot {
        std::string map;  // empty: the main menu
        int category, frames;
        std::string file;  // empty: named after the map
    };
    const Shot shots[] = {{"", -1, 60, "menu.png"},
                          {"Pacific Coast", 0, 60, ""},
                          {"Known World", 0, 60, ""},
                          {"Every County", 0, 60, ""},
                          {"Counties at War", 2, 3, "counties-at-war-start.png"},
                          {"Counties at War", 2, 600, "counties-at-war-600-frames.png"}};
    std::filesystem::create_directories(dir);
    bool ok = true;
    for (const Shot& shot : shots) {
        // (the menu comes first: the catalogue of maps is read by the time a map is looked up)
        const int level = shot.map.empty() ? 0 : Level(shot.category, shot.map);
        const std::string file = shot.file.empty() ? FileName(shot.map) + ".png" : shot.file;
        if (level < 0) {
            std::printf("FAILED %s: no map %s\n", file.c_str(), shot.map.c_str());
            ok = false;
            continue;
        }
        ml::Random::InitState(7);
        if (shot.map.empty())
            GameScenes::Boot();
        else
            GameScenes::BootToMatch(shot.category, level);
        Warm(shot.frames);
        std::string path = (dir / file).string();
        bool saved = backend->SaveScreenshot(path);
        std::printf("%s %s\n", saved ? "saved" : "FAILED", path.c_str());
        ok = ok && saved;
    }
    // The heavy battle at its peak, over a thousand units in flight.
    std::optional<std::string> heavy = HeavyBattle();
    if (!heavy) return false;
    auto& battles = MapManager::systemMaps[2];
    battles.push_back(*heavy);
    ml::Random::InitState(7);
    GameScenes::BootToMatch(2, int(battles.size()) - 1);
    ToPeak();
    const std::string path = (dir / "heavy-battle-peak.png").string();
    const bool saved = backend->SaveScreenshot(path);
    std::printf("%s %s (%zu units in flight)\n", saved ? "saved" : "FAILED", path.c_str(), Units());
    battles.pop_back();
    return ok && saved;
}

bool ParseOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--quick") {
            options.quick = true;
        } else if (a == "--window") {
            options.window = true;
        } else if (a == "--renderer" && more) {
            options.renderer = argv[++i];
            if (options.renderer != "software" && options.renderer != "opengl") return false;
        } else if (a == "--size" && more) {
            if (std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) != 2 || options.width < 64 ||
                options.height < 64)
                return false;
        } else if (a == "--battle-frames" && more) {
            options.battleFrames = std::max(1, std::atoi(argv[++i]));  // more of the busy battle (profiling)
        } else if (a == "--off" && more) {
            if (!TurnOff(argv[++i], options.shortcuts)) return false;
        } else if (a == "--bare-floor" && more) {
            options.bareFloor = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--screenshots" && more) {
            options.screenshots = argv[++i];
        } else {
            return false;
        }
    }
    return options.window || options.renderer == "software";
}

void Report(const Row& row, double floor) {
    std::printf("%s\n", row.name.c_str());
    row.frames.Print("game frame", "ms");
    row.replay.Print("replay of its draw calls", "ms");
    const double frame = row.frames.Median();
    std::printf("  %-28s %.0f fps; %.2fx the replay, %.2fx the floor\n", "", 1000 / frame,
                frame / row.replay.Median(), frame / floor);
    std::printf("  %-28s %zu draw calls, %zu vertices recorded; replayed in %zu calls\n", "",
                row.recordedCalls, row.vertices, row.replayCalls);
    const double screen = double(options.width) * options.height;
    std::printf("  %-28s pixels drawn: %.2f screens opaque, %.2f blended, %.2f textured\n", "",
                row.opaquePixels / screen, row.blendedPixels / screen, row.texturedPixels / screen);
    std::printf("  %-28s land drawn again in full in %d, in parts in %d of %zu frames\n", "", row.landRedrawn,
                row.landPatched, row.frames.Count());
}

}  // namespace

int main(int argc, char** argv) {
    if (!ParseOptions(argc, argv)) {
        std::fprintf(stderr,
                     "usage: RenderBench [--renderer software|opengl] [--size WxH] [--window] [--quick]\n"
                     "                   [--battle-frames N] [--screenshots DIR]\n"
                     "                   [--off land,flat,scratch,discs,banding,canvas,opaque|all]\n"
                     "(the OpenGL renderer needs --window)\n");
        return 2;
    }
    if (!options.window) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, options.renderer.c_str());
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (options.bareFloor) return BareFloor(options.bareFloor);
    ConfigureGamePlatform();
    // A data folder of this run's own: two runs at once would otherwise see each other's lock.
    auto dir = std::filesystem::temp_directory_path() /
               ("marchlands-render-bench-data-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    setenv("MARCHLANDS_DATA_DIR", dir.c_str(), 1);
    ml::Log::BeginCapture();  // the scenes' log lines are not the point here

    ml::SdlBackendOptions sdlOptions;
    sdlOptions.width = options.width;
    sdlOptions.height = options.height;
    sdlOptions.hidden = !options.window;
    sdlOptions.resizable = false;
    sdlOptions.audio = false;
    auto sdl = ml::SdlBackend::Create(sdlOptions);
    if (!sdl) {
        std::fprintf(stderr, "no SDL window%s\n", options.window ? " (is there a display?)" : "");
        return 1;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdl->Renderer(), &info);
    if (options.renderer != (info.name ? info.name : "")) {
        std::fprintf(stderr, "asked for the %s renderer, SDL gave %s\n", options.renderer.c_str(),
                     info.name ? info.name : "none");
        return 1;
    }
    sdl->Scene().SetShortcuts(options.shortcuts);
    auto timed = std::make_unique<TimedBackend>(std::move(sdl));
    backend = timed.get();
    ml::Engine& engine = ml::Engine::Get();
    engine.SetBackend(std::move(timed));
    GameScenes::RegisterAll();
    auto finish = [&](int code) {
        ml::Log::EndCapture();
        engine.Shutdown();
        std::filesystem::remove_all(dir);
        return code;
    };
    if (!options.screenshots.empty()) return finish(SaveScreenshots(options.screenshots) ? 0 : 1);

    std::printf("draw + present per frame, %s renderer, %dx%d, %s\n", info.name, options.width,
                options.height, options.window ? "in a window" : "offscreen");
    const int blocks = options.quick ? 3 : 6, perBlock = 20;
    std::vector<Row> rows;
    bench::Samples floor, present;
    FloorFrames(blocks * perBlock / 2, floor);
    EmptyFrames(backend->Renderer(), blocks * perBlock / 2, present);

    ml::Random::InitState(7);
    GameScenes::Boot();
    Warm(30);
    rows.push_back(Measure("main menu", "menu", true, blocks, perBlock));

    const int everyCounty = Level(0, "Every County");
    if (everyCounty >= 0) {
        GameScenes::BootToMatch(0, everyCounty);
        Warm(30);
        WholeMapView();
        rows.push_back(Measure("Every County (campaign)", "every-county", true, blocks, perBlock));
    }

    bench::Samples campaignMedians;
    std::string slowestName;
    double slowest = 0;
    std::vector<std::string> notes;
    if (!options.quick) {
        // Every campaign map, a short run each: the slowest one matters.
        const int levels = int(MapManager::systemMaps[0].size());
        for (int level = 0; level < levels; ++level) {
            GameScenes::BootToMatch(0, level);
            Warm(10);
            bench::Samples s;
            backend->samples = &s;
            Warm(30);
            backend->samples = nullptr;
            campaignMedians.Add(s.Median());
            if (s.Median() > slowest)
                slowest = s.Median(),
                slowestName = MapData::Parse(MapManager::systemMaps[0][size_t(level)]).mapName;
        }
        const int counties = Level(2, "Counties at War");
        if (counties >= 0) {
            ml::Random::InitState(7);
            GameScenes::BootToMatch(2, counties);
            Warm(3);
            rows.push_back(Measure("Counties at War at its start", "", false, blocks, perBlock));
            notes.push_back("Counties at War at its peak: " + ToPeak());
            rows.push_back(Measure("Counties at War at its peak", "", false, blocks, perBlock));
        }
    }

    // The heavier twelve-team battle over every county that "Counties at War" was before its
    // rebalancing (bench/data/CountiesAtWarSpread.json, ~1,100 units in flight at its peak).
    if (std::optional<std::string> spread = HeavyBattle()) {
        auto& battles = MapManager::systemMaps[2];
        battles.push_back(*spread);
        ml::Random::InitState(7);
        GameScenes::BootToMatch(2, int(battles.size()) - 1);
        Warm(3);
        notes.push_back("heavy battle: " + ToPeak());
        const int battleBlocks =
            options.battleFrames ? (options.battleFrames + perBlock - 1) / perBlock : blocks;
        rows.push_back(Measure("heavy battle at its peak", "battle", true, battleBlocks, perBlock));
        battles.pop_back();
    } else {
        std::printf("no %s\n", MARCHLANDS_BENCH_DATA "/CountiesAtWarSpread.json");
        return finish(1);
    }
    EmptyFrames(backend->Renderer(), blocks * perBlock / 2, present);
    FloorFrames(blocks * perBlock / 2, floor);
    if (floor.Empty()) return finish(3);

    std::printf("\n");
    floor.Print("floor: clear and present", "ms");
    if (options.window) present.Print("present: the game's own", "ms");
    const double floorMs = floor.Median();
    for (const Row& row : rows) Report(row, floorMs);
    for (const std::string& note : notes) std::printf("  %s\n", note.c_str());
    if (!campaignMedians.Empty()) {
        campaignMedians.Print("campaign maps, medians", "ms");
        std::printf("  %-28s slowest %s: %.3f ms, %.1fx the floor\n", "", slowestName.c_str(), slowest,
                    slowest / floorMs);
    }

    std::printf("\n");
    const bool sixtyGoal =
        options.window && options.renderer == "software" && options.width == 1920 && options.height == 1080;
    for (const Row& row : rows) {
        const double frame = row.frames.Median();
        if (row.goal)
            bench::Goal((row.name + ", frame / replay").c_str(), frame / row.replay.Median(), kReplayGoal);
        if (row.goal && sixtyGoal)
            bench::Goal((row.name + ", frame / floor (60 fps)").c_str(), frame / floorMs, kFloorAt60);
    }
    for (const Row& row : rows) {
        if (row.key.empty()) continue;
        bench::Gated(("render." + row.key + ".replay").c_str(), row.frames, row.replay);
        bench::Gated(("render." + row.key + ".floor").c_str(), row.frames, floor);
    }
    return finish(bench::ExitCode());
}
