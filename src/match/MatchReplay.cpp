#include "match/MatchReplay.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>

#include "maps/MapData.h"
#include "maps/MapManager.h"
#include "maps/ReplayStore.h"
#include "match/Node.h"
#include "match/Perks.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"
#include "playerdata/Tools.h"
#include "simulation/GameMap.h"
#include "simulation/MovingPopulation.h"
#include "simulation/Shop2.h"
#include "simulation/Tile.h"

namespace {

constexpr int kMatchScene = 1;

// The replay being watched, across the reloads of the match scene that rewind it.
struct Playback {
    Replay replay;
    size_t cursor = 0;  // steps handed to the engine
    int speed = 0;      // index into kSpeeds
    bool paused = false;
    bool ended = false;
    bool loading = false;  // its match scene is on its way: the one going now must not stop it
    std::array<int32_t, 3> perksLeft{};
    std::string stopped;               // why it was stopped, translated
    double clock = 0;                  // game seconds of the steps handed out
    double duration = 0;               // game seconds of the whole replay
    std::optional<size_t> seekTarget;  // a jump under way: the step it ends at
    std::vector<MatchReplay::ShownSend> sends;
    MatchReplay::Outcome outcome;
};

// Wall seconds a frame may spend jumping ahead; the rest of the jump waits for the next frame.
constexpr double kSeekBudgetSeconds = 0.2;

std::optional<Playback>& P() {
    static std::optional<Playback> playback;
    return playback;
}

// The engine's steps come from the recording while a replay plays.
void InstallClock() {
    ml::Engine::Get().SetStepSource(
        {[] {
             auto& p = P();
             if (!p || !p->stopped.empty()) return 0;
             if (p->seekTarget) {
                 if (*p->seekTarget > p->cursor)
                     return static_cast<int>(std::min<size_t>(*p->seekTarget - p->cursor, 1 << 30));
                 p->seekTarget.reset();
             }
             if (p->paused) return 0;
             const size_t left = p->replay.deltas.size() - p->cursor;
             return static_cast<int>(std::min<size_t>(left, MatchReplay::kSpeeds[p->speed]));
         },
         [] {
             auto& p = P();
             if (!p || p->cursor >= p->replay.deltas.size()) return 0.f;
             const float delta = p->replay.deltas[p->cursor++];
             p->clock += delta;
             if (p->seekTarget && p->cursor >= *p->seekTarget) p->seekTarget.reset();
             return delta;
         },
         [] { return !P() || !P()->seekTarget; }, kSeekBudgetSeconds});
}

void StartPlayback() {
    Playback& p = *P();
    p.cursor = 0;
    p.paused = false;
    p.ended = false;
    p.stopped.clear();
    p.clock = 0;
    p.duration = 0;
    for (float d : p.replay.deltas) p.duration += d;
    p.seekTarget.reset();
    p.sends.clear();
    p.outcome = {};
    p.perksLeft = p.replay.perks;
    Shop2::replayLevels = p.replay.skills;
}

// The document the replay's map has now in the catalogue, or nullptr.
const std::string* DocumentOf(const Replay& r, int& playerIndex) {
    playerIndex = -1;
    if (r.playerMap) {
        for (size_t i = 0; i < MapManager::playerMaps.size(); ++i)
            if (MapData::Parse(MapManager::playerMaps[i]).mapId == r.mapId) {
                playerIndex = static_cast<int>(i);
                return &MapManager::playerMaps[i];
            }
        return nullptr;
    }
    if (r.category < 0 || r.category > 2) return nullptr;
    const auto& maps = MapManager::systemMaps[static_cast<size_t>(r.category)];
    if (r.level < 0 || static_cast<size_t>(r.level) >= maps.size()) return nullptr;
    return &maps[static_cast<size_t>(r.level)];
}

}  // namespace

// ---------------------------------------------------------------- watching

std::string MatchReplay::Watch(Replay replay) {
    if (replay.gameVersion != Replay::CurrentVersion())
        return Tools::TranslateText("This replay was recorded by another version of the game");
    int playerIndex = -1;
    const std::string* doc = DocumentOf(replay, playerIndex);
    if (!doc) return Tools::TranslateText("The map of this replay is no longer here");
    if (MapDocumentHash(*doc) != replay.mapHash)
        return Tools::TranslateText("The map of this replay has changed since it was recorded");
    MapManager::isEditor = false;
    MapManager::isPlayerMap = replay.playerMap;
    MapManager::mapCategory = replay.playerMap ? 0 : replay.category;
    MapManager::mapIndex = replay.playerMap ? playerIndex : replay.level;
    P().emplace();
    P()->replay = std::move(replay);
    P()->loading = true;
    StartPlayback();
    ml::LoadScene(kMatchScene);
    return {};
}

bool MatchReplay::Watching() {
    return P().has_value();
}

void MatchReplay::Rewind() {
    if (!P()) return;
    P()->loading = true;
    StartPlayback();
    ml::LoadScene(kMatchScene);
}

void MatchReplay::Stop() {
    P().reset();
    Shop2::replayLevels = {-1, -1};
    ml::Engine::Get().SetStepSource({});
}

void MatchReplay::TogglePause() {
    if (P()) P()->paused = !P()->paused;
}

bool MatchReplay::Paused() {
    return P() && P()->paused;
}

void MatchReplay::NextSpeed() {
    if (P()) P()->speed = (P()->speed + 1) % 4;
}

int MatchReplay::Speed() {
    return P() ? kSpeeds[P()->speed] : 1;
}

size_t MatchReplay::Step() {
    return P() ? P()->cursor : 0;
}

size_t MatchReplay::Length() {
    return P() ? P()->replay.deltas.size() : 0;
}

std::string MatchReplay::Banner() {
    if (!P()) return {};
    const Playback& p = *P();
    if (!p.stopped.empty()) return p.stopped;
    const std::string map = Tools::TranslateText(p.replay.mapName);
    if (p.ended || p.cursor >= p.replay.deltas.size())
        return Tools::Format(Tools::TranslateText("Replay over: {0}"), {map});
    return Tools::Format(Tools::TranslateText("Replay: {0}"), {map});
}

double MatchReplay::GameTime() {
    return P() ? P()->clock : 0;
}

double MatchReplay::Duration() {
    return P() ? P()->duration : 0;
}

void MatchReplay::Seek(double seconds) {
    if (!P()) return;
    const Playback& p = *P();
    const double target = std::max(0.0, p.clock + seconds);
    // The step whose end is the first at or past the target time.
    double t = 0;
    size_t step = 0;
    const auto& deltas = p.replay.deltas;
    while (step < deltas.size() && t + 1e-9 < target) t += deltas[step++];
    SeekToStep(step);
}

void MatchReplay::SeekToStep(size_t step) {
    if (!P()) return;
    Playback& p = *P();
    step = std::min(step, p.replay.deltas.size());
    if (step < p.cursor) {
        // Back means from the start: the match has no way to undo its steps. A paused replay
        // stays paused where it lands.
        const bool paused = p.paused;
        Rewind();
        if (!P()) return;
        P()->paused = paused;
    }
    if (step > P()->cursor) P()->seekTarget = step;
}

bool MatchReplay::Seeking() {
    return P() && P()->seekTarget.has_value();
}

MatchReplay::Outcome MatchReplay::Played() {
    if (!P()) return {};
    Outcome o = P()->outcome;
    o.diverged = !P()->stopped.empty();
    return o;
}

std::vector<MatchReplay::ShownSend> MatchReplay::TakeSends() {
    if (!P()) return {};
    return std::exchange(P()->sends, {});
}

// ---------------------------------------------------------------- the match's side

uint32_t MatchReplay::StepIndex() const {
    return static_cast<uint32_t>(ml::Time::frameCount - firstFrame_);
}

int MatchReplay::TileIndex(Node& node, const Tile& tile) {
    const auto& tiles = node.MapTiles();
    for (size_t i = 0; i < tiles.size(); ++i)
        if (tiles[i].Get() == &tile) return static_cast<int>(i);
    return -1;
}

void MatchReplay::SceneCreated() {
    // From the match scene's first frame on; the frame that loads it still runs on real time.
    if (Watching()) InstallClock();
}

void MatchReplay::Begin(Node& node) {
    (void)node;
    firstFrame_ = ml::Time::frameCount;
    matchTime_ = 0;
    nextCheckpoint_ = Replay::kHashEvery;
    nextEvent_ = nextCheck_ = 0;
    if (Watching()) {
        P()->loading = false;
        ml::Random::SetState(P()->replay.randomState);
        return;
    }
    const std::string* doc = MapManager::SelectedDocument();
    if (MapManager::isEditor || !doc) return;
    recording_ = true;
    replay_ = {};
    replay_.gameVersion = Replay::CurrentVersion();
    replay_.mapHash = MapDocumentHash(*doc);
    replay_.playerMap = MapManager::isPlayerMap;
    // Named now: a match left by a scene change may have lost its map by the time it ends.
    try {
        const MapData data = MapData::Parse(*doc);
        replay_.mapName = data.mapName;
        if (replay_.playerMap) replay_.mapId = data.mapId;
    } catch (const MapDataError& e) {
        ml::Log::Warning(std::string("replay: ") + e.what());
    }
    if (!replay_.playerMap) {
        replay_.category = MapManager::mapCategory;
        replay_.level = MapManager::mapIndex;
    }
    replay_.randomState = ml::Random::GetState();
    for (int i = 0; i < 2; ++i) replay_.skills[static_cast<size_t>(i)] = Shop2::SkillLevel(i);
    for (int i = 0; i < 3; ++i)
        replay_.perks[static_cast<size_t>(i)] = MyPlayerPrefs::GetInt(PrefKeys::Perk(i));
}

void MatchReplay::StepDone(Node& node) {
    const uint32_t step = StepIndex();
    matchTime_ += ml::Time::deltaTime;
    if (recording_ && !ended_) {
        if (replay_.deltas.size() >= Replay::kMaxSteps) {
            // Longer than a replay may be: this match is not kept.
            recording_ = false;
            return;
        }
        replay_.deltas.push_back(ml::Time::deltaTime);
        if (matchTime_ >= nextCheckpoint_) {
            replay_.checkpoints.push_back({step, StateHash(node)});
            nextCheckpoint_ += Replay::kHashEvery;
        }
        return;
    }
    if (!Watching() || !P()->stopped.empty()) return;
    const auto& checks = P()->replay.checkpoints;
    while (nextCheck_ < checks.size() && checks[nextCheck_].step < step) ++nextCheck_;
    if (nextCheck_ < checks.size() && checks[nextCheck_].step == step) {
        if (StateHash(node) != checks[nextCheck_].hash) {
            P()->stopped =
                Tools::TranslateText("This replay went differently from the recorded match and was stopped");
            ml::Log::Warning("replay diverged at step " + std::to_string(step));
        }
        ++nextCheck_;
    }
}

void MatchReplay::GiveCommands(Node& node) {
    if (!Watching() || !P()->stopped.empty()) return;
    Playback& p = *P();
    const auto& events = p.replay.events;
    const uint32_t step = StepIndex();
    while (nextEvent_ < events.size() && events[nextEvent_].step < step) ++nextEvent_;
    const auto& tiles = node.MapTiles();
    auto tileAt = [&](int32_t i) -> Tile* {
        return i >= 0 && static_cast<size_t>(i) < tiles.size() ? tiles[static_cast<size_t>(i)].Get()
                                                               : nullptr;
    };
    const Team player = node.map ? node.map->GetPlayerTeam() : Team::Neutral;
    for (; nextEvent_ < events.size() && events[nextEvent_].step == step; ++nextEvent_) {
        const Replay::Event& e = events[nextEvent_];
        if (e.kind == Replay::Event::Kind::Send) {
            // Only what the player's hands could do: from an own land with people to a neighbour.
            Tile* from = tileAt(e.a);
            Tile* to = tileAt(e.b);
            if (!from || !to || !from->isEnabled || !to->isEnabled || from->team != player ||
                !from->IsAdjacentTo(to) || from->currentPopulation < 1 || !(e.share > 0 && e.share <= 1))
                continue;
            if (MovingPopulation* unit = from->SendPopulation(to, e.share)) {
                node.OnPlayerSent(*from, *to, unit->GetIntegerPopulation(), e.share);
                if (!p.seekTarget && p.sends.size() < 64) p.sends.push_back({from, to});
            }
        } else if (e.kind == Replay::Event::Kind::Perk) {
            Tile* tile = tileAt(e.b);
            if (e.a < 0 || e.a >= Perks::kCount || !tile || !tile->isEnabled) continue;
            const auto perk = static_cast<size_t>(e.a);
            if (p.perksLeft[perk] < 1 || perk >= node.abilityTimers.size() || node.abilityTimers[perk] > 0 ||
                !Perks::CanTarget(static_cast<Perk>(e.a), tile->team == player))
                continue;
            --p.perksLeft[perk];
            Perks::Apply(static_cast<Perk>(e.a), *tile, {e.x, e.y, 0});
            node.abilityTimers[perk] = node.abilityCooldowns[perk];
        }
    }
}

void MatchReplay::OnSend(Node& node, const Tile& from, const Tile& to, float share) {
    if (!recording_ || ended_ || replay_.events.size() >= Replay::kMaxEvents) return;
    Replay::Event e;
    e.step = StepIndex();
    e.kind = Replay::Event::Kind::Send;
    e.a = TileIndex(node, from);
    e.b = TileIndex(node, to);
    e.share = share;
    replay_.events.push_back(e);
}

void MatchReplay::OnPerk(Node& node, int perk, const Tile& tile, ml::Vector3 dropPoint) {
    if (!recording_ || ended_ || replay_.events.size() >= Replay::kMaxEvents) return;
    Replay::Event e;
    e.step = StepIndex();
    e.kind = Replay::Event::Kind::Perk;
    e.a = perk;
    e.b = TileIndex(node, tile);
    e.x = dropPoint.x;
    e.y = dropPoint.y;
    replay_.events.push_back(e);
}

void MatchReplay::OnSpeed(int mode) {
    if (!recording_ || ended_ || replay_.events.size() >= Replay::kMaxEvents) return;
    Replay::Event e;
    e.step = StepIndex();
    e.kind = Replay::Event::Kind::Speed;
    e.a = mode;
    replay_.events.push_back(e);
}

void MatchReplay::OnPause(bool paused) {
    if (!recording_ || ended_ || replay_.events.size() >= Replay::kMaxEvents) return;
    Replay::Event e;
    e.step = StepIndex();
    e.kind = paused ? Replay::Event::Kind::Pause : Replay::Event::Kind::Resume;
    replay_.events.push_back(e);
}

void MatchReplay::End(Node& node, Replay::Result result, Team winner) {
    if (Watching()) {
        // The scene going for any other reason than a replay's own start ends the watching.
        if (result != Replay::Result::Left) {
            Playback& p = *P();
            p.ended = true;
            if (!p.outcome.ended) p.outcome = {true, result, winner, p.cursor, p.clock, false};
        } else if (!P()->loading)
            Stop();
        return;
    }
    if (!recording_ || ended_) return;
    ended_ = true;
    // A match left before anything happened is nothing to watch.
    if (result == Replay::Result::Left && replay_.events.empty()) return;
    replay_.result = result;
    replay_.winner = winner;
    replay_.gameSeconds = static_cast<float>(matchTime_);
    replay_.recordedAt = static_cast<int64_t>(std::time(nullptr));
    if (GameMap* m = node.map.Get(); m && !m->mapName.empty()) replay_.mapName = m->mapName;
    newBest_ = ReplayStore::Keep(replay_);
}

uint64_t MatchReplay::StateHash(Node& node) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (const auto& handle : node.MapTiles())
        if (const Tile* t = handle.Get()) {
            mix(&t->team, sizeof t->team);
            mix(&t->currentPopulation, sizeof t->currentPopulation);
            mix(&t->maxPopulation, sizeof t->maxPopulation);
            mix(&t->isEnabled, sizeof t->isEnabled);
        }
    for (const auto& handle : node.movingPopulations)
        if (const MovingPopulation* u = handle.Get()) {
            const ml::Vector3 p = u->transform()->GetPosition();
            mix(&p.x, sizeof p.x);
            mix(&p.y, sizeof p.y);
            mix(&u->population, sizeof u->population);
            mix(&u->team, sizeof u->team);
        }
    return h;
}
