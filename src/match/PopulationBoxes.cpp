#include "match/PopulationBoxes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "match/Node.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Graphic.h"
#include "platform/Physics2D.h"
#include "platform/Screen.h"
#include "simulation/MatchContext.h"
#include "simulation/Tile.h"

using ml::Rect;

namespace {

bool Overlaps(const Rect& a, const Rect& b) {
    return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}

// A box this far off the screen, or this big, shows no number anyone could read; a damaged
// layout can put a tile a quintillion pixels away. Such boxes are not placed, which also keeps
// the grid's cells few and their numbers in range.
constexpr float kFarPixels = 1 << 20;
constexpr float kLargestBoxPixels = 1 << 13;

bool Placeable(const Rect& r) {
    return std::fabs(r.x) <= kFarPixels && std::fabs(r.y) <= kFarPixels &&
           std::fabs(r.width) <= kLargestBoxPixels && std::fabs(r.height) <= kLargestBoxPixels;
}

// Placed boxes by screen cell, so each new box is tested against its neighbours only.
class Grid {
public:
    explicit Grid(float cell) : cell_(std::max(cell, 1.f)) {}
    bool Hits(const Rect& r) const {
        bool hit = false;
        ForCells(r, [&](long long key) {
            auto it = cells_.find(key);
            if (it == cells_.end()) return;
            for (const Rect& o : it->second)
                if (Overlaps(r, o)) hit = true;
        });
        return hit;
    }
    void Add(const Rect& r) {
        ForCells(r, [&](long long key) { cells_[key].push_back(r); });
    }

private:
    template <class F>
    void ForCells(const Rect& r, F f) const {
        long long x0 = (long long)std::floor(r.x / cell_), x1 = (long long)std::floor(r.xMax() / cell_);
        long long y0 = (long long)std::floor(r.y / cell_), y1 = (long long)std::floor(r.yMax() / cell_);
        for (long long x = x0; x <= x1; ++x)
            for (long long y = y0; y <= y1; ++y) f(x * 1000003LL + y);
    }
    float cell_;
    std::unordered_map<long long, std::vector<Rect>> cells_;
};

}  // namespace

std::vector<bool> PopulationBoxes::Place(const std::vector<Rect>& boxes, const std::vector<Rect>& tiles,
                                         const std::vector<bool>& always, float minimumHeight, float slack) {
    std::vector<bool> shown(boxes.size(), false);
    float cell = 1;
    for (const Rect& b : boxes)
        if (Placeable(b)) cell = std::max(cell, std::max(b.width, b.height));
    Grid grid(std::min(cell, 512.f));
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Rect& b = boxes[i];
        if (!Placeable(b)) continue;
        bool must = i < always.size() && always[i];
        if (!must) {
            const Rect& t = tiles[i];
            if (b.height < minimumHeight) continue;
            if (b.width > t.width * slack || b.height > t.height * slack) continue;
            if (grid.Hits(b)) continue;
        }
        shown[i] = true;
        grid.Add(b);
    }
    return shown;
}

// A team's mark (colour-blind palette) stands beside a drawn plate. Without its plate it sits on
// the plate's place, grown to a size that can be told apart, where the tile has room for it.
void PopulationBoxes::PlaceMark(Tile& tile, const ml::Rect& box, const ml::Rect& bounds, bool plateShown) {
    if (plateShown) {
        tile.PlaceMark(Tile::kMarkBesidePlate, 1, true);
        return;
    }
    // The plate is 60 units high on screen as `box`; the mark is 2 * kMarkRadius across.
    const float natural = box.height * 2 * Tile::kMarkRadius / 60;
    const float room = std::min(bounds.width, bounds.height) * 0.5f;
    const float size = std::min(std::max(natural, minimumMarkSize), room);
    const bool fits = natural > 0 && size >= minimumMarkSize;
    tile.PlaceMark({0, 0}, fits ? size / natural : 1, fits);
}

bool PopulationBoxes::Shown(const Tile* tile) const {
    auto it = shown_.find(tile);
    return it != shown_.end() && it->second;
}

void PopulationBoxes::Update() {
    Node* node = Node::instance.Get();
    ml::Camera* cam = ml::Camera::main();
    if (!node || !cam || !ml::Engine::Get().StepShown()) return;
    // The placement only changes with the view, with which tiles must show and with where the
    // tiles are (a tile settles its scale the frame after it starts): skip the work (thousands
    // of rectangles on a big map) while none of them has changed.
    uint64_t signature = 1469598103934665603ull;
    auto mix = [&](uint64_t v) { signature = (signature ^ v) * 1099511628211ull; };
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return uint64_t(u);
    };
    ml::Vector3 at = cam->transform()->GetPosition();
    mix(bits(at.x)), mix(bits(at.y)), mix(bits(cam->orthographicSize));
    mix(uint64_t(ml::Screen::width)), mix(uint64_t(ml::Screen::height));
    for (const ml::Handle<Tile>& h : node->MapTiles())
        if (const Tile* t = h.Get()) {
            mix((t->selected ? 1u : 0u) | (t->highlighted ? 2u : 0u) | (t->isEnabled ? 4u : 0u));
            mix(t->transform()->GetWorldVersion());
        }
    if (signature == signature_) return;
    signature_ = signature;
    struct Entry {
        Tile* tile;
        ml::Canvas* canvas;
        Rect box, bounds;
        bool always;
        float area;
    };
    std::vector<Entry> entries;
    const Team own = Match::PlayerTeam();  // the player's own numbers always show
    const float largest = std::max(minimumBoxHeight * 2, float(ml::Screen::height) * largestBoxShare);
    for (const ml::Handle<Tile>& h : node->MapTiles()) {
        Tile* t = h.Get();
        if (!t) continue;
        ml::Label* pop = t->populationText.Get();
        if (!pop || !t->isEnabled) continue;
        ml::Transform* display = pop->transform()->GetParent();
        if (!display) continue;
        auto* canvas = display->GetGameObject()->GetComponent<ml::Canvas>();
        auto* rect = display->GetGameObject()->GetComponent<ml::RectTransform>();
        if (!canvas || !rect) continue;
        Rect bounds{};
        if (auto* shape = t->GetComponent<ml::Collider2D>()) {
            Rect w = shape->WorldBounds();
            ml::Vector2 a = cam->WorldToScreenPoint({w.x, w.y, 0}).XY();
            ml::Vector2 b = cam->WorldToScreenPoint({w.xMax(), w.yMax(), 0}).XY();
            bounds = {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
        }
        // The box at its authored size, shrunk about its centre once it would pass the cap.
        ml::Transform* dt = display;
        auto [it, fresh] = authoredScale_.try_emplace(t, dt->GetLocalScale());
        ml::Vector3 authored = it->second;
        // Measured at the authored size, then set once to the size it keeps.
        dt->SetLocalScale(authored);
        Rect box = rect->GetScreenRect();
        float shrink = box.height > largest ? largest / box.height : 1.f;
        ml::Vector3 wanted{authored.x * shrink, authored.y * shrink, authored.z};
        if (shrink < 1) {
            dt->SetLocalScale(wanted);
            box = rect->GetScreenRect();
        }
        entries.push_back({t, canvas, box, bounds, t->selected || t->highlighted || t->team == own,
                           bounds.width * bounds.height});
    }
    // Always-shown boxes first, then the biggest tiles.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.always != b.always) return a.always;
        return a.area > b.area;
    });
    std::vector<Rect> boxes, tiles;
    std::vector<bool> always;
    for (const Entry& e : entries) {
        boxes.push_back(e.box);
        tiles.push_back(e.bounds);
        always.push_back(e.always);
    }
    std::vector<bool> shown = Place(boxes, tiles, always, minimumBoxHeight, fitSlack);
    // A placed box wholly off the screen keeps its place (so it still keeps others from
    // overlapping it) but is not drawn: zoomed in on a big map, most boxes are off screen.
    const Rect screen{0, 0, float(ml::Screen::width), float(ml::Screen::height)};
    shown_.clear();
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].canvas->enabled = shown[i] && Overlaps(entries[i].box, screen);
        if (TeamMarksShown()) PlaceMark(*entries[i].tile, entries[i].box, entries[i].bounds, shown[i]);
        shown_[entries[i].tile] = shown[i];
    }
}
