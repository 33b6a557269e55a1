#include "fuzz/FuzzMatch.h"

#include <cstdlib>
#include <memory>

#include "maps/MapManager.h"
#include "maps/MapTemplates.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "playerdata/MyPlayerPrefs.h"
#include "scenes/GameScenes.h"
#include "support/OffscreenBackend.h"
#include "support/TempDataDir.h"

namespace FuzzMatch {
namespace {

struct Game {
    std::string templates;
    bool draw = false;
    std::unique_ptr<TempDataDir> data;
};

Game& Current() {
    static Game game;
    return game;
}

}  // namespace

void Ensure(const std::string& templates, bool draw) {
    Game& g = Current();
    if (g.data && MyPlayerPrefs::instance && g.templates == templates && g.draw == draw) return;
    ml::LogCapture quiet;
    ml::Engine::Get().Reset();
    MyPlayerPrefs::instance = nullptr;
    g.data.reset();
    g.data = std::make_unique<TempDataDir>();
    g.templates = templates;
    g.draw = draw;
    // Saves of every input go to a throwaway folder: syncing them would be most of the time.
    ml::Files::SetSyncToDisk(false);
    if (draw)
        if (auto backend = OffscreenBackend(480, 270)) ml::Engine::Get().SetBackend(std::move(backend));
    MapTemplates::UseFolder(templates);
    GameScenes::RegisterAll();
    GameScenes::CreateRunLongObjects();
    ml::Engine::Get().Tick(1.0 / 60);  // the catalogue reads the built-in maps
}

void Play(const std::string& document, int frames, void (*prepare)(void*), void* context) {
    ml::LogCapture quiet;  // bad documents are logged; the fuzzer needs no output
    ml::Random::InitState(12345);
    MapManager::systemMaps[2] = {document};
    MapManager::isEditor = false;
    MapManager::isPlayerMap = false;
    MapManager::mapCategory = 2;
    MapManager::mapIndex = 0;
    ml::Engine::Get().LoadSceneNow(GameScenes::kMatch);
    if (prepare) prepare(context);
    for (int i = 0; i < frames; ++i) ml::Engine::Get().Tick(1.0 / 60);
    ml::Time::timeScale = 1;
}

void Show(int scene, int frames) {
    ml::LogCapture quiet;
    ml::Random::InitState(12345);
    ml::Engine::Get().LoadSceneNow(scene);
    for (int i = 0; i < frames; ++i) ml::Engine::Get().Tick(1.0 / 60);
    ml::Time::timeScale = 1;
}

void Drop() {
    ml::Engine::Get().Reset();
    MyPlayerPrefs::instance = nullptr;
    Current().data.reset();
    Current().templates.clear();
    ml::Files::SetSyncToDisk(true);
    MapTemplates::UseFolder("Templates");
}

}  // namespace FuzzMatch
