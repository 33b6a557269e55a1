#include "match/Node.h"

#include <algorithm>

#include "maps/MapData.h"
#include "maps/MapManager.h"
#include "match/CameraController.h"
#include "match/LearningHints.h"
#include "match/MapPlacing.h"
#include "match/MatchRewards.h"
#include "match/Shop1.h"
#include "match/StrengthBar.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/UIFactory.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"
#include "playerdata/Tools.h"
#include "simulation/GameMap.h"
#include "simulation/MovingPopulation.h"
#include "simulation/Tile.h"

void Node::Awake() {
    instance = this;
    MatchReplay::SceneCreated();
    Install(this, this);
    abilityTimers = abilityCooldowns;
    mapTemplates.clear();
    if (MapManager::isEditor)
        SetUpEditorScreen();
    else if (auto* e = editModeUI.Get())
        ml::Destroy(e->gameObject());
    SetTimeScaleBySpeed();
}

// The in-match editor takes over this scene: no retry (it would drop the edits), perks, speed or
// strength bar.
void Node::SetUpEditorScreen() {
    if (auto* r = retryButton.Get())
        if (auto* b = r->GetComponent<ml::Button>()) b->interactable = false;
    if (auto* b = pauseRetryButton.Get()) b->interactable = false;
    if (auto* e = editModeUI.Get()) e->gameObject()->SetActive(true);
    if (auto* p = perksButton.Get()) ml::Destroy(p);
    if (auto* bar = strengthBar.Get()) ml::Destroy(bar->gameObject());
    if (auto* p = perksUI.Get()) ml::Destroy(p);
    if (auto* s = changeSpeedButton.Get()) ml::Destroy(s->gameObject());
}

void Node::OnDestroy() {
    replay.End(*this, Replay::Result::Left, Team::Neutral);
    Uninstall(this);
    if (instance.Get() == this || !instance) instance.Reset();
}

// ---------------------------------------------------------------- the match the simulation sees

GameMap* Node::Map() const {
    return map.Get();
}

bool Node::IsEditor() const {
    return MapManager::isEditor;
}

ml::AudioSource* Node::Sound() const {
    return GetComponent<ml::AudioSource>();
}

void Node::OnUnitSent(MovingPopulation& unit) {
    CountListedUnits();
    movingPopulations.push_back(&unit);
    CountListedUnits();
}

void Node::OnUnitRemoved(MovingPopulation& unit) {
    CountListedUnits();
    size_t slot = unit.registrySlot;
    if (slot >= movingPopulations.size() || movingPopulations[slot].Get() != &unit) {
        ml::Handle<MovingPopulation> h(&unit);
        auto it = std::find(movingPopulations.begin(), movingPopulations.end(), h);
        slot = it == movingPopulations.end() ? MovingPopulation::kNotRegistered
                                             : static_cast<size_t>(it - movingPopulations.begin());
    }
    if (slot != MovingPopulation::kNotRegistered) {
        movingPopulations[slot].Reset();
        if (unitTeams_[slot] >= 0) --unitsOf_[static_cast<size_t>(unitTeams_[slot])];
        unitTeams_[slot] = -1;
        ++removedUnits_;
        unit.registrySlot = MovingPopulation::kNotRegistered;
        // Compacting once half the list reads empty keeps removals cheap and the list short.
        if (removedUnits_ > 64 && removedUnits_ * 2 > movingPopulations.size()) CompactUnits();
    }
    CheckGameOver(false);
}

// Counts the entries added to the list since the last call: units sent, and units a test put
// there itself.
void Node::CountListedUnits() {
    while (unitTeams_.size() < movingPopulations.size()) {
        const size_t slot = unitTeams_.size();
        MovingPopulation* u = movingPopulations[slot].Get();
        unitTeams_.push_back(u ? static_cast<int32_t>(u->team) : -1);
        if (!u) {
            ++removedUnits_;
            continue;
        }
        u->registrySlot = slot;
        ++unitsOf_[static_cast<size_t>(u->team)];
    }
}

// Drops the empty entries, keeping the order of the others. A unit whose object went away without
// being removed leaves its count here.
void Node::CompactUnits() {
    CountListedUnits();
    size_t kept = 0;
    for (size_t i = 0; i < movingPopulations.size(); ++i) {
        MovingPopulation* u = movingPopulations[i].Get();
        if (!u) {
            if (unitTeams_[i] >= 0) --unitsOf_[static_cast<size_t>(unitTeams_[i])];
            continue;
        }
        u->registrySlot = kept;
        movingPopulations[kept] = movingPopulations[i];
        unitTeams_[kept++] = unitTeams_[i];
    }
    movingPopulations.resize(kept);
    unitTeams_.resize(kept);
    removedUnits_ = 0;
}

void Node::OnTeamChanged(Tile&) {
    CheckGameOver(false);
}

void Node::OnTileStateChanged(Tile& tile) {
    MapTiles();
    auto it = tileSlots_.find(&tile);
    if (it == tileSlots_.end()) return;  // not one of the placed map's tiles
    CountedTile& c = countedTiles_[it->second];
    if (GameMap* m = map.Get(); m && c.team == m->GetPlayerTeam() && tile.team != c.team)
        story.OnPlayerLandTaken(&tile, tile.team, ml::Time::time);
    if (c.enabled) --tilesOf_[static_cast<size_t>(c.team)];
    c = {tile.team, tile.isEnabled};
    if (c.enabled) ++tilesOf_[static_cast<size_t>(c.team)];
}

void Node::OnPlayerSent(const Tile& from, const Tile& target, int sent, float proportion) {
    story.OnPlayerSent(&from, proportion, ml::Time::time);
    replay.OnSend(*this, from, target, proportion);
    LearningHints::OnPlayerSent(from, target, sent);
}

void Node::Start() {
    replay.Begin(*this);  // before anything of the match draws a random number
    if (!MatchReplay::Watching())
        MyPlayerPrefs::SetInt(PrefKeys::kReviewTime, MyPlayerPrefs::GetInt(PrefKeys::kReviewTime) + 1);
    if (auto* p = perksButton.Get(); p && p->ActiveInHierarchy()) TogglePerks();
    if (const std::string* doc = MapManager::SelectedDocument()) {
        MapPlacing::FromJson(*doc);
    } else {
        ml::Log::Warning("the selected map does not exist");
    }
    if (!map) {
        // Nothing could be placed: back to the menu rather than an empty match.
        ml::Log::Warning("no map placed; returning to the main menu");
        ml::LoadScene(0);
        return;
    }
    SetUpRatingButtons();
}

void Node::SetUpRatingButtons() {
    bool keep = false;
    try {
        if (MapManager::isPlayerMap) {
            if (const std::string* doc = MapManager::SelectedDocument()) {
                MapData d = MapData::Parse(*doc);
                if (MyPlayerPrefs::GetInt(PrefKeys::IsOnlineMap(d.mapId)) != 0) {
                    keep = true;
                    std::string name = MyPlayerPrefs::GetString(PrefKeys::NameOfMap(d.mapId));
                    std::string author = MyPlayerPrefs::GetString(PrefKeys::AuthorOfMap(d.mapId));
                    if (MyPlayerPrefs::GetInt(PrefKeys::LikedMaps(name, author)) == 1 ||
                        MyPlayerPrefs::GetInt(PrefKeys::DislikedMaps(name, author)) == 1) {
                        if (auto* b = likeButton.Get()) b->interactable = false;
                        if (auto* b = dislikeButton.Get()) b->interactable = false;
                    }
                    if (MyPlayerPrefs::GetInt(PrefKeys::ReportedMaps(name, author)) == 1)
                        if (auto* b = reportButton.Get()) b->interactable = false;
                }
            }
        }
    } catch (const std::exception& e) {
        ml::Log::Warning(std::string("rating buttons: ") + e.what());
        return;
    }
    if (!keep) {
        for (auto* b : {likeButton.Get(), dislikeButton.Get(), reportButton.Get()})
            if (b) ml::Destroy(b->gameObject());
    }
}

// ---------------------------------------------------------------- ratings

std::string Node::PlayedMapId() const {
    if (!MapManager::isPlayerMap) return {};
    const std::string* doc = MapManager::SelectedDocument();
    if (!doc) return {};
    try {
        return MapData::Parse(*doc).mapId;
    } catch (const MapDataError& e) {
        ml::Log::Warning(std::string("rating: ") + e.what());
        return {};
    }
}

std::pair<std::string, std::string> Node::PlayedListing() const {
    const std::string id = PlayedMapId();
    return {MyPlayerPrefs::GetString(PrefKeys::NameOfMap(id)),
            MyPlayerPrefs::GetString(PrefKeys::AuthorOfMap(id))};
}

void Node::LikeMap() {
    auto [name, author] = PlayedListing();
    if (MyPlayerPrefs::GetInt(PrefKeys::LikedMaps(name, author)) != 0 ||
        MyPlayerPrefs::GetInt(PrefKeys::DislikedMaps(name, author)) != 0)
        return;
    MyPlayerPrefs::SetInt(PrefKeys::LikedMaps(name, author), 1);
    for (auto* b : {likeButton.Get(), dislikeButton.Get()})
        if (b) b->interactable = false;
    RequestCall(1);
}

void Node::DislikeMap() {
    auto [name, author] = PlayedListing();
    if (MyPlayerPrefs::GetInt(PrefKeys::LikedMaps(name, author)) != 0 ||
        MyPlayerPrefs::GetInt(PrefKeys::DislikedMaps(name, author)) != 0)
        return;
    MyPlayerPrefs::SetInt(PrefKeys::DislikedMaps(name, author), 1);
    for (auto* b : {likeButton.Get(), dislikeButton.Get()})
        if (b) b->interactable = false;
    RequestCall(2);
}

void Node::ReportMap() {
    auto [name, author] = PlayedListing();
    if (MyPlayerPrefs::GetInt(PrefKeys::ReportedMaps(name, author)) != 0) return;
    MyPlayerPrefs::SetInt(PrefKeys::ReportedMaps(name, author), 1);
    if (auto* b = reportButton.Get()) b->interactable = false;
    RequestCall(3);
}

void Node::RequestCall(int actionId) {
    const int32_t serverId = MyPlayerPrefs::GetInt(PrefKeys::MapIdOfMap(PlayedMapId()));
    if (exits.sendMetrics)
        exits.sendMetrics(actionId, serverId);
    else
        ml::Log::Warning("no map server to send a rating to");
}

// ---------------------------------------------------------------- frame tick

const std::vector<ml::Handle<Tile>>& Node::MapTiles() {
    GameMap* m = map.Get();
    if (!m) {
        if (mapTilesOf_ || !mapTiles_.empty()) {
            mapTilesOf_.Reset();
            CountTiles();
        }
    } else if (mapTilesOf_ != m) {
        mapTilesOf_ = m;
        CountTiles();
    }
    return mapTiles_;
}

// The placed map's tiles and their counts by team, from scratch.
void Node::CountTiles() {
    mapTiles_.clear();
    countedTiles_.clear();
    tileSlots_.clear();
    tilesOf_.fill(0);
    GameMap* m = mapTilesOf_.Get();
    if (!m) return;
    for (Tile* t : m->gameObject()->GetComponentsInChildren<Tile>()) {
        tileSlots_.emplace(t, mapTiles_.size());
        mapTiles_.push_back(t);
        countedTiles_.push_back({t->team, t->isEnabled});
        if (t->isEnabled) ++tilesOf_[static_cast<size_t>(t->team)];
    }
}

void Node::Update() {
    if (removedUnits_ > 0) CompactUnits();
    if (MapManager::isEditor) return;
    replay.StepDone(*this);
    UpdatePerkSlots();
    if (!gameOver_ && map && story.WantsSample(ml::Time::time)) SampleStrengths();
}

// Every team's people on the map, lands and units in transit, for the story of the match.
void Node::SampleStrengths() {
    std::array<double, kTeamCount> people{};
    for (const auto& h : MapTiles())
        if (const Tile* t = h.Get(); t && t->isEnabled)
            people[static_cast<size_t>(t->team)] += t->currentPopulation;
    for (const auto& h : movingPopulations)
        if (const MovingPopulation* u = h.Get()) people[static_cast<size_t>(u->team)] += u->population;
    story.Sample(people, ml::Time::time);
}

void Node::UpdatePerkSlots() {
    for (size_t i = 0; i < abilityCooldowns.size() && i < abilityTimers.size(); ++i) {
        ml::RectTransform* slot = i < perkRects.size() ? perkRects[i].Get() : nullptr;
        if (abilityTimers[i] > 0) {
            abilityTimers[i] = std::max(0.f, abilityTimers[i] - ml::Time::deltaTime);
            if (slot && slot->transform()->GetChildCount() > 1)
                slot->transform()->GetChild(1)->SetLocalScale({1, abilityTimers[i] / abilityCooldowns[i], 0});
        }
        if (slot && slot->transform()->GetChildCount() > 2)
            if (auto* l = slot->transform()->GetChild(2)->GetGameObject()->GetComponent<ml::Label>())
                l->text = "x" + std::to_string(Shop1::Owned(static_cast<int>(i)));
    }
}

// ---------------------------------------------------------------- speed, pause, leaving

void Node::SetTimeScaleBySpeed() {
    if (MapManager::isEditor) {
        ml::Time::timeScale = 1;
        return;
    }
    if (gameSpeedMode < 0 || gameSpeedMode > 5) return;
    ml::Time::timeScale = kSpeedScales[gameSpeedMode];
    if (auto* b = changeSpeedButton.Get(); b && b->transform()->GetChildCount() > 0)
        if (auto* l = b->transform()->GetChild(0)->GetGameObject()->GetComponent<ml::Label>())
            l->text = kSpeedLabels[gameSpeedMode];
}

void Node::ChangeGameSpeed() {
    if (MatchReplay::Watching()) {
        // A replay keeps the recorded clock: the button plays 1, 2, 4 or 8 of its steps a frame.
        MatchReplay::NextSpeed();
        if (auto* b = changeSpeedButton.Get(); b && b->transform()->GetChildCount() > 0)
            if (auto* l = b->transform()->GetChild(0)->GetGameObject()->GetComponent<ml::Label>())
                l->text = std::to_string(MatchReplay::Speed()) + "x";
        return;
    }
    gameSpeedMode = gameSpeedMode >= 5 ? 0 : gameSpeedMode + 1;
    SetTimeScaleBySpeed();
    replay.OnSpeed(gameSpeedMode);
}

void Node::PauseGame() {
    if (auto* p = pauseUI.Get()) {
        p->gameObject()->SetActive(true);
        p->SetScreenPosition({ml::Screen::width * 0.5f, ml::Screen::height * 0.5f});
    }
    ml::Time::timeScale = 0;
    if (MatchReplay::Watching() && !MatchReplay::Paused()) MatchReplay::TogglePause();
    replay.OnPause(true);
}

void Node::ResumeGame() {
    StartCoroutine(DelayedResumeGame());
}

ml::Routine Node::DelayedResumeGame() {
    co_await ml::NextFrame{};
    if (auto* p = pauseUI.Get()) {
        p->SetScreenPosition({ml::Screen::width * 2.f, ml::Screen::height * 0.5f});
        p->gameObject()->SetActive(false);  // off screen it must not catch a press after a resize
    }
    SetTimeScaleBySpeed();
    if (MatchReplay::Watching() && MatchReplay::Paused()) MatchReplay::TogglePause();
    replay.OnPause(false);
}

void Node::RetryLevel() {
    if (MapManager::isEditor) return;  // reloading would throw the unsaved edits away
    ml::Time::timeScale = 1;
    if (MatchReplay::Watching()) {
        MatchReplay::Rewind();  // watch it again from the start
        return;
    }
    LeaveTo(1);
}

void Node::LeaveTo(int scene) {
    if (exits.leaveTo)
        exits.leaveTo(scene);
    else
        ml::LoadScene(scene);
}

bool Node::SaveEditedMap() {
    if (!MapManager::isEditor || !MapManager::isPlayerMap || !map || MapManager::mapIndex < 0 ||
        MapManager::mapIndex >= static_cast<int>(MapManager::playerMaps.size()))
        return false;
    MapManager::playerMaps[static_cast<size_t>(MapManager::mapIndex)] = MapPlacing::ToJson(*this);
    MapManager::SaveMaps();
    return true;
}

void Node::ExitToMenu() {
    ml::Time::timeScale = 1;
    if (MapManager::isEditor) {
        // Back to the editor screen, where the player came from; a map author's exits are no
        // moment for an advertisement, so the advertising gate is not asked. A map nobody could
        // win or lose as a level is pointed out there.
        SaveEditedMap();
        if (GameMap* m = map.Get(); m && m->GetPlayerTeam() != Team::Spectator && !PlayerOwnsLand())
            MapManager::editorNotice = kNoPlayerLandNotice;
        ml::LoadScene(kEditorScreenScene);
        return;
    }
    if (MatchReplay::Watching()) MatchReplay::Stop();
    LeaveTo(0);
}

void Node::TogglePerks() {
    if (MapManager::isEditor) return;
    if (CameraController* cc = CameraController::instance.Get(); cc && cc->selectedPerk != -1) return;
    ml::GameObject* panel = perksUI.Get();
    if (!panel) return;
    bool open = !panel->activeSelf();
    panel->SetActive(open);
    if (ml::GameObject* arrow = perksArrowUI.Get()) arrow->transform().SetLocalRotation(open ? 270.f : 0.f);
}

bool Node::PlayerOwnsLand() {
    GameMap* m = map.Get();
    if (!m) return false;
    const Team player = m->GetPlayerTeam();
    for (const auto& h : MapTiles())
        if (const Tile* t = h.Get(); t && t->isEnabled && t->team == player) return true;
    return false;
}

bool Node::PointInUI(ml::Vector2 point) const {
    std::vector<ml::RectTransform*> candidates;
    ml::RectTransform* edit = editModeUI.Get();
    if (MapManager::isEditor && edit)
        for (auto* r : edit->gameObject()->GetComponentsInChildren<ml::RectTransform>())
            candidates.push_back(r);
    for (auto& h : UIRects) candidates.push_back(h.Get());
    for (ml::RectTransform* r : candidates)
        if (r && r != edit && r->gameObject()->ActiveInHierarchy() && r->ContainsScreenPoint(point))
            return true;
    return false;
}

void Node::CheckCameraOffsetAndZoom() {
    ml::Camera* cam = ml::Camera::main();
    GameMap* m = map.Get();
    if (!cam || !m) return;
    ml::Vector3 p = cam->transform()->GetPosition();
    cam->transform()->SetPosition({p.x, m->cameraOffset * 3.5f, p.z});
    cam->orthographicSize = m->cameraZoom * 5.f + 5.f;
}

// ---------------------------------------------------------------- end of match

void Node::CheckGameOver(bool init) {
    // A map being edited is never over.
    if (gameOver_ || MapManager::isEditor) return;
    GameMap* m = map.Get();
    if (!m) return;
    const Team player = m->GetPlayerTeam();
    if (player == Team::Spectator) cannotGameOver = true;

    MapTiles();
    CountListedUnits();
    // Units of any other team stand against the player, neutral ones included; tiles only when
    // they belong to a team. Watched maps look for the one team left.
    bool playerPresent = false, enemyPresent = false;
    int teamsLeft = 0;
    Team candidate = Team::Neutral;
    for (size_t i = 0; i < tilesOf_.size(); ++i) {
        const int32_t tiles = tilesOf_[i], units = unitsOf_[i];
        if (tiles == 0 && units == 0) continue;
        const auto t = static_cast<Team>(i);
        if (t == player)
            playerPresent = true;
        else if (units > 0 || t != Team::Neutral)
            enemyPresent = true;
        if (cannotGameOver && t != Team::Neutral && teamsLeft++ == 0) candidate = t;
    }
    const bool hasCandidate = teamsLeft > 0, singleTeam = teamsLeft <= 1;
    if (playerPresent && enemyPresent) return;
    if (init) {
        cannotGameOver = true;
        return;
    }
    if (cannotGameOver) {
        if (!hasCandidate || !singleTeam) return;
        gameOver_ = true;
        replay.End(*this, Replay::Result::Decided, candidate);
        if (MatchReplay::Watching()) return;
        EndMatch(Tools::Format(Tools::TranslateText("{0} Won!"), {Tools::TranslateText(TeamName(candidate))}),
                 Tools::TranslateText("Retry"), false);
        ml::Log::Info("AI won");
        return;
    }
    gameOver_ = true;
    replay.End(*this, playerPresent ? Replay::Result::Won : Replay::Result::Lost,
               playerPresent ? player : Team::Neutral);
    // A replay ends where its match ended; it pays nothing and asks nothing.
    if (MatchReplay::Watching()) return;
    if (!playerPresent) {
        EndMatch(Tools::TranslateText("Game Over"), Tools::TranslateText("Retry"), false);
        if (exits.showLossReason) exits.showLossReason(story.LossReason(player, ml::Time::time));
        ml::Log::Info("You lost");
        return;
    }
    if (MapManager::isPlayerMap) {
        EndMatch(Tools::TranslateText("You Won!"), Tools::TranslateText("Retry"), false);
        if (replay.NewBest() && exits.showNewBest) exits.showNewBest();
    } else {
        int c = MapManager::mapCategory, i = MapManager::mapIndex;
        int n = c >= 0 && c < 3 ? static_cast<int>(MapManager::systemMaps[static_cast<size_t>(c)].size()) : 0;
        bool next = i < n - 1;
        EndMatch(Tools::TranslateText("You Won!"), Tools::TranslateText(next ? "Next Level" : "Retry"), next);
        int coins = MatchRewards::PayForWin(c, i);
        if (exits.showCoinsWon) exits.showCoinsWon(coins);
        if (replay.NewBest() && exits.showNewBest) exits.showNewBest();
        MyPlayerPrefs::SaveData();
    }
    if (replay.Recording() && exits.offerRecord) exits.offerRecord(replay.MapHash());
    ml::Log::Info("You won");
}

void Node::EndMatch(const std::string& firstText, const std::string& secondText, bool isNextLevel) {
    if (exits.showGameOver)
        exits.showGameOver(firstText, secondText, isNextLevel);
    else
        ml::Log::Warning("no game-over popup to show");
}
