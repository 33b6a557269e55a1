#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace ml {

namespace physics {
class World;  // the registry of shapes and their index, private to Physics2D.cpp
}

// A 2D collision shape on a scene object. Shapes follow their object's world transform
// (position, rotation, scale): a change of the transform or of any transform above it marks the
// shape, and the next query (or Physics2D::SyncTransforms) rebuilds the marked shapes first. Registered with
// the physics world while awake and not destroyed; shapes of inactive objects or disabled shapes take no part
// in queries.
class Collider2D : public Component {
public:
    Collider2D() = default;
    Collider2D(const Collider2D& other);
    ~Collider2D() override;
    void Awake() override;
    void OnDestroy() override;

    // Bounds of the world shape, brought up to date with the transform first (a zero-size
    // rectangle at the object's position when the shape has no usable outline).
    Rect WorldBounds() const;
    // Whether this shape contains the world point (boundary included), after bringing this one
    // shape up to date; works for shapes that are not registered too (templates).
    bool OverlapPoint(Vector2 world) const;
    // Order in which shapes were registered; query results are sorted by it.
    uint64_t RegistrationOrder() const { return order_; }
    // The categories this shape belongs to, as bits (every shape starts in kDefaultCategory).
    // A query given a mask finds only shapes sharing a bit with it, and passes over the others
    // without looking at them; clones keep their template's categories.
    static constexpr uint32_t kDefaultCategory = 1;
    uint32_t GetCategories() const { return categories_; }
    void SetCategories(uint32_t bits);

protected:
    friend class Physics2D;
    friend class physics::World;
    uint64_t order_ = 0;
    uint32_t categories_ = kDefaultCategory;
    void* body_ = nullptr;  // owned by the physics world
};

// Concave polygon shape made of one or more closed outlines (no repeated closing point) in the
// object's local coordinates, either winding. Several outlines are separate pieces. An outline
// with fewer than 3 points, a coordinate that is not a finite number or no area is ignored (with
// one warning each time the outlines change).
class PolygonCollider2D : public ComponentT<PolygonCollider2D, Collider2D> {
public:
    const std::vector<std::vector<Vector2>>& GetPaths() const { return paths_; }
    // Replaces the outlines; the next query or sync rebuilds the world shape.
    void SetPaths(std::vector<std::vector<Vector2>> outlines);
    // A stamp that changes whenever the outlines are replaced (sprites drawing them re-mesh).
    uint64_t GetPathsVersion() const { return pathsVersion_; }
    void ReadFields(class FieldReader& reader) override;
    std::string TypeName() const override { return "PolygonCollider2D"; }

private:
    std::vector<std::vector<Vector2>> paths_;
    uint64_t pathsVersion_ = 0;
};

class CircleCollider2D : public ComponentT<CircleCollider2D, Collider2D> {
public:
    // Local units; the world radius uses the larger of |scale.x|, |scale.y|.
    float GetRadius() const { return radius_; }
    // The next query sees the new radius.
    void SetRadius(float radius);
    // The centre in local coordinates.
    Vector2 GetOffset() const { return offset_; }
    void SetOffset(Vector2 offset);
    // A radius that is negative or not finite, or an offset that is not finite, makes the shape
    // take no part in queries (one warning when the value is first seen).
    void ReadFields(class FieldReader& reader) override;
    std::string TypeName() const override { return "CircleCollider2D"; }

private:
    float radius_ = 0.5f;
    Vector2 offset_{};
};

// Queries over all registered shapes: an R-tree per category for the broad phase (a moving shape
// is indexed with some room around it, so small steps leave the index alone), exact tests after.
// Touching boundaries count as overlap. Results come in registration order (stable across runs).
// Every query first brings up to date the shapes that changed since the last one, so it sees
// every move made before it, whenever in the frame that was.
class Physics2D {
public:
    // Brings every changed shape's world geometry up to date with its object's transform.
    static void SyncTransforms();
    using Filter = std::function<bool(const Collider2D&)>;
    static constexpr uint32_t kAllCategories = ~0u;
    // Every other shape that overlaps `shape` (not `shape` itself) among the shapes of the
    // categories in `mask`. With `accept`, shapes it turns down are left out before the exact
    // test: the same result as dropping them from the list afterwards, without paying for their
    // geometry.
    static std::vector<Collider2D*> OverlapCollider(const Collider2D* shape, const Filter& accept = {},
                                                    uint32_t mask = kAllCategories);
    // Every shape containing the world point.
    static std::vector<Collider2D*> OverlapPointAll(Vector2 world);
    // The first shape (registration order) containing the world point, or nullptr.
    static Collider2D* OverlapPoint(Vector2 world);
    // Every shape that overlaps the circle (a negative or non-finite radius finds nothing).
    static std::vector<Collider2D*> OverlapCircleAll(Vector2 center, float radius);

    // Benchmarks and tests compare the index against a scan of every shape; with false, every
    // registered shape goes through the exact test without any bounding-box culling.
    static inline bool useSpatialIndex = true;
    // Tests and benchmarks compare the outline test's shortcut for clear cases against the
    // general test; with false, every outline pair goes through the general test afresh.
    static inline bool useOutlineShortcut = true;
    // Registered shapes (awake and not yet freed), whether or not they take part in queries.
    static size_t ShapeCount();
    // A fresh world: registration order starts again (engine reset, once every shape is gone).
    static void Reset();
};

}  // namespace ml
