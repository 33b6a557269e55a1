#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ml {

struct TextAsset {
    std::string name;  // file name without extension
    std::string text;
};

// The app's data folder: the first of the configured resource folders (PlatformConfig) that
// exists; the configured resources variable overrides them.
// Paths are relative to Resources/ and may leave out the extension ("Translations/Translations").
class Resources {
public:
    static const std::string& Root();
    static void SetRoot(const std::string& root);  // tests; empty returns to the configured folders
    // The configuration changed: the next Root looks for the folder again.
    static void ForgetDiscoveredRoot();
    // One text file; a missing file logs a warning and returns nothing.
    static std::optional<std::string> LoadText(const std::string& path);
    // Every regular file of a folder, sorted by file name (byte order); missing folder = empty.
    static std::vector<TextAsset> LoadAllText(const std::string& folder);
    // Starts reading the folders as LoadAllText does, each on a worker thread, for folders the
    // first scene reads: LoadAllText of one of them then waits for and takes what was read (once;
    // later calls read the folder again).
    static void PreloadAllText(const std::vector<std::string>& folders);
    // The names (with extension) of the files LoadAllText would read, in the same order, without
    // reading them.
    static std::vector<std::string> ListFolder(const std::string& folder);
    // At most the first `maxBytes` bytes of a file (all of a shorter one); nothing when it cannot
    // be read. For catalogues that only need a file's opening.
    static std::optional<std::string> LoadTextStart(const std::string& path, size_t maxBytes);
    // Full path of a resource file, if it exists.
    static std::optional<std::string> Find(const std::string& path);
};

}  // namespace ml
