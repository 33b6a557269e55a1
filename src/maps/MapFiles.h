#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Files.h"

// Map documents as files in the "maps" folder of the save folder, where they outlast the
// clipboard (which on some desktops empties when the game exits) and can be passed on by hand.
namespace MapFiles {

inline constexpr const char* kFolderName = "maps";
inline constexpr const char* kExtension = ".json";
inline constexpr size_t kMaxNameBytes = 80;  // of a file name made from a map name

// The folder's path (not created).
std::string Folder();
// A file name for a map name: characters that cannot be in a file name become "_", the name is
// shortened to whole characters, and an empty result reads "map"; the extension is added.
std::string FileNameFor(const std::string& mapName);
// Writes the document under a file name made from the map name, beside earlier exports (a
// number is added rather than replacing another file). The written path, or nothing.
std::optional<std::string> Export(const std::string& mapName, const std::string& document);
// The names of the ".json" files in the folder, sorted; empty when there is no folder.
std::vector<std::string> List();
// One listed file's text; a name that is no listed file name reads as Missing.
ml::Files::ReadResult Read(const std::string& fileName, size_t maxBytes);

}  // namespace MapFiles
