#include <gtest/gtest.h>

#include "match/CameraController.h"
#include "match/CameraZoom.h"
#include "match/Node.h"
#include "match/PopulationBoxes.h"
#include "platform/Input.h"
#include "platform/ui/Scrollbar.h"
#include "simulation/GameMap.h"
#include "simulation/MovingPopulation.h"
#include "support/AppFixture.h"
#include "support/MatchSceneFixture.h"

class ZoomE2ETest : public AppTest {
protected:
    static CameraZoom* Zoom() { return ml::Camera::main()->GetComponent<CameraZoom>(); }
    static PopulationBoxes* Boxes() { return ml::Camera::main()->GetComponent<PopulationBoxes>(); }
    static ml::Rect BoxOf(const Tile* t) {
        return t->populationText->transform()
            ->GetParent()
            ->GetGameObject()
            ->GetComponent<ml::RectTransform>()
            ->GetScreenRect();
    }
    // Shown boxes never overlap one another, and each is big enough to read.
    static void ExpectReadableLayout(const char* where) {
        std::vector<ml::Rect> shown;
        for (const ml::Handle<Tile>& t : Node::instance->MapTiles())
            if (Boxes()->Shown(t.Get())) shown.push_back(BoxOf(t.Get()));
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_GE(shown[i].height, Boxes()->minimumBoxHeight) << where;
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const ml::Rect &a = shown[i], &b = shown[j];
                bool overlap = a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
                EXPECT_FALSE(overlap) << where << ": boxes " << i << " and " << j;
            }
        }
    }
};

TEST_F(ZoomE2ETest, FiftyStatesZoomAboutThePointerPanAndStayOnTheMap) {
    GameScenes::BootToMatch(0, 17);  // Sea to Sea, on the fifty states
    Frames(4);
    ASSERT_TRUE(Node::instance && Node::instance->map);
    ml::Camera* cam = ml::Camera::main();
    const ml::Vector3 start = cam->transform()->GetPosition();
    const float size = cam->orthographicSize;
    Tile* ri = TileNamed("Rhode Island");
    Tile* ma = TileNamed("Massachusetts");
    Tile* texas = TileNamed("Texas");
    ASSERT_TRUE(ri && ma && texas);
    EXPECT_FALSE(Boxes()->Shown(ri)) << "Rhode Island is too small for its box at the map's own zoom";
    EXPECT_TRUE(Boxes()->Shown(texas));
    ExpectReadableLayout("zoomed out");
    EXPECT_TRUE(Screenshot("e2e-zoom-states-out.png"));

    // Zooming about the Northeast keeps that spot under the pointer.
    ml::Vector2 northeast = ScreenOf(ri->PivotPosition());
    for (int i = 0; i < 12; ++i) Wheel(northeast, 1);
    EXPECT_GT(Zoom()->zoom, 8);
    EXPECT_NEAR(cam->orthographicSize, size / Zoom()->zoom, 1e-3);
    ml::Vector2 after = ScreenOf(ri->PivotPosition());
    EXPECT_LT(ml::Vector2::Distance(after, northeast), 40) << "the point under the pointer stays put";
    EXPECT_TRUE(Boxes()->Shown(ri)) << "zooming in shows the small state's number";
    EXPECT_TRUE(Boxes()->Shown(ma));
    ExpectReadableLayout("zoomed in");
    EXPECT_TRUE(Screenshot("e2e-zoom-states-northeast.png"));

    // Right-button drag and arrow keys pan; the view never leaves the match's own view.
    ml::Vector3 before = cam->transform()->GetPosition();
    OtherButton(SDL_BUTTON_RIGHT, true, {600, 300});
    Frames(1);
    MoveTo({700, 300});
    OtherButton(SDL_BUTTON_RIGHT, false, {700, 300});
    Frames(1);
    EXPECT_LT(cam->transform()->GetPosition().x, before.x) << "the map follows the pointer right";
    before = cam->transform()->GetPosition();
    ml::Input::SimulateKey(ml::Key::Right);
    Frames(20);
    ml::Input::SimulateKeyUp(ml::Key::Right);
    Frames(1);
    EXPECT_GT(cam->transform()->GetPosition().x, before.x) << "a held arrow key pans";
    Zoom()->PanByScreen({-100000, 0});
    Frames(1);
    float halfWidth = size * float(W) / float(H);
    float viewRight = cam->transform()->GetPosition().x + cam->orthographicSize * float(W) / float(H);
    EXPECT_NEAR(viewRight, start.x + halfWidth, 1e-2) << "panning stops at the edge of the map's view";

    // Wheel over the match's own buttons does not zoom.
    float z = Zoom()->zoom;
    Wheel(CentreOf(Node::instance->pauseButton.Get()), -3);
    EXPECT_EQ(Zoom()->zoom, z);
    // All the way out gives the match's view back.
    for (int i = 0; i < 30; ++i) Wheel({640, 360}, -1);
    EXPECT_EQ(Zoom()->zoom, 1);
    EXPECT_NEAR(cam->orthographicSize, size, 1e-4);
    EXPECT_NEAR(cam->transform()->GetPosition().x, start.x, 1e-3);
    EXPECT_NEAR(cam->transform()->GetPosition().y, start.y, 1e-3);
}

TEST_F(ZoomE2ETest, AllCountiesShowOnlyReadableBoxesAndTheSelectedTileAlwaysShows) {
    GameScenes::BootToMatch(2, 5);
    Frames(4);
    ASSERT_TRUE(Node::instance && Node::instance->map);
    size_t shown = 0;
    for (const ml::Handle<Tile>& t : Node::instance->MapTiles()) shown += Boxes()->Shown(t.Get()) ? 1 : 0;
    EXPECT_LT(shown, Node::instance->MapTiles().size() / 4) << "most county boxes wait for a closer look";
    ExpectReadableLayout("counties, zoomed out");
    EXPECT_TRUE(Screenshot("e2e-zoom-counties-out.png"));

    Tile* county = Node::instance->MapTiles()[Node::instance->MapTiles().size() / 2].Get();
    ASSERT_FALSE(Boxes()->Shown(county));
    county->highlighted = true;
    Frames(1);
    EXPECT_TRUE(Boxes()->Shown(county)) << "a highlighted tile always shows its number";
    county->highlighted = false;

    // Zoomed in on one state, its counties' numbers read.
    Tile* colorado = TileNamed("Denver, CO");
    ml::Vector2 at = colorado ? ScreenOf(colorado->PivotPosition()) : ml::Vector2{500, 380};
    for (int i = 0; i < 12; ++i) Wheel(at, 1);
    size_t near = 0;
    for (const ml::Handle<Tile>& t : Node::instance->MapTiles()) near += Boxes()->Shown(t.Get()) ? 1 : 0;
    EXPECT_GT(near, 10u);
    ExpectReadableLayout("counties, zoomed in");
    EXPECT_TRUE(Screenshot("e2e-zoom-counties-state.png"));
}

// Two fingers pinch the map closer; the first finger's press on an own tile is called off by
// the second, so the pinch sends nothing.
TEST_F(ZoomE2ETest, PinchZoomsAndSendsNothing) {
    GameScenes::BootToMatch(0, 0);
    Frames(3);
    ASSERT_TRUE(Node::instance);
    auto finger = [&](Uint32 type, SDL_FingerID id, ml::Vector2 p) {
        SDL_Event e{};
        e.tfinger.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = p.x / float(ml::Screen::width);
        e.tfinger.y = 1 - p.y / float(ml::Screen::height);
        SDL_PushEvent(&e);
    };
    ml::Vector2 from = ScreenOf(TileNamed("California")->PivotPosition());
    ml::Vector2 to = ScreenOf(TileNamed("Nevada")->PivotPosition());
    finger(SDL_FINGERDOWN, 1, from);
    Frames(1);
    ASSERT_TRUE(CameraController::instance->selectedTile);
    for (int i = 1; i <= 4; ++i) {
        finger(SDL_FINGERMOTION, 1, from + (to - from) * (i / 4.f));
        Frames(1);
    }
    ASSERT_TRUE(CameraController::instance->highlightedTile) << "the drag aims at Nevada";
    finger(SDL_FINGERDOWN, 2, to + ml::Vector2{80, 0});
    Frames(1);
    for (int i = 0; i < 5; ++i) {
        SDL_Event g{};
        g.mgesture.type = SDL_MULTIGESTURE;
        g.mgesture.numFingers = 2;
        g.mgesture.dDist = 0.04f;
        g.mgesture.x = to.x / float(ml::Screen::width);
        g.mgesture.y = 1 - to.y / float(ml::Screen::height);
        SDL_PushEvent(&g);
        Frames(1);
    }
    finger(SDL_FINGERUP, 1, to);
    finger(SDL_FINGERUP, 2, to + ml::Vector2{80, 0});
    Frames(2);
    EXPECT_GT(Zoom()->zoom, 1.5f);
    EXPECT_EQ(Node::instance->movingPopulations.size(), 0u) << "a pinch is no command";
    EXPECT_FALSE(CameraController::instance->selectedTile);
}

class ZoomScrollTest : public MatchSceneTest {};

// On a map wider than the screen the scroll bar still moves the view while the player is
// zoomed in, and the zoomed view follows it without leaving the match's view.
TEST_F(ZoomScrollTest, ScrollBarKeepsWorkingUnderTheZoom) {
    ml::Screen::SetSize(600, 1000);
    MapManager::isEditor = false;
    MapManager::isPlayerMap = false;
    MapManager::mapCategory = 0;
    MapManager::mapIndex = 10;  // the fifty states: wide
    MyPlayerPrefs::SetInt("levelsUnlocked0", 30);
    ml::Engine::Get().LoadSceneNow(GameScenes::kMatch);
    Step(3);
    ASSERT_TRUE(Node::instance && Node::instance->map);
    ml::Scrollbar* bar = Controller().mapScroller.Get();
    ASSERT_NE(bar, nullptr) << "a tall screen scrolls the wide map";
    ml::Camera* cam = ml::Camera::main();
    auto* zoom = cam->GetComponent<CameraZoom>();
    zoom->zoom = 1;  // from the whole map (this small screen opens it zoomed on the player's tiles)
    zoom->offset = {0, 0};
    zoom->ZoomAbout({300, 500}, 3);
    Step(1);
    float atMiddle = cam->transform()->GetPosition().x;
    bar->SetValue(1);
    Step(2);
    float atEnd = cam->transform()->GetPosition().x;
    EXPECT_GT(atEnd, atMiddle + 1) << "the scroll bar moves the zoomed view";
    EXPECT_NEAR(zoom->BaseCentre().x, (1 - 0.5f) * Controller().mapSize - 20, 1e-3);
    float halfBase = zoom->BaseSize() * 600.f / 1000.f;
    EXPECT_LE(atEnd + cam->orthographicSize * 0.6f, zoom->BaseCentre().x + halfBase + 1e-3);
    EXPECT_NEAR(cam->orthographicSize, zoom->BaseSize() / 3, 1e-4);
    ml::Screen::SetSize(1280, 720);
}
