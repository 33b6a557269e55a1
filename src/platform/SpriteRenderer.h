#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace ml {

class PolygonCollider2D;

// Something drawn in the world through the main camera. World sprites and world-space canvases
// are drawn together, lowest sortingOrder first; equal orders keep hierarchy order.
class SpriteRenderer : public Component {
public:
    Color color = Color::White();  // stored as given; clamped when drawn
    int sortingOrder = 0;
};

// A filled polygon (one or more concave outlines) with an optional outline band. Without paths of
// its own the sprite shows the outlines of the PolygonCollider2D on the same object, so a map
// region is drawn exactly where it is hit.
class PolygonSprite : public ComponentT<PolygonSprite, SpriteRenderer> {
public:
    std::vector<std::vector<Vector2>> paths;  // local coordinates, no repeated closing point
    Color outlineColor = Color::Black();
    float outlineWidth = 0;  // world units, centred on the outline; 0 = none

    // Fill and outline triangles in local coordinates. Triangulated on first use and again only
    // when the outlines (own or the collider's) or the outline width change.
    const std::vector<Vector2>& FillTriangles() const;
    const std::vector<Vector2>& OutlineTriangles() const;
    // The outlines in use: own paths, else the collider's.
    const std::vector<std::vector<Vector2>>& ActivePaths() const;
    // Brings the mesh up to date and returns a stamp that changes each time it is rebuilt, so a
    // drawer can keep the mesh transformed and redo it only when this or the transform changes.
    uint64_t MeshVersion() const;

    void ReadFields(FieldReader& reader) override;
    std::string TypeName() const override { return "PolygonSprite"; }

private:
    void Rebuild() const;
    float LocalOutlineWidth() const;
    // The collider whose outlines are drawn: none when the sprite has paths of its own.
    const PolygonCollider2D* PathsCollider() const;
    mutable const PolygonCollider2D* collider_ = nullptr;
    mutable uint64_t colliderStructure_ = 0;  // the structure stamp collider_ was found at
    // What the mesh was built from. Own paths are compared by value (they are few and anyone
    // may edit them); the collider's are known by its stamp, so a map of thousands of regions
    // costs nothing per frame.
    mutable bool meshBuilt_ = false;
    mutable bool meshFromOwnPaths_ = false;
    mutable std::vector<std::vector<Vector2>> meshSource_;
    mutable const void* meshCollider_ = nullptr;
    mutable uint64_t meshColliderVersion_ = 0;
    mutable float meshOutlineWidth_ = -1;  // the outline width in local units
    mutable float widthSource_ = -1;       // outlineWidth and the transform stamp it was scaled at
    mutable uint64_t widthTransformVersion_ = 0;
    mutable float localWidth_ = 0;
    mutable uint64_t meshVersion_ = 0;
    mutable std::vector<Vector2> fill_, outline_;
};

// A picture from Resources/Images centred on the object, `size` world units large, tinted.
class ImageSprite : public ComponentT<ImageSprite, SpriteRenderer> {
public:
    std::string image;  // resource path ("Images/Bomb"); missing = nothing drawn (one warning)
    Vector2 size{1, 1};
    void ReadFields(FieldReader& reader) override;
    std::string TypeName() const override { return "ImageSprite"; }
};

// A filled disc with an optional ring, centred on the object (units show as coloured circles).
class CircleSprite : public ComponentT<CircleSprite, SpriteRenderer> {
public:
    float radius = 0.5f;  // local units
    Color outlineColor = Color::Black();
    float outlineWidth = 0;  // local units, inside the radius
    void ReadFields(FieldReader& reader) override;
    std::string TypeName() const override { return "CircleSprite"; }
};

}  // namespace ml
