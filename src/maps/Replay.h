#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Random.h"
#include "simulation/Team.h"

// One match as it can be played again: the map it was played on (by its place in the catalogue
// and the hash of its document), the random state it started from, the skill levels the player
// had, the game delta of every simulated step, the player's commands with the step they came
// in, and a hash of the match's state every few seconds to prove a replay plays the same match.
// The bytes are a small versioned binary format behind a checksum (docs/ReplayFormat.md).
struct Replay {
    static constexpr uint16_t kFormat = 1;
    // Limits a file from outside must keep to (about an hour at 60 steps a second).
    static constexpr size_t kMaxSteps = 60 * 60 * 70;
    static constexpr size_t kMaxEvents = 200000;
    static constexpr size_t kMaxBytes = 8 << 20;
    static constexpr size_t kMaxText = 4096;
    static constexpr double kHashEvery = 5;  // game seconds between two state hashes

    enum class Result : uint8_t { Left, Won, Lost, Decided };
    struct Event {
        enum class Kind : uint8_t { Send = 1, Perk = 2, Speed = 3, Pause = 4, Resume = 5 };
        uint32_t step = 0;
        Kind kind = Kind::Send;
        int32_t a = 0;       // Send: the sending tile; Perk: the perk; Speed: the speed mode
        int32_t b = 0;       // Send: the target tile; Perk: the tile it was dropped on
        float share = 1;     // Send: the share of the tile sent
        float x = 0, y = 0;  // Perk: the drop point in the world
    };
    struct Checkpoint {
        uint32_t step = 0;
        uint64_t hash = 0;
    };

    std::string gameVersion;
    uint64_t mapHash = 0;
    int32_t category = -1;  // built-in maps: the catalogue's category and level
    int32_t level = -1;
    bool playerMap = false;
    std::string mapId;  // player maps: the document's id
    std::string mapName;
    ml::Random::State randomState{};
    std::array<int32_t, 2> skills{};
    std::array<int32_t, 3> perks{};  // the player's stock of each perk at the start
    int64_t recordedAt = 0;          // seconds since 1970, when the match ended
    Result result = Result::Left;
    Team winner = Team::Neutral;  // a watched battle's
    float gameSeconds = 0;
    std::vector<float> deltas;  // one per step from the match's first frame
    std::vector<Event> events;  // in step order
    std::vector<Checkpoint> checkpoints;

    // The version of the game running now, as replays name it.
    static const char* CurrentVersion();

    std::string Encode() const;
    // Reads what Encode wrote; nullopt, with the reason in `why`, for anything else: a file of
    // another kind or a newer format, a damaged one (the checksum), counts beyond the limits,
    // steps out of order or past the end.
    static std::optional<Replay> Decode(std::string_view bytes, std::string* why = nullptr);
};

// FNV-1a over a map document's text: the map a replay was recorded on.
uint64_t MapDocumentHash(std::string_view document);
