#include "platform/Resources.h"

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Log.h"
#include "platform/PlatformConfig.h"

namespace fs = std::filesystem;

namespace ml {
namespace {

std::string& RootOverride() {
    static std::string root;
    return root;
}

std::string& DiscoveredRoot() {
    static std::string root;
    return root;
}

std::string Discover() {
    const PlatformConfig& config = Platform::Config();
    if (const char* env = Platform::Environment(config.resourcesVariable);
        env && *env && fs::is_directory(env))
        return env;
    std::vector<fs::path> candidates;
    fs::path exe;
    if (char* base = SDL_GetBasePath()) {
        exe = base;
        SDL_free(base);
    }
    for (const std::string& folder : config.resourceFolders) {
        fs::path p(folder);
        if (p.is_absolute())
            candidates.push_back(p);
        else if (!exe.empty())
            candidates.push_back(exe / p);
    }
    for (auto& c : candidates) {
        std::error_code ec;
        if (fs::is_directory(c, ec)) return fs::weakly_canonical(c, ec).string();
    }
    Log::Warning("Resources folder not found");
    return "Resources";
}

std::optional<std::string> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

namespace {

// The regular files of a resources folder but hidden ones, sorted by file name (byte order).
std::vector<fs::path> FolderFiles(const std::string& folder) {
    std::vector<fs::path> files;
    fs::path dir = fs::path(Resources::Root()) / folder;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return files;
    for (auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            files.push_back(entry.path());
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    return files;
}

}  // namespace

const std::string& Resources::Root() {
    if (!RootOverride().empty()) return RootOverride();
    std::string& root = DiscoveredRoot();
    if (root.empty()) root = Discover();
    return root;
}

void Resources::ForgetDiscoveredRoot() {
    DiscoveredRoot().clear();
}

void Resources::SetRoot(const std::string& root) {
    RootOverride() = root;
}

std::optional<std::string> Resources::Find(const std::string& path) {
    fs::path full = fs::path(Root()) / path;
    std::error_code ec;
    if (fs::is_regular_file(full, ec)) return full.string();
    // Without extension: the first file in the folder with that stem.
    fs::path dir = full.parent_path();
    if (!fs::is_directory(dir, ec)) return std::nullopt;
    std::vector<fs::path> matches;
    for (auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().stem() == full.filename())
            matches.push_back(entry.path());
    if (matches.empty()) return std::nullopt;
    std::sort(matches.begin(), matches.end());
    return matches.front().string();
}

std::optional<std::string> Resources::LoadText(const std::string& path) {
    auto found = Find(path);
    std::optional<std::string> text = found ? ReadFile(*found) : std::nullopt;
    if (!text) Log::Warning("resource not found: " + path);
    return text;
}

std::vector<std::string> Resources::ListFolder(const std::string& folder) {
    std::vector<std::string> out;
    for (const fs::path& f : FolderFiles(folder)) out.push_back(f.filename().string());
    return out;
}

std::optional<std::string> Resources::LoadTextStart(const std::string& path, size_t maxBytes) {
    auto found = Find(path);
    if (!found) return std::nullopt;
    std::ifstream in(*found, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(maxBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(maxBytes));
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

std::vector<TextAsset> Resources::LoadAllText(const std::string& folder) {
    std::vector<TextAsset> out;
    for (auto& f : FolderFiles(folder))
        if (auto text = ReadFile(f))
            out.push_back({f.stem().string(), std::move(*text)});
        else
            Log::Warning("cannot read resource file " + f.string());
    return out;
}

}  // namespace ml
