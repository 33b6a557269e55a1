#pragma once

#include <string>

// The headless game that the map fuzz targets play in: the real scenes, the run-long objects
// and a temporary save folder, made on first use and kept between inputs (a new input only
// loads the match scene again).
namespace FuzzMatch {

// Layouts with more tiles than this play fewer frames an input, so that the county ones stay
// affordable.
constexpr int kBigLayoutTiles = 400;

// Makes the game if needed, with the map layouts of the resources folder `templates` (read
// once per process, big ones included). With `draw`, frames are rendered on SDL's offscreen
// driver (labels, text and all), else the engine runs headless.
void Ensure(const std::string& templates, bool draw = false);
// Loads a scene of the game and plays `frames` frames.
void Show(int scene, int frames);
// Selects `document` as a built-in AI battle and loads the match scene; `prepare` runs after
// the scene's objects exist and before their first frame. Then plays `frames` frames.
void Play(const std::string& document, int frames, void (*prepare)(void*) = nullptr, void* context = nullptr);
// Drops the game (the replay test calls this so later tests start clean).
void Drop();

}  // namespace FuzzMatch
