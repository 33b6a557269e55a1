#include "platform/Resources.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

#include "platform/Log.h"
#include "platform/PlatformConfig.h"
#include "platform/ReadAhead.h"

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

// The whole file in one read into a string of its size (the catalogue reads a few megabytes of
// maps at start-up; a string stream would copy them twice over).
std::optional<std::string> ReadFile(const fs::path& p) {
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return std::nullopt;
    std::string text;
    std::error_code ec;
    const auto size = fs::file_size(p, ec);
    if (!ec) text.resize(size_t(size));
    size_t got = text.empty() ? 0 : std::fread(text.data(), 1, text.size(), f);
    text.resize(got);
    // A file that grew meanwhile (or whose size is unknown) is read on to its end.
    char buf[4096];
    size_t n = 0;
    while (!std::ferror(f) && (n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) return std::nullopt;
    return text;
}

}  // namespace

namespace {

// The regular files of a folder but hidden ones, sorted by file name (byte order).
std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> files;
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

std::vector<fs::path> FolderFiles(const std::string& folder) {
    return FilesIn(fs::path(Resources::Root()) / folder);
}

// A folder's files as LoadAllText gives them; the ones that could not be read are named apart
// (a worker does not write to the log).
struct FolderRead {
    std::vector<TextAsset> assets;
    std::vector<std::string> unreadable;
};

FolderRead ReadFolder(const fs::path& dir) {
    FolderRead read;
    for (auto& f : FilesIn(dir))
        if (auto text = ReadFile(f))
            read.assets.push_back({f.stem().string(), std::move(*text)});
        else
            read.unreadable.push_back(f.string());
    return read;
}

// Folders being read ahead, by full path.
ReadAhead<FolderRead>& Preloads() {
    static ReadAhead<FolderRead> preloads;
    return preloads;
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
    const std::string dir = (fs::path(Root()) / folder).string();
    std::optional<FolderRead> ahead = Preloads().Take(dir);
    FolderRead read = ahead ? std::move(*ahead) : ReadFolder(dir);
    for (const std::string& f : read.unreadable) Log::Warning("cannot read resource file " + f);
    return std::move(read.assets);
}

void Resources::PreloadAllText(const std::vector<std::string>& folders) {
    std::vector<std::string> dirs;
    dirs.reserve(folders.size());
    for (const std::string& folder : folders) dirs.push_back((fs::path(Root()) / folder).string());
    Preloads().Start(dirs, [](const std::string& dir) { return ReadFolder(dir); });
}

}  // namespace ml
