#pragma once

// The game's scenes by build index, and the objects that live for the whole run.
namespace GameScenes {

constexpr int kMainMenu = 0;
constexpr int kMatch = 1;
constexpr int kMapEditor = 2;
constexpr int kLevelSelect = 3;

// Registers every scene's builder with the engine.
void RegisterAll();
// The preference store, the template holder and the map catalogue. Each removes itself when a
// copy already lives, so every entry into the main menu may call this.
void CreateRunLongObjects();

void BuildMatchScene();

// Starts a run: the run-long objects, then the first screen. Until the main menu exists the game
// opens straight into the selected campaign level.
void Boot(int category = 0, int level = 0);

}  // namespace GameScenes
