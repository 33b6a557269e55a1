#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/Component.h"

// The catalogue of maps and the selection for the next match. All data is static: one copy for
// the whole run, handed from the screen that picks a map to the match scene.
class MapManager : public ml::ComponentT<MapManager> {
public:
    // Built-in map documents by category: 0 campaign, 1 election maps, 2 AI battles.
    static inline std::array<std::vector<std::string>, 3> systemMaps;
    static inline std::vector<std::string> playerMaps;

    // Selection state for the next match scene.
    static inline bool isEditor = false;
    static inline bool isPlayerMap = false;
    static inline int mapCategory = 0;
    static inline int mapIndex = 0;

    std::string TypeName() const override { return "MapManager"; }
};
