#include "bot/PlayerBot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

#include "maps/MapManager.h"
#include "match/CameraController.h"
#include "match/CameraZoom.h"
#include "match/Node.h"
#include "menus/Popup.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Screen.h"
#include "platform/SpriteRenderer.h"
#include "platform/Time.h"
#include "platform/ui/Scrollbar.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"
#include "scenes/GameScenes.h"
#include "simulation/GameMap.h"
#include "simulation/MovingPopulation.h"
#include "simulation/Tile.h"

using ml::Vector2;
using ml::Vector3;

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr float kEdge = 12;  // pixels kept clear of the screen's border when pointing

// What the screen tells about one tile.
struct SeenTile {
    Tile* tile = nullptr;  // the shape on screen; used for its place and its borders only
    Team team = Team::Neutral;
    bool enabled = true;
    int pop = 0;
    int max = 0;
    Vector2 at;             // where its number is drawn (world)
    std::vector<int> next;  // tiles sharing a border
};

// What the screen tells about one unit in flight.
struct SeenUnit {
    Team team = Team::Neutral;
    int pop = 0;
    Vector2 at;
    int dest = -1;  // the tile it heads for, -1 while its course is unknown
};

int NumberIn(const std::string& text) {
    // The last run of digits ("Max: 40" shows 40 in every language).
    size_t end = text.find_last_of("0123456789");
    if (end == std::string::npos) return 0;
    size_t begin = end;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(text[begin - 1]))) --begin;
    return std::atoi(text.substr(begin, end - begin + 1).c_str());
}

std::optional<Team> TeamOfLand(const ml::Color& c) {
    for (int i = 0; i < kTeamCount; ++i)
        if (ColorsEqual(c, TeamColors()[static_cast<size_t>(i)])) return static_cast<Team>(i);
    return std::nullopt;
}

std::optional<Team> TeamOfUnit(const ml::Color& c) {
    for (int i = 0; i < kTeamCount; ++i) {
        const ml::Color& t = TeamColors()[static_cast<size_t>(i)];
        if (ColorsEqual(c, {t.r + 0.2f, t.g * 0.9f + 0.2f, t.b + 0.2f, 1})) return static_cast<Team>(i);
    }
    return std::nullopt;
}

class BotMatch {
public:
    explicit BotMatch(const PlayerBot::Options& o)
        : options_(o), trace_(std::getenv("MARCHLANDS_BOT_TRACE") != nullptr) {}

    void Play(PlayerBot::Report& report) {
        Node* node = Node::instance.Get();
        GameMap* map = node ? node->map.Get() : nullptr;
        if (!map) return;
        player_ = map->GetPlayerTeam();
        report.watched = player_ == Team::Spectator;
        report.mapName = map->mapName;
        report.templateName = map->templateName;
        report.difficulty = node->difficulty;
        Collect(*map);
        Observe();
        std::vector<bool> teams(kTeamCount, false);
        for (const SeenTile& t : tiles_) {
            if (!t.enabled) continue;
            ++report.tiles;
            if (t.team != Team::Neutral && t.team != player_) teams[static_cast<size_t>(t.team)] = true;
        }
        report.computerTeams = static_cast<int>(std::count(teams.begin(), teams.end(), true));

        ml::Time::timeScale = options_.timeScale;
        report.result = PlayerBot::Result::Timeout;
        float nextThink = 0;
        bool glanced = false;
        while (gameTime_ < options_.maxGameSeconds) {
            if (Node* n = Node::instance.Get(); n && n->gameOver()) {
                Observe();
                report.result = Outcome();
                if (report.watched) report.winner = Winner();
                break;
            }
            // A look a moment before deciding shows which way every unit flies.
            if (!glanced && gameTime_ >= nextThink - 0.3f) {
                Observe();
                glanced = true;
            }
            if (gameTime_ >= nextThink) {
                glanced = false;
                nextThink = gameTime_ + options_.thinkInterval;
                Observe();
                report.peakUnits = std::max(report.peakUnits, static_cast<int>(units_.size()));
                if (!report.watched) report.closestShare = std::min(report.closestShare, PlayerShare());
                if (trace_ && gameTime_ >= nextSummary_) Summary();
                if (!report.watched && Think()) ++report.commands;
            } else {
                Frames(1);
            }
        }
        report.gameSeconds = gameTime_;
        ml::Time::timeScale = 1;
        Observe();
        for (const SeenTile& t : tiles_)
            if (t.enabled) ++report.tilesHeld[static_cast<size_t>(t.team)];
        report.unitsInFlight = static_cast<int>(units_.size());
        report.lastCaptureSeconds = lastCapture_;
        if (trace_ && report.result == PlayerBot::Result::Timeout)
            for (size_t i = 0; i < tiles_.size(); ++i)
                if (Hostile(static_cast<int>(i))) {
                    std::fprintf(stderr, "left: %s %d:", tiles_[i].tile->gameObject()->name.c_str(),
                                 tiles_[i].pop);
                    for (int j : tiles_[i].next)
                        std::fprintf(stderr, " %s(%s %d)",
                                     tiles_[static_cast<size_t>(j)].tile->gameObject()->name.c_str(),
                                     TeamName(tiles_[static_cast<size_t>(j)].team),
                                     tiles_[static_cast<size_t>(j)].pop);
                    std::fprintf(stderr, "\n");
                }
    }

private:
    // ------------------------------------------------------------ frames and pointer

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            ml::Engine::Get().Tick(kFrame);
            gameTime_ += ml::Time::deltaTime;
        }
    }

    void Summary() {
        nextSummary_ = gameTime_ + 10;
        std::vector<int> count(kTeamCount, 0), people(kTeamCount, 0);
        for (const SeenTile& t : tiles_)
            if (t.enabled) {
                ++count[static_cast<size_t>(t.team)];
                people[static_cast<size_t>(t.team)] += t.pop;
            }
        for (const SeenUnit& u : units_) people[static_cast<size_t>(u.team)] += u.pop;
        std::fprintf(stderr, "%7.1f  ----", gameTime_);
        for (int i = 0; i < kTeamCount; ++i)
            if (count[static_cast<size_t>(i)] || people[static_cast<size_t>(i)])
                std::fprintf(stderr, " %s %d/%d", TeamName(static_cast<Team>(i)),
                             count[static_cast<size_t>(i)], people[static_cast<size_t>(i)]);
        std::fprintf(stderr, "  growth x%.2f\n", GrowthFactor());
    }

    PlayerBot::Result Outcome() const {
        if (player_ == Team::Spectator) return PlayerBot::Result::Decided;
        // The popup's headline says who won.
        for (ml::GameObject* root : ml::Engine::Get().SceneRoots())
            for (auto* popup : root->GetComponentsInChildren<GameOverPopup>())
                if (!popup->texts.empty() && popup->texts[0].Get())
                    return popup->texts[0]->text == "You Won!" ? PlayerBot::Result::Win
                                                               : PlayerBot::Result::Loss;
        // No popup to read: judge by the colours left on the map.
        for (const SeenTile& t : tiles_)
            if (t.enabled && t.team == player_) return PlayerBot::Result::Win;
        return PlayerBot::Result::Loss;
    }

    // The team left on a watched map: the colour that holds land, else the one the headline names.
    Team Winner() const {
        for (const SeenTile& t : tiles_)
            if (t.enabled && t.team != Team::Neutral) return t.team;
        for (ml::GameObject* root : ml::Engine::Get().SceneRoots())
            for (auto* popup : root->GetComponentsInChildren<GameOverPopup>())
                if (!popup->texts.empty() && popup->texts[0].Get())
                    for (int i = 1; i < kTeamCount; ++i)
                        if (popup->texts[0]->text == std::string(TeamName(static_cast<Team>(i))) + " Won!")
                            return static_cast<Team>(i);
        return Team::Neutral;
    }

    Vector2 ScreenOf(Vector2 world) const {
        return ml::Camera::main()->WorldToScreenPoint({world.x, world.y, 0}).XY();
    }

    bool OnScreen(Vector2 p) const {
        return p.x >= kEdge && p.y >= kEdge && p.x <= static_cast<float>(ml::Screen::width) - kEdge &&
               p.y <= static_cast<float>(ml::Screen::height) - kEdge;
    }

    // A screen point that lies on tile i and on no control, near its number.
    std::optional<Vector2> PointOn(int i) const {
        Node* node = Node::instance.Get();
        Vector2 c = ScreenOf(tiles_[static_cast<size_t>(i)].at);
        static const Vector2 offsets[] = {{0, 0},    {0, 10},   {10, 0},    {0, -10},  {-10, 0},  {14, 14},
                                          {-14, 14}, {14, -14}, {-14, -14}, {0, 24},   {24, 0},   {0, -24},
                                          {-24, 0},  {30, 30},  {-30, 30},  {30, -30}, {-30, -30}};
        for (Vector2 o : offsets) {
            Vector2 p = c + o;
            if (!OnScreen(p) || (node && node->PointInUI(p))) continue;
            if (CameraController::TileAtScreenPoint(p) == tiles_[static_cast<size_t>(i)].tile) return p;
        }
        return std::nullopt;
    }

    // Drags the scroll bar's handle until both tiles are in view. False when the map does not
    // scroll or they do not fit.
    bool ScrollToShow(int a, int b) {
        CameraController* cc = CameraController::instance.Get();
        ml::Scrollbar* bar = cc ? cc->mapScroller.Get() : nullptr;
        if (!bar || !bar->gameObject()->ActiveInHierarchy() || !bar->handleRect || cc->mapSize <= 0)
            return false;
        float wantX = (tiles_[static_cast<size_t>(a)].at.x + tiles_[static_cast<size_t>(b)].at.x) * 0.5f;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (PointOn(a) && PointOn(b)) return true;
            float camX = ml::Camera::main()->transform()->GetPosition().x;
            ml::Rect track = bar->GetComponent<ml::RectTransform>()->GetScreenRect();
            ml::Rect handle = bar->handleRect->GetScreenRect();
            float travel = track.width - handle.width;
            if (travel <= 1) return false;
            float dx = (wantX - camX) / cc->mapSize * travel;
            if (std::fabs(dx) < 1) return false;
            Vector2 grip = handle.Center();
            ml::Input::SimulatePointerDown(grip);
            Frames(1);
            for (int s = 1; s <= 4; ++s) {
                ml::Input::SimulatePointerMove(grip + Vector2{dx * static_cast<float>(s) / 4.f, 0});
                Frames(1);
            }
            ml::Input::SimulatePointerUp(grip + Vector2{dx, 0});
            Frames(1);
        }
        return PointOn(a) && PointOn(b);
    }

    // Press on tile `from`, drag to `to`, release: the whole population of `from` goes.
    bool Drag(int from, int to) {
        std::optional<Vector2> p = PointOn(from), q = PointOn(to);
        if ((!p || !q) && ScrollToShow(from, to)) {
            p = PointOn(from);
            q = PointOn(to);
        }
        if (!p || !q) {
            unreachable_.push_back({from, to, gameTime_});
            if (trace_)
                std::fprintf(stderr, "%7.1f  cannot point at %s -> %s\n", gameTime_,
                             tiles_[static_cast<size_t>(from)].tile->gameObject()->name.c_str(),
                             tiles_[static_cast<size_t>(to)].tile->gameObject()->name.c_str());
            return false;
        }
        ml::Input::SimulatePointerDown(*p);
        Frames(1);
        ml::Input::SimulatePointerMove(*q);
        Frames(1);
        ml::Input::SimulatePointerUp(*q);
        Frames(1);
        sent_.push_back({from, to, gameTime_});
        if (trace_) {
            const SeenTile& a = tiles_[static_cast<size_t>(from)];
            const SeenTile& b = tiles_[static_cast<size_t>(to)];
            std::fprintf(stderr, "%7.1f  %s %d -> %s (%s) %d\n", gameTime_,
                         a.tile->gameObject()->name.c_str(), a.pop, b.tile->gameObject()->name.c_str(),
                         TeamName(b.team), b.pop);
        }
        return true;
    }

    // ------------------------------------------------------------ seeing

    void Collect(GameMap& map) {
        std::unordered_map<const Tile*, int> index;
        for (Tile* t : map.gameObject()->GetComponentsInChildren<Tile>()) {
            index[t] = static_cast<int>(tiles_.size());
            SeenTile s;
            s.tile = t;
            s.at = t->PivotPosition().XY();
            tiles_.push_back(s);
        }
        for (SeenTile& s : tiles_)
            for (Tile* n : s.tile->GetAdjacentTiles())
                if (auto it = index.find(n); it != index.end()) s.next.push_back(it->second);
    }

    void Observe() {
        for (SeenTile& s : tiles_) {
            Tile* t = s.tile;
            auto* land = static_cast<ml::PolygonSprite*>(t->landDisplay.Get());
            ml::Color c = land ? land->color : ml::Color{};
            if (ColorsEqual(c, Tile::kDisabledColor)) {
                s.enabled = false;
                continue;
            }
            s.enabled = true;
            if (std::optional<Team> team = TeamOfLand(c); team && *team != s.team) {
                if (seen_) lastCapture_ = gameTime_;
                s.team = *team;
            }  // an unknown colour is a lit-up tile: keep what was seen
            if (ml::Label* l = t->populationText.Get()) s.pop = NumberIn(l->text);
            if (ml::Label* l = t->maxPopulationText.Get()) s.max = NumberIn(l->text);
        }
        units_.clear();
        std::unordered_map<ml::Handle<MovingPopulation>, Vector2> now;
        if (Node* node = Node::instance.Get())
            for (auto& h : node->movingPopulations) {
                MovingPopulation* u = h.Get();
                if (!u) continue;
                SeenUnit s;
                if (ml::SpriteRenderer* circle = u->circleDisplay.Get())
                    if (std::optional<Team> team = TeamOfUnit(circle->color)) s.team = *team;
                if (ml::Label* l = u->popText.Get()) s.pop = NumberIn(l->text);
                s.at = u->transform()->GetPosition().XY();
                now[h] = s.at;
                // A spectator only counts units; a player works out where each one is going.
                if (player_ == Team::Spectator) {
                    units_.push_back(s);
                    continue;
                }
                // Our own units go where we sent them: the drag whose line they fly along.
                if (s.team == player_) s.dest = OwnCourse(s.at);
                if (s.dest < 0)
                    if (auto it = lastSeen_.find(h); it != lastSeen_.end())
                        s.dest = Heading(it->second, s.at);
                if (s.dest < 0 && s.team == player_) s.dest = JustSent(s.at);
                units_.push_back(s);
            }
        lastSeen_ = std::move(now);
        seen_ = true;
        if (before_.size() != tiles_.size())
            before_.assign(tiles_.size(), {});
        else
            WatchGrowth(gameTime_ - lastObserved_);
        lastObserved_ = gameTime_;
    }

    // The tile a unit moving from `before` to `at` heads for: units fly straight at a number.
    int Heading(Vector2 before, Vector2 at) const {
        Vector2 d = at - before;
        float len = d.Magnitude();
        if (len < 1e-4f) return -1;
        d = d * (1.f / len);
        int best = -1;
        float bestOff = 0.12f;
        for (size_t j = 0; j < tiles_.size(); ++j) {
            if (!tiles_[j].enabled) continue;
            Vector2 v = tiles_[j].at - at;
            float along = v.x * d.x + v.y * d.y;
            if (along < -0.02f) continue;
            float off = std::fabs(v.x * d.y - v.y * d.x);
            if (off < bestOff) {
                bestOff = off;
                best = static_cast<int>(j);
            }
        }
        return best;
    }

    // The tile of a recent drag whose straight line passes through `at`.
    int OwnCourse(Vector2 at) const {
        int best = -1;
        float bestOff = 0.08f;
        for (auto it = sent_.rbegin(); it != sent_.rend() && gameTime_ - it->time < 40; ++it) {
            Vector2 a = tiles_[static_cast<size_t>(it->from)].at, b = tiles_[static_cast<size_t>(it->to)].at;
            Vector2 d = b - a;
            float len = d.Magnitude();
            if (len < 1e-4f) continue;
            d = d * (1.f / len);
            Vector2 v = at - a;
            float along = v.x * d.x + v.y * d.y;
            if (along < -0.05f || along > len + 0.05f) continue;
            float off = std::fabs(v.x * d.y - v.y * d.x);
            if (off < bestOff) {
                bestOff = off;
                best = it->to;
            }
        }
        return best;
    }

    // An own unit still sitting on the tile it left: it goes where that tile was just sent.
    int JustSent(Vector2 at) const {
        for (auto it = sent_.rbegin(); it != sent_.rend(); ++it) {
            if (gameTime_ - it->time > 3) break;
            if (Vector2::Distance(tiles_[static_cast<size_t>(it->from)].at, at) < 0.2f) return it->to;
        }
        return -1;
    }

    // ------------------------------------------------------------ deciding

    struct Sent {
        int from, to;
        float time;
    };

    float UnitSpeed() const { return 0.3f; }

    float TravelTime(int a, int b) const {
        return Vector2::Distance(tiles_[static_cast<size_t>(a)].at, tiles_[static_cast<size_t>(b)].at) /
               UnitSpeed();
    }

    bool Own(int i) const {
        return tiles_[static_cast<size_t>(i)].enabled && tiles_[static_cast<size_t>(i)].team == player_;
    }

    // Whether `from` sent to `to` a moment ago (helping straight back would only shuffle).
    bool RecentlySent(int from, int to, float within = 6) const {
        for (auto it = sent_.rbegin(); it != sent_.rend() && gameTime_ - it->time < within; ++it)
            if (it->from == from && it->to == to) return true;
        return false;
    }

    bool Hostile(int i) const {
        const SeenTile& t = tiles_[static_cast<size_t>(i)];
        return t.enabled && t.team != player_ && t.team != Team::Neutral;
    }

    // Own tiles by steps to the nearest tile of `sources`, through own land; -1 elsewhere.
    std::vector<int> StepsFrom(const std::vector<int>& sources) const {
        std::vector<int> depth(tiles_.size(), -1);
        std::deque<int> queue;
        for (int i : sources) {
            depth[static_cast<size_t>(i)] = 0;
            queue.push_back(i);
        }
        while (!queue.empty()) {
            int i = queue.front();
            queue.pop_front();
            for (int j : tiles_[static_cast<size_t>(i)].next)
                if (Own(j) && depth[static_cast<size_t>(j)] < 0) {
                    depth[static_cast<size_t>(j)] = depth[static_cast<size_t>(i)] + 1;
                    queue.push_back(j);
                }
        }
        return depth;
    }

    // Computer tiles grow faster than the player's on harder levels; the rate is read off the
    // numbers on their tiles, as a player would notice it.
    void WatchGrowth(float dt) {
        if (dt <= 0) return;
        for (size_t i = 0; i < tiles_.size(); ++i) {
            const SeenTile& t = tiles_[i];
            Before& b = before_[i];
            if (Hostile(static_cast<int>(i)) && b.team == t.team && b.pop < t.max && t.pop >= b.pop &&
                t.pop - b.pop <= 3) {
                grown_ += static_cast<float>(t.pop - b.pop);
                expected_ += static_cast<float>(t.max) / 60.f * dt;
            }
            b = {t.team, t.pop};
        }
    }

    float GrowthFactor() const {
        // Until enough has been seen, assume the fastest the computer grows.
        if (expected_ < 20) return 2.f;
        return std::clamp(grown_ / expected_ * 1.15f, 0.8f, 2.2f);
    }

    bool Think() {
        const size_t n = tiles_.size();
        // Units on their way, by destination: the player's, the defender's own, and others'.
        std::vector<int> mine(n, 0), friends(n, 0), hostile(n, 0);
        for (const SeenUnit& u : units_) {
            if (u.dest < 0) continue;
            auto d = static_cast<size_t>(u.dest);
            if (u.team == player_)
                mine[d] += u.pop;
            else if (u.team == tiles_[d].team)
                friends[d] += u.pop;
            else
                hostile[d] += u.pop;
        }
        // The front: own tiles on a border, and among them those facing a computer team.
        std::vector<int> edge, hot;
        for (size_t i = 0; i < n; ++i) {
            if (!Own(static_cast<int>(i))) continue;
            bool onEdge = false, facing = false;
            for (int j : tiles_[i].next) {
                if (!tiles_[static_cast<size_t>(j)].enabled || Own(j)) continue;
                onEdge = true;
                facing |= Hostile(j);
            }
            if (onEdge) edge.push_back(static_cast<int>(i));
            if (facing) hot.push_back(static_cast<int>(i));
        }
        const std::vector<int> toEdge = StepsFrom(edge);
        const std::vector<int> toHot = StepsFrom(hot);
        // The largest computer number that could take own tile s, leaving tile `except` aside.
        auto threat = [&](int s, int except) {
            auto i = static_cast<size_t>(s);
            int worst = hostile[i];
            for (int j : tiles_[i].next)
                if (j != except && Hostile(j)) worst = std::max(worst, tiles_[static_cast<size_t>(j)].pop);
            return worst;
        };
        // Leaving a tile empty invites the computer in: a tile next to a computer team keeps its
        // population unless the only real danger is the tile it strikes, it strikes a team with
        // a crowd that dwarfs the danger (the crowd rolls on), or it falls anyway.
        auto mayLeave = [&](int s, int t) {
            auto i = static_cast<size_t>(s);
            int danger = threat(s, t);
            if (danger < 3) return true;
            if (Hostile(t) && tiles_[i].pop >= 2 * danger) return true;
            return hostile[i] > tiles_[i].pop + mine[i];
        };
        auto blocked = [&](int a, int b) {
            return std::find_if(unreachable_.begin(), unreachable_.end(), [&](const Sent& x) {
                       // A drag that missed is tried again later: the view may have moved.
                       return x.from == a && x.to == b && gameTime_ - x.time < 20;
                   }) != unreachable_.end();
        };

        int bestFrom = -1, bestTo = -1;
        float bestScore = 0;
        const char* why = "";
        const char* bestWhy = "";
        auto consider = [&](int from, int to, float score) {
            if (score > bestScore && !blocked(from, to) && mayLeave(from, to)) {
                bestWhy = why;
                bestScore = score;
                bestFrom = from;
                bestTo = to;
            }
        };

        const float growthFactor = GrowthFactor();
        ChooseTarget(friends, mine, growthFactor);
        // While people gather to strike a rival, the front stays short: free land waits, unless
        // there is nothing to carry toward the strike.
        const bool striking = target_ >= 0 && Hostile(target_);

        why = "attack";
        // Attacks: the defender's number grows while we travel, and its friends may still land.
        for (size_t t = 0; t < n; ++t) {
            const SeenTile& T = tiles_[t];
            if (!T.enabled || T.team == player_) continue;
            int total = 0, strongest = -1;
            for (int s : T.next)
                if (Own(s) && mayLeave(s, static_cast<int>(t))) {
                    total += tiles_[static_cast<size_t>(s)].pop;
                    if (strongest < 0 ||
                        tiles_[static_cast<size_t>(s)].pop > tiles_[static_cast<size_t>(strongest)].pop)
                        strongest = s;
                }
            if (strongest < 0) continue;
            float travel = TravelTime(strongest, static_cast<int>(t));
            float growth =
                T.team == Team::Neutral ? 0.f : growthFactor * static_cast<float>(T.max) / 60.f * travel;
            float defence =
                std::min(static_cast<float>(T.pop) + growth, static_cast<float>(std::max(T.max, T.pop))) +
                static_cast<float>(friends[t]);
            // Another team's units on their way either wear the tile down or take it over.
            defence = std::max(defence, static_cast<float>(hostile[t] - T.pop)) + 1 +
                      0.08f * static_cast<float>(T.pop);
            float need = defence - static_cast<float>(mine[t]);
            if (need <= 0) continue;  // already won by what is on its way
            const float have = static_cast<float>(tiles_[static_cast<size_t>(strongest)].pop);
            // A tile taken among strong computer tiles is lost again at once: only worth taking
            // with enough left over to hold it.
            int exposure = 0;
            for (int j : T.next)
                if (Hostile(j)) exposure = std::max(exposure, tiles_[static_cast<size_t>(j)].pop);
            if (have - need < 0.7f * static_cast<float>(exposure) &&
                static_cast<float>(total) - need < 0.7f * static_cast<float>(exposure))
                continue;
            float worth = static_cast<float>(std::max(T.max, 1)) * (T.team == Team::Neutral ? 1.f : 1.6f);
            if (static_cast<int>(t) == target_) worth *= 1.5f;
            const float damp = striking && T.team == Team::Neutral ? 0.3f : 1.f;
            if (have > need && have >= 3) {
                consider(strongest, static_cast<int>(t), damp * (6 + 10 * worth / (need + 8)));
            } else if (static_cast<float>(total) > need * 1.3f + 4 && have >= 0.5f * need && have >= 6) {
                // Together the neighbours take it: the strongest goes first, the others follow.
                consider(strongest, static_cast<int>(t), damp * (4 + 5 * worth / (need + 8)));
            }
        }

        why = "help";
        // Help for an own tile that a neighbour or a unit on its way could take.
        for (size_t t = 0; t < n; ++t) {
            if (!Own(static_cast<int>(t))) continue;
            // Only a real danger counts: an empty tile with no rival near it needs no one.
            const int danger = threat(static_cast<int>(t), -1);
            if (danger < 3 && hostile[t] == 0) continue;
            int gap = danger + 2 - tiles_[t].pop - mine[t];
            if (gap <= 0) continue;
            float urgency = hostile[t] > 0 ? 8.f : 4.f;
            for (int s : tiles_[t].next) {
                const SeenTile& S = tiles_[static_cast<size_t>(s)];
                if (!Own(s) || S.pop < std::max(5, gap * 2 / 3) || RecentlySent(static_cast<int>(t), s))
                    continue;
                consider(s, static_cast<int>(t),
                         3 + urgency * static_cast<float>(tiles_[t].max) / static_cast<float>(gap + 8));
            }
        }

        // The front: one frontier tile chosen as the next target, and the own tiles next to it
        // where the people gather for the strike. It is kept while it stays worth taking, so the
        // moves toward it add up instead of spreading over every border.
        std::vector<int> staging;
        if (target_ >= 0)
            for (int s : tiles_[static_cast<size_t>(target_)].next)
                if (Own(s) && !blocked(s, target_)) staging.push_back(s);
        const std::vector<int> toTarget = StepsFrom(staging);

        // Moving people costs a command for every step, and commands are few on a big map, so
        // population gathers in crowds: a full tile (which grows no more) hands its people one
        // step along the shortest own path toward the chosen target, or to a crowd next to it; a
        // crowd walks toward the target. Tiles below their maximum keep growing and are left
        // alone, and a tile on the target's border keeps what it has for the strike.
        for (size_t s = 0; s < n; ++s) {
            if (!Own(static_cast<int>(s))) continue;
            const SeenTile& S = tiles_[s];
            const bool crowd = S.pop >= S.max + S.max / 2 + 5;
            const bool full = S.pop >= S.max - 1;
            if (!full) continue;
            // A crowd marches to the nearest tile facing a rival, where its weight tells; the way
            // there does not change with the target of the moment, so it never walks back.
            // Smaller full tiles feed the chosen target.
            const bool march = crowd && toHot[s] > 0;
            const bool funnel = march || toTarget[s] > 0;
            const std::vector<int>& depth = march    ? toHot
                                            : funnel ? toTarget
                                                     : (toHot[s] >= 0 ? toHot : toEdge);
            if (depth[s] <= 0) continue;
            // With no rival in reach, crowds deep inside stay put: walking them over many steps
            // toward no particular place would use up the commands.
            if (!funnel && crowd && depth[s] > 3) continue;
            int step = -1;
            float best = -1;
            for (int j : S.next) {
                if (!Own(j) || depth[static_cast<size_t>(j)] < 0 || depth[static_cast<size_t>(j)] > depth[s])
                    continue;
                if (RecentlySent(j, static_cast<int>(s), crowd ? 30.f : 6.f)) continue;
                const SeenTile& J = tiles_[static_cast<size_t>(j)];
                bool closer = depth[static_cast<size_t>(j)] < depth[s];
                bool joins = J.pop >= J.max + J.max / 2 + 5;
                if (crowd ? !closer : !(closer || joins)) continue;
                float rank = static_cast<float>(J.pop) + (joins ? 1000.f : 0.f) + (closer ? 500.f : 0.f);
                if (rank > best) {
                    best = rank;
                    step = j;
                }
            }
            float score = (crowd ? 2.f : 4.f) + 0.01f * static_cast<float>(S.pop);
            // A strike that can be made, or help that is needed, comes before a walk.
            if (funnel)
                score = std::min(
                    score + 1.f + 0.02f * static_cast<float>(S.pop) / static_cast<float>(depth[s]), 5.5f);
            why = funnel ? "funnel" : "gather";
            if (step >= 0) consider(static_cast<int>(s), step, score);
        }

        if (bestFrom < 0) return false;
        if (trace_)
            std::fprintf(
                stderr, "%7.1f  [%s %.2f, target %s]\n", gameTime_, bestWhy, bestScore,
                target_ >= 0 ? tiles_[static_cast<size_t>(target_)].tile->gameObject()->name.c_str() : "-");
        return Drag(bestFrom, bestTo);
    }

    // Picks the frontier tile to gather for: the cheapest to take for what it is worth, counting
    // the growth of its number while a crowd walks there. A target is kept for a while unless it
    // is taken, switched off, or another is clearly better.
    //
    // A rival's tile comes first once the player has the people to take it several times over:
    // the rivals are what stands between the player and the win, and free land can wait.
    void ChooseTarget(const std::vector<int>& friends, const std::vector<int>& mine, float growthFactor) {
        int best = -1;
        float bestScore = 0, keptScore = -1;
        float people = 0;
        for (size_t i = 0; i < tiles_.size(); ++i)
            if (Own(static_cast<int>(i))) people += static_cast<float>(tiles_[i].pop);
        for (const SeenUnit& u : units_)
            if (u.team == player_) people += static_cast<float>(u.pop);
        for (size_t t = 0; t < tiles_.size(); ++t) {
            const SeenTile& T = tiles_[t];
            if (!T.enabled || T.team == player_) continue;
            int border = 0;
            for (int s : T.next) border += Own(s) ? 1 : 0;
            if (border == 0) continue;
            float growth =
                T.team == Team::Neutral ? 0.f : growthFactor * static_cast<float>(T.max) / 60.f * 8.f;
            float need =
                std::min(static_cast<float>(T.pop) + growth, static_cast<float>(std::max(T.max, T.pop))) +
                static_cast<float>(friends[t]) - static_cast<float>(mine[t]) + 1;
            float worth = static_cast<float>(std::max(T.max, 1)) * (T.team == Team::Neutral ? 1.f : 1.4f);
            float score = worth / (std::max(need, 0.f) + 10);
            if (T.team != Team::Neutral && need <= 0.35f * people) score += 100;
            if (static_cast<int>(t) == target_) keptScore = score;
            if (score > bestScore) {
                bestScore = score;
                best = static_cast<int>(t);
            }
        }
        if (keptScore >= 0 && gameTime_ - targetSince_ < 40 && keptScore >= 0.6f * bestScore) return;
        if (best != target_) targetSince_ = gameTime_;
        target_ = best;
    }

    struct Before {
        Team team = Team::Neutral;
        int pop = 0;
    };

    // The player's people against those of its strongest rival, as the screen shows them.
    float PlayerShare() const {
        std::vector<float> people(kTeamCount, 0.f);
        for (const SeenTile& t : tiles_)
            if (t.enabled) people[static_cast<size_t>(t.team)] += static_cast<float>(t.pop);
        for (const SeenUnit& u : units_) people[static_cast<size_t>(u.team)] += static_cast<float>(u.pop);
        float rival = 0;
        for (size_t t = 1; t < people.size(); ++t)
            if (static_cast<Team>(t) != player_) rival = std::max(rival, people[t]);
        const float mine = people[static_cast<size_t>(player_)];
        return mine + rival > 0 ? mine / (mine + rival) : 1.f;
    }

    PlayerBot::Options options_;
    bool trace_ = false;
    float nextSummary_ = 0;
    Team player_ = Team::Red;
    float gameTime_ = 0;
    std::vector<SeenTile> tiles_;
    std::vector<SeenUnit> units_;
    std::unordered_map<ml::Handle<MovingPopulation>, Vector2> lastSeen_;
    std::vector<Sent> sent_;
    std::vector<Sent> unreachable_;
    std::vector<Before> before_;
    float grown_ = 0, expected_ = 0, lastObserved_ = 0;
    int target_ = -1;
    float targetSince_ = 0;
    bool seen_ = false;      // the map has been looked at once
    float lastCapture_ = 0;  // when a tile was last seen to change colour
};

}  // namespace

const char* PlayerBot::ResultName(Result r) {
    switch (r) {
        case Result::Win:
            return "win";
        case Result::Loss:
            return "loss";
        case Result::Timeout:
            return "timeout";
        case Result::NotPlaced:
            return "not placed";
        case Result::Decided:
            return "decided";
    }
    return "?";
}

PlayerBot::Report PlayerBot::PlayLevel(int category, int level, const Options& options) {
    Report report;
    report.category = category;
    report.level = level;
    GameScenes::CreateRunLongObjects();
    ml::Engine::Get().Tick(kFrame);  // the catalogue reads the built-in maps
    // A player reaches level i having won the ones before it.
    const std::string key = PrefKeys::LevelsUnlocked(category);
    if (MyPlayerPrefs::GetInt(key) < level) MyPlayerPrefs::SetInt(key, level);
    GameScenes::SeedNextMatch(options.seed);
    GameScenes::BootToMatch(category, level);
    for (int i = 0; i < 3; ++i) ml::Engine::Get().Tick(kFrame);
    // A big map opens zoomed on the player's tiles; the bot, like a player planning the whole
    // match, looks at all of it.
    if (ml::Camera* cam = ml::Camera::main())
        if (auto* zoom = cam->GetComponent<CameraZoom>())
            zoom->ZoomAbout({ml::Screen::width * 0.5f, ml::Screen::height * 0.5f}, 1e-3f);  // all the way out
    BotMatch(options).Play(report);
    return report;
}
