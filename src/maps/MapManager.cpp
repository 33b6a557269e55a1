#include "maps/MapManager.h"

#include <utility>

#include "platform/Engine.h"
#include "platform/Resources.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"

void MapManager::Awake() {
    ml::DontDestroyOnLoad(gameObject());
    if (instance && instance.Get() != this) {
        duplicate_ = true;
        ml::Destroy(gameObject());
        return;
    }
    instance = this;
}

void MapManager::Start() {
    if (!duplicate_) LoadCatalogue();
}

void MapManager::LoadCatalogue() {
    for (size_t c = 0; c < systemMaps.size(); ++c) {
        systemMaps[c].clear();
        for (auto& asset : ml::Resources::LoadAllText(kCategoryFolders[c]))
            systemMaps[c].push_back(std::move(asset.text));
    }
    StringList stored = MyPlayerPrefs::GetStringList(PrefKeys::kPlayerMaps);
    playerMaps = stored ? *stored : std::vector<std::string>{};
}

void MapManager::SaveMaps() {
    MyPlayerPrefs::SetStringList(PrefKeys::kPlayerMaps,
                                 std::make_shared<std::vector<std::string>>(playerMaps));
    MyPlayerPrefs::SaveData();
}

const std::string* MapManager::SelectedDocument() {
    if (isPlayerMap) {
        if (mapIndex < 0 || mapIndex >= static_cast<int>(playerMaps.size())) return nullptr;
        return &playerMaps[static_cast<size_t>(mapIndex)];
    }
    if (mapCategory < 0 || mapCategory >= static_cast<int>(systemMaps.size())) return nullptr;
    const auto& list = systemMaps[static_cast<size_t>(mapCategory)];
    if (mapIndex < 0 || mapIndex >= static_cast<int>(list.size())) return nullptr;
    return &list[static_cast<size_t>(mapIndex)];
}
