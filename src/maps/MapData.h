#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "simulation/Ranges.h"
#include "simulation/Team.h"

class GameMap;
class Tile;

// One tile's values in a map document, bound to the tile by its object name `tn`.
struct TileInfo {
    bool e = true;   // enabled
    int32_t t = 0;   // team number
    std::string tn;  // tile object name
    int32_t p = 0;   // current population
    int32_t mp = 0;  // maximum population

    TileInfo() = default;
    TileInfo(bool enabled, int32_t team, std::string name, int32_t population, int32_t maxPopulation)
        : e(enabled), t(team), tn(std::move(name)), p(population), mp(maxPopulation) {}
    explicit TileInfo(const Tile& tile);
};

// A text that is not a map document.
struct MapDataError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A map document: which template a map is built on and the values of its tiles, plus camera and
// game settings. The JSON text is the authority; a MapData lives for one operation.
class MapData {
public:
    std::vector<TileInfo> tiles;
    std::string templateName;
    std::string mapName;
    std::string mapDescription;
    std::string mapId;
    float cameraInitialPosition = 0.5f;
    float cameraOffset = 0;
    float cameraZoom = 0;
    int32_t aiDifficulty = 3;
    bool hideSlider = false;
    std::string playerTeam = "Red";
    // The tiles the tutorial hand drags between, on the map that teaches the first command;
    // empty on every other map (and then not written).
    std::string tutorialFrom;
    std::string tutorialTo;

    // What reading a document keeps numbers to (docs/TemplateFormat.md lists them). A
    // number outside 32 bits makes the text no document; one inside but beyond these is
    // brought to the nearest end, with a log line. Negative populations stay: placing
    // ignores them, as the tile operations do.
    static constexpr int32_t kMaxPopulation = ::kMaxPopulation;
    static constexpr int32_t kMinDifficulty = ::kMinDifficulty;
    static constexpr int32_t kMaxDifficulty = ::kMaxDifficulty;
    static constexpr float kMinCameraZoom = -0.9f;  // half-height 0.5 world units
    static constexpr float kMaxCameraZoom = 20.f;
    static constexpr float kMaxCameraOffset = 100.f;
    // What the map server takes, in characters (code points): the editor's and the upload's
    // fields stop there, so an upload never fails on length.
    static constexpr int kMaxNameLength = 100;
    static constexpr int kMaxAuthorLength = 50;
    static constexpr int kMaxDescriptionLength = 1000;

    // A record with every field empty (what a document without keys reads as).
    static MapData Empty();
    // A new map on a template: "Untitled" (translated), a fresh id, default settings.
    explicit MapData(const std::string& templateName);
    // Captures a placed map with its tiles and the match's difficulty, under a fresh id.
    static MapData Capture(const GameMap& map, int difficulty);

    void GenerateMapId();

    // Compact JSON, keys in declaration order, floats that read back to the same 32-bit value.
    std::string ToText() const;
    // Reads a document; keys by name in any order, unknown keys ignored, missing keys empty.
    // Throws MapDataError for text that is not a JSON object or holds values of the wrong type.
    static MapData Parse(const std::string& text);

    static int32_t ConvertStringToIntTeam(const std::string& team);

private:
    MapData() = default;
};
