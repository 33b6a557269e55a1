#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ml {

struct TextAsset {
    std::string name;  // file name without extension
    std::string text;
};

// The game's data under Resources/: found next to the executable, in the source tree, or under
// the install prefix (the first that exists; MARCHLANDS_RESOURCES overrides).
// Paths are relative to Resources/ and may leave out the extension ("Translations/Translations").
class Resources {
public:
    static const std::string& Root();
    static void SetRoot(const std::string& root);  // tests
    // One text file; a missing file logs a warning and returns nothing.
    static std::optional<std::string> LoadText(const std::string& path);
    // Every regular file of a folder, sorted by file name (byte order); missing folder = empty.
    static std::vector<TextAsset> LoadAllText(const std::string& folder);
    // Full path of a resource file, if it exists.
    static std::optional<std::string> Find(const std::string& path);
};

}  // namespace ml
