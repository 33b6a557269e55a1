#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/Component.h"

// The catalogue of maps and the selection for the next match. All data is static: one copy for
// the whole run, handed from the screen that picks a map to the match scene. The component lives
// for the run; a copy made by entering its scene again removes itself.
class MapManager : public ml::ComponentT<MapManager> {
public:
    static inline ml::Handle<MapManager> instance;

    // Built-in map documents by category: 0 campaign, 1 election maps, 2 AI battles.
    static inline std::array<std::vector<std::string>, 3> systemMaps;
    static inline std::vector<std::string> playerMaps;

    // Selection state for the next match scene.
    static inline bool isPlayerMap = false;
    static inline bool isEditor = false;
    static inline int mapIndex = 0;
    static inline int mapCategory = 0;
    // A warning the editor screen shows (translated) when it opens next, then forgets.
    static inline std::string editorNotice;

    static constexpr const char* kCategoryFolders[3] = {"Maps/Campaign", "Maps/USElections",
                                                        "Maps/AIBattles"};

    void Awake() override;
    // Reads the built-in documents and the player maps (first catalogue only).
    void Start() override;
    std::string TypeName() const override { return "MapManager"; }

    // Reads the catalogue now (the first catalogue does this before its first frame).
    static void LoadCatalogue();
    // Stores playerMaps under "playerMaps" and saves the store.
    static void SaveMaps();
    // The document the selection names, or nullptr when the selection is out of range.
    static const std::string* SelectedDocument();

private:
    bool duplicate_ = false;
};
