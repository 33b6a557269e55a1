// Renders a map template to a PNG on SDL's offscreen driver, for map authors to look at:
//   marchlands-render-template <template name> <out.png> [--width 1600] [--no-displays]
// Tiles are tinted with a few team colours so that neighbours (as the game finds them at
// start-up) differ, outlines are drawn as in a match, pivots are dots, and the box a population
// display takes at the map's icon scale is shown around each pivot.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "maps/MapTemplates.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "platform/SpriteRenderer.h"
#include "platform/sdl/SdlBackend.h"
#include "scenes/GameComponents.h"
#include "scenes/GameSetup.h"
#include "simulation/GameMap.h"
#include "simulation/Tile.h"

namespace {

// A population display is about 0.9 x 0.6 world units at icon scale 1, shown at scale / 1.05.
constexpr float kDisplayWidth = 0.9f;
constexpr float kDisplayHeight = 0.6f;

int Usage() {
    std::fprintf(
        stderr,
        "usage: marchlands-render-template <template name> <out.png> [--width 1600] [--no-displays]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::string name = argv[1];
    std::string out = argv[2];
    int width = 1600;
    bool displays = true;
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--width") && i + 1 < argc)
            width = std::max(64, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--no-displays"))
            displays = false;
        else
            return Usage();
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    ConfigureGamePlatform();
    RegisterGameComponents();
    ml::GameObject* tmpl = MapTemplates::Find(name);
    if (!tmpl) {
        std::fprintf(stderr, "no template named \"%s\"; the templates are:\n", name.c_str());
        for (const std::string& t : MapTemplates::Names()) std::fprintf(stderr, "  %s\n", t.c_str());
        return 1;
    }
    float iconScale = tmpl->GetComponent<GameMap>()->GetIconScale();

    // The map's extent at its authored size.
    ml::Rect box{};
    bool first = true;
    for (ml::Transform* child : tmpl->transform().Children()) {
        auto* shape = child->GetGameObject()->GetComponent<ml::PolygonCollider2D>();
        if (!shape) continue;
        ml::Rect b = shape->WorldBounds();
        if (first) box = b;
        float x0 = std::min(box.x, b.x), y0 = std::min(box.y, b.y);
        float x1 = std::max(box.xMax(), b.xMax()), y1 = std::max(box.yMax(), b.yMax());
        box = {x0, y0, x1 - x0, y1 - y0};
        first = false;
    }
    float margin = 0.03f * std::max(box.width, box.height);
    int height = std::clamp(static_cast<int>(width * (box.height + 2 * margin) / (box.width + 2 * margin)),
                            64, 4 * width);

    ml::SdlBackendOptions options;
    options.title = "Template " + name;
    options.width = width;
    options.height = height;
    options.hidden = true;
    options.resizable = false;
    options.audio = false;
    auto backend = ml::SdlBackend::Create(options);
    if (!backend) {
        std::fprintf(stderr, "the offscreen video driver cannot start\n");
        return 1;
    }
    ml::SdlBackend* screen = backend.get();
    ml::Engine::Get().SetBackend(std::move(backend));

    auto* camera = ml::GameObject::Create("Main Camera")->AddComponent<ml::Camera>();
    camera->backgroundColor = {0.55f, 0.68f, 0.78f, 1};
    camera->transform()->SetLocalPosition({box.Center().x, box.Center().y, 0});
    camera->orthographicSize = (box.height / 2 + margin);

    // The start-up of a match: tiles grow, find their neighbours, and shrink back a frame later.
    ml::GameObject* map = ml::Instantiate(tmpl);
    ml::Engine::Get().Tick(1.0 / 60);
    ml::Engine::Get().Tick(1.0 / 60);

    // Colours so that neighbours differ (greedy, in tile order).
    const Team palette[] = {Team::Red, Team::Blue, Team::Green, Team::Yellow, Team::Purple, Team::Orange};
    std::map<const Tile*, int> colourOf;
    int tiles = 0, lonely = 0;
    for (ml::Transform* child : map->transform().Children()) {
        Tile* tile = child->GetGameObject()->GetComponent<Tile>();
        if (!tile) continue;
        ++tiles;
        std::set<int> taken;
        for (Tile* n : tile->GetAdjacentTiles())
            if (colourOf.count(n)) taken.insert(colourOf[n]);
        if (tile->GetAdjacentTiles().empty()) ++lonely;
        int c = 0;
        while (taken.count(c) && c + 1 < static_cast<int>(std::size(palette))) ++c;
        colourOf[tile] = c;
        ml::Color tint = TeamColor(palette[c]);
        ml::Color land{0.87f, 0.84f, 0.74f, 1};
        auto* sprite = child->GetGameObject()->GetComponent<ml::PolygonSprite>();
        // Half team colour, half land colour, as a tinted map reads best.
        sprite->color = {(tint.r + land.r) / 2, (tint.g + land.g) / 2, (tint.b + land.b) / 2, 1};
        // Outlines as in a match, but never thinner than a pixel here.
        sprite->outlineWidth = std::max(sprite->outlineWidth, 1.2f / camera->PixelsPerUnit());

        ml::Vector3 at = tile->PivotPosition();
        if (displays) {
            float w = kDisplayWidth * iconScale / 1.05f / 2, h = kDisplayHeight * iconScale / 1.05f / 2;
            auto* frame = ml::GameObject::Create("Display");
            frame->transform().SetLocalPosition(at);
            auto* s = frame->AddComponent<ml::PolygonSprite>();
            s->paths = {{{-w, -h}, {w, -h}, {w, h}, {-w, h}}};
            s->color = {1, 1, 1, 0.18f};
            s->outlineColor = {1, 1, 1, 0.55f};
            s->outlineWidth = 1.0f / camera->PixelsPerUnit();
            s->sortingOrder = 5;
        }
        auto* dot = ml::GameObject::Create("PivotDot");
        dot->transform().SetLocalPosition(at);
        auto* d = dot->AddComponent<ml::CircleSprite>();
        d->radius = std::max(0.03f, 2.0f / camera->PixelsPerUnit());
        d->color = {0.1f, 0.1f, 0.1f, 1};
        d->sortingOrder = 10;
    }
    bool saved = screen->SaveScreenshot(out);
    // The window goes before the process's static objects do.
    ml::Engine::Get().Reset();
    ml::Engine::Get().SetBackend(nullptr);
    if (!saved) {
        std::fprintf(stderr, "cannot save %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %d tiles (%d without neighbours), %dx%d pixels, %s\n", name.c_str(), tiles, lonely,
                width, height, out.c_str());
    return 0;
}
