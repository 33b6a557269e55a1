#include "platform/Physics2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

namespace {

using namespace ml;
using Outline = std::vector<Vector2>;

Outline Square(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// 3x3 with a 1-wide notch from the top down to y = 1 between x = 1 and x = 2.
const Outline kU = {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
// 2x2 with the upper right quarter missing; the reflex corner is (1, 1).
const Outline kL = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

// Runs a script in its Update, inside the frame's update pass.
class Script : public ComponentT<Script> {
public:
    std::function<void()> step;
    void Update() override {
        if (step) step();
    }
};

class Physics2DTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Get().Reset();
        Physics2D::useSpatialIndex = true;
        Physics2D::useOutlineShortcut = true;
    }
    void TearDown() override {
        Engine::Get().Reset();
        Physics2D::useSpatialIndex = true;
        Physics2D::useOutlineShortcut = true;
    }

    static GameObject* Object(const std::string& name, Vector2 position = {}, float rotation = 0,
                              Vector2 scale = {1, 1}, Transform* parent = nullptr) {
        GameObject* g = GameObject::Create(name, parent);
        g->transform().SetLocalPosition(position);
        g->transform().SetLocalRotation(rotation);
        g->transform().SetLocalScale({scale.x, scale.y, 1});
        return g;
    }
    static PolygonCollider2D* Poly(const std::string& name, std::vector<Outline> paths, Vector2 position = {},
                                   float rotation = 0, Vector2 scale = {1, 1}, Transform* parent = nullptr) {
        auto* c = Object(name, position, rotation, scale, parent)->AddComponent<PolygonCollider2D>();
        c->SetPaths(std::move(paths));
        return c;
    }
    static CircleCollider2D* Circle(const std::string& name, float radius, Vector2 position,
                                    Vector2 scale = {1, 1}, Transform* parent = nullptr) {
        auto* c = Object(name, position, 0, scale, parent)->AddComponent<CircleCollider2D>();
        c->SetRadius(radius);
        return c;
    }
    static std::vector<std::string> Names(const std::vector<Collider2D*>& shapes) {
        std::vector<std::string> out;
        for (auto* s : shapes) out.push_back(s->gameObject()->name);
        return out;
    }
    static bool Contains(const std::vector<Collider2D*>& shapes, const Collider2D* s) {
        return std::find(shapes.begin(), shapes.end(), s) != shapes.end();
    }
    // Overlap must be symmetric: each shape's query finds the other, or neither does.
    static void ExpectOverlap(const Collider2D* a, const Collider2D* b, bool expected) {
        EXPECT_EQ(Contains(Physics2D::OverlapCollider(a), b), expected);
        EXPECT_EQ(Contains(Physics2D::OverlapCollider(b), a), expected);
    }
};

TEST_F(Physics2DTest, ConcavePolygonsOverlapExactlyWithTouchingCounted) {
    struct Case {
        const char* name;
        const Outline& target;
        Outline probe;
        bool overlaps;
    } cases[] = {
        {"box in the U's notch", kU, Square(1.25f, 1.25f, 1.75f, 2.9f), false},
        {"box reaching into the right arm", kU, Square(1.5f, 1.5f, 2.2f, 2), true},
        {"box on the notch wall", kU, Square(1.5f, 1.5f, 2, 2), true},
        {"box on the notch floor", kU, Square(1.2f, 1, 1.8f, 1.5f), true},
        {"box above the notch", kU, Square(1.2f, 3.1f, 1.8f, 3.5f), false},
        {"box across both arms and the notch", kU, Square(-0.5f, 2, 3.5f, 2.5f), true},
        {"shared outer corner", kU, Square(3, 3, 4, 4), true},
        {"shared corner at the origin", kU, Square(-1, -1, 0, 0), true},
        {"a hair apart", kU, Square(3.001f, 0, 4, 1), false},
        {"inside the left arm", kU, Square(0.2f, 0.2f, 0.8f, 2.8f), true},
        {"around the whole U", kU, Square(-1, -1, 4, 4), true},
        {"box in the L's missing quarter", kL, Square(1.2f, 1.2f, 1.9f, 1.9f), false},
        {"box on the L's reflex corner", kL, Square(1, 1, 1.5f, 1.5f), true},
        {"concave probe: L hooked around a box corner", Square(1.5f, 1.5f, 3, 3), kL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Get().Reset();
        auto* target = Poly("target", {c.target});
        auto* probe = Poly("probe", {c.probe});
        ExpectOverlap(target, probe, c.overlaps);
    }
}

TEST_F(Physics2DTest, PointQueriesCountTheBoundaryAndNotTheNotch) {
    auto* u = Poly("U", {kU});
    struct Case {
        const char* name;
        Vector2 point;
        bool inside;
    } cases[] = {
        {"inside the base", {1.5f, 0.5f}, true},
        {"inside an arm", {0.5f, 2.5f}, true},
        {"in the notch", {1.5f, 2}, false},
        {"in the notch's opening", {1.5f, 3}, false},
        {"on the outer left edge", {0, 1.5f}, true},
        {"on the notch wall", {2, 2}, true},
        {"on the notch floor", {1.5f, 1}, true},
        {"on an outer corner", {3, 3}, true},
        {"on an arm's inner top corner", {2, 3}, true},
        {"just outside", {-0.01f, 1}, false},
        {"far away", {10, 10}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(u->OverlapPoint(c.point), c.inside);
        EXPECT_EQ(Physics2D::OverlapPoint(c.point) == u, c.inside);
        EXPECT_EQ(Physics2D::OverlapPointAll(c.point).size(), c.inside ? 1u : 0u);
    }
}

TEST_F(Physics2DTest, SeveralOutlinesAreSeparatePieces) {
    auto* islands = Poly("islands", {Square(0, 0, 1, 1), Square(3, 0, 4, 1)});
    auto* between = Poly("between", {Square(1.5f, 0, 2.5f, 1)});
    auto* onSecond = Poly("onSecond", {Square(3.5f, 0.5f, 5, 2)});
    EXPECT_TRUE(islands->OverlapPoint({0.5f, 0.5f}));
    EXPECT_TRUE(islands->OverlapPoint({3.5f, 0.5f}));
    EXPECT_FALSE(islands->OverlapPoint({2, 0.5f}));
    ExpectOverlap(islands, between, false);
    ExpectOverlap(islands, onSecond, true);
}

TEST_F(Physics2DTest, CirclesAgainstPolygonsAndCircles) {
    struct Case {
        const char* name;
        Vector2 center;
        float radius;
        bool hitsU, hitsDisc;  // the U at the origin; a disc of radius 1 at (10, 0)
    } cases[] = {
        {"in the notch, clear of the walls", {1.5f, 2}, 0.4f, false, false},
        {"in the notch, touching both walls", {1.5f, 2}, 0.5f, true, false},
        {"centre inside an arm", {0.5f, 2}, 0.1f, true, false},
        {"touching the outer corner from above", {3, 4}, 1, true, false},
        {"near the outer corner, not touching", {3.5f, 4}, 1, false, false},
        {"around the whole U", {1.5f, 1.5f}, 5, true, false},
        {"touching the disc", {12, 0}, 1, false, true},
        {"a hair from the disc", {12.01f, 0}, 1, false, false},
        {"inside the disc", {10.1f, 0}, 0.2f, false, true},
        {"around the disc", {10, 0}, 3, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Get().Reset();
        auto* u = Poly("U", {kU});
        auto* disc = Circle("disc", 1, {10, 0});
        auto* probe = Circle("probe", c.radius, c.center);
        ExpectOverlap(probe, u, c.hitsU);
        ExpectOverlap(probe, disc, c.hitsDisc);
        std::vector<std::string> expected;
        if (c.hitsU) expected.push_back("U");
        if (c.hitsDisc) expected.push_back("disc");
        expected.push_back("probe");  // the free query finds the probe component as well
        EXPECT_EQ(Names(Physics2D::OverlapCircleAll(c.center, c.radius)), expected);
    }
}

TEST_F(Physics2DTest, PointInCircleIncludesTheRim) {
    auto* c = Circle("c", 1, {5, 5});
    c->SetOffset({1, 0});
    EXPECT_TRUE(c->OverlapPoint({6, 5}));
    EXPECT_TRUE(c->OverlapPoint({7, 5}));
    EXPECT_FALSE(c->OverlapPoint({7.01f, 5}));
    EXPECT_FALSE(c->OverlapPoint({4.9f, 5}));
    EXPECT_TRUE(Physics2D::OverlapCircleAll({9, 5}, 2).size() == 1);
    EXPECT_TRUE(Physics2D::OverlapCircleAll({0, 0}, -1).empty());
}

TEST_F(Physics2DTest, ShapesFollowRotationAndScaleOfTheirObject) {
    // Rotated a quarter turn about its origin at (10, 0): the notch now opens towards -x.
    auto* turned = Poly("turned", {kU}, {10, 0}, 90);
    EXPECT_TRUE(turned->OverlapPoint({8, 0.5f}));     // local (0.5, 2): the arm
    EXPECT_FALSE(turned->OverlapPoint({8, 1.5f}));    // local (1.5, 2): the notch
    EXPECT_TRUE(turned->OverlapPoint({9.5f, 1.5f}));  // local (1.5, 0.5): the base

    // Stretched: x doubled, y halved.
    auto* stretched = Poly("stretched", {kU}, {0, 20}, 0, {2, 0.5f});
    EXPECT_TRUE(stretched->OverlapPoint({1, 21}));        // local (0.5, 2)
    EXPECT_FALSE(stretched->OverlapPoint({3, 21}));       // local (1.5, 2)
    EXPECT_TRUE(stretched->OverlapPoint({5.9f, 21.4f}));  // local (2.95, 2.8)
    EXPECT_TRUE(stretched->OverlapPoint({6, 21.5f}));     // local (3, 3): corner
    Rect bounds = stretched->WorldBounds();
    EXPECT_EQ(bounds, (Rect{0, 20, 6, 1.5f}));
}

TEST_F(Physics2DTest, MirroringScalesKeepPolygonsValid) {
    struct Case {
        const char* name;
        Vector2 scale;
        Vector2 inArm, inCorner;  // world points: inside the L, and in its missing quarter
    } cases[] = {
        {"mirrored in x", {-1, 1}, {-0.5f, 1.5f}, {-1.5f, 1.5f}},
        {"mirrored in y", {1, -1}, {0.5f, -1.5f}, {1.5f, -1.5f}},
        {"mirrored in both", {-1, -1}, {-0.5f, -1.5f}, {-1.5f, -1.5f}},
        {"mirrored and stretched", {-2, 1}, {-1, 1.5f}, {-3, 1.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Get().Reset();
        auto* l = Poly("L", {kL}, {}, 0, c.scale);
        EXPECT_TRUE(l->OverlapPoint(c.inArm));
        EXPECT_FALSE(l->OverlapPoint(c.inCorner));
        auto* inArm = Circle("inArm", 0.05f, c.inArm);
        auto* inCorner = Circle("inCorner", 0.05f, c.inCorner);
        auto* inside = Poly("inside", {Square(-0.1f, -0.1f, 0.1f, 0.1f)}, c.inArm);
        ExpectOverlap(l, inArm, true);
        ExpectOverlap(l, inCorner, false);
        ExpectOverlap(l, inside, true);
    }
}

TEST_F(Physics2DTest, ChildShapesUseTheWholeParentChain) {
    GameObject* parent = Object("parent", {5, 5}, 90, {2, 2});
    auto* u = Poly("U", {kU}, {1, 0}, 0, {1, 1}, &parent->transform());
    // local (0.5, 0.5) -> parent space (1.5, 0.5) -> scaled (3, 1) -> turned (-1, 3) -> (4, 8)
    EXPECT_TRUE(u->OverlapPoint({4, 8}));
    // local (1.5, 2), the notch -> (2.5, 2) -> (5, 4) -> (-4, 5) -> (1, 10)
    EXPECT_FALSE(u->OverlapPoint({1, 10}));
    EXPECT_EQ(Physics2D::OverlapPoint({4, 8}), u);

    // A circle's world radius takes the larger absolute scale of the chain.
    GameObject* squashed = Object("squashed", {20, 0}, 0, {1, -3});
    auto* disc = Circle("disc", 0.5f, {}, {1, 1}, &squashed->transform());
    EXPECT_TRUE(disc->OverlapPoint({21.4f, 0}));
    EXPECT_FALSE(disc->OverlapPoint({21.6f, 0}));
    disc->SetOffset({0, 1});  // offset goes through the matrix: y flipped and tripled
    EXPECT_TRUE(disc->OverlapPoint({20, -3}));
    EXPECT_FALSE(disc->OverlapPoint({20, 3}));
}

TEST_F(Physics2DTest, QueriesSeeMovesWithoutAFrame) {
    auto* box = Poly("box", {Square(0, 0, 1, 1)});
    auto* probe = Circle("probe", 0.2f, {5.5f, 0.5f});
    EXPECT_TRUE(Physics2D::OverlapCollider(probe).empty());

    box->transform()->SetLocalPosition({5, 0, 0});
    EXPECT_EQ(Physics2D::OverlapCollider(probe), std::vector<Collider2D*>{box});
    EXPECT_EQ(Physics2D::OverlapPoint({0.5f, 0.5f}), nullptr);

    // Moving the parent moves the child's shape.
    GameObject* holder = Object("holder");
    box->transform()->SetParent(&holder->transform());
    holder->transform().SetLocalPosition({-5, 0, 0});
    EXPECT_EQ(Physics2D::OverlapPoint({0.5f, 0.5f}), box);
    EXPECT_TRUE(Physics2D::OverlapCollider(probe).empty());

    // The explicit sync updates the cached bounds the same way.
    holder->transform().SetLocalPosition({0, 10, 0});
    Physics2D::SyncTransforms();
    EXPECT_EQ(box->WorldBounds(), (Rect{5, 10, 1, 1}));
}

// Map regions stand still for many frames; one moved by an Update (by itself or through its
// parent) after other queries of the same update pass ran must be seen by the next query.
TEST_F(Physics2DTest, QueriesInsideAFrameSeeMovesMadeEarlierInIt) {
    GameObject* holder = Object("holder");
    auto* county = Poly("county", {Square(0, 0, 1, 1)}, {}, 0, {1, 1}, &holder->transform());
    auto* probe = Circle("probe", 0.2f, {5.5f, 0.5f});
    auto* script = Object("script")->AddComponent<Script>();
    for (int i = 0; i < 5; ++i) Engine::Get().Tick(1.f / 60);

    std::vector<std::vector<Collider2D*>> seen;
    std::vector<Collider2D*> atPoint;
    script->step = [&] {
        seen.push_back(Physics2D::OverlapCollider(probe));
        county->transform()->SetLocalPosition({5, 0, 0});
        seen.push_back(Physics2D::OverlapCollider(probe));
        holder->transform().SetLocalPosition({0, 10, 0});
        seen.push_back(Physics2D::OverlapCollider(probe));
        atPoint.push_back(Physics2D::OverlapPoint({5.5f, 10.5f}));
        holder->transform().SetRotation(180);  // turned about the holder's origin: x goes to -x
        atPoint.push_back(Physics2D::OverlapPoint({-5.5f, 9.5f}));
        script->step = nullptr;
    };
    Engine::Get().Tick(1.f / 60);
    const std::vector<Collider2D*> none, justCounty{county};
    EXPECT_EQ(seen, (std::vector<std::vector<Collider2D*>>{none, justCounty, none}));
    EXPECT_EQ(atPoint, (std::vector<Collider2D*>{county, county}));
    EXPECT_EQ(county->WorldBounds(), (Rect{-6, 9, 1, 1}));
}

TEST_F(Physics2DTest, EditedShapeDataIsPickedUp) {
    auto* poly = Poly("poly", {Square(0, 0, 1, 1)});
    EXPECT_TRUE(poly->OverlapPoint({0.5f, 0.5f}));  // the first sync reads the outlines
    // New outlines are seen by the very next query...
    poly->SetPaths({Square(2, 0, 3, 1)});
    EXPECT_EQ(Physics2D::OverlapPoint({2.5f, 0.5f}), poly);
    EXPECT_EQ(Physics2D::OverlapPoint({0.5f, 0.5f}), nullptr);
    // ...and by the shape's own tests.
    std::vector<Outline> wider = poly->GetPaths();
    wider[0][1] = {4, 0};
    poly->SetPaths(wider);
    EXPECT_EQ(Physics2D::OverlapPoint({3.5f, 0.1f}), poly);
    EXPECT_TRUE(poly->OverlapPoint({3.5f, 0.1f}));
    EXPECT_EQ(Physics2D::OverlapPoint({3.5f, 0.1f}), poly);  // and stays rebuilt

    auto* circle = Circle("circle", 0.5f, {10, 0});
    EXPECT_EQ(Physics2D::OverlapPoint({11, 0}), nullptr);
    circle->SetRadius(1);
    EXPECT_EQ(Physics2D::OverlapPoint({11, 0}), circle);
}

TEST_F(Physics2DTest, DestroyedInactiveAndDisabledShapesAreSkipped) {
    auto* a = Circle("a", 1, {});
    auto* b = Circle("b", 1, {});
    auto* c = Circle("c", 1, {});
    auto* d = Poly("d", {Square(-1, -1, 1, 1)});
    auto* probe = Circle("probe", 0.1f, {});
    EXPECT_EQ(Names(Physics2D::OverlapCollider(probe)), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(Physics2D::ShapeCount(), 5u);

    a->gameObject()->SetActive(false);
    b->enabled = false;
    Destroy(c->gameObject());  // skipped at once, freed at the end of the frame
    Destroy(d);
    EXPECT_TRUE(Physics2D::OverlapCollider(probe).empty());
    EXPECT_TRUE(Physics2D::OverlapPointAll({0, 0}) == std::vector<Collider2D*>{probe});
    EXPECT_TRUE(Physics2D::OverlapCollider(c).empty());  // a destroyed shape finds nothing either

    Engine::Get().Tick(1.f / 60);
    EXPECT_EQ(Physics2D::ShapeCount(), 3u);
    a->gameObject()->SetActive(true);
    b->enabled = true;
    EXPECT_EQ(Names(Physics2D::OverlapCollider(probe)), (std::vector<std::string>{"a", "b"}));

    // A shape added to an inactive object registers when the object first becomes active.
    GameObject* sleeping = Object("sleeping");
    sleeping->SetActive(false);
    sleeping->AddComponent<CircleCollider2D>();
    EXPECT_EQ(Physics2D::ShapeCount(), 3u);
    sleeping->SetActive(true);
    EXPECT_EQ(Physics2D::ShapeCount(), 4u);
    EXPECT_EQ(Physics2D::OverlapCollider(probe).size(), 3u);
}

TEST_F(Physics2DTest, TemplatesRegisterOnlyTheirClones) {
    GameObject* tmpl = Engine::Get().CreateTemplate("tile");
    tmpl->AddComponent<PolygonCollider2D>()->SetPaths({kU});
    EXPECT_EQ(Physics2D::ShapeCount(), 0u);
    EXPECT_EQ(Physics2D::OverlapPoint({0.5f, 0.5f}), nullptr);
    EXPECT_TRUE(
        tmpl->GetComponent<PolygonCollider2D>()->OverlapPoint({0.5f, 0.5f}));  // still usable directly

    GameObject* clone = Instantiate(tmpl, Vector3{10, 0, 0}, 0);
    EXPECT_EQ(Physics2D::ShapeCount(), 1u);
    EXPECT_EQ(Physics2D::OverlapPoint({10.5f, 0.5f}), clone->GetComponent<PolygonCollider2D>());
    EXPECT_EQ(Physics2D::OverlapPoint({11.5f, 2}), nullptr);  // the clone's notch
}

TEST_F(Physics2DTest, ResultsComeInRegistrationOrder) {
    std::vector<Collider2D*> made;
    for (int i = 0; i < 40; ++i) {  // more than one leaf of the index
        // Alternate sides so that the index's own order differs from creation order.
        float x = (i % 2 ? 1.f : -1.f) * float(i) * 0.02f;
        if (i % 3)
            made.push_back(Circle("s" + std::to_string(i), 1, {x, 0}));
        else
            made.push_back(Poly("s" + std::to_string(i), {Square(x - 1, -1, x + 1, 1)}));
    }
    Physics2D::SyncTransforms();
    made[0]->transform()->SetLocalPosition({0.3f, 0, 0});  // re-inserted into the index after the others
    EXPECT_EQ(Physics2D::OverlapPointAll({0, 0}), made);
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), made[0]);
    Destroy(made[0]->gameObject());
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), made[1]);
    std::vector<Collider2D*> others(made.begin() + 2, made.end());
    EXPECT_EQ(Physics2D::OverlapCollider(made[1]), others);
    // A filter leaves shapes out and keeps the order of the rest.
    std::vector<Collider2D*> circles;
    for (Collider2D* c : others)
        if (dynamic_cast<CircleCollider2D*>(c)) circles.push_back(c);
    auto onlyCircles = [](const Collider2D& c) {
        return dynamic_cast<const CircleCollider2D*>(&c) != nullptr;
    };
    EXPECT_EQ(Physics2D::OverlapCollider(made[1], onlyCircles), circles);
}

TEST_F(Physics2DTest, UnusableOutlinesAreIgnoredWithOneWarning) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    LogCapture log;
    auto* poly = Poly("county", {
                                    {{0, 0}, {1, 0}},                          // too few points
                                    {{0, 0}, {1, 0}, {1, 0}, {0, 0}},          // too few once repeats go
                                    {{0, 0}, {nan, 0}, {1, 1}},                // not a number
                                    {{0, 0}, {1, 1}, {2, 2}, {3, 3}},          // no area
                                    Square(5, 5, 6, 6),                        // fine
                                    {{10, 10}, {12, 12}, {12, 10}, {10, 11}},  // crossed: kept
                                });
    auto* circle = Circle("unit", nan, {5.5f, 5.5f});
    auto* negative = Circle("ghost", -1, {5.5f, 5.5f});
    for (int i = 0; i < 3; ++i) {  // warnings come once, not on every sync
        poly->transform()->SetLocalPosition({float(i), 0, 0});
        Physics2D::SyncTransforms();
    }
    poly->transform()->SetLocalPosition({});
    EXPECT_EQ(Physics2D::OverlapPointAll({5.5f, 5.5f}), std::vector<Collider2D*>{poly});
    EXPECT_TRUE(Physics2D::OverlapCollider(circle).empty());
    EXPECT_TRUE(Physics2D::OverlapCollider(negative).empty());
    (void)Physics2D::OverlapCircleAll({10.5f, 10.5f}, 1);  // the crossed outline must not crash a query
    (void)Physics2D::OverlapCollider(Poly("probe", {Square(10, 10, 11, 11)}));
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{
                  "PolygonCollider2D on \"county\": outline 0 ignored (fewer than 3 distinct points)",
                  "PolygonCollider2D on \"county\": outline 1 ignored (fewer than 3 distinct points)",
                  "PolygonCollider2D on \"county\": outline 2 ignored (a coordinate is not a finite number)",
                  "PolygonCollider2D on \"county\": outline 3 ignored (no area)",
                  "CircleCollider2D on \"unit\": ignored (radius or offset not finite, or radius negative)",
                  "CircleCollider2D on \"ghost\": ignored (radius or offset not finite, or radius negative)",
              }));
}

TEST_F(Physics2DTest, ZeroScaleLeavesNothingToHit) {
    auto* flat = Poly("flat", {kU}, {}, 0, {0, 1});
    auto* dot = Circle("dot", 1, {}, {0, 0});
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), dot);  // a zero-radius circle is still a point
    EXPECT_FALSE(flat->OverlapPoint({0, 0.5f}));
    flat->transform()->SetLocalScale({1, 1, 1});
    EXPECT_TRUE(flat->OverlapPoint({0.5f, 0.5f}));
}

TEST_F(Physics2DTest, TemplateFilesGiveShapeFields) {
    const char* text = R"({"format": 1, "root": {"name": "map", "children": [
        {"name": "county", "position": [10, 0, 0], "components": [
            {"type": "PolygonCollider2D", "fields": {"paths": [[[0,0],[3,0],[3,3],[2,3],[2,1],[1,1],[1,3],[0,3]]]}}]},
        {"name": "unit", "components": [
            {"type": "CircleCollider2D", "fields": {"radius": 2, "offset": [0, 5]}}]},
        {"name": "broken", "components": [
            {"type": "PolygonCollider2D", "fields": {"paths": "not outlines"}}]}]}})";
    LogCapture log;
    GameObject* tmpl = TemplateLoader::Load(text, "test map");
    ASSERT_NE(tmpl, nullptr);
    EXPECT_FALSE(log.Texts().empty());  // the broken field is reported
    Instantiate(tmpl);
    EXPECT_EQ(Names(Physics2D::OverlapPointAll({10.5f, 2})), std::vector<std::string>{"county"});
    EXPECT_TRUE(Physics2D::OverlapPointAll({11.5f, 2}).empty());
    EXPECT_EQ(Names(Physics2D::OverlapPointAll({0, 6.9f})), std::vector<std::string>{"unit"});
    EXPECT_TRUE(Physics2D::OverlapPointAll({0, 0}).empty());  // the broken shape has no outlines
}

// The index (with its box culling) must give exactly what testing every shape gives.
TEST_F(Physics2DTest, IndexAgreesWithBruteForceOnRandomShapes) {
    std::mt19937 rng(20240611);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    // Star-shaped outlines: simple, usually concave.
    auto randomOutline = [&](Vector2 centre) {
        int n = 3 + int(rng() % 10);
        std::vector<float> angles;
        for (int i = 0; i < n; ++i) angles.push_back(uniform(0, 6.2831f));
        std::sort(angles.begin(), angles.end());
        Outline out;
        for (float a : angles) {
            float r = uniform(0.3f, 3);
            out.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
        }
        return out;
    };

    std::vector<Handle<Collider2D>> shapes;  // some are destroyed on the way
    std::vector<GameObject*> objects;
    std::vector<Handle<GameObject>> handles;  // read after the frame has freed the destroyed
    for (int i = 0; i < 300; ++i) {
        Transform* parent =
            (i > 10 && rng() % 4 == 0) ? &objects[rng() % objects.size()]->transform() : nullptr;
        Vector2 pos{uniform(0, 60), uniform(0, 60)};
        if (parent) pos = {uniform(-5, 5), uniform(-5, 5)};
        Vector2 scale{uniform(0.5f, 2) * (rng() % 4 ? 1 : -1), uniform(0.5f, 2) * (rng() % 4 ? 1 : -1)};
        GameObject* g = Object("s" + std::to_string(i), pos, uniform(-180, 180), scale, parent);
        if (rng() % 3 == 0) {
            auto* c = g->AddComponent<CircleCollider2D>();
            c->SetRadius(uniform(0.2f, 2));
            c->SetOffset({uniform(-1, 1), uniform(-1, 1)});
            shapes.push_back(c);
        } else {
            auto* p = g->AddComponent<PolygonCollider2D>();
            std::vector<Outline> outlines{randomOutline({})};
            if (rng() % 4 == 0) outlines.push_back(randomOutline({uniform(-6, 6), uniform(-6, 6)}));
            p->SetPaths(std::move(outlines));
            shapes.push_back(p);
        }
        objects.push_back(g);
        handles.emplace_back(g);
    }
    std::vector<Vector2> points;
    for (int i = 0; i < 300; ++i) points.push_back({uniform(-5, 65), uniform(-5, 65)});

    auto compare = [&](const char* stage) {
        SCOPED_TRACE(stage);
        size_t hits = 0;
        for (const Handle<Collider2D>& s : shapes) {
            if (!s) continue;
            Physics2D::useSpatialIndex = true;
            auto indexed = Physics2D::OverlapCollider(s.Get());
            auto indexedMasked = Physics2D::OverlapCollider(s.Get(), {}, 2);
            Physics2D::useSpatialIndex = false;
            auto brute = Physics2D::OverlapCollider(s.Get());
            ASSERT_EQ(indexed, brute) << s->gameObject()->name;
            ASSERT_EQ(indexedMasked, Physics2D::OverlapCollider(s.Get(), {}, 2)) << s->gameObject()->name;
            hits += brute.size();
        }
        for (Vector2 p : points) {
            Physics2D::useSpatialIndex = true;
            auto indexed = Physics2D::OverlapPointAll(p);
            auto indexedCircle = Physics2D::OverlapCircleAll(p, 1.5f);
            Physics2D::useSpatialIndex = false;
            ASSERT_EQ(indexed, Physics2D::OverlapPointAll(p));
            ASSERT_EQ(indexedCircle, Physics2D::OverlapCircleAll(p, 1.5f));
            hits += indexed.size();
        }
        Physics2D::useSpatialIndex = true;
        EXPECT_GT(hits, 300u);  // the scene is dense enough to exercise the narrow phase
    };
    compare("as built");

    // Move, turn and rescale a third of the objects (parents drag their children along),
    // switch some off and destroy some.
    for (size_t i = 0; i < objects.size(); i += 3) {
        Transform& t = objects[i]->transform();
        t.SetLocalPosition(t.GetLocalPosition() + Vector3{uniform(-4, 4), uniform(-4, 4), 0});
        t.SetLocalRotation(t.GetLocalRotation() + uniform(-90, 90));
        Vector3 scale = t.GetLocalScale();
        t.SetLocalScale({-scale.x, scale.y, scale.z});
    }
    for (size_t i = 1; i < objects.size(); i += 17) objects[i]->SetActive(false);
    for (size_t i = 2; i < objects.size(); i += 23) Destroy(objects[i]);
    compare("after moves, before the frame");
    Engine::Get().Tick(1.f / 60);
    compare("after the frame");

    // Small steps, most within the room a moved shape is indexed with, some out of it; some
    // shapes change category on the way.
    for (int round = 0; round < 40; ++round) {
        for (size_t i = 0; i < objects.size(); i += 2) {
            GameObject* g = handles[i].Get();
            if (!g || g->IsDestroyed()) continue;
            Transform& t = g->transform();
            t.SetLocalPosition(t.GetLocalPosition() + Vector3{uniform(-0.3f, 0.3f), uniform(-0.3f, 0.3f), 0});
        }
        for (size_t i = size_t(round); i < shapes.size(); i += 37)
            if (Collider2D* c = shapes[i].Get()) c->SetCategories(1u + rng() % 3);
    }
    compare("after small steps");
}

// Outline pairs' answers are remembered (a map's neighbour search asks each pair from both
// sides); a shape that moves, is re-outlined or comes back must be tested afresh.
TEST_F(Physics2DTest, RememberedOutlineTestsFollowEveryChange) {
    auto* a = Poly("a", {Square(0, 0, 2, 2)});
    auto* b = Poly("b", {Square(1, 1, 3, 3)});
    auto names = [](const Collider2D* s) { return Names(Physics2D::OverlapCollider(s)); };
    const std::vector<std::string> none, justA{"a"}, justB{"b"};
    EXPECT_EQ(names(a), justB);
    EXPECT_EQ(names(b), justA);  // the same pair from the other side
    b->transform()->SetLocalPosition({5, 5, 0});
    EXPECT_EQ(names(a), none);
    EXPECT_EQ(names(b), none);
    b->transform()->SetLocalPosition({0, 0, 0});  // back where it overlapped
    EXPECT_EQ(names(a), justB);
    a->SetPaths({Square(10, 10, 11, 11)});
    EXPECT_EQ(names(b), none);
    a->SetPaths({Square(0, 0, 2, 2)});
    EXPECT_EQ(names(b), justA);
}

TEST_F(Physics2DTest, MasksFindOnlyTheirCategories) {
    auto* ground = Poly("ground", {Square(0, 0, 4, 4)});
    auto* unit = Circle("unit", 0.5f, {1, 1});
    auto* other = Circle("other", 0.5f, {1.5f, 1});
    unit->SetCategories(2);
    other->SetCategories(2 | 4);
    EXPECT_EQ(Names(Physics2D::OverlapCollider(unit)), (std::vector<std::string>{"ground", "other"}));
    EXPECT_EQ(Names(Physics2D::OverlapCollider(unit, {}, 2)), std::vector<std::string>{"other"});
    EXPECT_EQ(Names(Physics2D::OverlapCollider(other, {}, Collider2D::kDefaultCategory)),
              std::vector<std::string>{"ground"});
    EXPECT_TRUE(Physics2D::OverlapCollider(ground, {}, 8).empty());
    // Back in the default category, and a clone keeps its template's categories.
    other->SetCategories(Collider2D::kDefaultCategory);
    EXPECT_TRUE(Physics2D::OverlapCollider(unit, {}, 2).empty());
    GameObject* copy = Instantiate(unit->gameObject(), Vector3{1.2f, 1, 0}, 0);
    EXPECT_EQ(copy->GetComponent<Collider2D>()->GetCategories(), 2u);
    EXPECT_EQ(Physics2D::OverlapCollider(unit, {}, 2),
              std::vector<Collider2D*>{copy->GetComponent<Collider2D>()});
}

// The outline test answers clear cases from the segments and leaves close ones to the general
// test: both must give the general test's answer, on the cases where the two part ways.
TEST_F(Physics2DTest, OutlineShortcutAnswersAsTheGeneralTest) {
    const float hair = 1e-6f;
    // Outlines that cross themselves: two wings of unequal size, and a five-pointed star drawn
    // in one stroke (its middle is inside twice over).
    const Outline kBowTie = {{0, 0}, {4, 4}, {4, 0}, {0, 6}};
    auto Star = [] {
        Outline out;
        for (int k = 0; k < 5; ++k) {
            const float angle = (90 + 144 * k) * 3.14159265f / 180;
            out.push_back({2 * std::cos(angle), 2 * std::sin(angle)});
        }
        return out;
    };
    struct Case {
        const char* name;
        Outline a, b;
        Vector2 offsetB;  // where b's object stands
        bool overlaps;
    } cases[] = {
        {"crossing squares", Square(0, 0, 2, 2), Square(1, 1, 3, 3), {}, true},
        {"a shared edge", Square(0, 0, 1, 1), Square(1, 0, 2, 1), {}, true},
        {"a shared corner only", Square(0, 0, 1, 1), Square(1, 1, 2, 2), {}, true},
        {"a corner on the middle of an edge", Square(0, 0, 2, 2), {{2, 1}, {3, 0}, {3, 2}}, {}, true},
        {"collinear edges overlapping in part", Square(0, 0, 2, 1), Square(2, 0.5f, 3, 2), {}, true},
        {"a hair apart", Square(0, 0, 1, 1), Square(1 + hair, 0, 2, 1), {}, false},
        {"a hair apart at a corner", Square(0, 0, 1, 1), Square(1 + hair, 1 + hair, 2, 2), {}, false},
        {"one inside the other", Square(0, 0, 4, 4), Square(1, 1, 2, 2), {}, true},
        {"inside, touching from within", Square(0, 0, 4, 4), Square(0, 1, 2, 2), {}, true},
        {"apart, level corners", Square(0, 0, 1, 1), Square(3, 0, 4, 1), {}, false},
        {"in the U's notch, level with its floor", kU, Square(1.25f, 1, 1.75f, 2.5f), {0, 1e-3f}, false},
        {"in the U's notch, on its floor", kU, Square(1.25f, 1, 1.75f, 2.5f), {}, true},
        {"a sliver crossing an edge",
         Square(0, 0, 1, 1),
         {{0.5f, 0.5f}, {1.5f, 0.5f}, {1.5f, 0.5f + hair}},
         {},
         true},
        {"a bow tie around a square", kBowTie, Square(2.2f, 2, 2.6f, 2.8f), {}, true},
        {"a square in a bow tie's wing", kBowTie, Square(0.2f, 2, 0.6f, 3), {}, true},
        {"a square in a star's middle, wound twice", Star(), Square(-0.2f, -0.2f, 0.2f, 0.2f), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Get().Reset();
        auto* a = Poly("a", {c.a});
        auto* b = Poly("b", {c.b}, c.offsetB);
        for (bool shortcut : {true, false}) {
            Physics2D::useOutlineShortcut = shortcut;
            ExpectOverlap(a, b, c.overlaps);
        }
    }
}

// Outlines on a coarse grid touch, share corners and run along each other all the time: the
// shortcut must agree with the general test on every pair, scaled as tiles are when they look
// for their neighbours.
TEST_F(Physics2DTest, OutlineShortcutAgreesOnOutlinesThatTouchEverywhere) {
    std::mt19937 rng(77);
    auto grid = [&](int lo, int hi) { return float(lo + int(rng() % unsigned(hi - lo + 1))) * 0.25f; };
    std::vector<Collider2D*> shapes;
    for (int i = 0; i < 150; ++i) {
        Outline out;
        const int n = 3 + int(rng() % 6);
        for (int k = 0; k < n; ++k) out.push_back({grid(-8, 8), grid(-8, 8)});
        const float scale = rng() % 3 == 0 ? 1.05f : 1;
        shapes.push_back(Poly("s" + std::to_string(i), {out}, {grid(0, 40), grid(0, 40)}, 0, {scale, scale}));
    }
    size_t hits = 0;
    for (Collider2D* s : shapes) {
        Physics2D::useOutlineShortcut = true;
        auto quick = Physics2D::OverlapCollider(s);
        Physics2D::useOutlineShortcut = false;
        ASSERT_EQ(Names(quick), Names(Physics2D::OverlapCollider(s))) << s->gameObject()->name;
        hits += quick.size();
    }
    EXPECT_GT(hits, 500u);
}

}  // namespace
