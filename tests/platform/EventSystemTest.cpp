/*
 * Feeds simulated pointer input to the event system and checks which object is hit, which events
 * it receives in what order, and how often the interface is hit-tested. Input given through the
 * Simulate calls is acted on in the next Step, so the fixture's helpers pair the two. Boxes are
 * placed in screen pixels, and the Probe on each records its events in one shared list. A derived
 * fixture rests the pointer on a box and changes the interface beneath it, to show that hover
 * stays right without any movement and that no needless tests are made.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Camera.h"
#include "platform/EventSystem.h"
#include "platform/Input.h"
#include "platform/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/UIFactory.h"
#include "support/EngineFixture.h"

using namespace ml;

namespace {

std::vector<std::string> events;

// Records every pointer and focus event as "<tag>.<event>".
class Probe : public ComponentT<Probe>, public IPointerHandler, public ISelectHandler {
public:
    explicit Probe(std::string t = {}) : tag(std::move(t)) {}
    std::string tag;
    void OnPointerEnter(const PointerEventData&) override { events.push_back(tag + ".enter"); }
    void OnPointerExit(const PointerEventData&) override { events.push_back(tag + ".exit"); }
    void OnPointerDown(const PointerEventData&) override { events.push_back(tag + ".down"); }
    void OnPointerUp(const PointerEventData&) override { events.push_back(tag + ".up"); }
    void OnPointerClick(const PointerEventData&) override { events.push_back(tag + ".click"); }
    // The horizontal distance is cut to a whole number and joined to the name, so a drag 200
    // pixels to the right is recorded as "drag200".
    void OnDrag(const PointerEventData& d) override {
        events.push_back(tag + ".drag" + std::to_string(int(d.delta.x)));
    }
    void OnSelect() override { events.push_back(tag + ".select"); }
    void OnDeselect() override { events.push_back(tag + ".deselect"); }
};

class EventSystemTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Hover and focus are held statically and would otherwise carry over from the previous
        // test.
        EventSystem::Reset();
        Screen::SetSize(1920, 1080);  // one canvas unit per pixel
        events.clear();
        canvas = ui::CreateCanvas("Canvas");
    }
    // StillPointerTest also calls this by hand between its cases, so it has to leave a state from
    // which SetUp can run again.
    void TearDown() override {
        EventSystem::Reset();
        EngineTest::TearDown();
        Screen::SetSize(1280, 720);
    }
    // A probed image of `size` with its lower-left corner at `corner` (screen pixels).
    Image* Box(const std::string& tag, Vector2 corner, Vector2 size, Transform* parent = nullptr) {
        Image* img = ui::CreateImage(parent ? parent : canvas->transform(), tag, size, Color::White());
        RectTransform* rt = ui::RectOf(img);
        // With anchors and pivot at the lower-left corner, the anchored position is the offset
        // from the parent's lower-left corner. That equals screen pixels as long as the parent's
        // own corner lies at the screen's origin.
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->pivot = {0, 0};
        rt->anchoredPosition = corner;
        img->gameObject()->AddComponent<Probe>(tag);
        return img;
    }
    static void Press(Vector2 p) {
        Input::SimulatePointerDown(p);
        Step();
    }
    static void Release(Vector2 p) {
        Input::SimulatePointerUp(p);
        Step();
    }
    static void Move(Vector2 p) {
        Input::SimulatePointerMove(p);
        Step();
    }
    // Takes two frames, the press in one and the release in the next.
    static void Tap(Vector2 p) {
        Press(p);
        Release(p);
    }
    static Vector2 Centre(const Component* c) { return ui::RectOf(c)->GetScreenRect().Center(); }

    Canvas* canvas = nullptr;
};

TEST_F(EventSystemTest, TopmostGraphicTakesTheHit) {
    Image* back = Box("back", {0, 0}, {400, 400});
    Image* front = Box("front", {100, 100}, {200, 200});
    Image* child = Box("child", {0, 0}, {50, 50}, &back->gameObject()->transform());
    (void)child;

    // Later sibling on top; a child is drawn over its parent but under the parent's later siblings.
    EXPECT_EQ(EventSystem::Raycast({150, 150}), front);
    EXPECT_EQ(EventSystem::Raycast({20, 20})->gameObject()->name, "child");
    // This point is inside back (0 to 400) but outside front (100 to 300) and child (0 to 50).
    EXPECT_EQ(EventSystem::Raycast({350, 50}), back);
    EXPECT_EQ(EventSystem::Raycast({500, 500}), nullptr);

    // Graphics that are not targets, are disabled or inactive let the pointer through.
    front->raycastTarget = false;
    // Both boxes cover (150, 150), so once front no longer counts the hit falls through to back
    // rather than to nothing.
    EXPECT_EQ(EventSystem::Raycast({150, 150}), back);
    front->raycastTarget = true;
    front->enabled = false;
    EXPECT_EQ(EventSystem::Raycast({150, 150}), back);
    front->enabled = true;
    front->gameObject()->SetActive(false);
    EXPECT_EQ(EventSystem::Raycast({150, 150}), back);
}

TEST_F(EventSystemTest, CanvasesStackBySortingOrderAndScreenOverWorld) {
    GameObject* camObject = GameObject::Create("Camera");
    camObject->transform().SetLocalPosition({0, 0, -10});
    camObject->AddComponent<Camera>();
    // A world canvas covering the whole view.
    GameObject* world = GameObject::Create("World");
    auto* worldRect = world->AddComponent<RectTransform>();
    worldRect->sizeDelta = {100, 100};
    world->AddComponent<Canvas>()->renderMode = Canvas::RenderMode::WorldSpace;
    Image* worldImage = ui::CreateImage(&world->transform(), "worldImage", {100, 100}, Color::White());

    // The screen's middle is used throughout, since the world image, the box at 900 to 1000 by 500
    // to 600 and the image on the top canvas all cover it.
    EXPECT_EQ(EventSystem::Raycast({960, 540}), worldImage);
    Image* low = Box("low", {900, 500}, {100, 100});
    EXPECT_EQ(EventSystem::Raycast({960, 540}), low);

    Canvas* top = ui::CreateCanvas("Top", {1920, 1080}, 5);
    Image* high = ui::CreateImage(top->transform(), "high", {100, 100}, Color::White());
    EXPECT_EQ(EventSystem::Raycast({960, 540}), high);
    // Changing the order of a live canvas is enough to restack it: 5 put it above the fixture's
    // canvas, -1 puts it below.
    top->sortingOrder = -1;
    EXPECT_EQ(EventSystem::Raycast({960, 540}), low);
}

TEST_F(EventSystemTest, PressReleaseClickAndHover) {
    Box("a", {0, 0}, {100, 100});
    Box("b", {200, 0}, {100, 100});

    Move({50, 50});
    Tap({50, 50});
    // Focus moves before the press is reported, and the click comes after the release.
    EXPECT_EQ(events, (std::vector<std::string>{"a.enter", "a.select", "a.down", "a.up", "a.click"}));

    // Released over another object: the up goes to the pressed one, no click anywhere; the
    // drag is reported to the pressed object while the pointer travels.
    events.clear();
    // Object a still has the focus from the tap above, so this press adds no select. In the frame
    // of the move, hover changes are reported before the drag.
    Press({50, 50});
    Move({250, 50});
    Release({250, 50});
    EXPECT_EQ(events, (std::vector<std::string>{"a.down", "a.exit", "b.enter", "a.drag200", "a.up"}));

    // Press and release within one frame still click.
    events.clear();
    // The pointer already rests on b after the last release, so no enter is expected; the focus
    // leaves a before b receives it.
    Input::SimulatePointerDown({250, 50});
    Input::SimulatePointerUp({250, 50});
    Step();
    EXPECT_EQ(events, (std::vector<std::string>{"a.deselect", "b.select", "b.down", "b.up", "b.click"}));

    // A press on nothing clears the focus and reports no UI under the pointer.
    events.clear();
    Tap({1000, 1000});
    EXPECT_EQ(events, (std::vector<std::string>{"b.exit", "b.deselect"}));
    EXPECT_FALSE(EventSystem::IsPointerOverUI());
    EXPECT_EQ(EventSystem::GetSelectedGameObject(), nullptr);
}

TEST_F(EventSystemTest, EventsBubbleToTheFirstObjectWithHandlers) {
    Image* parent = Box("parent", {0, 0}, {400, 400});
    // A plain image inside the parent: no handlers of its own.
    Image* inner = ui::CreateImage(&parent->gameObject()->transform(), "inner", {100, 100}, Color::White());
    Move({200, 200});
    // The object under the pointer is the graphic that was hit, not the ancestor that receives its
    // events.
    EXPECT_EQ(EventSystem::ObjectUnderPointer(), inner->gameObject());
    Tap({200, 200});
    EXPECT_EQ(events, (std::vector<std::string>{"parent.enter", "parent.select", "parent.down", "parent.up",
                                                "parent.click"}));
    // Moving from the inner image onto the parent itself does not leave the parent.
    events.clear();
    // At (10, 10) the hit is the parent itself. Hover is judged by the object that handles the
    // events, which is the same as before, so neither exit nor enter is sent.
    Move({10, 10});
    EXPECT_TRUE(events.empty());
}

TEST_F(EventSystemTest, HandlersMayDestroyTheirObject) {
    Button* button = ui::CreateButton(canvas->transform(), "Close");
    int clicks = 0;
    // Destroys the button while its click is still being delivered, so the event system must cope
    // with a target that disappears in the middle of a dispatch.
    button->onClick.AddListener([&] {
        ++clicks;
        Destroy(button->gameObject());
    });
    Vector2 centre = ui::RectOf(button)->GetScreenRect().Center();
    Tap(centre);
    // Taps the same spot again: with the button gone nothing is there to hit, and the count stays
    // at 1.
    Tap(centre);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(EventSystem::ObjectUnderPointer(), nullptr);
}

TEST_F(EventSystemTest, ButtonClicksOnlyWhileInteractable) {
    Button* button = ui::CreateButton(canvas->transform(), "Play");
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    Vector2 centre = ui::RectOf(button)->GetScreenRect().Center();

    Tap(centre);
    EXPECT_EQ(clicks, 1);
    button->interactable = false;
    Tap(centre);
    // Pressing from code obeys the same switch as the pointer: while the button is not
    // interactable, neither route reaches the listener.
    button->Press();
    EXPECT_EQ(clicks, 1);
    button->interactable = true;
    button->Press();
    EXPECT_EQ(clicks, 2);
}

TEST_F(EventSystemTest, ListenersHoldingHandlesFollowACopiedTemplate) {
    // A popup template whose button closes the popup it belongs to.
    GameObject* popup = Engine::Get().CreateTemplate("Popup");
    popup->AddComponent<RectTransform>();
    Button* close = ui::CreateButton(&popup->transform(), "Close");
    Handle<GameObject> owner = popup;
    // The handle is captured by value, so the copied listener has one of its own, which copying
    // must turn from the template to the new popup. If it still named the template, the tap would
    // destroy that and leave the copy open; the last two checks tell these apart.
    close->onClick.AddListener([owner] {
        if (owner) Destroy(owner.Get());
    });

    GameObject* copy = Instantiate(popup, canvas->transform());
    Handle<GameObject> copied(copy);
    Tap(Centre(copy->GetComponentInChildren<Button>()));
    EXPECT_FALSE(copied) << "the copy's button closed the copy";
    EXPECT_FALSE(popup->IsDestroyed());
}

TEST_F(EventSystemTest, SelectableLooksFollowStateAndCodeColours) {
    Button* button = ui::CreateButton(canvas->transform(), "Go");
    Graphic* bg = button->targetGraphic.Get();
    Vector2 centre = ui::RectOf(button)->GetScreenRect().Center();
    // Lets the button settle into its resting look before that is taken as the reference.
    Step();
    const Color normal = bg->color;

    Press(centre);
    EXPECT_LT(bg->color.r, normal.r);
    Release(centre);
    // Far outside the 1920 by 1080 screen, so the button is no longer hovered and must show its
    // resting colour again.
    Move({5000, 5000});
    EXPECT_EQ(bg->color, normal);

    button->interactable = false;
    Step();
    EXPECT_LT(bg->color.b, normal.b);
    EXPECT_EQ(bg->color.a, normal.a);

    // A colour given by code becomes the new normal look; alpha set by others is kept.
    button->interactable = true;
    Step();
    bg->color = Color{1, 0, 0, 0.5f};
    Step();
    EXPECT_EQ(bg->color, (Color{1, 0, 0, 0.5f}));
    button->interactable = false;
    Step();
    EXPECT_EQ(bg->color.a, 0.5f);
    EXPECT_LT(bg->color.r, 1.f);
    // Pure red has no green, so merely darkening it would leave green at zero; the disabled look
    // has to blend towards grey.
    EXPECT_GT(bg->color.g, 0.f);  // greyed
}

// The pointer rests over "front" (a child of the full-screen "panel"), above "back"; each case
// changes the interface under it in one way, and the next frame must report what a fresh hit
// test reports, with the hover moved along.
class StillPointerTest : public EventSystemTest {
protected:
    // Lies inside front (100 to 300) and back (0 to 400) alike, so most changes that take front
    // away uncover back.
    static constexpr Vector2 kRest{160, 160};
    void SetUp() override {
        EventSystemTest::SetUp();
        back = Box("back", {0, 0}, {400, 400});
        // A bare rectangle without a graphic: it covers the screen but takes no hits, so back
        // stays reachable through it. Created after back, it places front on top.
        panel = ui::CreateRect(canvas->transform(), "panel", {1920, 1080});
        panel->anchorMin = panel->anchorMax = panel->pivot = {0, 0};
        mask = panel->gameObject()->AddComponent<RectMask>();
        // Kept off so that only the clipping case is affected by it.
        mask->enabled = false;
        front = Box("front", {100, 100}, {200, 200}, panel->transform());
        Move(kRest);
        // Drops the enter caused by moving onto front; what follows is then due to the change
        // alone.
        events.clear();
    }
    std::string UnderPointer() const {
        GameObject* g = EventSystem::ObjectUnderPointer();
        return g ? g->name : "nothing";
    }
    Image* back = nullptr;
    RectTransform* panel = nullptr;
    RectMask* mask = nullptr;
    Image* front = nullptr;
};

TEST_F(StillPointerTest, TheHoverFollowsTheInterfaceChangingUnderIt) {
    struct Case {
        const char* change;
        std::function<void()> apply;
        std::string under;  // what the next frame reports under the pointer
    };
    // The actions capture the fixture and not its current objects, because the loop builds a new
    // interface for each case before applying one.
    const std::vector<Case> cases = {
        {"a box appears over it",
         [this] {
             Box("new", {150, 150}, {20, 20});
         },
         "new"},
        {"hidden", [this] { front->gameObject()->SetActive(false); }, "back"},
        {"its parent hidden", [this] { panel->gameObject()->SetActive(false); }, "back"},
        {"destroyed", [this] { Destroy(front->gameObject()); }, "back"},
        {"moved by its layout", [this] { ui::RectOf(front)->anchoredPosition.x += 300; }, "back"},
        {"resized",
         [this] {
             // The size shrinks towards the lower-left pivot, so front now spans 100 to 140 and
             // misses the pointer at 160.
             ui::RectOf(front)->sizeDelta = {40, 40};
         },
         "back"},
        {"scaled",
         [this] {
             // 200 * 0.2 = 40, which leaves the same 100 to 140 as the resized case, this time
             // through the transform.
             front->transform()->SetLocalScale({0.2f, 0.2f, 1});
         },
         "back"},
        {"its parent moves",
         [this] {
             panel->anchoredPosition = {500, 0};
         },
         "back"},
        {"moved to another parent",
         [this] {
             RectTransform* other = ui::CreateRect(canvas->transform(), "other", {10, 10});
             other->anchorMin = other->anchorMax = {0, 0};
             other->anchoredPosition = {900, 900};
             // The false keeps the local position instead of the place on the screen, so front
             // travels with its new parent to around (1000, 1000). Kept in place, it would still
             // be hit.
             front->transform()->SetParent(other->transform(), false);
         },
         "back"},
        {"no raycast target", [this] { front->raycastTarget = false; }, "back"},
        {"graphic disabled", [this] { front->enabled = false; }, "back"},
        {"clipped by a mask",
         [this] {
             // Front itself stays put, but the mask now ends at 120 and cuts off the part under
             // the pointer.
             panel->sizeDelta = {120, 120};
             mask->enabled = true;
         },
         "back"},
        {"drawn under a later sibling", [this] { back->transform()->SetAsLastSibling(); }, "back"},
        {"a canvas sorted above",
         [this] {
             Canvas* top = ui::CreateCanvas("Top", {1920, 1080}, -1);
             Box("top", {0, 0}, {400, 400}, top->transform());
             Step();  // below the first canvas: nothing changes yet
             // A failed assertion here leaves only this function; the loop still goes on to its
             // own checks.
             ASSERT_EQ(UnderPointer(), "front");
             top->sortingOrder = 1;
         },
         "top"},
        {"the canvas lets the pointer through", [this] { canvas->receivesPointer = false; }, "nothing"},
        {"the canvas disabled", [this] { canvas->enabled = false; }, "nothing"},
        // Half the size: front covers 50..150 pixels and back 0..200.
        {"the screen resized", [] { Screen::SetSize(960, 540); }, "back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // The test framework has already run SetUp once and will run TearDown after the last case,
        // so tearing down first keeps the two paired.
        TearDown();
        SetUp();
        ASSERT_EQ(UnderPointer(), "front");
        c.apply();
        Step();
        EXPECT_EQ(UnderPointer(), c.under);
        // A new hit test at the same spot serves as the reference for what the event system
        // remembers.
        Graphic* fresh = EventSystem::Raycast(kRest);
        EXPECT_EQ(EventSystem::ObjectUnderPointer(), fresh ? fresh->gameObject() : nullptr);
        EXPECT_EQ(EventSystem::IsPointerOverUI(), fresh != nullptr);
        std::vector<std::string> hover{"front.exit"};
        if (c.under != "nothing") hover.push_back(c.under + ".enter");
        if (std::string(c.change) == "destroyed") hover.erase(hover.begin());  // gone without a word
        EXPECT_EQ(events, hover);
    }
}

TEST_F(StillPointerTest, AHandlerAddedUnderThePointerIsEntered) {
    front->gameObject()->AddComponent<Probe>("late");
    Step();
    // Front's first probe has had its enter already and gets no second one; only the newcomer is
    // told.
    EXPECT_EQ(events, (std::vector<std::string>{"late.enter"}));
}

TEST_F(StillPointerTest, AWorldCanvasFollowsTheCamera) {
    GameObject* camObject = GameObject::Create("Camera");
    camObject->transform().SetLocalPosition({0, 0, -10});
    auto* cam = camObject->AddComponent<Camera>();
    GameObject* world = GameObject::Create("World");
    world->AddComponent<RectTransform>()->sizeDelta = {1, 1};
    world->AddComponent<Canvas>()->renderMode = Canvas::RenderMode::WorldSpace;
    Image* label = ui::CreateImage(&world->transform(), "label", {1, 1}, Color::White());
    // 108 pixels per unit: the label covers the middle of the screen, 54 pixels each way.
    Move({990, 570});
    ASSERT_EQ(EventSystem::ObjectUnderPointer(), label->gameObject());
    // Three units at 108 pixels each shift the label 324 pixels to the left, away from the
    // pointer. Front and back end at 400, so nothing else is under it.
    camObject->transform().SetLocalPosition({3, 0, -10});
    Step();
    EXPECT_EQ(EventSystem::ObjectUnderPointer(), nullptr);
    camObject->transform().SetLocalPosition({0, 0, -10});
    Step();
    EXPECT_EQ(EventSystem::ObjectUnderPointer(), label->gameObject());
    cam->orthographicSize = 50;  // zoomed out: 5 pixels each way
    Step();
    EXPECT_EQ(EventSystem::ObjectUnderPointer(), nullptr);
}

TEST_F(StillPointerTest, AnUnchangedInterfaceIsNotTestedAgain) {
    const uint64_t tests = EventSystem::HitTestCount();
    Step(5);
    EXPECT_EQ(EventSystem::HitTestCount(), tests);
    // Nothing a hit can land on: a label resizing, a label canvas on the map coming and going.
    Label* caption = ui::CreateLabel(canvas->transform(), "caption", {100, 40});
    Step();
    const uint64_t settled = EventSystem::HitTestCount();
    // Adding the caption may cost one test at most; the count is taken after it has settled.
    EXPECT_LE(settled, tests + 1);
    ui::RectOf(caption)->sizeDelta = {300, 80};
    GameObject* mapLabel = GameObject::Create("MapLabel");
    mapLabel->AddComponent<RectTransform>();
    auto* labels = mapLabel->AddComponent<Canvas>();
    labels->renderMode = Canvas::RenderMode::WorldSpace;
    // The image on this canvas could otherwise take hits, so this switch is what keeps creating
    // and destroying it from costing a test.
    labels->receivesPointer = false;
    ui::CreateImage(&mapLabel->transform(), "population", {1, 1}, Color::White());
    Step(3);
    Destroy(mapLabel);
    Step(3);
    EXPECT_EQ(EventSystem::HitTestCount(), settled);
    EXPECT_EQ(UnderPointer(), "front");

    Move(kRest + Vector2{1, 0});
    EXPECT_EQ(EventSystem::HitTestCount(), settled + 1);
    // The position is unchanged, yet the press and the release are each tested in their own frame:
    // one for the move and two for the tap make three.
    Tap(kRest + Vector2{1, 0});
    EXPECT_EQ(EventSystem::HitTestCount(), settled + 3);
}

TEST_F(EventSystemTest, AReloadedSceneIsHitTestedUnderAStillPointer) {
    Engine::Get().RegisterScene(0, "buttons", [this] {
        // Box places its images on this member, which must therefore point to the new scene's
        // canvas each time the scene is built.
        canvas = ui::CreateCanvas("Canvas");
        Box("b", {0, 0}, {400, 400});
    });
    Engine::Get().LoadSceneNow(0);
    Move({100, 100});
    ASSERT_NE(EventSystem::ObjectUnderPointer(), nullptr);
    // Keeps the id and not the pointer, since the object is freed with its scene and a new one
    // might get the same address.
    const ObjectId first = EventSystem::ObjectUnderPointer()->GetInstanceId();
    LoadScene(0);
    // The swap happens at the end of the first frame, so the new button can be found under the
    // pointer only in the second.
    Step(2);
    GameObject* second = EventSystem::ObjectUnderPointer();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->GetInstanceId(), first);
    // The old button was destroyed and gets no exit, so the two enters stand side by side.
    EXPECT_EQ(events, (std::vector<std::string>{"b.enter", "b.enter"}));
    Tap({100, 100});
    EXPECT_EQ(events,
              (std::vector<std::string>{"b.enter", "b.enter", "b.select", "b.down", "b.up", "b.click"}));
}

}  // namespace
