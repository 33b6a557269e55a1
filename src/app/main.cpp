#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Graphic.h"
#include "platform/Log.h"
#include "platform/SpriteRenderer.h"
#include "platform/sdl/SdlBackend.h"

namespace {

using namespace ml;

// Until the game's scenes exist: a few regions, a unit and a menu-like screen in every script.
void BuildDemoScene() {
    auto* cam = GameObject::Create("Main Camera")->AddComponent<Camera>();
    cam->orthographicSize = 5;

    auto region = [](const char* name, Vector2 at, std::vector<Vector2> outline, Color color) {
        auto* g = GameObject::Create(name);
        g->transform().localPosition = at;
        auto* s = g->AddComponent<PolygonSprite>();
        s->paths = {std::move(outline)};
        s->color = color;
        s->outlineColor = {0.05f, 0.05f, 0.08f, 1};
        s->outlineWidth = 0.08f;
    };
    region("L", {-6, 0}, {{-1.5f, -2}, {1.5f, -2}, {1.5f, -1}, {-0.5f, -1}, {-0.5f, 2}, {-1.5f, 2}}, {0.85f, 0.25f, 0.25f, 1});
    region("U", {-1.5f, 0}, {{-1.5f, -2}, {1.5f, -2}, {1.5f, 2}, {0.5f, 2}, {0.5f, -1}, {-0.5f, -1}, {-0.5f, 2}, {-1.5f, 2}},
           {0.25f, 0.55f, 0.9f, 1});
    std::vector<Vector2> star;
    for (int i = 0; i < 10; ++i) {
        float a = Mathf::Deg2Rad * (90 + 36 * i), r = i % 2 ? 0.9f : 2.1f;
        star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    region("Star", {3.5f, 0}, star, {1.4f, 0.8f, -0.2f, 1});  // out of range on purpose: clamped when drawn

    auto* unit = GameObject::Create("Unit");
    unit->transform().localPosition = {-1.5f, -3.2f, 0};
    auto* dot = unit->AddComponent<CircleSprite>();
    dot->radius = 0.45f;
    dot->color = {0.3f, 0.8f, 0.35f, 1};
    dot->outlineWidth = 0.08f;

    // A number over the star, as population displays sit on their tiles.
    auto* badge = GameObject::Create("Population");
    badge->transform().localPosition = {3.5f, 0, 0};
    badge->AddComponent<RectTransform>()->sizeDelta = {2, 1};
    badge->AddComponent<Canvas>()->renderMode = Canvas::RenderMode::WorldSpace;
    auto* number = GameObject::Create("Number", &badge->transform());
    number->AddComponent<RectTransform>()->Stretch();
    auto* count = number->AddComponent<Label>();
    count->text = "25";
    count->fontSize = 0.8f;
    count->bold = true;
    count->color = {0.1f, 0.1f, 0.1f, 1};

    auto* canvasObject = GameObject::Create("Canvas");
    canvasObject->AddComponent<RectTransform>();
    canvasObject->AddComponent<Canvas>();
    auto element = [&](const char* name, Vector2 anchor, Vector2 pos, Vector2 size) {
        auto* g = GameObject::Create(name, &canvasObject->transform());
        auto* rt = g->AddComponent<RectTransform>();
        rt->SetAnchors(anchor, anchor);
        rt->pivot = anchor;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return g;
    };
    const char* lines[] = {"Marchlands", "Привет, мир", "你好，世界", "こんにちは、世界", "مرحبا بالعالم", "नमस्ते दुनिया"};
    for (int i = 0; i < 6; ++i) {
        auto* label = element("Label", {1, 1}, {-40, -40 - 80.f * i}, {600, 70})->AddComponent<Label>();
        label->text = lines[i];
        label->fontSize = i == 0 ? 56 : 44;
        label->bold = i == 0;
        label->alignment = TextAnchor::MiddleRight;
    }
    auto* button = element("Button", {0.5f, 0}, {0, 60}, {420, 110});
    auto* face = button->AddComponent<Image>();
    face->color = {0.95f, 0.75f, 0.2f, 1};
    face->cornerRadius = 30;
    auto* caption = GameObject::Create("Text", &button->transform());
    caption->AddComponent<RectTransform>()->Stretch();
    auto* text = caption->AddComponent<Label>();
    text->text = "Play";
    text->fontSize = 52;
    text->bold = true;
    text->color = {0.15f, 0.1f, 0.05f, 1};
}

int Usage() {
    std::cerr << "usage: marchlands [--screenshot <file.png> [--frames N]] [--size WxH]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string screenshot;
    int frames = 3;
    SdlBackendOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--screenshot" && i + 1 < argc) screenshot = argv[++i];
        else if (a == "--frames" && i + 1 < argc) frames = std::max(1, std::atoi(argv[++i]));
        else if (a == "--size" && i + 1 < argc && std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) == 2) {}
        else return Usage();
    }
    options.hidden = !screenshot.empty();
    auto backend = SdlBackend::Create(options);
    if (!backend) return 1;
    Engine& engine = Engine::Get();
    engine.SetBackend(std::move(backend));
    engine.RegisterScene(0, "Demo", BuildDemoScene);
    engine.LoadSceneNow(0);
    if (screenshot.empty()) {
        engine.Run();
        return 0;
    }
    for (int i = 0; i < frames; ++i) engine.Tick(1.0 / 60.0);
    bool ok = engine.GetBackend().SaveScreenshot(screenshot);
    engine.Reset();
    engine.SetBackend(nullptr);
    return ok ? 0 : 1;
}
