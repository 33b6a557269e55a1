// A map pasted into the map editor from the clipboard: the editor's import either refuses the
// text with a message or adds a map that reads back and opens in the match.

#include "fuzz/FuzzMatch.h"
#include "fuzz/FuzzTargets.h"
#include "maps/MapData.h"
#include "maps/MapManager.h"
#include "menus/EditorManager.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/System.h"
#include "scenes/GameScenes.h"

namespace {

EditorManager* Editor() {
    for (ml::GameObject* root : ml::Engine::Get().SceneRoots())
        if (auto* e = root->GetComponentInChildren<EditorManager>(true)) return e;
    return nullptr;
}

}  // namespace

std::string FuzzClipboard(std::string_view text) {
    FuzzMatch::Ensure("Templates");
    MapManager::playerMaps.clear();
    ml::System::SetClipboardText(std::string(text));
    FuzzMatch::Show(GameScenes::kMapEditor, 1);  // the editor looks at the clipboard as it opens
    EditorManager* editor = Editor();
    if (!editor) return "the map editor screen has no editor";
    editor->ImportMap();
    if (MapManager::playerMaps.size() > 1) return "one import added several maps";
    if (!MapManager::playerMaps.empty()) {
        try {
            MapData::Parse(MapManager::playerMaps.back());
        } catch (const MapDataError&) {
            return "an imported map does not read back";
        }
    }
    for (int i = 0; i < 5; ++i) ml::Engine::Get().Tick(1.0 / 60);  // the match opens and places it
    MapManager::playerMaps.clear();
    return {};
}
