#include "simulation/EnemyAI.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "simulation/MatchContext.h"
#include "simulation/Ranges.h"
#include "simulation/Tile.h"

namespace {

// The number of the search in progress (or the last one); tiles' search marks carry it.
uint32_t currentSearch = 0;

// Menu tiles always look again; match tiles of big maps keep a target until it is taken, or
// until the way to it is cut: once another team holds the kept path tile and it is not the
// target itself, the tile could neither move forward nor strike, and would wait for good.
void RefreshTarget(Tile& tile) {
    if (tile.isMenu) {
        EnemyAI::FindNearestEnemy(tile);
        return;
    }
    if (Match::IsOver()) return;
    Tile* target = tile.nearestEnemy.Get();
    Tile* path = tile.pathToNearestEnemy.Get();
    const bool cut = path && path != target && path->team != tile.team;
    if (Match::TileCount() < 200 || !target || target->team == tile.team || cut)
        EnemyAI::FindNearestEnemy(tile);
}

// Strong enough to move forward: a third of the maximum, or 21 - difficulty people.
bool IsStrong(const Tile& tile, int difficulty) {
    float P = static_cast<float>(tile.currentPopulation);
    float M = static_cast<float>(tile.maxPopulation);
    float f = tile.sendThresholdFluctuation;
    return f * (M / 3.f) <= P || f * static_cast<float>(21 - difficulty) <= P;
}

// Forward through own land when strong; straight at an adjacent target when it can be beaten
// or the tile is nearly full.
Tile* ChooseSend(const Tile& tile, Tile* target, Tile* path, int difficulty) {
    if (IsStrong(tile, difficulty) && path->team == tile.team) return path;
    if (path != target) return nullptr;
    float P = static_cast<float>(tile.currentPopulation);
    float M = static_cast<float>(tile.maxPopulation);
    float f = tile.sendThresholdFluctuation;
    if (tile.currentPopulation > target->currentPopulation || M * 0.75f * std::min(f, 1.f) < P) return target;
    return nullptr;
}

}  // namespace

float EnemyAI::CalculateDifficultyDelay(int difficulty) {
    return 12.f / std::sqrt(2.f * static_cast<float>(PlayableDifficulty(difficulty))) - 1.7f;
}

void EnemyAI::Decide(Tile& tile) {
    if (!tile.isEnabled || tile.team == Team::Neutral) return;
    if (!tile.isMenu && (tile.team == Match::PlayerTeam() || Match::IsTestMode())) return;
    RefreshTarget(tile);
    Tile* target = tile.nearestEnemy.Get();
    Tile* path = tile.pathToNearestEnemy.Get();
    if (!target || !path) return;

    int difficulty = tile.isMenu ? 2 : Match::Difficulty();
    Tile* chosen = ChooseSend(tile, target, path, difficulty);
    if (!chosen) return;
    tile.StartCoroutine(tile.DelayedSendPopulation(chosen, 1.f, CalculateDifficultyDelay(difficulty), true));
}

// The search's candidates in discovery order, looked at once each: a neutral tile that is no weak
// neighbour stays turned down for the rest of the search (nothing it is judged by changes
// meanwhile), so each layer goes on from where the last one stopped. Only a tile turned down for
// its number draws again, in order, at every later layer, as a fresh look at the whole list would.
class Candidates {
public:
    explicit Candidates(const std::vector<Tile*>& found) : found_(found) {}

    // The first usable enemy among those found so far, or nullptr.
    Tile* Next(const Tile& tile) {
        for (Tile* E : redraw_)
            if (Usable(E)) return E;
        for (; next_ < found_.size(); ++next_) {
            Tile* E = found_[next_];
            if (E->team == Team::Neutral && !WeakNeighbour(tile, *E)) continue;
            if (Usable(E)) return E;
            redraw_.push_back(E);
        }
        return nullptr;
    }

    static bool WeakNeighbour(const Tile& tile, const Tile& E) {
        return tile.IsAdjacentTo(&E) &&
               !(0.7f * static_cast<float>(tile.currentPopulation) < static_cast<float>(E.currentPopulation));
    }
    static bool Usable(const Tile* E) {
        return static_cast<int64_t>(E->currentPopulation) + ml::Random::Range(0, 2) <= 999999;
    }

    void Reset() {
        next_ = 0;
        redraw_.clear();
    }

private:
    const std::vector<Tile*>& found_;
    size_t next_ = 0;
    std::vector<Tile*> redraw_;  // kept between searches for its capacity
};

void EnemyAI::FindNearestEnemy(Tile& tile) {
    // Reused from search to search: a search clears them but keeps their capacity.
    static std::vector<Tile*> found;  // non-own tiles in discovery order
    static std::vector<Tile*> own;    // own tiles in discovery order
    const uint32_t search = ++currentSearch;
    const Team team = tile.team;
    found.clear();
    own.clear();
    auto marked = [search](Tile* t) -> Tile::SearchMark& {
        Tile::SearchMark& m = t->searchMark;
        if (m.search != search) m = {search, false, false, nullptr};
        return m;
    };
    auto join = [&](Tile* n, Tile* from) {
        Tile::SearchMark& m = marked(n);
        if (n->team == team) {
            m.own = true;
            own.push_back(n);
        } else {
            m.found = true;
            found.push_back(n);
        }
        if (from && !m.origin) m.origin = from;
    };

    for (auto& h : tile.adjacentTiles) {
        Tile* n = h.Get();
        if (!n || !n->isEnabled) continue;
        Tile::SearchMark& m = marked(n);
        if (!m.own && !m.found) join(n, nullptr);
    }
    static Candidates candidates(found);
    candidates.Reset();
    size_t expanded = 0;  // own tiles before this index have been expanded
    while (true) {
        if (Tile* E = candidates.Next(tile)) {
            SetTarget(tile, E);
            return;
        }
        bool discovered = false;
        const size_t layerStart = own.size();
        for (size_t i = expanded; i < layerStart; ++i) {
            Tile* F = own[i];
            for (auto& h : F->adjacentTiles) {
                Tile* N = h.Get();
                if (!N || !N->isEnabled) continue;
                Tile::SearchMark& m = marked(N);
                if (m.own || m.found) continue;
                discovered = true;
                join(N, F);
            }
        }
        expanded = layerStart;
        if (!discovered) {
            if (!found.empty())
                TraceEnemy(tile, found, true);
            else
                ml::Log::Warning("no enemy found");
            return;
        }
    }
}

bool EnemyAI::TraceEnemy(Tile& tile, const std::vector<Tile*>& foundEnemies, bool includeNeutral) {
    for (Tile* E : foundEnemies) {
        if (E->team == Team::Neutral && !includeNeutral && !Candidates::WeakNeighbour(tile, *E)) continue;
        if (!Candidates::Usable(E)) continue;
        SetTarget(tile, E);
        return true;
    }
    return false;
}

void EnemyAI::SetTarget(Tile& tile, Tile* enemy) {
    const uint32_t search = currentSearch;
    auto originOf = [search](Tile* t) -> Tile* {
        const Tile::SearchMark& m = t->searchMark;
        return m.search == search ? m.origin : nullptr;
    };
    tile.nearestEnemy = enemy;
    Tile* t = enemy;
    while (true) {
        if (tile.IsAdjacentTo(t)) {
            tile.pathToNearestEnemy = t;
            return;
        }
        Tile* origin = originOf(t);
        if (!origin) {
            ml::Log::Warning(tile.gameObject()->name + ": no path to enemy found");
            return;
        }
        t = origin;
    }
}
