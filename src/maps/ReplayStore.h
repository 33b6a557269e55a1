#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "maps/Replay.h"

// The replays kept in the save folder, in a folder "replays" of their own (the save file never
// holds them): the last `kKept` matches, and the fastest win on each map. Each is one file,
// written as the save file is (a whole new file renamed over the old), so a crash leaves the
// old replay or the new one. Nothing is written while the save folder is read-only.
namespace ReplayStore {

inline constexpr size_t kKept = 20;

struct Entry {
    std::string path;
    bool best = false;  // the map's fastest win, kept beyond the last matches
    Replay replay;
};

std::string Folder();
// Keeps a finished match: as the newest of the last matches (the oldest beyond kKept go), and
// as its map's best when it is a win faster than the kept one. Returns whether it was a new best.
bool Keep(const Replay& replay);
// The kept replays that can be read, newest first; the last matches, then the bests that are
// not among them.
std::vector<Entry> List();
// The fastest kept win on the map of this document hash, in game seconds.
std::optional<float> BestTime(uint64_t mapHash);
// The bytes of the kept fastest win on the map of this document hash, as they are in its file;
// nothing when there is none or it cannot be read.
std::optional<std::string> BestFile(uint64_t mapHash);
// Game seconds as a player reads a match's length: "4:07", hours first past the hour.
std::string Clock(double seconds);

}  // namespace ReplayStore
