#include "maps/MapData.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <chrono>
#include <cmath>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/FloatText.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "playerdata/Tools.h"
#include "simulation/GameMap.h"
#include "simulation/Tile.h"

using Json = nlohmann::json;

TileInfo::TileInfo(const Tile& tile)
    : e(tile.isEnabled),
      t(TeamNumber(tile.team)),
      tn(tile.gameObject()->name),
      p(tile.currentPopulation),
      mp(tile.maxPopulation) {}

MapData MapData::Empty() {
    MapData d;
    d.cameraInitialPosition = 0;
    d.aiDifficulty = 0;
    d.playerTeam.clear();
    return d;
}

MapData::MapData(const std::string& name) : templateName(name), mapName(Tools::TranslateText("Untitled")) {
    GenerateMapId();
}

void MapData::GenerateMapId() {
    int number = ml::Random::Range(10000000, 99999999);
    // File time: 100-nanosecond intervals since 1601-01-01 UTC.
    constexpr int64_t kEpochDifference = 116444736000000000LL;
    auto now = std::chrono::system_clock::now().time_since_epoch();
    int64_t fileTime =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100 + kEpochDifference;
    mapId = std::to_string(number) + std::to_string(fileTime);
}

// ---------------------------------------------------------------- text form

namespace {

std::string FloatText(float v) {
    if (!std::isfinite(v)) return "0";             // JSON has no NaN or infinity
    if (v == 0 && std::signbit(v)) return "-0.0";  // "-0" would read back as the integer 0
    return ml::FloatText::Shortest(v);
}

std::string StringText(const std::string& s) {
    return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

const Json* Key(const Json& o, const char* key) {
    auto it = o.find(key);
    return it == o.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] void Bad(const std::string& what) {
    throw MapDataError("not a map document: " + what);
}

int32_t IntValue(const Json& o, const char* key) {
    const Json* v = Key(o, key);
    if (!v) return 0;
    // is_number_integer() holds for unsigned numbers too, which get<int64_t>() would wrap.
    if (v->is_number_unsigned()) {
        if (v->get<uint64_t>() > uint64_t(INT32_MAX)) Bad(std::string(key) + " is out of range");
        return static_cast<int32_t>(v->get<uint64_t>());
    }
    if (v->is_number_integer()) {
        int64_t n = v->get<int64_t>();
        if (n < INT32_MIN || n > INT32_MAX) Bad(std::string(key) + " is out of range");
        return static_cast<int32_t>(n);
    }
    if (v->is_number_float()) {
        double d = v->get<double>();
        if (std::floor(d) != d || d < INT32_MIN || d > INT32_MAX)
            Bad(std::string(key) + " is not an integer");
        return static_cast<int32_t>(d);
    }
    Bad(std::string(key) + " is not a number");
}

float FloatValue(const Json& o, const char* key) {
    const Json* v = Key(o, key);
    if (!v) return 0;
    if (!v->is_number()) Bad(std::string(key) + " is not a number");
    // Beyond the float range the conversion would give infinity; the caller's range takes over.
    const double d = v->get<double>();
    if (d > double(FLT_MAX)) return FLT_MAX;
    if (d < -double(FLT_MAX)) return -FLT_MAX;
    return static_cast<float>(d);
}

template <class T>
T InRange(T value, T lo, T hi, const char* key) {
    const T kept = std::clamp(value, lo, hi);
    if (kept != value) {
        std::ostringstream line;
        line << "map document: " << key << " " << value << " is outside " << lo << " to " << hi << "; using "
             << kept;
        ml::Log::Info(line.str());
    }
    return kept;
}

bool BoolValue(const Json& o, const char* key) {
    const Json* v = Key(o, key);
    if (!v) return false;
    if (!v->is_boolean()) Bad(std::string(key) + " is not true or false");
    return v->get<bool>();
}

std::string StringValue(const Json& o, const char* key) {
    const Json* v = Key(o, key);
    if (!v) return {};
    if (!v->is_string()) Bad(std::string(key) + " is not a text");
    return v->get<std::string>();
}

}  // namespace

std::string MapData::ToText() const {
    std::string s = "{\"tiles\":[";
    for (size_t i = 0; i < tiles.size(); ++i) {
        const TileInfo& t = tiles[i];
        if (i) s += ',';
        s += "{\"e\":";
        s += t.e ? "true" : "false";
        s += ",\"t\":" + std::to_string(t.t) + ",\"tn\":" + StringText(t.tn) +
             ",\"p\":" + std::to_string(t.p) + ",\"mp\":" + std::to_string(t.mp) + "}";
    }
    s += "],\"templateName\":" + StringText(templateName);
    s += ",\"mapName\":" + StringText(mapName);
    s += ",\"mapDescription\":" + StringText(mapDescription);
    s += ",\"mapId\":" + StringText(mapId);
    s += ",\"cameraInitialPosition\":" + FloatText(cameraInitialPosition);
    s += ",\"cameraOffset\":" + FloatText(cameraOffset);
    s += ",\"cameraZoom\":" + FloatText(cameraZoom);
    s += ",\"aiDifficulty\":" + std::to_string(aiDifficulty);
    s += ",\"hideSlider\":";
    s += hideSlider ? "true" : "false";
    s += ",\"playerTeam\":" + StringText(playerTeam);
    if (!tutorialFrom.empty() || !tutorialTo.empty()) {
        s += ",\"tutorialFrom\":" + StringText(tutorialFrom);
        s += ",\"tutorialTo\":" + StringText(tutorialTo);
    }
    s += "}";
    return s;
}

MapData MapData::Parse(const std::string& text) {
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded()) throw MapDataError("not a map document: the text is not JSON");
    if (!doc.is_object()) Bad("the text is not a JSON object");
    MapData d = Empty();
    if (const Json* list = Key(doc, "tiles")) {
        if (!list->is_array()) Bad("tiles is not a list");
        d.tiles.reserve(list->size());
        for (const Json& t : *list) {
            if (!t.is_object()) Bad("a tile record is not an object");
            d.tiles.emplace_back(t.contains("e") ? BoolValue(t, "e") : false, IntValue(t, "t"),
                                 StringValue(t, "tn"),
                                 InRange(IntValue(t, "p"), INT32_MIN, kMaxPopulation, "p"),
                                 InRange(IntValue(t, "mp"), INT32_MIN, kMaxPopulation, "mp"));
        }
    }
    d.templateName = StringValue(doc, "templateName");
    d.mapName = StringValue(doc, "mapName");
    d.mapDescription = StringValue(doc, "mapDescription");
    d.mapId = StringValue(doc, "mapId");
    d.cameraInitialPosition =
        InRange(FloatValue(doc, "cameraInitialPosition"), 0.f, 1.f, "cameraInitialPosition");
    d.cameraOffset =
        InRange(FloatValue(doc, "cameraOffset"), -kMaxCameraOffset, kMaxCameraOffset, "cameraOffset");
    d.cameraZoom = InRange(FloatValue(doc, "cameraZoom"), kMinCameraZoom, kMaxCameraZoom, "cameraZoom");
    d.aiDifficulty = InRange(IntValue(doc, "aiDifficulty"), kMinDifficulty, kMaxDifficulty, "aiDifficulty");
    d.hideSlider = BoolValue(doc, "hideSlider");
    d.playerTeam = StringValue(doc, "playerTeam");
    d.tutorialFrom = StringValue(doc, "tutorialFrom");
    d.tutorialTo = StringValue(doc, "tutorialTo");
    return d;
}

int32_t MapData::ConvertStringToIntTeam(const std::string& team) {
    if (auto t = TeamFromName(team)) return TeamNumber(*t);
    ml::Log::Info("cannot find team");
    return TeamNumber(Team::Red);
}

// ---------------------------------------------------------------- capture

MapData MapData::Capture(const GameMap& map, int difficulty) {
    MapData d = Empty();
    for (Tile* t : map.gameObject()->GetComponentsInChildren<Tile>(true)) d.tiles.emplace_back(*t);
    d.mapDescription = map.mapDescription;
    d.mapName = map.mapName;
    d.playerTeam = TeamName(map.playerTeam);
    d.templateName = map.gameObject()->name;
    d.cameraInitialPosition = map.cameraInitialPosition;
    d.hideSlider = map.hideSlider;
    d.cameraOffset = map.cameraOffset;
    d.cameraZoom = map.cameraZoom;
    d.aiDifficulty = difficulty;
    d.GenerateMapId();
    return d;
}
