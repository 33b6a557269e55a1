#include "platform/Resources.h"

#ifndef MARCHLANDS_HEADLESS
#include <SDL.h>
#endif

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

// Why the last discovery found no usable folder; empty when it did.
std::string& DiscoveryProblem() {
    static std::string problem;
    return problem;
}

std::string Discover() {
    const PlatformConfig& config = Platform::Config();
    DiscoveryProblem().clear();
    if (const char* env = Platform::Environment(config.resourcesVariable); env && *env) {
        std::error_code ec;
        if (!fs::is_directory(env, ec)) {
            DiscoveryProblem() = config.resourcesVariable + " names " + env + ", which is not a folder";
            Log::Warning(DiscoveryProblem());
        }
        return env;
    }
    std::vector<fs::path> candidates;
    fs::path exe;
#ifdef MARCHLANDS_HEADLESS
    std::error_code exeError;
    exe = fs::read_symlink("/proc/self/exe", exeError).parent_path();
#else
    if (char* base = SDL_GetBasePath()) {
        exe = base;
        SDL_free(base);
    }
#endif
    for (const std::string& folder : config.resourceFolders) {
        fs::path p(folder);
        if (p.is_absolute())
            candidates.push_back(p);
        else if (!exe.empty())
            candidates.push_back(exe / p);
    }
    std::string tried;
    for (auto& c : candidates) {
        std::error_code ec;
        if (fs::is_directory(c, ec)) return fs::weakly_canonical(c, ec).string();
        tried += (tried.empty() ? "" : ", ") + c.string();
    }
    DiscoveryProblem() = "the game's data folder was not found (looked in " + tried + ")";
    Log::Warning(DiscoveryProblem());
    return "Resources";
}

// Why a resource file gave no text: it could not be read, or it is over the size limit.
enum class ReadProblem { Unreadable, TooLarge };

struct FileText {
    std::optional<std::string> text;
    ReadProblem problem = ReadProblem::Unreadable;  // when there is no text
};

// The whole file in one read into a string of its size (the catalogue reads a few megabytes of
// maps at start-up; a string stream would copy them twice over). A file over the limit is
// refused on its size alone.
FileText ReadFile(const fs::path& p) {
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return {};
    std::string text;
    std::error_code ec;
    const auto size = fs::file_size(p, ec);
    if (!ec && size > Resources::kMaxFileBytes) {
        std::fclose(f);
        return {std::nullopt, ReadProblem::TooLarge};
    }
    if (!ec) text.resize(size_t(size));
    size_t got = text.empty() ? 0 : std::fread(text.data(), 1, text.size(), f);
    text.resize(got);
    // A file that grew meanwhile (or whose size is unknown) is read on to its end or the limit.
    char buf[4096];
    size_t n = 0;
    while (!std::ferror(f) && text.size() <= Resources::kMaxFileBytes &&
           (n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) return {};
    if (text.size() > Resources::kMaxFileBytes) return {std::nullopt, ReadProblem::TooLarge};
    return {std::move(text)};
}

void WarnUnread(const std::string& file, ReadProblem problem) {
    if (problem == ReadProblem::TooLarge)
        Log::Warning("resource file " + file + " is over " + std::to_string(Resources::kMaxFileBytes >> 20) +
                     " MB; skipped");
    else
        Log::Warning("cannot read resource file " + file);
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
    std::vector<std::pair<std::string, ReadProblem>> unread;
};

FolderRead ReadFolder(const fs::path& dir) {
    FolderRead read;
    for (auto& f : FilesIn(dir))
        if (FileText file = ReadFile(f); file.text)
            read.assets.push_back({f.stem().string(), std::move(*file.text)});
        else
            read.unread.emplace_back(f.string(), file.problem);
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
    DiscoveryProblem().clear();
}

std::optional<std::string> Resources::Problem(const std::vector<std::string>& required) {
    const fs::path root = Root();
    if (RootOverride().empty() && !DiscoveryProblem().empty()) return DiscoveryProblem();
    for (const std::string& path : required) {
        const fs::path full = root / path;
        std::error_code ec;
        const bool present =
            fs::is_directory(full, ec) ? !FilesIn(full).empty() : fs::is_regular_file(full, ec);
        if (!present)
            return "the game's data folder " + root.string() + " is incomplete: " + path + " is missing";
    }
    return std::nullopt;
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
    if (!found) {
        Log::Warning("resource not found: " + path);
        return std::nullopt;
    }
    FileText file = ReadFile(*found);
    if (!file.text) WarnUnread(*found, file.problem);
    return std::move(file.text);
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
    for (const auto& [file, problem] : read.unread) WarnUnread(file, problem);
    return std::move(read.assets);
}

void Resources::PreloadAllText(const std::vector<std::string>& folders) {
    std::vector<std::string> dirs;
    dirs.reserve(folders.size());
    for (const std::string& folder : folders) dirs.push_back((fs::path(Root()) / folder).string());
    Preloads().Start(dirs, [](const std::string& dir) { return ReadFolder(dir); });
}

}  // namespace ml
