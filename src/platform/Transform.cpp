#include "platform/Transform.h"

#include <algorithm>
#include <cmath>

#include "platform/BitCast.h"
#include "platform/GameObject.h"

namespace ml {

Affine2D Affine2D::Inverse() const {
    float det = a * d - b * c;
    if (std::fabs(det) < 1e-20f) return {};
    float inv = 1.f / det;
    Affine2D r{d * inv, -b * inv, -c * inv, a * inv, 0, 0};
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

Affine2D Affine2D::TRS(Vector2 t, float degrees, Vector2 s) {
    float rad = degrees * Mathf::Deg2Rad;
    float cs = std::cos(rad), sn = std::sin(rad);
    return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
}

namespace {

bool SameBits(float a, float b) {
    return ml::BitCast<uint32_t>(a) == ml::BitCast<uint32_t>(b);
}
bool SameBits(Vector3 a, Vector3 b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

}  // namespace

void Transform::SetLocalPosition(Vector3 position) {
    if (SameBits(position, localPosition_)) return;
    localPosition_ = position;
    Changed();
}

void Transform::SetLocalRotation(float degrees) {
    if (SameBits(degrees, localRotation_)) return;
    localRotation_ = degrees;
    Changed();
}

void Transform::SetLocalScale(Vector3 scale) {
    if (SameBits(scale, localScale_)) return;
    localScale_ = scale;
    Changed();
}

uint64_t Transform::GetWorldVersion() const {
    uint64_t v = version_;
    for (const Transform* p = parent_; p; p = p->parent_) v = std::max(v, p->version_);
    return v;
}

void Transform::AddObserver(TransformObserver* observer) {
    observers_.push_back(observer);
}

void Transform::RemoveObserver(TransformObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void Transform::Changed() {
    version_ = ++latestVersion_;
    NotifySubtree();
}

void Transform::StructureChanged() {
    uint64_t stamp = ++latestStructureVersion_;
    for (Transform* t = this; t; t = t->parent_) t->structureVersion_ = stamp;
}

void Transform::NotifySubtree() {
    for (TransformObserver* o : observers_) o->OnTransformChanged();
    for (Transform* child : children_) child->NotifySubtree();
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= GetChildCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

size_t Transform::SiblingCount() const {
    return parent_ ? parent_->children_.size() : 1;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::find(s.begin(), s.end(), this));
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
    StructureChanged();
    Changed();
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

void Transform::DetachFromParent() {
    if (!parent_) return;
    parent_->StructureChanged();
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || (parent && parent->IsChildOf(this))) return;
    Vector3 pos = GetPosition();
    float rot = GetRotation();
    Vector3 scale = GetLossyScale();
    DetachFromParent();
    parent_ = parent;
    if (parent) parent->children_.push_back(this);
    StructureChanged();
    Changed();
    if (gameObject_) gameObject_->OnParentChanged();
    if (worldPositionStays) {
        Vector3 ps = parent ? parent->GetLossyScale() : Vector3::One();
        auto div = [](float v, float by) { return by == 0 ? v : v / by; };
        SetLocalScale({div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)});
        SetRotation(rot);
        SetPosition(pos);
    }
}

Affine2D Transform::LocalMatrix() const {
    return Affine2D::TRS(localPosition_.XY(), localRotation_, {localScale_.x, localScale_.y});
}

Affine2D Transform::LocalToWorldMatrix() const {
    Affine2D m = LocalMatrix();
    for (const Transform* p = parent_; p; p = p->parent_) m = p->LocalMatrix() * m;
    return m;
}

Vector3 Transform::GetPosition() const {
    if (!parent_) return localPosition_;
    Vector2 xy = parent_->LocalToWorldMatrix().Apply(localPosition_.XY());
    return {xy.x, xy.y, parent_->GetPosition().z + localPosition_.z};
}

void Transform::SetPosition(Vector3 world) {
    if (!parent_) {
        SetLocalPosition(world);
        return;
    }
    Vector2 xy = parent_->LocalToWorldMatrix().Inverse().Apply(world.XY());
    SetLocalPosition({xy.x, xy.y, world.z - parent_->GetPosition().z});
}

float Transform::GetRotation() const {
    float r = localRotation_;
    for (const Transform* p = parent_; p; p = p->parent_) r += p->localRotation_;
    return r;
}

void Transform::SetRotation(float worldDegrees) {
    SetLocalRotation(worldDegrees - (parent_ ? parent_->GetRotation() : 0.f));
}

Vector3 Transform::GetLossyScale() const {
    Vector3 s = localScale_;
    for (const Transform* p = parent_; p; p = p->parent_) s = Vector3::Scale(s, p->localScale_);
    return s;
}

Transform* Transform::Find(const std::string& path) const {
    const Transform* at = this;
    size_t start = 0;
    while (at && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const Transform* next = nullptr;
        for (Transform* c : at->children_)
            if (c->gameObject_ && c->gameObject_->name == part && !c->gameObject_->IsDestroyed()) {
                next = c;
                break;
            }
        at = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Transform*>(at);
}

}  // namespace ml
