#pragma once

#include <cstdint>

// The game's scenes by build index, and the objects that live for the whole run.
namespace GameScenes {

constexpr int kMainMenu = 0;
constexpr int kMatch = 1;
constexpr int kMapEditor = 2;
constexpr int kLevelSelect = 3;
constexpr int kPerkShop = 4;
constexpr int kSkillShop = 5;
constexpr int kCommunity = 6;
constexpr int kReplays = 7;

// Registers every scene's builder with the engine.
void RegisterAll();
// The preference store, the template holder, the map catalogue and the advertising manager. Each removes
// itself when a copy already lives, so every entry into the main menu may call this.
void CreateRunLongObjects();
// Takes the team colours of the preference (PrefKeys::kColourBlindTeams) and repaints the tiles
// on screen with them; at start-up and when the player switches.
void ApplyTeamPalette();

void BuildMenuScene();
void BuildMatchScene();
void BuildLevelSelectScene();
void BuildPerkShopScene();
void BuildSkillShopScene();
void BuildEditorScene();
void BuildCommunityScene();
void BuildReplaysScene();

// The desktop game's own advertising, review and reminder services, for the real game; tests
// install scripted ones (without any, no advertisement loads and reminders are only logged).
void InstallDesktopServices();

// The next match scene to load starts the game's random state from `seed`, so that a seeded
// run (of the balance tool, say) plays the same way again; later matches are not seeded.
void SeedNextMatch(uint64_t seed);

// Starts a run in the main menu, which creates the run-long objects.
void Boot();
// Starts a run straight in a built-in level (tests, quick starts).
void BootToMatch(int category, int level);

}  // namespace GameScenes
