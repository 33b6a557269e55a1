#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "maps/MapManager.h"
#include "menus/DesktopControls.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/sdl/PngTexture.h"
#include "platform/sdl/SdlBackend.h"
#include "scenes/GameScenes.h"
#include "scenes/GameSetup.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

#include "app/WebProbe.h"
#include "platform/Notifications.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "platform/web/WebPage.h"
#endif

#ifndef MARCHLANDS_VERSION
#error "MARCHLANDS_VERSION comes from the project version in CMake"
#endif

namespace {

// Exit codes: 0 the game ran (or the screenshot was saved, or --help/--version), 1 the window,
// renderer or screenshot failed, 2 the command line was not understood or the game's data
// folder is missing or incomplete.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitDamagedInstall = 2;

// What every installation holds; without one of them the game would start with no maps, no
// texts or no letters.
const std::vector<std::string> kRequiredResources = {
    "Maps/Campaign", "Templates", "Translations/Translations.csv", "Fonts/FallbackSans-Regular.ttf"};

// What the main menu shows of Resources/Images.
constexpr const char* kMainMenuImages[] = {"Images/Logo", "Images/Coin"};

constexpr const char* kUsage =
    "usage: marchlands [--screenshot <file.png> [--frames N]] [--size WxH] [--level C:I] [--seed S] "
    "[--fast-forward N] [--verbose]\n";

void PrintHelp() {
    std::cout
        << kUsage
        << "\n"
           "A real-time territory-conquest game.\n"
           "\n"
           "  --size WxH             window size in pixels\n"
           "  --level C:I            open level I of category C (0 campaign, 1 elections, 2 AI battles)\n"
           "  --seed S               start the first match's random state from S (a whole number),\n"
           "                         as the balance tool's seeds do\n"
           "  --screenshot FILE.png  render offscreen, save the last frame and exit\n"
           "  --frames N             frames to render before the screenshot (default 3); without\n"
           "                         --screenshot, render N frames and exit\n"
           "  --fast-forward N       first play N frames undrawn at eight times the speed\n"
           "                         (benchmarks: a battle at its busiest)\n"
           "  --verbose              print the log's information lines too\n"
           "  --help                 show this text and exit\n"
           "  --version              show the version and exit\n"
           "\n"
           "Environment: MARCHLANDS_DATA_DIR (save folder, default under XDG_DATA_HOME),\n"
           "MARCHLANDS_RESOURCES (the Resources folder), MARCHLANDS_LOCALE (language),\n"
           "MARCHLANDS_MAP_SERVER (map server host), MARCHLANDS_MAP_SERVER_PORT and\n"
           "MARCHLANDS_MESSAGE_SERVER_PORT (its ports), MARCHLANDS_MAP_SERVER_CA (a certificate\n"
           "authority to trust besides the system's), MARCHLANDS_DEVELOPER=1 (developer controls),\n"
           "MARCHLANDS_LOG=info (information lines of the log, as --verbose).\n"
           "\n"
           "Exit status: 0 success, 1 the window, renderer or screenshot failed,\n"
           "2 the command line was not understood or the game's data folder is missing\n"
           "or incomplete.\n";
}

int Usage() {
    std::cerr << kUsage << "Try 'marchlands --help' for more.\n";
    return kExitUsage;
}

// Files the first frame needs, read on worker threads while SDL opens the window and the first
// scene is built: the map catalogue (loaded as the run-long objects start) and the images of the
// main menu.
void ReadAhead(bool mainMenu) {
    ml::Resources::PreloadAllText(
        {std::begin(MapManager::kCategoryFolders), std::end(MapManager::kCategoryFolders)});
    if (!mainMenu) return;
    std::vector<std::string> images;
    for (const char* image : kMainMenuImages)
        if (auto file = ml::Resources::Find(image)) images.push_back(*file);
    ml::PreloadPng(images);
}

// A seed is a whole number from 0 to 2^64 - 1, written in decimal and nothing else.
bool ParseSeed(const char* text, uint64_t& out) {
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (errno == ERANGE || *end != '\0') return false;
    out = v;
    return true;
}

#ifdef __EMSCRIPTEN__
// The browser calls one frame per display refresh; the page's loop must never block.
struct BrowserLoop {
    ml::Engine* engine;
    double last;
    bool shown = false;
};

void BrowserFrame(void* arg) {
    auto* loop = static_cast<BrowserLoop*>(arg);
    ml::Engine& engine = *loop->engine;
    if (ml::web::TakeLateFileArrived()) {
        // A late font is there: text is shaped again with it from this frame on.
        ml::Text::ReleaseTextures();
        ml::Text::Shutdown();
    }
    const double now = engine.GetBackend().Now();
    const double start = emscripten_get_now();
    engine.Tick(now - loop->last);
    RecordFrameTime(emscripten_get_now() - start);
    loop->last = now;
    if (!loop->shown) {
        loop->shown = true;
        ml::Log::Info("first frame shown");
        ml::web::FirstFrameShown();
    }
    if (engine.GetBackend().QuitRequested()) emscripten_cancel_main_loop();
}

// Hands the frame loop to the browser; does not return.
[[noreturn]] void RunInBrowser(ml::Engine& engine) {
    ml::System::SetServices(ml::web::CreateSystemServices());
    ml::Notifications::SetService(ml::web::CreateNotificationService());
    static BrowserLoop loop{&engine, engine.GetBackend().Now() - 1.0 / 60.0};
    emscripten_set_main_loop_arg(BrowserFrame, &loop, 0, 1);
    __builtin_unreachable();
}
#endif

}  // namespace

int main(int argc, char** argv) {
    std::string screenshot;
    int frames = 3;
    bool framesGiven = false;
    int category = -1, level = 0;
    int fastForward = 0;
    uint64_t seed = 0;
    bool seeded = false;
    ml::SdlBackendOptions options;
    bool sizeGiven = false;
    // Information lines are for developers: --verbose or MARCHLANDS_LOG=info shows them.
    if (const char* logLevel = std::getenv("MARCHLANDS_LOG"); logLevel && !ml::Log::SetPrintLevel(logLevel))
        std::cerr << "MARCHLANDS_LOG takes info or warning\n";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            PrintHelp();
            return kExitOk;
        } else if (a == "--version") {
            std::cout << "marchlands " << MARCHLANDS_VERSION << "\n";
            return kExitOk;
        } else if (a == "--screenshot" && i + 1 < argc)
            screenshot = argv[++i];
        else if (a == "--frames" && i + 1 < argc) {
            frames = std::max(1, std::atoi(argv[++i]));
            framesGiven = true;
        } else if (a == "--size" && i + 1 < argc &&
                   std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) == 2) {
            sizeGiven = true;
        } else if (a == "--verbose") {
            ml::Log::SetPrintLevel(ml::Log::Level::Info);
        } else if (a == "--seed" && i + 1 < argc && ParseSeed(argv[++i], seed)) {
            seeded = true;
        } else if (a == "--level" && i + 1 < argc &&
                   std::sscanf(argv[++i], "%d:%d", &category, &level) == 2) {
        } else if (a == "--fast-forward" && i + 1 < argc) {
            fastForward = std::max(0, std::atoi(argv[++i]));
        } else
            return Usage();
    }
    if (sizeGiven && (options.width <= 0 || options.height <= 0)) return Usage();
    options.hidden = !screenshot.empty();
    // A size on the command line (and every screenshot) wins over the remembered window size.
    DesktopControls::restoreWindowSize = !sizeGiven && screenshot.empty();
    ConfigureGamePlatform();
    if (auto problem = ml::Resources::Problem(kRequiredResources)) {
        std::cerr << "marchlands: cannot start: " << *problem << ".\nReinstall the game, or set "
                  << "MARCHLANDS_RESOURCES to its Resources folder.\n";
        return kExitDamagedInstall;
    }
    ReadAhead(category < 0);
    auto backend = ml::SdlBackend::Create(options);
    if (!backend) return kExitFailure;
    ml::Engine& engine = ml::Engine::Get();
    engine.SetBackend(std::move(backend));
    GameScenes::RegisterAll();
    GameScenes::InstallDesktopServices();
    if (seeded) GameScenes::SeedNextMatch(seed);
    if (category >= 0)
        GameScenes::BootToMatch(category, level);
    else
        GameScenes::Boot();
    if (fastForward > 0) {
        // At the fastest speed (a step of eight frames' game time), undrawn, as a replay jumping
        // ahead plays them.
        engine.SetStepSource({[] { return 1; }, [] { return 8.f / 60.f; }, [] { return false; }});
        for (int i = 0; i < fastForward; ++i) engine.Tick(1.0 / 60.0);
        engine.SetStepSource({});
    }
    bool ok = true;
    if (screenshot.empty() && !framesGiven) {
#ifdef __EMSCRIPTEN__
        RunInBrowser(engine);
#endif
        engine.Run();
    } else {
        for (int i = 0; i < frames; ++i) {
            engine.Tick(1.0 / 60.0);
            if (i == 0) ml::Log::Info("first frame shown");  // the start-up bench waits for it
        }
        if (!screenshot.empty()) ok = engine.GetBackend().SaveScreenshot(screenshot);
    }
    engine.Shutdown();
    return ok ? kExitOk : kExitFailure;
}
