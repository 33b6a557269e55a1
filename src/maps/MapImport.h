#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "maps/MapData.h"

// Reads a map document that comes from outside the game (the clipboard, a file) and says, in
// words a player reads, why one is refused: too big, not a map, values the game cannot read, a
// tile listed twice, a layout the game does not have. A refused document never becomes a map.
namespace MapImport {

// Texts longer than this are not read as maps (the largest layout's document is a few hundred
// kilobytes).
inline constexpr size_t kMaxDocumentBytes = 1 << 20;

struct Result {
    std::optional<MapData> map;  // set when the document can be imported
    std::string reason;          // the untranslated reason when it cannot
};

// `layouts` are the names of the layouts a map may be built on.
Result Read(const std::string& text, const std::vector<std::string>& layouts);

}  // namespace MapImport
