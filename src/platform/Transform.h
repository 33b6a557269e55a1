#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace ml {

class GameObject;

// Told when the world values of a transform it watches may have changed: a setter of that
// transform or of any transform up its parent chain ran (physics shapes follow their objects so).
class TransformObserver {
public:
    virtual void OnTransformChanged() = 0;

protected:
    ~TransformObserver() = default;
};

// 2D affine map (rotation, scale, translation) used to compose transforms.
struct Affine2D {
    float a = 1, b = 0, c = 0, d = 1;  // column-major 2x2: x' = a*x + c*y, y' = b*x + d*y
    float tx = 0, ty = 0;
    Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vector2 ApplyVector(Vector2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Affine2D operator*(const Affine2D& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Affine2D Inverse() const;
    static Affine2D TRS(Vector2 t, float degrees, Vector2 s);
};

// Position, rotation about z and scale of a scene object within its parent, and the ordered
// list of its children. World values are computed from the parent chain on each call.
//
// Every change goes through a setter, which stamps the transform with a new value of one
// counter shared by all transforms and tells the observers of it and of every transform below
// it. Setting a value bit for bit equal to the current one is no change.
class Transform {
public:
    Vector3 GetLocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 position);
    float GetLocalRotation() const { return localRotation_; }  // degrees about z, counter-clockwise
    void SetLocalRotation(float degrees);
    Vector3 GetLocalScale() const { return localScale_; }
    void SetLocalScale(Vector3 scale);

    // The stamp of this transform's latest change of its local values, parent or sibling index.
    uint64_t GetVersion() const { return version_; }
    // The stamp of the latest change that can move this transform in the world: its own, or
    // one of any transform up its parent chain. It only ever grows.
    uint64_t GetWorldVersion() const;
    // The stamp of the latest change of any transform.
    static uint64_t LatestVersion() { return latestVersion_; }
    // The stamp of the latest change of what this subtree holds: an object added, removed,
    // reordered, activated or deactivated in it, a component attached or destroyed in it (marked,
    // not yet freed). Moves are not counted. It only ever grows; whatever keeps a list of the
    // subtree's objects or components may keep it while this stays the same.
    uint64_t GetStructureVersion() const { return structureVersion_; }

    // Observers are told of changes until removed; an observer removes itself before it or the
    // transform goes away.
    void AddObserver(TransformObserver* observer);
    void RemoveObserver(TransformObserver* observer);

    GameObject* GetGameObject() const { return gameObject_; }
    Transform* GetParent() const { return parent_; }
    int GetChildCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& Children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling() { SetSiblingIndex(static_cast<int>(SiblingCount()) - 1); }
    bool IsChildOf(const Transform* ancestor) const;

    // Re-parents; with worldPositionStays the world position, rotation and scale are kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);

    Vector3 GetPosition() const;
    void SetPosition(Vector3 world);
    float GetRotation() const;
    void SetRotation(float worldDegrees);
    // World scale as the product of the local scales up the chain (rotation ignored).
    Vector3 GetLossyScale() const;

    Affine2D LocalMatrix() const;
    Affine2D LocalToWorldMatrix() const;
    Vector2 TransformPoint(Vector2 local) const { return LocalToWorldMatrix().Apply(local); }
    Vector2 InverseTransformPoint(Vector2 world) const { return LocalToWorldMatrix().Inverse().Apply(world); }

    // Child named `name` directly below this transform, or a path "a/b/c" of names.
    Transform* Find(const std::string& path) const;

private:
    friend class GameObject;
    friend class Engine;
    size_t SiblingCount() const;
    void DetachFromParent();
    // Stamps this transform and tells the observers of its subtree.
    void Changed();
    void NotifySubtree();
    // Stamps this transform and every one up its parent chain with a new structure version.
    void StructureChanged();

    Vector3 localPosition_{};
    float localRotation_ = 0;
    Vector3 localScale_ = Vector3::One();
    uint64_t version_ = 0;
    static inline uint64_t latestVersion_ = 0;
    static inline uint64_t latestStructureVersion_ = 0;
    // A new transform starts with a stamp of its own, so that no list kept of an object gone
    // can pass for one of a new object (its id may be given again after an engine reset).
    uint64_t structureVersion_ = ++latestStructureVersion_;
    std::vector<TransformObserver*> observers_;
    GameObject* gameObject_ = nullptr;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

}  // namespace ml
