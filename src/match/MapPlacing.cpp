#include "match/MapPlacing.h"

#include <unordered_map>

#include "maps/MapManager.h"
#include "maps/MapTemplates.h"
#include "match/CameraController.h"
#include "match/MapEditing.h"
#include "match/Node.h"
#include "match/PrefabManager.h"
#include "match/StrengthBar.h"
#include "match/TutorialDragger.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ui/Scrollbar.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"
#include "simulation/GameMap.h"
#include "simulation/Tile.h"

namespace {

ml::GameObject* FindTemplate(const Node& node, const std::string& name) {
    for (const auto& h : node.mapTemplates)
        if (ml::GameObject* t = h.Get(); t && t->name == name) return t;
    return nullptr;
}

// The copy of the template in the scene, with its map component; nullptr when unusable.
GameMap* CopyTemplate(Node& node, const std::string& templateName) {
    // A layout handed to the node (tests) first, else the catalogue's, read on demand.
    const ml::Vector3 at{-20, 0, 0};
    ml::GameObject* tmpl = FindTemplate(node, templateName);
    ml::GameObject* root = tmpl ? ml::Instantiate(tmpl, at, 0) : MapTemplates::Instantiate(templateName, at);
    if (!root) {
        ml::Log::Warning("cannot place map: no map template named \"" + templateName + "\"");
        return nullptr;
    }
    root->name = templateName;
    GameMap* map = root->GetComponent<GameMap>();
    if (!map) {
        ml::Log::Warning("map template \"" + templateName + "\" has no GameMap");
        ml::Destroy(root);
    }
    return map;
}

void ApplyMapSettings(GameMap& map, const MapData& data) {
    map.playerTeam = static_cast<Team>(MapData::ConvertStringToIntTeam(data.playerTeam));
    map.cameraInitialPosition = data.cameraInitialPosition;
    map.mapName = data.mapName;
    map.templateName = data.templateName;
    map.mapDescription = data.mapDescription;
    // The measurer is already marked destroyed but still a child until the frame ends.
    map.tileCount = map.gameObject()->transform().GetChildCount() - 1;
    map.hideSlider = data.hideSlider;
    map.cameraZoom = data.cameraZoom;
    map.cameraOffset = data.cameraOffset;
}

bool ShowsTutorialHand() {
    return MapManager::mapCategory == 0 && !MapManager::isPlayerMap &&
           MyPlayerPrefs::GetInt(PrefKeys::LevelsUnlocked(0)) == 0;
}

// The hand that shows the first command, between the two tiles the document names.
void CreateTutorialHand(const MapData& data) {
    if (data.tutorialFrom.empty() || data.tutorialTo.empty()) return;
    PrefabManager* prefabs = PrefabManager::instance.Get();
    ml::GameObject* tmpl = prefabs ? prefabs->tutorialDragger.Get() : nullptr;
    if (!tmpl) {
        ml::Log::Warning("no tutorial hand template");
        return;
    }
    ml::GameObject* from = ml::GameObject::Find(data.tutorialFrom);
    ml::GameObject* to = ml::GameObject::Find(data.tutorialTo);
    if (!from || !to) {
        ml::Log::Warning("the tutorial hand's tiles \"" + data.tutorialFrom + "\" and \"" + data.tutorialTo +
                         "\" are not on the map");
        return;
    }
    ml::GameObject* hand = ml::Instantiate(tmpl, from->transform().GetPosition(), 0);
    if (auto* d = hand->GetComponent<TutorialDragger>()) d->destination = to->transform().GetPosition().XY();
}

// A watched battle offers speed control but no perks.
void SetUpWatchedBattle(Node& node) {
    if (auto* b = node.changeSpeedButton.Get()) b->gameObject()->SetActive(true);
    if (auto* p = node.perksUI.Get()) p->SetActive(false);
    if (auto* p = node.perksButton.Get()) p->SetActive(false);
}

// Records by tile name. A name given twice makes the document's tile values invalid: nothing is
// applied and false is returned.
bool ApplyTileRecords(GameMap& map, const MapData& data) {
    std::unordered_map<std::string, const TileInfo*> byName;
    for (const TileInfo& t : data.tiles)
        if (!byName.emplace(t.tn, &t).second) {
            ml::Log::Warning("map document lists tile \"" + t.tn + "\" twice; no tile values applied");
            return false;
        }
    for (Tile* tile : map.gameObject()->GetComponentsInChildren<Tile>(true)) {
        auto it = byName.find(tile->gameObject()->name);
        if (it == byName.end()) continue;
        const TileInfo& r = *it->second;
        tile->SetPopulation(r.p);
        tile->SetMaxPopulation(r.mp);
        // The spectator team watches; it owns no land, so a tile given to it is neutral.
        Team team = TeamFromNumber(r.t).value_or(Team::Neutral);
        if (team == Team::Spectator) team = Team::Neutral;
        tile->SetTeam(team, true);
        tile->SetIsEnabled(r.e);
    }
    return true;
}

void SetUpCamera(Node& node, float initialPosition) {
    CameraController* cc = CameraController::instance.Get();
    if (cc) cc->SetMapSize();
    node.CheckCameraOffsetAndZoom();
    if (cc)
        if (ml::Scrollbar* s = cc->mapScroller.Get()) s->SetValue(initialPosition);
}

}  // namespace

bool MapPlacing::FromJson(const std::string& json) {
    try {
        return FromJson(MapData::Parse(json));
    } catch (const MapDataError& e) {
        ml::Log::Warning(e.what());
        return false;
    }
}

bool MapPlacing::FromJson(const MapData& data) {
    Node* node = Node::instance.Get();
    if (!node) {
        ml::Log::Warning("cannot place map \"" + data.templateName + "\": no match is running");
        return false;
    }
    GameMap* map = CopyTemplate(*node, data.templateName);
    if (!map) return false;
    node->map = map;
    node->difficulty = data.aiDifficulty;
    ApplyMapSettings(*map, data);
    node->CheckCameraOffsetAndZoom();
    const bool editor = MapManager::isEditor;
    if (editor) {
        if (MapEditing* editing = node->editing.Get()) editing->ShowDocumentSettings(data);
    } else {
        if (ShowsTutorialHand()) CreateTutorialHand(data);
        if (StrengthBar* bar = node->strengthBar.Get()) bar->BuildSegments(map->playerTeam);
    }
    if (map->playerTeam == Team::Spectator && !editor) SetUpWatchedBattle(*node);
    // An invalid tile list leaves the map as its template has it, without the first check.
    if (!ApplyTileRecords(*map, data)) return true;
    node->CheckGameOver(true);
    // Played without land of its own the map runs as a computer battle; the player is told why.
    if (!editor && map->playerTeam != Team::Spectator && !node->PlayerOwnsLand())
        if (StrengthBar* bar = node->strengthBar.Get()) bar->ShowNotice(Node::kNoPlayerLandNotice);
    SetUpCamera(*node, data.cameraInitialPosition);
    return true;
}

MapData MapPlacing::Capture(const Node& node) {
    if (GameMap* m = node.map.Get()) return MapData::Capture(*m, node.difficulty);
    MapData d = MapData::Empty();
    d.aiDifficulty = node.difficulty;
    d.GenerateMapId();
    return d;
}

std::string MapPlacing::ToJson(const Node& node) {
    return Capture(node).ToText();
}
