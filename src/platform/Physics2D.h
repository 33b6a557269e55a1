#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace ml {

// A 2D collision shape on a scene object. Shapes follow their object's world transform
// (position, rotation, scale); the world geometry is refreshed by Physics2D::SyncTransforms,
// which every query calls first. Registered with the physics world while awake and not
// destroyed; shapes of inactive objects or disabled shapes take no part in queries.
class Collider2D : public Component {
public:
    Collider2D() = default;
    Collider2D(const Collider2D& other);
    ~Collider2D() override;
    void Awake() override;
    void OnDestroy() override;

    // Bounds of the world shape as of the last sync.
    Rect WorldBounds() const;
    bool OverlapPoint(Vector2 world) const;
    // Order in which shapes were registered; query results are sorted by it.
    uint64_t RegistrationOrder() const { return order_; }

protected:
    friend class Physics2D;
    uint64_t order_ = 0;
    void* body_ = nullptr;  // owned by the physics world
};

// Concave polygon shape made of one or more closed outlines (no repeated closing point) in the
// object's local coordinates. Several outlines are separate pieces.
class PolygonCollider2D : public ComponentT<PolygonCollider2D, Collider2D> {
public:
    std::vector<std::vector<Vector2>> paths;
    void ReadFields(class FieldReader& reader) override;
    std::string TypeName() const override { return "PolygonCollider2D"; }
};

class CircleCollider2D : public ComponentT<CircleCollider2D, Collider2D> {
public:
    float radius = 0.5f;  // local units; the world radius uses the larger of |scale.x|, |scale.y|
    Vector2 offset{};
    void ReadFields(class FieldReader& reader) override;
    std::string TypeName() const override { return "CircleCollider2D"; }
};

// Queries over all registered shapes: an R-tree for the broad phase, exact tests after.
// Touching boundaries count as overlap. Results come in registration order (stable across runs).
class Physics2D {
public:
    // Brings every shape's world geometry up to date with its object's transform.
    static void SyncTransforms();
    // Every other shape that overlaps `shape` (not `shape` itself).
    static std::vector<Collider2D*> OverlapCollider(const Collider2D* shape);
    // Every shape containing the world point.
    static std::vector<Collider2D*> OverlapPointAll(Vector2 world);
    // The first shape (registration order) containing the world point, or nullptr.
    static Collider2D* OverlapPoint(Vector2 world);
    static std::vector<Collider2D*> OverlapCircleAll(Vector2 center, float radius);

    // Benchmarks and tests compare the index against a scan of every shape.
    static inline bool useSpatialIndex = true;
    static size_t ShapeCount();
};

}  // namespace ml
