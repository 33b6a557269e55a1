#include "platform/Transform.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/SpriteRenderer.h"
#include "support/EngineFixture.h"

namespace {

using namespace ml;

struct CountingObserver : TransformObserver {
    int told = 0;
    void OnTransformChanged() override { ++told; }
};

class TransformTest : public EngineTest {};

// Each change stamps the transform; a change of an ancestor reaches the world version and the
// observers of everything below it, and setting the value a transform already has is no change.
TEST_F(TransformTest, EverySetterStampsItsTransformAndReachesTheSubtree) {
    struct Case {
        const char* name;
        std::function<void(Transform& parent, Transform& child, Transform& sibling)> change;
        bool parentChanged, childChanged;
    } cases[] = {
        {"child local position",
         [](Transform&, Transform& c, Transform&) {
             c.SetLocalPosition({1, 2, 0});
         },
         false, true},
        {"child local rotation", [](Transform&, Transform& c, Transform&) { c.SetLocalRotation(30); }, false,
         true},
        {"child local scale",
         [](Transform&, Transform& c, Transform&) {
             c.SetLocalScale({2, 2, 1});
         },
         false, true},
        {"child world position",
         [](Transform&, Transform& c, Transform&) {
             c.SetPosition({5, 5, 0});
         },
         false, true},
        {"child world rotation", [](Transform&, Transform& c, Transform&) { c.SetRotation(45); }, false,
         true},
        {"child re-parented", [](Transform&, Transform& c, Transform&) { c.SetParent(nullptr); }, false,
         true},
        {"child moved among siblings", [](Transform&, Transform& c, Transform&) { c.SetSiblingIndex(1); },
         false, true},
        {"parent moved",
         [](Transform& p, Transform&, Transform&) {
             p.SetLocalPosition({0, 3, 0});
         },
         true, true},
        {"parent turned", [](Transform& p, Transform&, Transform&) { p.SetRotation(90); }, true, true},
        {"sibling moved",
         [](Transform&, Transform&, Transform& s) {
             s.SetLocalPosition({9, 0, 0});
         },
         false, false},
        {"child set to its own position",
         [](Transform&, Transform& c, Transform&) { c.SetLocalPosition(c.GetLocalPosition()); }, false,
         false},
        {"parent set to its own scale",
         [](Transform& p, Transform&, Transform&) { p.SetLocalScale(p.GetLocalScale()); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Get().Reset();
        Transform& parent = GameObject::Create("parent")->transform();
        Transform& child = GameObject::Create("child", &parent)->transform();
        Transform& sibling = GameObject::Create("sibling", &parent)->transform();
        Transform& grandchild = GameObject::Create("grandchild", &child)->transform();
        CountingObserver watchChild, watchGrandchild;
        child.AddObserver(&watchChild);
        grandchild.AddObserver(&watchGrandchild);
        const uint64_t parentVersion = parent.GetVersion(), childVersion = child.GetVersion();
        const uint64_t childWorld = child.GetWorldVersion(), grandchildWorld = grandchild.GetWorldVersion();

        c.change(parent, child, sibling);
        EXPECT_EQ(parent.GetVersion() != parentVersion, c.parentChanged);
        EXPECT_EQ(child.GetVersion() != childVersion, c.childChanged && !c.parentChanged);
        EXPECT_EQ(child.GetWorldVersion() > childWorld, c.childChanged);
        EXPECT_EQ(grandchild.GetWorldVersion() > grandchildWorld, c.childChanged);
        EXPECT_EQ(watchChild.told > 0, c.childChanged);
        EXPECT_EQ(watchGrandchild.told > 0, c.childChanged);
        EXPECT_LE(child.GetWorldVersion(), Transform::LatestVersion());
        child.RemoveObserver(&watchChild);
        grandchild.RemoveObserver(&watchGrandchild);
    }
}

// What a subtree holds changes its structure version and that of every ancestor, never of a
// sibling's subtree; moves are not structure.
TEST_F(TransformTest, StructureChangesStampTheChainUpToTheRoot) {
    struct Case {
        const char* name;
        std::function<void(GameObject& child, GameObject& grandchild)> change;
        bool structure;
    } cases[] = {
        {"object created under the grandchild",
         [](GameObject&, GameObject& g) { GameObject::Create("new", &g.transform()); }, true},
        {"component attached", [](GameObject&, GameObject& g) { g.AddComponent<CircleSprite>(); }, true},
        {"component destroyed", [](GameObject&, GameObject& g) { Destroy(g.GetComponent<PolygonSprite>()); },
         true},
        {"grandchild destroyed", [](GameObject&, GameObject& g) { Destroy(&g); }, true},
        {"grandchild deactivated", [](GameObject&, GameObject& g) { g.SetActive(false); }, true},
        {"grandchild re-parented to the root",
         [](GameObject&, GameObject& g) { g.transform().SetParent(nullptr); }, true},
        {"grandchild moved among its siblings",
         [](GameObject& c, GameObject& g) {
             GameObject::Create("second", &c.transform());
             g.transform().SetSiblingIndex(1);
         },
         true},
        {"template cloned under the grandchild",
         [](GameObject&, GameObject& g) {
             GameObject* tmpl = Engine::Get().CreateTemplate("tmpl");
             Instantiate(tmpl, &g.transform());
         },
         true},
        {"template placed under the grandchild",
         [](GameObject&, GameObject& g) {
             GameObject* tmpl = Engine::Get().CreateTemplate("tmpl");
             Engine::Get().PlaceTemplate(tmpl, {0, 0, 0}, 0, &g.transform());
         },
         true},
        {"grandchild moved",
         [](GameObject&, GameObject& g) {
             g.transform().SetLocalPosition({3, 1, 0});
         },
         false},
        {"sprite recoloured",
         [](GameObject&, GameObject& g) {
             g.GetComponent<PolygonSprite>()->color = {1, 0, 0, 1};
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Get().Reset();
        GameObject* root = GameObject::Create("root");
        GameObject* child = GameObject::Create("child", &root->transform());
        GameObject* grandchild = GameObject::Create("grandchild", &child->transform());
        grandchild->AddComponent<PolygonSprite>();
        GameObject* other = GameObject::Create("other", &root->transform());
        const uint64_t rootBefore = root->transform().GetStructureVersion();
        const uint64_t otherBefore = other->transform().GetStructureVersion();

        c.change(*child, *grandchild);
        EXPECT_EQ(root->transform().GetStructureVersion() > rootBefore, c.structure);
        EXPECT_EQ(child->transform().GetStructureVersion() > rootBefore, c.structure);
        EXPECT_EQ(other->transform().GetStructureVersion(), otherBefore);
    }
}

TEST_F(TransformTest, RemovedObserversAreToldNothing) {
    Transform& t = GameObject::Create("t")->transform();
    CountingObserver a, b;
    t.AddObserver(&a);
    t.AddObserver(&b);
    t.SetLocalPosition({1, 0, 0});
    t.RemoveObserver(&a);
    t.SetLocalPosition({2, 0, 0});
    EXPECT_EQ(a.told, 1);
    EXPECT_EQ(b.told, 2);
    t.RemoveObserver(&b);
}

}  // namespace
