#include "platform/SpriteRenderer.h"

#include <cmath>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "platform/Transform.h"
#include "platform/Triangulate.h"

namespace ml {

const std::vector<std::vector<Vector2>>& PolygonSprite::ActivePaths() const {
    if (!paths.empty()) return paths;
    if (auto* collider = GetComponent<PolygonCollider2D>()) return collider->GetPaths();
    return paths;
}

float PolygonSprite::LocalOutlineWidth() const {
    // The outline width is in world units; the mesh is in local ones. The scale is looked up
    // again only when the transform (or one above it) has moved since.
    Transform* t = transform();
    uint64_t version = t ? t->GetWorldVersion() : 0;
    if (outlineWidth == widthSource_ && version == widthTransformVersion_) return localWidth_;
    float localWidth = outlineWidth;
    if (t) {
        Vector3 s = t->GetLossyScale();
        float k = (std::fabs(s.x) + std::fabs(s.y)) / 2;
        if (k > 1e-6f) localWidth = outlineWidth / k;
    }
    widthSource_ = outlineWidth;
    widthTransformVersion_ = version;
    localWidth_ = localWidth;
    return localWidth;
}

const PolygonCollider2D* PolygonSprite::PathsCollider() const {
    if (!paths.empty()) return nullptr;
    // Attaching or destroying a component changes the object's structure stamp: until then the
    // collider found last is still the one (drawers ask for every map region each frame).
    const Transform* t = transform();
    const uint64_t structure = t ? t->GetStructureVersion() : 0;
    if (!t || structure != colliderStructure_ || (collider_ && collider_->gameObject() != gameObject())) {
        collider_ = GetComponent<PolygonCollider2D>();
        colliderStructure_ = structure;
    }
    return collider_;
}

void PolygonSprite::Rebuild() const {
    float localWidth = LocalOutlineWidth();
    const auto* collider = PathsCollider();
    bool fromOwn = collider == nullptr;
    if (meshBuilt_ && localWidth == meshOutlineWidth_ && fromOwn == meshFromOwnPaths_) {
        if (fromOwn && paths == meshSource_) return;
        if (!fromOwn && collider == meshCollider_ && collider->GetPathsVersion() == meshColliderVersion_)
            return;
    }
    const auto& source = fromOwn ? paths : collider->GetPaths();
    meshBuilt_ = true;
    meshFromOwnPaths_ = fromOwn;
    if (fromOwn)
        meshSource_ = paths;
    else
        meshSource_.clear();
    meshCollider_ = collider;
    meshColliderVersion_ = collider ? collider->GetPathsVersion() : 0;
    meshOutlineWidth_ = localWidth;
    static uint64_t latestMeshVersion = 0;  // shared, so no two meshes ever carry one stamp
    meshVersion_ = ++latestMeshVersion;
    fill_.clear();
    outline_.clear();
    for (const auto& path : source) {
        auto t = Triangulate(path);
        fill_.insert(fill_.end(), t.begin(), t.end());
        if (localWidth > 0) {
            auto o = OutlineStrip(path, localWidth);
            outline_.insert(outline_.end(), o.begin(), o.end());
        }
    }
}

uint64_t PolygonSprite::MeshVersion() const {
    Rebuild();
    return meshVersion_;
}

const std::vector<Vector2>& PolygonSprite::FillTriangles() const {
    Rebuild();
    return fill_;
}

const std::vector<Vector2>& PolygonSprite::OutlineTriangles() const {
    Rebuild();
    return outline_;
}

void PolygonSprite::ReadFields(FieldReader& reader) {
    reader.Read("paths", paths);
    reader.Read("color", color);
    reader.Read("outlineColor", outlineColor);
    reader.Read("outlineWidth", outlineWidth);
    reader.Read("sortingOrder", sortingOrder);
}

void ImageSprite::ReadFields(FieldReader& reader) {
    reader.Read("image", image);
    reader.Read("size", size);
    reader.Read("color", color);
    reader.Read("sortingOrder", sortingOrder);
}

void CircleSprite::ReadFields(FieldReader& reader) {
    reader.Read("radius", radius);
    reader.Read("color", color);
    reader.Read("outlineColor", outlineColor);
    reader.Read("outlineWidth", outlineWidth);
    reader.Read("sortingOrder", sortingOrder);
}

}  // namespace ml
