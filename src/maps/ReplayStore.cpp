/*
 * Keeps replays as files in one folder and uses their names as the index: a match file carries its
 * end time, a best file its map's hash, and a sorted search by prefix finds either. Keep writes
 * the match, prunes the oldest, then replaces the map's best if this win is faster. The readers
 * decode the files again and pass over those that fail, so a bad file costs its own entry and not
 * the list.
 */
#include "maps/ReplayStore.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/Files.h"
#include "platform/Log.h"
#include "playerdata/MyPlayerPrefs.h"

namespace fs = std::filesystem;

namespace ReplayStore {

namespace {

constexpr const char* kMatchPrefix = "match-";
constexpr const char* kBestPrefix = "best-";
constexpr const char* kExtension = ".replay";

// Files of this folder with a prefix, sorted by name (the names sort by time).
std::vector<std::string> FilesStartingWith(const std::string& prefix) {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code, a folder that does not exist yet gives an empty list instead of an
    // exception.
    for (const auto& e : fs::directory_iterator(Folder(), ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && e.path().extension() == kExtension && e.is_regular_file(ec))
            out.push_back(e.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string HashName(uint64_t mapHash) {
    // Room for 16 hex digits and the terminator. The fixed width (0xab becomes 00000000000000ab)
    // keeps one map's name from being the start of another's, which the prefix searches rely on.
    char b[17];
    std::snprintf(b, sizeof b, "%016" PRIx64, mapHash);
    return b;
}

std::optional<Replay> Load(const std::string& path) {
    auto bytes = ml::Files::ReadAll(path, Replay::kMaxBytes + 64);
    if (!bytes) return std::nullopt;
    std::string why;
    auto r = Replay::Decode(*bytes, &why);
    if (!r) ml::Log::Warning("replay " + path + " skipped: " + why);
    return r;
}

bool Writable() {
    return !MyPlayerPrefs::saveStatus.readOnly;
}

}  // namespace

std::string Folder() {
    return ml::Files::PersistentDataPath() + "/replays";
}

std::optional<float> BestTime(uint64_t mapHash) {
    std::optional<float> best;
    for (const std::string& path : FilesStartingWith(kBestPrefix + HashName(mapHash)))
        if (auto r = Load(path); r && r->result == Replay::Result::Won && r->mapHash == mapHash)
            if (!best || r->gameSeconds < *best) best = r->gameSeconds;
    return best;
}

std::optional<std::string> BestFile(uint64_t mapHash) {
    const std::string path = Folder() + "/" + kBestPrefix + HashName(mapHash) + kExtension;
    auto bytes = ml::Files::ReadAll(path, Replay::kMaxBytes + 64);
    if (!bytes) return std::nullopt;
    auto r = Replay::Decode(*bytes);
    if (!r || r->result != Replay::Result::Won || r->mapHash != mapHash) return std::nullopt;
    return bytes;
}

bool Keep(const Replay& replay) {
    if (!Writable()) return false;
    std::error_code ec;
    fs::create_directories(Folder(), ec);
    const std::string bytes = replay.Encode();
    if (bytes.empty()) return false;
    // Names sort by the time the match ended, a counter telling apart two of one second.
    char stamp[32];
    // The zero padding makes text order equal time order: 1700000000 becomes 001700000000.
    std::snprintf(stamp, sizeof stamp, "%012" PRId64, replay.recordedAt);
    std::string path;
    for (int n = 0; n < 1000; ++n) {
        // For n = 7, 1007 is cut to 007, so the counter sorts as text too.
        path = Folder() + "/" + kMatchPrefix + stamp + "-" + std::to_string(1000 + n).substr(1) + kExtension;
        if (!ml::Files::Exists(path)) break;
    }
    ml::Files::WriteAtomic(path, bytes);
    std::vector<std::string> matches = FilesStartingWith(kMatchPrefix);
    // Runs after the write, so the new match counts among the kKept. With 22 files, 0 and 1 go; a
    // subtraction from size() would wrap with fewer than 20.
    for (size_t i = 0; i + kKept < matches.size(); ++i) fs::remove(matches[i], ec);

    if (replay.result != Replay::Result::Won) return false;
    const std::optional<float> best = BestTime(replay.mapHash);
    // An equal time leaves the earlier best in place.
    if (best && *best <= replay.gameSeconds) return false;
    const std::vector<std::string> old = FilesStartingWith(kBestPrefix + HashName(replay.mapHash));
    const std::string bestPath = Folder() + "/" + kBestPrefix + HashName(replay.mapHash) + kExtension;
    if (!ml::Files::WriteAtomic(bestPath, bytes)) return false;
    // Older bests go once the new one is written, so a failed write loses none. The list may hold
    // bestPath itself, which must stay.
    for (const std::string& p : old)
        if (p != bestPath) fs::remove(p, ec);
    return true;
}

std::vector<Entry> List() {
    std::vector<Entry> out;
    std::vector<std::string> matches = FilesStartingWith(kMatchPrefix);
    for (auto it = matches.rbegin(); it != matches.rend(); ++it)
        if (auto r = Load(*it)) out.push_back({*it, false, std::move(*r)});
    for (const std::string& path : FilesStartingWith(kBestPrefix)) {
        auto r = Load(path);
        if (!r) continue;
        // A best that is also one of the last matches is listed once, marked as the best.
        auto same = std::find_if(out.begin(), out.end(), [&](const Entry& e) {
            // The exact float comparison works because Keep writes the same encoded bytes to both
            // files.
            return !e.best && e.replay.recordedAt == r->recordedAt && e.replay.mapHash == r->mapHash &&
                   e.replay.gameSeconds == r->gameSeconds;
        });
        if (same != out.end())
            same->best = true;
        else
            out.push_back({path, true, std::move(*r)});
    }
    return out;
}

}  // namespace ReplayStore

std::string ReplayStore::Clock(double seconds) {
    // Rounding comes before the split, so 59.6 reads 1:00 and not 0:60. Negative, infinite and NaN
    // lengths count as 0.
    const long total = std::isfinite(seconds) && seconds > 0 ? std::lround(seconds) : 0;
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}
