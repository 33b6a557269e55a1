#include "scenes/GameScenes.h"

#include <cstdint>
#include <memory>
#include <optional>

#include "maps/MapManager.h"
#include "match/PrefabManager.h"
#include "menus/AdvertisementManager.h"
#include "menus/DesktopControls.h"
#include "menus/HouseAds.h"
#include "menus/ReviewDialog.h"
#include "platform/Advertising.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Notifications.h"
#include "platform/Random.h"
#include "platform/Review.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"
#include "scenes/GameComponents.h"
#include "scenes/Prefabs.h"
#include "simulation/MovingPopulation.h"
#include "simulation/Team.h"
#include "simulation/Tile.h"

namespace GameScenes {

namespace {
// The house service's ad units; a network's identifiers come in through the settings.
constexpr const char* kHouseInterstitialUnit = "house-interstitial";
constexpr const char* kHouseRewardedUnit = "house-rewarded";

std::optional<uint64_t> nextMatchSeed;

// Builds the match scene, first starting the random state from a seed given for this match.
void BuildSeededMatchScene() {
    if (nextMatchSeed) {
        ml::Random::InitState(*nextMatchSeed);
        nextMatchSeed.reset();
    }
    BuildMatchScene();
}
}  // namespace

void SeedNextMatch(uint64_t seed) {
    nextMatchSeed = seed;
}

void CreateRunLongObjects() {
    RegisterGameComponents();
    // Built inactive and woken together, as a scene loads: each component sees its fields set.
    ml::GameObject* store = ml::GameObject::Create("MyPlayerPrefs");
    store->AddComponent<MyPlayerPrefs>();

    ml::GameObject* holder = ml::GameObject::Create("PrefabManager");
    holder->SetActive(false);
    auto* prefabs = holder->AddComponent<PrefabManager>();
    auto* click = holder->AddComponent<ml::AudioSource>();
    click->clip = ml::AudioClip::Load("click");
    click->volume = 0.8f;
    prefabs->buttonSound = click;
    bool first = !PrefabManager::instance;
    if (first) BuildPrefabs(*prefabs);
    holder->SetActive(true);

    ml::GameObject* catalogue = ml::GameObject::Create("MapManager");
    catalogue->AddComponent<MapManager>();

    ml::GameObject* desktop = ml::GameObject::Create("DesktopControls");
    desktop->AddComponent<DesktopControls>();
    ml::GameObject* ads = ml::GameObject::Create("AdvertisementManager");
    ads->AddComponent<AdvertisementManager>();
    ApplyTeamPalette();
}

void ApplyTeamPalette() {
    const bool safe = MyPlayerPrefs::instance && MyPlayerPrefs::GetInt(PrefKeys::kColourBlindTeams) != 0;
    SetTeamPalette(safe ? TeamPalette::ColourBlindSafe : TeamPalette::Standard);
    for (ml::GameObject* root : ml::Engine::Get().SceneRoots())
        for (Tile* tile : root->GetComponentsInChildren<Tile>(true)) tile->UpdateTeamColor(true);
    for (ml::GameObject* root : ml::Engine::Get().SceneRoots())
        for (MovingPopulation* unit : root->GetComponentsInChildren<MovingPopulation>(true))
            unit->PaintTeam();
}

void InstallDesktopServices() {
    ml::Advertising::SetDefaultUnitIds(kHouseInterstitialUnit, kHouseRewardedUnit);
    ml::Advertising::SetService(std::make_unique<HouseAds>());
    ml::Review::SetService(std::make_unique<DesktopReview>());
    ml::Notifications::SetService(ml::Notifications::CreateDesktopService());
}

void Boot() {
    ml::Engine::Get().LoadSceneNow(kMainMenu);
}

void BootToMatch(int category, int level) {
    CreateRunLongObjects();
    MapManager::isEditor = false;
    MapManager::isPlayerMap = false;
    MapManager::mapCategory = category;
    MapManager::mapIndex = level;
    ml::Engine::Get().LoadSceneNow(kMatch);
}

void RegisterAll() {
    ml::Engine::Get().RegisterScene(kMainMenu, "Main Menu", BuildMenuScene);
    ml::Engine::Get().RegisterScene(kMatch, "Match", BuildSeededMatchScene);
    ml::Engine::Get().RegisterScene(kMapEditor, "Map Editor", BuildEditorScene);
    ml::Engine::Get().RegisterScene(kLevelSelect, "Level Select", BuildLevelSelectScene);
    ml::Engine::Get().RegisterScene(kPerkShop, "Perk Shop", BuildPerkShopScene);
    ml::Engine::Get().RegisterScene(kSkillShop, "Skill Shop", BuildSkillShopScene);
    ml::Engine::Get().RegisterScene(kCommunity, "Community Maps", BuildCommunityScene);
    ml::Engine::Get().RegisterScene(kReplays, "Replays", BuildReplaysScene);
}

}  // namespace GameScenes
