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
// exists; the configured resources variable overrides them (a folder it names that does not
// exist is a problem, never a reason to use another folder).
// Paths are relative to Resources/ and may leave out the extension ("Translations/Translations").
// Files are read whole up to kMaxFileBytes; a larger one is skipped with a warning before any
// of it is read, so a stray huge file costs no start-up time.
class Resources {
public:
    static constexpr size_t kMaxFileBytes = size_t(8) << 20;

    static const std::string& Root();
    // Why the installation cannot be played, for the player, or nothing when it can: the
    // folder named by the resources variable does not exist, no resource folder was found, or
    // one of `required` (paths of files, or of folders that must hold at least one file) is
    // missing.
    static std::optional<std::string> Problem(const std::vector<std::string>& required);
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
