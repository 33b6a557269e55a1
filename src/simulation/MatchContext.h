#pragma once

#include <vector>

#include "platform/Object.h"
#include "simulation/Team.h"

namespace ml {
class AudioSource;
class Component;
class GameObject;
}  // namespace ml

class GameMap;
class MovingPopulation;
class Tile;

// What tiles and units need from the match they play in. The simulation owns this interface and
// the match controller implements it, so the simulation never reaches up into the match layer.
// Without a running match (the menu's demo map, unit tests of single tiles) Current() is empty
// and the simulation uses the defaults of the free functions below.
class MatchContext {
public:
    virtual ~MatchContext() = default;

    virtual GameMap* Map() const = 0;
    virtual int Difficulty() const = 0;
    virtual bool IsTestMode() const = 0;
    virtual bool IsEditor() const = 0;
    virtual bool IsMatchOver() const = 0;
    // Plays the sound of a fight at a tile the player takes part in; may be empty.
    virtual ml::AudioSource* Sound() const = 0;
    // The units in transit that belong to the match, in the order they were sent.
    virtual const std::vector<ml::Handle<MovingPopulation>>& Units() const = 0;

    // A unit sent from a match tile; it stays registered until OnUnitRemoved.
    virtual void OnUnitSent(MovingPopulation& unit) = 0;
    // Called once when a registered unit leaves play, before its object is destroyed.
    virtual void OnUnitRemoved(MovingPopulation& unit) = 0;
    // A match tile changed hands during play (not while the map is being placed); comes after
    // OnTileStateChanged.
    virtual void OnTeamChanged(Tile& tile) = 0;
    // A match tile's team or enabled flag changed, at any time (placing and editing included):
    // the match keeps its counts of tiles by team from these.
    virtual void OnTileStateChanged(Tile& tile) = 0;

    // The context of the running match, or nullptr. Resolves through its owner's handle, so it
    // reads as empty as soon as the owning component is destroyed.
    static MatchContext* Current();

protected:
    // The owner installs itself when it is created and removes itself when it is destroyed.
    static void Install(ml::Component* owner, MatchContext* context);
    static void Uninstall(const MatchContext* context);
};

// Readings with their no-match defaults.
namespace Match {
int Difficulty();
bool IsTestMode();
bool IsEditor();
bool IsOver();
int TileCount();
// The match's player team; Red when no match runs.
Team PlayerTeam();
}  // namespace Match

// The templates tiles and units are cloned from: the population display every tile shows and
// the unit a send creates. The run-long template holder installs them.
class SimulationTemplates {
public:
    static ml::GameObject* PopulationDisplay();
    static ml::GameObject* Unit();
    static void Set(ml::GameObject* populationDisplay, ml::GameObject* unit);

private:
    static inline ml::Handle<ml::GameObject> populationDisplay_;
    static inline ml::Handle<ml::GameObject> unit_;
};
