#pragma once

#include <cstdint>

#include "platform/Component.h"
#include "platform/Graphic.h"
#include "platform/SpriteRenderer.h"
#include "simulation/Team.h"

class Tile;

// Population in transit from one tile to another, travelling in a straight line to the
// destination's pivot. It merges with a friendly unit bound for the same tile, wears down
// enemy units it touches and, on arrival, reinforces or attacks its destination. Units sent
// from match tiles are registered with the match (MatchContext) until DestroySelf.
class MovingPopulation : public ml::ComponentT<MovingPopulation> {
public:
    ml::Handle<ml::SpriteRenderer> circleDisplay;  // the round marker
    ml::Handle<ml::Label> popText;
    float population = 0;
    Team team = Team::Neutral;
    ml::Handle<Tile> root;
    float speed = 0.3f;
    ml::Handle<Tile> destination;

    // Where the match keeps this unit in its list while it is registered (written and read by
    // the match only).
    static constexpr size_t kNotRegistered = SIZE_MAX;
    size_t registrySlot = kNotRegistered;

    static constexpr float kMergeDistance = 0.15f;
    static constexpr float kArrivalDistance = 0.01f;

    // The collision category of units' shapes: a unit's contact query passes over the map's
    // regions without looking at them.
    static constexpr uint32_t kUnitCategory = 2;

    void Awake() override;
    void Update() override;
    std::string TypeName() const override { return "MovingPopulation"; }

    float GetSpeed() const { return speed; }
    void SetSpeed(float s) { speed = s; }
    Team GetTeam() const { return team; }
    float GetPopulation() const { return population; }
    void SetDestination(Tile* t);
    // trunc(population + 0.9): rounded up unless the fraction is below 0.1. 0 means dead.
    int32_t GetIntegerPopulation() const;
    void SetPopulation(float p);
    void SetTeam(Team t);
    // Colours the unit for its team, and with the colour-blind palette gives it the team's mark
    // as its outline (a disc for a round mark). Drawing only.
    void PaintTeam();
    void DestroySelf();
    bool IsMatchUnit() const;

private:
    ml::Handle<ml::PolygonSprite> markBody_;  // the unit in the shape of its team's mark
    TeamMark markShape_ = TeamMark::None;
    bool Contacts();  // false when this unit was removed
    void Arrive(Tile* d);
    void PlayOwnClip();
};
