#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "simulation/Team.h"

// A simple player for built-in levels, used to check that every level can be won and how long
// it takes. It plays the real match scene headless and sees only what the screen shows: the
// colour of each tile, the numbers drawn on tiles and units, where units are and which way they
// move. It acts only through the pointer, as a person does: press on an own tile, drag toward a
// neighbour, release (and the scroll bar's handle on maps wider than the screen).
//
// Each think step (every `thinkInterval` seconds of game time) it makes at most one command, and
// every command has a purpose: an attack on a neighbouring tile the arriving people can take
// (counting its growth while they travel), help for a tile a rival could take, or else a step of
// a full tile's people along the shortest own path toward the one frontier tile it has chosen to
// gather for. Tiles facing a rival keep a reserve against the strongest of them.
class PlayerBot {
public:
    // A watched map (the player's team is the spectator) ends `Decided`, with `winner` the team
    // left holding land; a played one ends in a win or a loss.
    enum class Result { Win, Loss, Timeout, NotPlaced, Decided };

    struct Options {
        float timeScale = 8;         // the fastest speed the match offers
        float thinkInterval = 0.5f;  // game seconds between two commands
        float maxGameSeconds = 900;  // a level not decided by then is a timeout
        uint64_t seed = 1;           // the game's random state at the start of the level
    };

    struct Report {
        int category = 0;
        int level = 0;
        std::string mapName;
        std::string templateName;
        int difficulty = 0;
        int computerTeams = 0;  // teams other than the player's holding land at the start
        int tiles = 0;          // enabled tiles
        bool watched = false;   // the player only looks on
        Result result = Result::NotPlaced;
        Team winner = Team::Neutral;  // the team that won a watched map
        float gameSeconds = 0;
        int commands = 0;
        // The state at the end (or at the time limit): enabled tiles per team, units in flight,
        // and when a tile last changed hands (game seconds from the start; 0 when none did).
        std::array<int, kTeamCount> tilesHeld{};
        int unitsInFlight = 0;
        float lastCaptureSeconds = 0;
        int peakUnits = 0;  // the most units in flight at any think step
        // How close the match came: the lowest share the player held of the people of the player
        // and its strongest rival together, looked at every think step (1 never threatened, 0.5
        // an even fight, below that a rival ahead). 1 on watched maps.
        float closestShare = 1;
    };

    // Plays built-in level `level` of `category` from its start, as a player who has unlocked it.
    // Needs the scenes registered; creates the run-long objects when they are missing. Leaves
    // the finished match loaded.
    static Report PlayLevel(int category, int level, const Options& options);

    static const char* ResultName(Result r);
};
