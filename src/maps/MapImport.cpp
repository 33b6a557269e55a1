/*
 * Checks a document from outside the game in stages and stops at the first failure, giving the
 * player a short reason and the log the detail. The cheap size test comes before any parsing, and
 * the tile and layout checks run on the record that MapData::Parse returns.
 */
#include "maps/MapImport.h"

#include <algorithm>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "platform/Log.h"

namespace MapImport {

namespace {

Result Refuse(const char* reason, const std::string& why) {
    ml::Log::Warning("import: " + why);
    return {std::nullopt, reason};
}

}  // namespace

Result Read(const std::string& text, const std::vector<std::string>& layouts) {
    if (text.size() > kMaxDocumentBytes)
        return Refuse("This map is too big to import", std::to_string(text.size()) + " bytes");
    // JSON that is no object is no map; an object with wrong values is a broken map.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    // MapData::Parse throws the same error type for text that is no object and for wrong values,
    // so this separate parse is what lets the two get different reasons.
    if (doc.is_discarded() || !doc.is_object())
        return Refuse("This is not a map", "the text is no JSON object");
    std::optional<MapData> map;
    try {
        map = MapData::Parse(text);
    } catch (const MapDataError& e) {
        return Refuse("This map holds numbers or values the game cannot read", e.what());
    }
    // Tiles are bound by name, so a repeated name would be ambiguous. Records without "tn" read as
    // an empty name, and two of them count as a repeat.
    std::unordered_set<std::string> names;
    for (const TileInfo& t : map->tiles)
        if (!names.insert(t.tn).second)
            return Refuse("This map lists a tile more than once", "tile \"" + t.tn + "\" twice");
    if (std::find(layouts.begin(), layouts.end(), map->templateName) == layouts.end())
        return Refuse("This map uses a layout this game does not have",
                      "no map layout named \"" + map->templateName + "\"");
    return {std::move(map), {}};
}

}  // namespace MapImport
