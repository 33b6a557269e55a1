/*
 * Keeps map documents as ".json" files in one folder under the save folder. Export derives a file
 * name from the map name and looks for a free one before writing; List and Read share one test of
 * what counts as a map file name, so a name that List returns is one that Read accepts. File
 * system errors end in an empty result, not an exception.
 */
#include "maps/MapFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/Log.h"

namespace fs = std::filesystem;

namespace MapFiles {

namespace {

// Takes an unsigned char because the bytes of non-ASCII UTF-8 characters are 0x80 and above; as
// signed values they would be negative and fall under the control character test.
bool Unsafe(unsigned char c) {
    return c < 0x20 || c == 0x7f ||
           std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
}

// Cuts a UTF-8 text to at most `bytes` without splitting a character.
std::string Shorten(std::string s, size_t bytes) {
    if (s.size() <= bytes) return s;
    // s[end] is the first byte to be dropped. While it is a continuation byte the cut lies inside
    // a character, so it moves back: with a limit of 80 and a two-byte character at 79 and 80, the
    // text is cut to 79 bytes.
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    s.resize(end);
    return s;
}

// The size test rules out a bare ".json". Since separators are refused, an accepted name stays
// directly inside the folder.
bool Listed(const std::string& name) {
    return name.size() > std::string_view(kExtension).size() && name.ends_with(kExtension) &&
           name[0] != '.' && std::none_of(name.begin(), name.end(), [](char c) {
               return Unsafe(static_cast<unsigned char>(c));
           });
}

}  // namespace

std::string Folder() {
    return ml::Files::PersistentDataPath() + "/" + kFolderName;
}

// For example "../a?" becomes ".._a_", then "_a_" once the leading dots go, and finally
// "_a_.json". A name of dots and spaces alone ends up as "map.json".
std::string FileNameFor(const std::string& mapName) {
    std::string name;
    for (char c : mapName) name += Unsafe(static_cast<unsigned char>(c)) ? '_' : c;
    // Leading dots would hide the file or climb out of the folder; spaces at the ends confuse.
    const size_t first = name.find_first_not_of(". ");
    name = first == std::string::npos ? "" : name.substr(first);
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    name = Shorten(name, kMaxNameBytes);
    if (name.empty()) name = "map";
    return name + kExtension;
}

std::optional<std::string> Export(const std::string& mapName, const std::string& document) {
    std::error_code ec;
    fs::create_directories(Folder(), ec);
    if (ec) {
        ml::Log::Warning("cannot make the maps folder " + Folder() + ": " + ec.message());
        return std::nullopt;
    }
    const std::string file = FileNameFor(mapName);
    const std::string stem = file.substr(0, file.size() - std::string_view(kExtension).size());
    std::string path = Folder() + "/" + file;
    // Counting starts at 2, so a second export of "Delta" is written as "Delta (2).json" beside
    // "Delta.json".
    for (int n = 2; ml::Files::Exists(path) && n < 10000; ++n)
        path = Folder() + "/" + stem + " (" + std::to_string(n) + ")" + kExtension;
    if (!ml::Files::WriteAtomic(path, document + "\n")) return std::nullopt;
    return path;
}

std::vector<std::string> List() {
    std::vector<std::string> out;
    std::error_code ec;
    // With no folder the iterator reports through `ec` and the loop never runs, giving an empty
    // list.
    for (fs::directory_iterator it(Folder(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (Listed(name) && it->is_regular_file(ec)) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

ml::Files::ReadResult Read(const std::string& fileName, size_t maxBytes) {
    if (!Listed(fileName)) return {ml::Files::ReadStatus::Missing, {}};
    return ml::Files::Read(Folder() + "/" + fileName, maxBytes);
}

}  // namespace MapFiles
