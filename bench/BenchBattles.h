// The watched battles the benchmarks build on a layout, so each measures the same kind of map.
#pragma once

#include <string>

#include "maps/MapData.h"
#include "maps/MapTemplates.h"
#include "platform/GameObject.h"
#include "simulation/Tile.h"

namespace bench {

// A watched battle on `templateName`: `teams` computer teams dealt over the layout's tiles, one
// in every `spacing` tiles (30 people each), the rest neutral (8), every tile with room for 40.
inline std::string WatchedBattle(const std::string& templateName, int teams, int spacing,
                                 int difficulty = 8) {
    MapData d = MapData::Empty();
    ml::GameObject* t = MapTemplates::Find(templateName);
    if (!t) return {};
    d.templateName = templateName;
    d.playerTeam = "Spectator";
    d.aiDifficulty = difficulty;
    int i = 0;
    for (ml::Transform* child : t->transform().Children()) {
        if (!child->GetGameObject()->GetComponent<Tile>()) continue;
        int team = i % spacing == 0 ? 1 + (i / spacing) % teams : 0;
        d.tiles.emplace_back(true, team, child->GetGameObject()->name, team ? 30 : 8, 40);
        ++i;
    }
    return d.ToText();
}

}  // namespace bench
