/*
 * Runs the engine frame by frame with Step() and checks the life cycle of objects and components,
 * lookups, transforms, templates, scene changes and frame time. Recorder components append their
 * callbacks to one shared list, so a test can compare the exact order across objects; tests clear
 * that list between phases to look at one phase alone. Linker holds handles whose targets show how
 * copying a tree treats references. Marker takes its fields from JSON, which shows how template
 * files are read and how bad ones are reported.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "support/EngineFixture.h"

using namespace ml;

namespace {

// One list for all recorders, so that the order between different objects shows and not just the
// order within one.
std::vector<std::string> calls;

// Records its life cycle calls as "<name>.<call>".
class Recorder : public ComponentT<Recorder> {
public:
    // The default tag allows AddComponent without arguments, but Awake then runs before a tag can
    // be assigned and is recorded as ".Awake".
    explicit Recorder(std::string t = {}) : tag(std::move(t)) {}
    std::string tag;
    // Runs after the Update entry is recorded, so whatever the hook sets off appears later in the
    // list than the update that caused it.
    std::function<void(Recorder&)> onUpdate;
    void Awake() override { calls.push_back(tag + ".Awake"); }
    void Start() override { calls.push_back(tag + ".Start"); }
    void Update() override {
        calls.push_back(tag + ".Update");
        // Calling an empty std::function throws, and most recorders have no hook.
        if (onUpdate) onUpdate(*this);
    }
    void OnDestroy() override { calls.push_back(tag + ".OnDestroy"); }
};

Recorder* AddRecorder(GameObject* g, const std::string& tag) {
    return g->AddComponent<Recorder>(tag);
}

// Holds references of three kinds: to an object, to a component, and in a list. It must not gain
// an Update, because a static_assert below uses it as the example of a component without one.
class Linker : public ComponentT<Linker> {
public:
    Handle<GameObject> target;
    Handle<Linker> peer;
    std::vector<Handle<GameObject>> many;
};

}  // namespace

class LifecycleTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The list outlives each test, so entries of the previous one have to go before the next
        // begins.
        calls.clear();
    }
};

TEST_F(LifecycleTest, AwakeOnAddStartBeforeFirstUpdateThenUpdateEachFrame) {
    auto* a = GameObject::Create("a");
    AddRecorder(a, "a");
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Awake"}));
    calls.clear();
    Step();
    Step();
    // Two frames give a single Start, placed ahead of the first Update.
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Start", "a.Update", "a.Update"}));
}

TEST_F(LifecycleTest, ObjectsCreatedDuringUpdateWaitAFrame) {
    auto* spawner = AddRecorder(GameObject::Create("spawner"), "s");
    bool spawned = false;
    spawner->onUpdate = [&](Recorder&) {
        if (spawned) return;
        spawned = true;
        AddRecorder(GameObject::Create("child"), "c");
    };
    calls.clear();
    Step();
    // The child wakes inside the spawner's update, as soon as its component is added, yet neither
    // starts nor updates in that frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"s.Start", "s.Update", "c.Awake"}));
    calls.clear();
    Step();
    // Pending starts run before the frame's updates: the child starts ahead of the spawner's
    // update although it updates after it.
    EXPECT_EQ(calls, (std::vector<std::string>{"c.Start", "s.Update", "c.Update"}));
}

TEST_F(LifecycleTest, InactiveObjectsWakeWhenActivated) {
    auto* g = GameObject::Create("g");
    g->SetActive(false);
    AddRecorder(g, "g");
    Step();
    // On an inactive object even Awake is held back; it is not lost but comes with the activation
    // below.
    EXPECT_TRUE(calls.empty());
    g->SetActive(true);
    Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"g.Awake", "g.Start", "g.Update"}));
}

// Inherits its Update from Recorder: it must stay in the update pass.
class LateRecorder : public ComponentT<LateRecorder, Recorder> {
public:
    using ComponentT<LateRecorder, Recorder>::ComponentT;
};
// These checks run at compile time, so a trait that misjudges a component breaks the build instead
// of silently dropping its updates.
static_assert(!DeclaresUpdate<Linker>::value, "a component without Update is left out of the pass");
static_assert(DeclaresUpdate<Recorder>::value && DeclaresUpdate<LateRecorder>::value);

TEST_F(LifecycleTest, UpdatesFollowActivityThroughTheHierarchy) {
    auto* top = GameObject::Create("top");
    auto* mid = GameObject::Create("mid");
    auto* leaf = GameObject::Create("leaf");
    auto* other = GameObject::Create("other");
    mid->transform().SetParent(&top->transform());
    leaf->transform().SetParent(&mid->transform());
    leaf->AddComponent<LateRecorder>()->tag = "leaf";
    leaf->AddComponent<Linker>();
    Step();
    // Drops the untagged Awake and the first Start, so that from here on a frame in which the leaf
    // runs leaves exactly one entry.
    calls.clear();

    struct Case {
        const char* what;
        std::function<void()> change;
        bool updates;
    };
    // The cases build on one another and their order matters: each starts from the hierarchy and
    // the active flags left by the one before. For example, "parent on again" relies on the leaf
    // having been moved back under mid, and on top having been switched on two cases earlier.
    const Case cases[] = {
        {"running", [] {}, true},
        {"grandparent off", [&] { top->SetActive(false); }, false},
        {"moved under an active root", [&] { leaf->transform().SetParent(&other->transform()); }, true},
        {"old grandparent back on, not its parent any more", [&] { top->SetActive(true); }, true},
        {"moved back under an inactive parent",
         [&] {
             mid->SetActive(false);
             leaf->transform().SetParent(&mid->transform());
         },
         false},
        {"parent on again", [&] { mid->SetActive(true); }, true},
        {"itself off", [&] { leaf->SetActive(false); }, false},
        {"root of the whole chain off and on, itself still off",
         [&] {
             top->SetActive(false);
             top->SetActive(true);
         },
         false},
        {"itself on", [&] { leaf->SetActive(true); }, true},
    };
    for (const Case& c : cases) {
        c.change();
        // Cleared after the change, so only the frame itself is judged. A leaf that becomes active
        // again shows just an Update, because Start does not run a second time.
        calls.clear();
        Step();
        EXPECT_EQ(calls, c.updates ? std::vector<std::string>{"leaf.Update"} : std::vector<std::string>{})
            << c.what;
        EXPECT_EQ(leaf->ActiveInHierarchy(), c.updates) << c.what;
    }
}

TEST_F(LifecycleTest, DestroyDuringUpdateTakesEffectAtOnceAndFreesAtFrameEnd) {
    auto* first = AddRecorder(GameObject::Create("first"), "first");
    auto* parent = GameObject::Create("parent");
    auto* child = GameObject::Create("child", &parent->transform());
    AddRecorder(child, "child");
    auto* self = AddRecorder(GameObject::Create("self"), "self");
    Handle<GameObject> childHandle(child);
    Step();
    calls.clear();

    Handle<GameObject> parentHandle(parent);
    // The hook runs again in the last frame of the test, when the parent is long gone. The handle
    // then reads empty, where a captured raw pointer would dangle.
    first->onUpdate = [parentHandle](Recorder&) { Destroy(parentHandle.Get()); };  // takes its child along
    // Destroys the object whose Update is still running, so its memory has to last beyond this
    // call. Its OnDestroy is recorded only after the updates of the frame, following the child's.
    self->onUpdate = [&](Recorder& me) { Destroy(me.gameObject()); };
    Step();
    // The child never updates once its parent is destroyed; self finishes its own update.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"first.Update", "self.Update", "child.OnDestroy", "self.OnDestroy"}));
    // Only the parent was passed to Destroy, yet the child's handle is empty as well.
    EXPECT_FALSE(childHandle);
    EXPECT_EQ(GameObject::Find("self"), nullptr);
    calls.clear();
    Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"first.Update"}));
}

TEST_F(LifecycleTest, HandlesReadEmptyOnceDestroyedEvenBeforeTheFlush) {
    auto* g = GameObject::Create("g");
    auto* r = AddRecorder(g, "g");
    Handle<GameObject> hg(g);
    Handle<Recorder> hr(r);
    EXPECT_EQ(hg.Get(), g);
    Destroy(g);
    // No frame has run since Destroy, so the handles cannot depend on the memory being freed. The
    // component's handle empties together with that of its object.
    EXPECT_FALSE(hg);
    EXPECT_FALSE(hr);
    Step();
    // A new object may reuse the slot; the old handle stays empty.
    auto* other = GameObject::Create("other");
    EXPECT_FALSE(hg);
    // Compares the handles themselves: if a slot number alone decided equality, this would fail
    // whenever the new object took over the old slot.
    EXPECT_NE(Handle<GameObject>(other), hg);
}

TEST_F(LifecycleTest, ComponentLookupsFollowHierarchyOrder) {
    auto* root = GameObject::Create("root");
    auto* a = GameObject::Create("a", &root->transform());
    auto* a1 = GameObject::Create("a1", &a->transform());
    auto* b = GameObject::Create("b", &root->transform());
    // The recorders are added in a different order from the hierarchy, so a lookup that returned
    // them in order of creation would fail. The expected order is parent before child and siblings
    // as they were added.
    auto* ra1 = AddRecorder(a1, "a1");
    auto* rb = AddRecorder(b, "b");
    auto* rroot = AddRecorder(root, "root");
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>(), (std::vector<Recorder*>{rroot, ra1, rb}));
    EXPECT_EQ(a->GetComponentInChildren<Recorder>(), ra1);
    EXPECT_EQ(a1->GetComponentInParent<Linker>(), nullptr);
    // Object a has no recorder of its own, so the search climbs to the root; two lines up, the
    // search downwards finds a1's instead.
    EXPECT_EQ(a->GetComponentInParent<Recorder>(), rroot);
    b->SetActive(false);
    // Inactive objects are left out of the lookup unless the argument is true. Find passes over
    // them too.
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>(), (std::vector<Recorder*>{rroot, ra1}));
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true).size(), 3u);
    EXPECT_EQ(GameObject::Find("b"), nullptr);
    EXPECT_EQ(GameObject::Find("a1"), a1);
}

TEST_F(LifecycleTest, WorldTransformsComposeRotationAndScale) {
    auto* parent = GameObject::Create("p");
    parent->transform().SetLocalPosition({10, 0, 1});
    parent->transform().SetLocalRotation(90);
    parent->transform().SetLocalScale({2, 2, 1});
    auto* child = GameObject::Create("c", &parent->transform());
    child->transform().SetLocalPosition({1, 0, 0});
    // Scale applies first, then rotation, then position: (1, 0) becomes (2, 0), turned by 90
    // degrees (0, 2), and moved by the parent (10, 2).
    Vector3 p = child->transform().GetPosition();
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 2, 1e-5);
    EXPECT_FLOAT_EQ(p.z, 1);
    // The same steps backwards: (12, 0) less the parent's (10, 0) is (2, 0), turned back (0, -2),
    // and divided by the scale (0, -1).
    child->transform().SetPosition({12, 0, 0});
    EXPECT_NEAR(child->transform().GetLocalPosition().x, 0, 1e-5);
    EXPECT_NEAR(child->transform().GetLocalPosition().y, -1, 1e-5);
    EXPECT_EQ(child->transform().GetLossyScale(), (Vector3{2, 2, 1}));
    // Leaving the parent keeps the place in the world, so the scale that came from the parent now
    // has to appear in the child's own local scale.
    child->transform().SetParent(nullptr);
    EXPECT_NEAR(child->transform().GetPosition().x, 12, 1e-5);
    EXPECT_EQ(child->transform().GetLocalScale(), (Vector3{2, 2, 1}));
}

TEST_F(LifecycleTest, InstantiateClonesTheTreeAndRemapsInnerReferences) {
    GameObject* tmpl = Engine::Get().CreateTemplate("unit");
    auto* outside = GameObject::Create("outside");
    auto* inner = GameObject::Create("inner", &tmpl->transform());
    auto* rootLink = tmpl->AddComponent<Linker>();
    auto* innerLink = inner->AddComponent<Linker>();
    rootLink->target = inner;
    rootLink->peer = innerLink;
    // One handle points into the tree and one out of it. Copying must redirect the first to the
    // copied object and leave the second alone.
    rootLink->many = {Handle<GameObject>(inner), Handle<GameObject>(outside)};
    innerLink->peer = rootLink;
    AddRecorder(inner, "inner");
    Step();
    EXPECT_TRUE(calls.empty()) << "templates are not part of the scene";

    GameObject* copy = Instantiate(tmpl, Vector3{3, 4, 0}, 0);
    ASSERT_NE(copy, nullptr);
    auto* cRoot = copy->GetComponent<Linker>();
    GameObject* cInner = copy->transform().GetChild(0)->GetGameObject();
    EXPECT_EQ(cRoot->target.Get(), cInner);
    EXPECT_EQ(cRoot->peer.Get(), cInner->GetComponent<Linker>());
    EXPECT_EQ(cInner->GetComponent<Linker>()->peer.Get(), cRoot);
    EXPECT_EQ(cRoot->many[0].Get(), cInner);
    EXPECT_EQ(cRoot->many[1].Get(), outside) << "references out of the tree stay";
    EXPECT_EQ(rootLink->target.Get(), inner) << "the template is unchanged";
    EXPECT_EQ(copy->transform().GetPosition(), (Vector3{3, 4, 0}));
    // The copy wakes within Instantiate, before any frame, and carries the tag of the template's
    // recorder.
    EXPECT_EQ(calls, (std::vector<std::string>{"inner.Awake"}));

    GameObject* second = Instantiate(tmpl);
    // The second copy has an inner object of its own, so redirecting references for the first
    // cannot have altered the template they are copied from.
    EXPECT_NE(second->GetComponent<Linker>()->target.Get(), cInner);
}

TEST_F(LifecycleTest, PlacingATemplateMovesItsTreeIntoTheSceneWithoutACopy) {
    GameObject* tmpl = Engine::Get().CreateTemplate("map");
    auto* inner = GameObject::Create("inner", &tmpl->transform());
    auto* rootLink = tmpl->AddComponent<Linker>();
    rootLink->target = inner;
    AddRecorder(tmpl, "root");
    AddRecorder(inner, "inner");
    auto* holder = GameObject::Create("holder");
    // Moves the holder off the origin, so that the check of the placed position below can tell
    // world coordinates from local ones: world x of 3 is local x of 2.
    holder->transform().SetLocalPosition({1, 0, 0});
    {
        LogCapture log;
        EXPECT_EQ(Engine::Get().PlaceTemplate(inner, {}, 0), nullptr) << "not the top of a template";
        EXPECT_EQ(Engine::Get().PlaceTemplate(holder, {}, 0), nullptr) << "not a template";
        EXPECT_EQ(Engine::Get().PlaceTemplate(tmpl, {}, 0, &inner->transform()), nullptr)
            << "into a template";
        EXPECT_TRUE(log.Contains("PlaceTemplate called without the top of a template"));
    }
    // The refused calls must have no side effects: had one of them moved the tree into the scene,
    // its recorders would have woken.
    EXPECT_TRUE(calls.empty());

    GameObject* placed = Engine::Get().PlaceTemplate(tmpl, Vector3{3, 4, 0}, 0, &holder->transform());
    // The template itself is handed back, so after this it can no longer serve as a source for
    // copies.
    EXPECT_EQ(placed, tmpl);
    EXPECT_FALSE(placed->IsTemplate());
    EXPECT_FALSE(inner->IsTemplate());
    EXPECT_EQ(placed->transform().GetParent(), &holder->transform());
    EXPECT_EQ(placed->transform().GetPosition(), (Vector3{3, 4, 0}));
    EXPECT_EQ(rootLink->target.Get(), inner) << "references inside the tree are the same objects";
    EXPECT_EQ(calls, (std::vector<std::string>{"root.Awake", "inner.Awake"}));
    Step();
    // Two recorders with one Awake, one Start and one Update each make six.
    EXPECT_EQ(calls.size(), 6u) << "started and updated as a part of the scene";
    Destroy(holder);
    Step();
    EXPECT_EQ(calls.back(), "inner.OnDestroy") << "freed with its parent";
}

TEST_F(LifecycleTest, SceneLoadKeepsSurvivorsAndReplacesTheRest) {
    int builds = 0;
    Engine::Get().RegisterScene(0, "menu", [&] {
        ++builds;
        AddRecorder(GameObject::Create("menuThing"), "menu");
        // The manager from the first visit survives scene loads, so the builder has to look for it
        // before creating one. Without the check, the return to the menu would end with three
        // roots instead of two.
        if (!GameObject::Find("manager")) {
            auto* m = GameObject::Create("manager");
            DontDestroyOnLoad(m);
        }
    });
    Engine::Get().RegisterScene(1, "match", [&] { AddRecorder(GameObject::Create("matchThing"), "match"); });
    // Builds the scene within the call, unlike LoadScene below, which leaves the old objects in
    // place until the next Step has finished.
    Engine::Get().LoadSceneNow(0);
    Step();
    LoadScene(1);
    EXPECT_NE(GameObject::Find("menuThing"), nullptr) << "the swap waits for the end of the frame";
    Step();
    EXPECT_EQ(GameObject::Find("menuThing"), nullptr);
    EXPECT_NE(GameObject::Find("matchThing"), nullptr);
    EXPECT_NE(GameObject::Find("manager"), nullptr);
    EXPECT_EQ(Engine::Get().ActiveSceneIndex(), 1);
    LoadScene(0);
    Step();
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(Engine::Get().SceneRoots().size(), 2u);  // manager + menuThing, no second manager
}

TEST_F(LifecycleTest, LoadingAnUnknownSceneWarnsAndStays) {
    LogCapture log;
    LoadScene(7);
    // No frame is run here, so the warning has to come from the call itself.
    EXPECT_TRUE(log.Contains("scene 7 is not registered"));
}

TEST_F(EngineTest, TimeScaleAndStepCap) {
    Time::timeScale = 8;
    Step(1, 0.1);
    EXPECT_FLOAT_EQ(Time::deltaTime, 0.8f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime, 0.1f);
    // A five-second frame is cut to the maximum before it is reported as unscaled time.
    Step(1, 5.0);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime, Time::maximumDeltaTime);
    Time::timeScale = 0;
    Step();
    // With a scale of zero game time stands still, but the frame still counts: one frame for each
    // of the three steps makes 3.
    EXPECT_EQ(Time::deltaTime, 0);
    EXPECT_EQ(Time::frameCount, 3u);
}

// ---------------------------------------------------------------- templates from data

namespace {
class Marker : public ComponentT<Marker> {
public:
    // The initial values double as defaults: a field that is absent or cannot be read keeps them,
    // as count does when the file holds "many".
    int count = 1;
    float weight = 0;
    std::string label = "none";
    Handle<GameObject> pointer;
    void ReadFields(FieldReader& r) override {
        r.Read("count", count);
        r.Read("weight", weight);
        r.Read("label", label);
        r.ReadRef("pointer", pointer);
    }
};
}  // namespace

TEST_F(EngineTest, TemplateFilesBuildTreesWithResolvedReferences) {
    // Template files name component types by string, so the type has to be registered before the
    // load; an unknown name is logged and passed over.
    ComponentRegistry::Register<Marker>("Marker");
    // The root's component refers to a grandchild by its path below the root, and the file lists
    // that component ahead of the children, so the reference can be filled in only once the tree
    // exists. Pivot's position gives just two numbers.
    const char* text = R"({"format": 1, "root": {"name": "Map",
        "components": [{"type": "Marker", "fields": {"count": 3, "label": "x", "pointer": {"ref": "A/Pivot"}}}],
        "children": [{"name": "A", "position": [1, 2, 0], "scale": [2, 2, 1],
                      "children": [{"name": "Pivot", "position": [0.5, 0]}]},
                     {"name": "Measurer", "scale": [12, 1, 1]}]}})";
    GameObject* t = TemplateLoader::Load(text, "test");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->IsTemplate());
    GameObject* copy = Instantiate(t);
    auto* m = copy->GetComponent<Marker>();
    EXPECT_EQ(m->count, 3);
    EXPECT_EQ(m->label, "x");
    ASSERT_TRUE(m->pointer);
    EXPECT_EQ(m->pointer->name, "Pivot");
    EXPECT_FALSE(m->pointer->IsTemplate()) << "the reference points into the copy";
    // A stands at x = 1 with scale 2, so Pivot's 0.5 becomes 1 + 0.5 * 2 = 2.
    EXPECT_NEAR(m->pointer->transform().GetPosition().x, 2, 1e-5);
    EXPECT_EQ(copy->transform().GetChild(1)->GetLocalScale().x, 12);
}

TEST_F(EngineTest, BadTemplateFilesAreReportedAndSkipped) {
    ComponentRegistry::Register<Marker>("Marker");
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {
        {"{not json", "parse error"},
        {R"({"root": 5})", "an object must be a JSON object"},
        {R"({"root": {"children": []}})", "object without a name"},
        {R"({"format": 9, "root": {"name": "x"}})", "unsupported format version"},
        {R"({"root": {"name": "x", "components": [{"fields": {}}]}})", "component without a type"},
    };
    for (auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(TemplateLoader::Load(c.text, "bad.json"), nullptr) << c.text;
        ASSERT_FALSE(log.Lines().empty());
        EXPECT_NE(log.Lines().back().text.find("bad.json"), std::string::npos);
        // The last line logged must carry both the file name and the reason, so that a bad file
        // can be found from the log alone.
        EXPECT_NE(log.Lines().back().text.find(c.reason), std::string::npos) << log.Lines().back().text;
    }
    Step();
    // A load that fails halfway must not leave behind the objects it had already made.
    EXPECT_TRUE(Engine::Get().SceneRoots().empty());

    LogCapture log;
    GameObject* t = TemplateLoader::Load(
        R"({"root": {"name": "x", "components": [{"type": "Nope"}, {"type": "Marker", "fields": {"count": "many", "pointer": {"ref": "missing"}}}]}})",
        "odd.json");
    ASSERT_NE(t, nullptr) << "unknown types and bad fields are skipped, the tree is kept";
    EXPECT_EQ(t->GetComponent<Marker>()->count, 1);
    // One line each for the unknown type, the count that is no number and the reference without a
    // target. The missing "format" key adds none.
    EXPECT_EQ(log.Lines().size(), 3u);
}
