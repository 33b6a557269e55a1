// The software renderer's shortcuts (opaque triangles unblended, the cached land redrawn only
// where it changed, translucent shapes blended as one piece, big thin triangles in bands,
// translucent shapes and pictures over a known flat colour written in place) must give the very
// pixels of drawing everything plainly. Each case changes a small scene, draws it
// with the shortcuts and plainly, and compares the two frames pixel by pixel.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Graphic.h"
#include "platform/Renderer.h"
#include "platform/Screen.h"
#include "platform/SpriteRenderer.h"
#include "platform/sdl/SdlBackend.h"
#include "support/EngineFixture.h"
#include "support/OffscreenBackend.h"

using namespace ml;

namespace {

constexpr int W = 480, H = 320;

class FastDrawingTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto backend = OffscreenBackend(W, H);
        if (!backend) GTEST_SKIP() << "the offscreen video driver cannot start";
        sdl_ = backend.get();
        Engine::Get().SetBackend(std::move(backend));
        camera_ = GameObject::Create("Camera")->AddComponent<Camera>();
        camera_->orthographicSize = 4;
        camera_->backgroundColor = {0.1f, 0.12f, 0.2f, 1};
        BuildScene();
        Step(1);
    }
    void TearDown() override {
        EngineTest::TearDown();
        Screen::SetSize(1280, 720);
    }

    // A grid of touching regions with outlines (some translucent), a unit over them, a
    // population plate in the world and a translucent rounded panel on the screen.
    void BuildScene() {
        GameObject* map = GameObject::Create("Map");
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 6; ++col) {
                auto* g = GameObject::Create("Tile", &map->transform());
                g->transform().SetLocalPosition({-4.5f + 1.6f * float(col), -2.4f + 1.5f * float(row), 0});
                auto* s = g->AddComponent<PolygonSprite>();
                s->paths = {{{-0.8f, -0.75f}, {0.8f, -0.7f}, {0.85f, 0.75f}, {0.1f, 0.9f}, {-0.8f, 0.75f}}};
                s->color = {0.2f + 0.1f * float(col), 0.8f - 0.15f * float(row), 0.4f, 1};
                s->outlineColor = {0.05f, 0.05f, 0.1f, (row + col) % 3 ? 1.f : 0.6f};
                s->outlineWidth = 0.08f;
                tiles_.push_back(s);
            }
        auto* unit = GameObject::Create("Unit");
        unit->transform().SetLocalPosition({0.3f, 0.2f, 0});
        auto* disc = unit->AddComponent<CircleSprite>();
        disc->radius = 0.5f;
        disc->color = {0.9f, 0.2f, 0.2f, 1};
        disc->outlineColor = {0.05f, 0.05f, 0.08f, 0.9f};
        disc->outlineWidth = 0.1f;
        disc->sortingOrder = 20;
        unit_ = unit;

        auto* plate = GameObject::Create("Plate");
        plate_ = plate;
        plate->transform().SetLocalPosition({-2, 1, 0});
        plate->transform().SetLocalScale({0.01f, 0.01f, 1});
        auto* world = plate->AddComponent<Canvas>();
        world->renderMode = Canvas::RenderMode::WorldSpace;
        world->sortingOrder = 10;
        plate->AddComponent<RectTransform>()->sizeDelta = {180, 120};
        auto* shape = GameObject::Create("Shape", &plate->transform());
        shape->AddComponent<RectTransform>()->Stretch();
        auto* image = shape->AddComponent<Image>();
        image->color = {0.05f, 0.06f, 0.09f, 0.55f};
        image->cornerRadius = 28;

        auto* hud = GameObject::Create("Hud");
        hud->AddComponent<RectTransform>();
        hud->AddComponent<Canvas>()->referenceResolution = {W, H};
        auto* panel = GameObject::Create("Panel", &hud->transform());
        auto* rt = panel->AddComponent<RectTransform>();
        rt->SetAnchors({0.55f, 0.1f}, {0.95f, 0.9f});
        rt->sizeDelta = {0, 0};
        auto* bg = panel->AddComponent<Image>();
        bg->color = {0.12f, 0.14f, 0.19f, 0.8f};
        bg->cornerRadius = 30;
        panel_ = rt;
        panelImage_ = bg;
        auto* bar = GameObject::Create("Bar", &panel->transform());
        bar->AddComponent<RectTransform>()->Stretch();
        auto* fill = bar->AddComponent<Image>();
        fill->color = {0.2f, 0.6f, 1, 0.7f};
        fill->fillMethod = Image::FillMethod::Radial360;
        fill->fillAmount = 0.7f;
    }

    SceneRenderer& Scene() { return sdl_->Scene(); }

    std::vector<Uint32> Draw(bool fast) {
        Scene().SetFastPaths(fast);
        Scene().DrawFrame();
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(sdl_->Renderer(), &w, &h);
        std::vector<Uint32> pixels(size_t(w) * size_t(h));
        EXPECT_EQ(
            SDL_RenderReadPixels(sdl_->Renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4),
            0);
        Scene().SetFastPaths(true);
        return pixels;
    }
    // Draws with the shortcuts (the cache updating from its last frame) and plainly; returns
    // how the frame with shortcuts drew the land.
    SceneRenderer::LandStats ExpectSamePixels(const std::string& what) {
        std::vector<Uint32> fast = Draw(true);
        SceneRenderer::LandStats stats = Scene().LastLandStats();
        flat_ = Scene().LastFlatStats();
        std::vector<Uint32> plain = Draw(false);
        EXPECT_EQ(Differ(fast, plain), 0u) << what << ": pixels that differ";
        return stats;
    }
    static size_t Differ(const std::vector<Uint32>& a, const std::vector<Uint32>& b) {
        EXPECT_EQ(a.size(), b.size());
        size_t differ = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) differ += a[i] != b[i];
        return differ;
    }

    // A menu on the left of the screen: a translucent rounded panel with things on it.
    struct Menu {
        RectTransform* panel;
        RectTransform* button;  // inside the panel
        RectTransform* label;   // on the button
        RectTransform* over;    // a translucent plate over the button and its label
        RectTransform* corner;  // in the panel's rounded top left corner
        RectTransform* edge;    // across the panel's right edge
        RectTransform* picture;
        Image* panelImage;
        Image* pictureImage;
    };
    RectTransform* MenuElement(RectTransform* parent, const char* name, Vector2 min, Vector2 max, Color color,
                               float radius) {
        auto* g = GameObject::Create(name, parent ? parent->transform() : &menuCanvas_->transform());
        auto* rt = g->AddComponent<RectTransform>();
        rt->SetAnchors(min, max);
        rt->sizeDelta = {0, 0};
        if (radius >= 0) {
            auto* image = g->AddComponent<Image>();
            image->color = color;
            image->cornerRadius = radius;
        }
        return rt;
    }
    Menu BuildMenu() {
        menuCanvas_ = GameObject::Create("Menu");
        menuCanvas_->AddComponent<RectTransform>();
        menuCanvas_->AddComponent<Canvas>()->referenceResolution = {W, H};
        Menu m{};
        m.panel =
            MenuElement(nullptr, "Panel", {0.03f, 0.05f}, {0.5f, 0.95f}, {0.1f, 0.12f, 0.16f, 0.9f}, 16);
        m.panelImage = m.panel->GetComponent<Image>();
        m.button = MenuElement(m.panel, "Button", {0.1f, 0.55f}, {0.9f, 0.7f}, {0.3f, 0.32f, 0.4f, 0.5f}, 8);
        m.label = MenuElement(m.button, "Label", {0, 0}, {1, 1}, {}, -1);
        auto* text = m.label->gameObject()->AddComponent<Label>();
        text->text = "Play";
        text->fontSize = 30;
        m.over = MenuElement(m.button, "Over", {0.3f, 0.2f}, {0.7f, 0.8f}, {0.9f, 0.5f, 0.2f, 0.4f}, 6);
        m.corner = MenuElement(m.panel, "Corner", {0, 0.94f}, {0.07f, 1}, {0.8f, 0.8f, 0.9f, 0.6f}, 0);
        m.edge = MenuElement(m.panel, "Edge", {0.85f, 0.3f}, {1.2f, 0.4f}, {0.4f, 0.7f, 0.4f, 0.5f}, 5);
        m.picture = MenuElement(m.panel, "Picture", {0.15f, 0.1f}, {0.55f, 0.4f}, {}, -1);
        m.pictureImage = m.picture->gameObject()->AddComponent<Image>();
        m.pictureImage->sprite = "Images/Coin";
        m.pictureImage->color = {1, 1, 1, 0.7f};
        auto* opaque = MenuElement(m.panel, "Opaque", {0.6f, 0.1f}, {0.9f, 0.3f}, {0.5f, 0.2f, 0.3f, 1}, 6);
        MenuElement(opaque, "OnOpaque", {0.2f, 0.25f}, {0.8f, 0.75f}, {0.9f, 0.9f, 0.9f, 0.5f}, 4);
        return m;
    }

    SdlBackend* sdl_ = nullptr;
    GameObject* menuCanvas_ = nullptr;
    SceneRenderer::FlatStats flat_;
    Camera* camera_ = nullptr;
    std::vector<PolygonSprite*> tiles_;
    GameObject* unit_ = nullptr;
    GameObject* plate_ = nullptr;
    RectTransform* panel_ = nullptr;
    Image* panelImage_ = nullptr;
};

TEST_F(FastDrawingTest, ShortcutsDrawThePlainPixelsThroughEveryKindOfChange) {
    EXPECT_EQ(ExpectSamePixels("first frame").sprites, int(tiles_.size())) << "every region is in the cache";

    // What changes, and whether the cache is expected to be drawn again in full for it.
    struct Case {
        const char* what;
        std::function<void()> change;
        bool full;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}, false},
        {"one region recoloured",
         [&] {
             tiles_[7]->color = {1, 0.9f, 0.1f, 1};
         },
         false},
        {"a region made translucent",
         [&] {
             tiles_[8]->color = {0.1f, 0.2f, 1, 0.5f};
         },
         false},
        {"an outline recoloured",
         [&] {
             tiles_[13]->outlineColor = {1, 1, 1, 1};
         },
         false},
        {"a region moved",
         [&] {
             tiles_[2]->transform()->SetLocalPosition({-1.2f, -2.1f, 0});
         },
         false},
        {"an outline widened", [&] { tiles_[15]->outlineWidth = 0.2f; }, false},
        {"own outline replaced",
         [&] {
             tiles_[16]->paths = {{{-0.5f, -0.5f}, {0.6f, -0.4f}, {0, 0.7f}}};
         },
         false},
        {"a region hidden", [&] { tiles_[9]->enabled = false; }, false},
        {"a region shown again", [&] { tiles_[9]->enabled = true; }, false},
        {"a region's object deactivated", [&] { tiles_[20]->gameObject()->SetActive(false); }, false},
        {"a region destroyed",
         [&] {
             Destroy(tiles_[21]->gameObject());
             Step(1);
         },
         false},
        {"the unit moved over the land",
         [&] {
             unit_->transform().SetLocalPosition({1.4f, -1, 0});
         },
         false},
        {"a region moved out past the part of the screen the land covered",
         [&] {
             tiles_[22]->transform()->SetLocalPosition({5.6f, 3.4f, 0});
         },
         true},
        // Translucent pieces through the scratch texture: taller than one band of it, cut by
        // the screen's edges, a plain rectangle.
        {"the panel as tall as the screen",
         [&] {
             panel_->SetAnchors({0.55f, 0}, {0.95f, 1});
         },
         false},
        {"the panel over the screen's top left corner",
         [&] {
             panel_->SetAnchors({-0.2f, -0.15f}, {0.33f, 1.2f});
         },
         false},
        {"the panel a plain rectangle at odd fractions of pixels",
         [&] {
             panelImage_->cornerRadius = 0;
             panel_->SetAnchors({0.1013f, 0.0377f}, {0.7391f, 0.9819f});
         },
         false},
        {"the rectangle turned by a hair, its corners in the same pixels",
         [&] { panel_->gameObject()->transform().SetLocalRotation(0.03f); }, false},
        {"drawing order of two regions swapped",
         [&] { tiles_[1]->gameObject()->transform().SetSiblingIndex(0); }, true},
        {"the camera panned",
         [&] {
             camera_->transform()->SetLocalPosition({0.7f, -0.3f, 0});
         },
         true},
        {"the camera zoomed", [&] { camera_->orthographicSize = 2.5f; }, true},
        {"the background changed",
         [&] {
             camera_->backgroundColor = {0.3f, 0.1f, 0.1f, 1};
         },
         true},
        {"most of the land recoloured",
         [&] {
             for (size_t i = 0; i < tiles_.size(); i += 1)
                 if (i != 21) tiles_[i]->color = {0.5f, 0.5f, 0.5f, 1};
         },
         true},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(ExpectSamePixels(c.what).redrawn, c.full) << c.what << ": the whole land drawn again";
        Scene().DrawFrame();  // nothing changed since: a copy of the cache
        EXPECT_FALSE(Scene().LastLandStats().redrawn) << c.what << ": a second frame redraws nothing";
        EXPECT_EQ(Scene().LastLandStats().regions, 0) << c.what;
    }
}

TEST_F(FastDrawingTest, ShapesAndPicturesOverAKnownFlatColourDrawThePlainPixels) {
    // No land: the world plate (moved to the bottom right corner), the right-hand panel (made
    // room for it) and the menu lie over the background.
    tiles_[0]->transform()->GetParent()->GetGameObject()->SetActive(false);
    unit_->SetActive(false);
    panel_->SetAnchors({0.6f, 0.3f}, {0.95f, 0.9f});
    plate_->transform().SetLocalPosition({4.5f, -3, 0});
    Menu menu = BuildMenu();
    Step(1);

    // Written in place, when nothing is in the way: the world plate, the menu's panel, its
    // button and the plate on the opaque shape. The right-hand panel's snapped corners fold a
    // triangle over (it is blended a triangle at a time) and its pie covers its corners; the
    // plate over the button covers the button's label; the corner piece lies in the panel's
    // rounded corner; the edge piece crosses the panel's edge.
    struct Case {
        const char* what;
        std::function<void()> change;
        int shapes, pictures;
    };
    const std::vector<Case> cases = {
        {"as built", [] {}, 4, 1},
        {"the background changed",
         [&] {
             camera_->backgroundColor = {0.3f, 0.1f, 0.12f, 1};
         },
         4, 1},
        {"the picture moved by a fraction of a pixel",
         [&] {
             menu.picture->SetAnchors({0.1513f, 0.1f}, {0.5513f, 0.4f});
         },
         4, 1},
        {"the picture tinted",
         [&] {
             menu.pictureImage->color = {1, 0.8f, 0.8f, 0.5f};
         },
         4, 1},
        {"the picture over the panel's edge",
         [&] {
             menu.picture->SetAnchors({-0.1f, 0.1f}, {0.3f, 0.4f});
         },
         4, 0},
        {"the panel's corners square", [&] { menu.panelImage->cornerRadius = 0; }, 4, 0},
        {"the panel half off the screen",
         [&] {
             menu.panel->SetAnchors({-0.2f, 0.05f}, {0.3f, 0.95f});
         },
         4, 0},
        {"the panel opaque", [&] { menu.panelImage->color.a = 1; }, 3, 0},
    };
    for (const Case& c : cases) {
        Scene().DrawFrame();  // a picture is kept once drawn twice over the same colour:
        Scene().DrawFrame();  // the one of before the change must not show after it
        c.change();
        std::vector<Uint32> first = Draw(true);
        Scene().DrawFrame();
        std::vector<Uint32> later = Draw(true);
        flat_ = Scene().LastFlatStats();
        std::vector<Uint32> plain = Draw(false);
        EXPECT_EQ(Differ(first, plain), 0u) << c.what << ": pixels that differ in the first frame";
        EXPECT_EQ(Differ(later, plain), 0u) << c.what << ": pixels that differ once the picture is kept";
        EXPECT_EQ(flat_.shapes, c.shapes) << c.what << ": shapes written in place";
        EXPECT_EQ(flat_.pictures, c.pictures) << c.what << ": pictures copied";
    }
}

TEST_F(FastDrawingTest, ColourChangesRedrawOnlyTheirRegionAndCameraChangesEverything) {
    Draw(true);
    tiles_[7]->color = {1, 1, 1, 1};
    Scene().DrawFrame();
    const SceneRenderer::LandStats& stats = Scene().LastLandStats();
    EXPECT_FALSE(stats.redrawn);
    EXPECT_EQ(stats.regions, 1);
    EXPECT_LT(stats.spritesDrawn, int(tiles_.size()) / 2) << "only the region's neighbours are drawn again";

    camera_->orthographicSize = 3;
    Scene().DrawFrame();
    EXPECT_TRUE(Scene().LastLandStats().redrawn);
    EXPECT_EQ(Scene().LastLandStats().spritesDrawn, int(tiles_.size()));
}

// Units' discs that share no pixel are drawn as groups; the pictures are those of each disc
// drawn in turn: discs apart and overlapping, small and big, cut by the screen's edges, with
// translucent insides (drawn alone), at fractions of pixels that move each round.
TEST_F(FastDrawingTest, UnitDiscsInGroupsDrawThePlainPixels) {
    std::vector<GameObject*> discs;
    for (int i = 0; i < 90; ++i) {
        GameObject* g = GameObject::Create("Unit");
        auto* disc = g->AddComponent<CircleSprite>();
        disc->radius = i % 7 == 0 ? 0.45f : i % 3 == 0 ? 0.04f : 0.12f;
        disc->color = {0.3f + 0.007f * float(i), 0.5f, 0.9f, i % 11 == 5 ? 0.6f : 1.f};
        disc->outlineColor = {0.05f, 0.05f, 0.08f, 0.9f};
        disc->outlineWidth = disc->radius * 0.15f;
        disc->sortingOrder = 20;
        discs.push_back(g);
    }
    for (int round = 0; round < 6; ++round) {
        for (size_t i = 0; i < discs.size(); ++i) {
            float k = float(i) + 0.37f * float(round);
            // A spiral out past the screen's edges, with a clump in its middle.
            float r = i < 20 ? 0.05f * k : 0.09f * k;
            discs[i]->transform().SetLocalPosition(
                {r * std::cos(k * 0.9f), r * std::sin(k * 0.9f) * 0.8f, 0});
        }
        ExpectSamePixels("discs, round " + std::to_string(round));
    }
    // With no land under them the discs lie on the background, which the menu's translucent
    // panel would otherwise be written over in place.
    tiles_[0]->transform()->GetParent()->GetGameObject()->SetActive(false);
    BuildMenu();
    Step(1);
    ExpectSamePixels("discs on the background under a translucent menu");
}

// The renderer keeps what it found in the scene from frame to frame (the sprites and canvases of
// each subtree, the units' shapes); a renderer made fresh for every frame keeps nothing. Both must
// draw the same pixels through any change of the scene's structure.
TEST_F(FastDrawingTest, KeptSceneListsFollowEveryChangeOfTheScene) {
    auto fresh = [&] {
        SceneRenderer once(sdl_->Renderer());
        once.DrawFrame();
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(sdl_->Renderer(), &w, &h);
        std::vector<Uint32> pixels(size_t(w) * size_t(h));
        SDL_RenderReadPixels(sdl_->Renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4);
        return pixels;
    };
    auto addDisc = [](Transform* parent, Vector3 at, int order) {
        GameObject* g = GameObject::Create("Disc", parent);
        g->transform().SetLocalPosition(at);
        auto* disc = g->AddComponent<CircleSprite>();
        disc->radius = 0.3f;
        disc->color = {0.2f, 0.9f, 0.3f, 1};
        disc->outlineColor = {0, 0, 0, 0.8f};
        disc->outlineWidth = 0.06f;
        disc->sortingOrder = order;
        return g;
    };
    GameObject* map = tiles_[0]->gameObject()->transform().GetParent()->GetGameObject();
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"a disc added deep in the map",
         [&] {
             addDisc(&tiles_[5]->gameObject()->transform(), {0.1f, 0, 0}, 20);
         }},
        {"a new root with a disc",
         [&] {
             addDisc(nullptr, {-1, 1, 0}, 25);
         }},
        {"the unit deactivated", [&] { unit_->SetActive(false); }},
        {"the unit active again", [&] { unit_->SetActive(true); }},
        {"the unit's disc hidden", [&] { unit_->GetComponent<CircleSprite>()->enabled = false; }},
        {"the unit's disc shown", [&] { unit_->GetComponent<CircleSprite>()->enabled = true; }},
        {"the unit under the map", [&] { unit_->transform().SetParent(&map->transform()); }},
        {"the unit drawn under the land", [&] { unit_->GetComponent<CircleSprite>()->sortingOrder = -5; }},
        {"a second disc on the unit",
         [&] {
             auto* ring = unit_->AddComponent<CircleSprite>();
             ring->radius = 0.2f;
             ring->color = {1, 1, 1, 0.5f};
             ring->sortingOrder = 40;
         }},
        {"the unit's first disc destroyed",
         [&] {
             Destroy(unit_->GetComponent<CircleSprite>());
             Step(1);
         }},
        {"the map deactivated", [&] { map->SetActive(false); }},
        {"the map back", [&] { map->SetActive(true); }},
        {"the unit destroyed",
         [&] {
             Destroy(unit_);
             Step(1);
         }},
    };
    for (const Case& c : cases) {
        c.change();
        std::vector<Uint32> kept = Draw(true);
        std::vector<Uint32> plain = fresh();
        ASSERT_EQ(kept.size(), plain.size());
        size_t differ = 0;
        for (size_t i = 0; i < kept.size(); ++i) differ += kept[i] != plain[i];
        EXPECT_EQ(differ, 0u) << c.what << ": pixels that differ from a renderer that kept nothing";
    }
}

TEST_F(FastDrawingTest, AResizedWindowGetsANewCacheOfItsSize) {
    Draw(true);
    sdl_->SetWindowSize(640, 360);
    Step(1);  // the back end reads the new size
    ASSERT_EQ(Screen::width, 640);
    ExpectSamePixels("after the resize");
    tiles_[3]->color = {0, 0, 0, 1};
    ExpectSamePixels("a colour change after the resize");
}

// Every shortcut can be turned off on its own (and be the only one on): each such frame is the
// plain one, pixel for pixel, on a scene that gives every shortcut work (cached land, a unit,
// translucent world and screen shapes, a menu with text and a picture over flat colours).
TEST_F(FastDrawingTest, EachShortcutAloneOnOrOffDrawsThePlainPixels) {
    using S = SceneRenderer::Shortcuts;
    const std::pair<const char*, bool S::*> switches[] = {{"land cache", &S::landCache},
                                                          {"flat colours", &S::flatColours},
                                                          {"scratch blending", &S::scratchBlending},
                                                          {"disc groups", &S::discGroups},
                                                          {"banding", &S::banding},
                                                          {"canvas walk", &S::canvasWalk},
                                                          {"unblended opaque", &S::unblendedOpaque}};
    BuildMenu();
    Step(1);
    const std::vector<Uint32> plain = Draw(false);
    auto drawWith = [&](const S& on) {
        Scene().SetShortcuts(on);
        Draw(true);  // (Draw sets them all on) a first frame fills the caches, the second uses them
        Scene().SetShortcuts(on);
        Scene().DrawFrame();
        Scene().DrawFrame();
        std::vector<Uint32> pixels(plain.size());
        EXPECT_EQ(
            SDL_RenderReadPixels(sdl_->Renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), W * 4),
            0);
        Scene().SetFastPaths(true);
        return pixels;
    };
    for (const auto& [name, member] : switches) {
        S off;
        off.*member = false;
        EXPECT_EQ(Differ(drawWith(off), plain), 0u) << name << " off alone";
        S only{false, false, false, false, false, false, false};
        only.*member = true;
        EXPECT_EQ(Differ(drawWith(only), plain), 0u) << name << " alone on";
    }
}

}  // namespace
