#include "match/Node.h"

#include <algorithm>

#include "maps/MapManager.h"
#include "maps/MapTemplates.h"
#include "match/PrefabManager.h"
#include "menus/Popup.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"
#include "playerdata/Tools.h"
#include "simulation/GameMap.h"
#include "simulation/MovingPopulation.h"
#include "simulation/Tile.h"

void Node::Awake() {
    instance = this;
    abilityTimers = abilityCooldowns;
    mapTemplates = MapTemplates::All();
}

void Node::OnDestroy() {
    if (instance.Get() == this || !instance) instance.Reset();
}

void Node::CheckCameraOffsetAndZoom() {
    ml::Camera* cam = ml::Camera::main();
    GameMap* m = map.Get();
    if (!cam || !m) return;
    ml::Vector3 p = cam->transform()->GetPosition();
    cam->transform()->SetPosition({p.x, m->cameraOffset * 3.5f, p.z});
    cam->orthographicSize = m->cameraZoom * 5.f + 5.f;
}

void Node::CheckGameOver(bool init) {
    if (gameOver_) return;
    GameMap* m = map.Get();
    if (!m) return;
    const Team player = m->GetPlayerTeam();
    if (player == Team::Spectator) cannotGameOver = true;

    bool playerPresent = false, enemyPresent = false;
    bool hasCandidate = false, singleTeam = true;
    Team candidate = Team::Neutral;
    auto meet = [&](Team t) {
        if (!cannotGameOver || t == Team::Neutral) return;
        if (!hasCandidate) {
            hasCandidate = true;
            candidate = t;
        } else if (t != candidate) {
            singleTeam = false;
        }
    };
    for (Tile* t : m->gameObject()->GetComponentsInChildren<Tile>()) {
        if (!t->isEnabled) continue;
        if (t->team == player) playerPresent = true;
        else if (t->team != Team::Neutral) enemyPresent = true;
        meet(t->team);
    }
    for (auto& h : movingPopulations) {
        MovingPopulation* u = h.Get();
        if (!u) continue;
        if (u->team == player) playerPresent = true;
        else enemyPresent = true;
        meet(u->team);
    }
    if (playerPresent && enemyPresent) return;
    if (init) {
        cannotGameOver = true;
        return;
    }
    if (cannotGameOver) {
        if (!hasCandidate || !singleTeam) return;
        gameOver_ = true;
        EndMatch(Tools::TranslateText(TeamName(candidate)) + " " + Tools::TranslateText("Won!"),
                 Tools::TranslateText("Retry"), false);
        ml::Log::Info("AI won");
        return;
    }
    gameOver_ = true;
    if (!playerPresent) {
        EndMatch(Tools::TranslateText("Game Over"), Tools::TranslateText("Retry"), false);
        ml::Log::Info("You lost");
        return;
    }
    if (MapManager::isPlayerMap) {
        EndMatch(Tools::TranslateText("You Won!"), Tools::TranslateText("Retry"), false);
    } else {
        int c = MapManager::mapCategory, i = MapManager::mapIndex;
        int n = c >= 0 && c < 3 ? static_cast<int>(MapManager::systemMaps[static_cast<size_t>(c)].size()) : 0;
        bool next = i < n - 1;
        EndMatch(Tools::TranslateText("You Won!"), Tools::TranslateText(next ? "Next Level" : "Retry"), next);
        PayReward(c, i);
        MyPlayerPrefs::SaveData();
    }
    ml::Log::Info("You won");
}

void Node::PayReward(int category, int level) {
    const std::string key = PrefKeys::LevelsUnlocked(category);
    int32_t unlocked = MyPlayerPrefs::GetInt(key);
    if (level < unlocked) {
        MyPlayerPrefs::SetInt(PrefKeys::kMoney, MyPlayerPrefs::GetInt(PrefKeys::kMoney) + level + 2);
        return;
    }
    if (unlocked == 0 && category == 0)
        ml::Log::Info("finished tutorial");
    else
        ml::Log::Info("finished category " + std::to_string(category) + " level " + std::to_string(level));
    MyPlayerPrefs::SetInt(key, unlocked + 1);
    MyPlayerPrefs::SetInt(PrefKeys::kMoney, MyPlayerPrefs::GetInt(PrefKeys::kMoney) + 100 + 5 * level);
}

void Node::EndMatch(const std::string& firstText, const std::string& secondText, bool isNextLevel) {
    PrefabManager* prefabs = PrefabManager::instance.Get();
    ml::GameObject* canvas = ml::GameObject::Find("Canvas");
    if (!prefabs || !prefabs->gameOverPopup || !canvas) {
        ml::Log::Warning("no game-over popup to show");
        return;
    }
    ml::GameObject* popup = ml::Instantiate(prefabs->gameOverPopup, &canvas->transform());
    auto* p = popup->GetComponent<GameOverPopup>();
    if (!p) return;
    if (p->texts.size() > 0 && p->texts[0]) p->texts[0]->text = firstText;
    if (p->texts.size() > 1 && p->texts[1]) p->texts[1]->text = secondText;
    p->isNextLevel = isNextLevel;
}
