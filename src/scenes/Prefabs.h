#pragma once

class PrefabManager;

// Builds the object templates the template holder hands out: the tile population display, the
// moving unit, the game-over popup and the tutorial hand. Called once, when the run-long holder
// is created.
void BuildPrefabs(PrefabManager& prefabs);
