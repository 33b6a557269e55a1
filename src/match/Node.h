#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "simulation/Team.h"

class GameMap;
class MovingPopulation;
class Tile;

// The match controller: one per match scene, reached through `instance`. Holds the placed map,
// the computer teams' difficulty, the test switch, the end-of-match state and the units in
// transit, and decides when the match is over.
class Node : public ml::ComponentT<Node> {
public:
    static inline ml::Handle<Node> instance;

    bool isTestMode = false;
    int difficulty = 3;
    ml::Handle<GameMap> map;
    std::vector<ml::GameObject*> mapTemplates;
    ml::Handle<ml::GameObject> changeSpeedButton;
    ml::Handle<ml::GameObject> ratioBar;
    ml::Handle<ml::GameObject> perksUI;
    ml::Handle<ml::GameObject> perksButton;
    std::vector<ml::Handle<MovingPopulation>> movingPopulations;
    std::vector<float> abilityTimers;
    std::vector<float> abilityCooldowns{15, 20, 20};
    int gameSpeedMode = 2;
    bool cannotGameOver = false;

    bool gameOver() const { return gameOver_; }

    void Awake() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "Node"; }

    // Ends the match when one side is gone (or, for watched maps, one team is left).
    void CheckGameOver(bool init);
    // Camera height and zoom from the placed map.
    void CheckCameraOffsetAndZoom();

private:
    void EndMatch(const std::string& firstText, const std::string& secondText, bool isNextLevel);
    void PayReward(int category, int level);
    bool gameOver_ = false;
};
