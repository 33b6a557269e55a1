#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "simulation/Team.h"

// The root of a placed map: its settings (some overwritten when a document is placed), the
// player's team and the map's width, measured once from the measurer child and then dropped.
class GameMap : public ml::ComponentT<GameMap> {
public:
    std::string mapName;
    std::string mapDescription;
    bool hideSlider = false;
    std::string templateName;
    int32_t tileCount = 0;
    float cameraInitialPosition = 0.5f;
    float cameraOffset = 0;
    float cameraZoom = 0;
    ml::Handle<ml::GameObject> mapMeasurer;
    float iconScale = 1;
    Team playerTeam = Team::Red;
    float mapSize = 0;

    // Measures the map's width from the measurer, then destroys the measurer.
    void Awake() override;
    void ReadFields(ml::FieldReader& reader) override;
    std::string TypeName() const override { return "GameMap"; }

    float GetIconScale() const { return iconScale; }
    Team GetPlayerTeam() const { return playerTeam; }
    void SetPlayerTeam(Team t) { playerTeam = t; }
    float GetMapSize() const { return mapSize; }
};
