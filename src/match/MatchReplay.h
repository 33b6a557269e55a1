#pragma once

#include <optional>
#include <string>
#include <vector>

#include "maps/Replay.h"
#include "platform/Math.h"
#include "platform/Object.h"

class Node;
class Tile;

// The match scene's replays. Every played match records itself (the random state it starts
// from, the game delta of each step, the player's commands, a state hash every few seconds) and
// is kept by ReplayStore when it ends or is left. A replay chosen on the replays screen plays in
// the same scene with the player's hands off: the engine takes its steps from the recording
// (1, 2, 4 or 8 a frame, or none while paused), the commands are given at the steps they were
// given, and a state that differs from the recorded hash stops it with a message.
class MatchReplay {
public:
    static constexpr int kSpeeds[4] = {1, 2, 4, 8};

    // --- watching ---
    // Starts watching `replay`: checks that it can be played here, selects its map and loads the
    // match scene. Returns the reason it cannot be played (translated), or empty when it starts.
    static std::string Watch(Replay replay);
    // Watching a replay in the match scene now.
    static bool Watching();
    // Back to the start of the replay being watched (the scene reloads).
    static void Rewind();
    // Stops watching; the next match is played again.
    static void Stop();
    static void TogglePause();
    static bool Paused();
    // The next playing speed, after 8x back to 1x.
    static void NextSpeed();
    static int Speed();
    // Step the replay is at, and its length.
    static size_t Step();
    static size_t Length();
    // What the replay banner says: its map, and when it stopped or ended, why.
    static std::string Banner();
    // Game seconds played so far in the replay being watched.
    static double GameTime();
    // Game seconds of the whole replay.
    static double Duration();
    // Jumps `seconds` of game time ahead (or back, when negative) within the replay: back is a
    // rewind followed by a jump. The jump re-simulates every step from where the replay is,
    // undrawn and within a time budget a frame, with the recorded commands and checks.
    static void Seek(double seconds);
    // Jumps to step `step` (clamped to the replay); see Seek.
    static void SeekToStep(size_t step);
    static bool Seeking();
    // A replayed send of the player's, taken once by whoever shows it (not while seeking).
    struct ShownSend {
        ml::Handle<Tile> from, to;
    };
    static std::vector<ShownSend> TakeSends();
    // How the replay being watched has played so far: whether its match ended, how, at which
    // step and game time, and whether it was stopped for going differently from the recording.
    struct Outcome {
        bool ended = false;
        Replay::Result result = Replay::Result::Left;
        Team winner = Team::Neutral;
        size_t step = 0;     // steps played when the match ended
        double seconds = 0;  // game seconds played when the match ended
        bool diverged = false;
    };
    static Outcome Played();

    // --- the match's side ---
    // When the match scene is built (before its first frame): a replay's clock takes over.
    static void SceneCreated();
    // At the start of a match, before its map is placed: records, or takes up a replay's start.
    void Begin(Node& node);
    // Once a step, from the match controller's update.
    void StepDone(Node& node);
    // The commands of this step while watching; from the pointer's place in the frame.
    void GiveCommands(Node& node);
    void OnSend(Node& node, const Tile& from, const Tile& to, float share);
    void OnPerk(Node& node, int perk, const Tile& tile, ml::Vector3 dropPoint);
    void OnSpeed(int mode);
    void OnPause(bool paused);
    // The match ended (or was left, with result Left): a recorded match is kept.
    void End(Node& node, Replay::Result result, Team winner);
    bool Recording() const { return recording_; }
    // Kept as the map's fastest win when it ended.
    bool NewBest() const { return newBest_; }
    // The document hash of the map being recorded.
    uint64_t MapHash() const { return replay_.mapHash; }

    // A hash of what the simulation holds: every tile's team and people, every unit's place and
    // people. The same steps from the same start give the same hash.
    static uint64_t StateHash(Node& node);

private:
    uint32_t StepIndex() const;
    int TileIndex(Node& node, const Tile& tile);
    bool recording_ = false;
    bool ended_ = false;
    bool newBest_ = false;
    uint64_t firstFrame_ = 0;
    double nextCheckpoint_ = 0;
    double matchTime_ = 0;
    size_t nextEvent_ = 0;
    size_t nextCheck_ = 0;
    Replay replay_;
};
