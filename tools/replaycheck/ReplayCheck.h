#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Plays replay files back in this process with the game's own match scene, headless (no
// window, no drawing, no sound), and says whether each is a win in the time it claims: the
// file must be one this version of the game wrote, of a win, on the map the checker has with
// the same document, and must play to that win at its last step with every recorded state hash
// matched on the way. The map server runs it (marchlands-replay-check) before it keeps a record.
class ReplayChecker {
public:
    struct Verdict {
        bool accepted = false;
        std::string reason;    // why not, in words a player can read
        double seconds = 0;    // the game time of the win
        size_t steps = 0;      // steps played
        uint64_t endHash = 0;  // the match's state hash where the replay ended
    };

    // Starts the game in this process (one checker at a time): the scenes, the built-in maps of
    // the Resources folder the platform finds (MARCHLANDS_RESOURCES names one) and a save
    // folder of its own, removed again by the destructor.
    ReplayChecker();
    ~ReplayChecker();
    ReplayChecker(const ReplayChecker&) = delete;
    ReplayChecker& operator=(const ReplayChecker&) = delete;

    // `communityDocument`: the map document of a community map's replay (the replay names the
    // map by its id; the document must have that id and the replay's hash).
    Verdict Check(std::string_view replayBytes, const std::string* communityDocument = nullptr);

private:
    std::filesystem::path data_;
    // What the checker changed in the process, given back when it goes.
    std::optional<std::string> locale_, dataDir_;
    bool approximate_ = false;
};
