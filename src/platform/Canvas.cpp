#include "platform/Canvas.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "platform/Camera.h"
#include "platform/GameObject.h"
#include "platform/Screen.h"

namespace ml {
namespace {
LiveList<Canvas>& Canvases() {
    static LiveList<Canvas> all;
    return all;
}
uint64_t registryVersion = 0;

// GetComponent and GetComponentInParent for the layout's own lookups, which run for every
// element drawn: whether a component's type is a T is found once per type (a failed
// dynamic_cast walks the class tree every time) and kept in a small direct-mapped table.
template <class T>
bool IsA(const Component* c) {
    struct Slot {
        const std::type_info* type = nullptr;
        bool is = false;
    };
    static Slot slots[32];
    const std::type_info* type = &typeid(*c);
    Slot& slot = slots[(reinterpret_cast<uintptr_t>(type) >> 4) & 31];
    if (slot.type != type) slot = {type, dynamic_cast<const T*>(c) != nullptr};
    return slot.is;
}

template <class T>
T* Find(const GameObject* g) {
    if (!g) return nullptr;
    for (auto& c : g->Components())
        if (!c->IsDestroyed() && IsA<T>(c.get())) return static_cast<T*>(c.get());
    return nullptr;
}

template <class T>
T* FindInParent(const GameObject* g) {
    for (; g; g = g->transform().GetParent() ? g->transform().GetParent()->GetGameObject() : nullptr)
        if (T* t = Find<T>(g)) return t;
    return nullptr;
}
}  // namespace

void Canvas::Awake() {
    Canvases().Add(this);
    ++registryVersion;
}

void Canvas::OnDestroy() {
    Canvases().Remove(this);
    ++registryVersion;
}

void Canvas::ForgetAll() {
    Canvases().Clear();
    ++registryVersion;
}

uint64_t Canvas::RegistryVersion() {
    return registryVersion;
}

std::vector<Canvas*> Canvas::All() {
    std::vector<Canvas*> out = Canvases().Items();
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

float Canvas::ScaleFactor() const {
    if (IsWorldSpace() || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    float logW = std::log2(std::max(1, Screen::width) / referenceResolution.x);
    float logH = std::log2(std::max(1, Screen::height) / referenceResolution.y);
    float m = Mathf::Clamp01(matchWidthOrHeight);
    return std::exp2(logW + (logH - logW) * m);
}

Rect Canvas::RootRect() const {
    if (IsWorldSpace()) {
        auto* rt = gameObject() ? Find<RectTransform>(gameObject()) : nullptr;
        Vector2 size = rt ? rt->sizeDelta : Vector2{100, 100};
        Vector2 pv = rt ? rt->pivot : Vector2{0.5f, 0.5f};
        return {-pv.x * size.x, -pv.y * size.y, size.x, size.y};
    }
    float s = ScaleFactor();
    return {0, 0, Screen::width / s, Screen::height / s};
}

Canvas* RectTransform::GetCanvas() const {
    return gameObject() ? FindInParent<Canvas>(gameObject()) : nullptr;
}

RectTransform* RectTransform::ParentRect() const {
    if (Find<Canvas>(gameObject())) return nullptr;  // the canvas root has no parent rectangle
    Transform* p = transform()->GetParent();
    return p ? FindInParent<RectTransform>(p->GetGameObject()) : nullptr;
}

void RectTransform::BeginDrawingPass() {
    drawingPass_ = ++lastPass_;
}

void RectTransform::EndDrawingPass() {
    drawingPass_ = 0;
}

Rect RectTransform::LocalRect() const {
    if (!drawingPass_) return ComputeLocalRect();
    if (rectPass_ != drawingPass_) {
        rect_ = ComputeLocalRect();
        rectPass_ = drawingPass_;
    }
    return rect_;
}

Affine2D RectTransform::CanvasMatrix() const {
    if (!drawingPass_) return ComputeCanvasMatrix();
    if (matrixPass_ != drawingPass_) {
        matrix_ = ComputeCanvasMatrix();
        matrixPass_ = drawingPass_;
    }
    return matrix_;
}

Rect RectTransform::ComputeLocalRect() const {
    if (Canvas* own = Find<Canvas>(gameObject())) return own->RootRect();
    RectTransform* parent = ParentRect();
    Rect p = parent ? parent->LocalRect() : Rect{0, 0, 0, 0};
    Vector2 size{(anchorMax.x - anchorMin.x) * p.width + sizeDelta.x,
                 (anchorMax.y - anchorMin.y) * p.height + sizeDelta.y};
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Affine2D RectTransform::ComputeCanvasMatrix() const {
    if (Find<Canvas>(gameObject())) return {};
    RectTransform* parent = ParentRect();
    Rect p = parent ? parent->LocalRect() : Rect{0, 0, 0, 0};
    Vector2 aMin{p.x + anchorMin.x * p.width, p.y + anchorMin.y * p.height};
    Vector2 aMax{p.x + anchorMax.x * p.width, p.y + anchorMax.y * p.height};
    Vector2 pivotPos{aMin.x + (aMax.x - aMin.x) * pivot.x + anchoredPosition.x,
                     aMin.y + (aMax.y - aMin.y) * pivot.y + anchoredPosition.y};
    const Vector3 s = transform()->GetLocalScale();
    Affine2D local = Affine2D::TRS(pivotPos, transform()->GetLocalRotation(), {s.x, s.y});
    return parent ? parent->CanvasMatrix() * local : local;
}

Rect RectTransform::GetCanvasRect() const {
    Rect r = LocalRect();
    Affine2D m = CanvasMatrix();
    Vector2 c[4] = {m.Apply({r.x, r.y}), m.Apply({r.xMax(), r.y}), m.Apply({r.x, r.yMax()}),
                    m.Apply({r.xMax(), r.yMax()})};
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (auto& v : c) {
        x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Vector2 RectTransform::CanvasToScreen(Vector2 p) const {
    Canvas* canvas = GetCanvas();
    if (!canvas) return p;
    if (!canvas->IsWorldSpace()) return p * canvas->ScaleFactor();
    Vector2 world = canvas->transform()->TransformPoint(p);
    Camera* cam = Camera::main();
    return cam ? cam->WorldToScreenPoint(world).XY() : world;
}

void RectTransform::SetScreenPosition(Vector2 screen) {
    Canvas* canvas = GetCanvas();
    float scale = canvas && !canvas->IsWorldSpace() ? canvas->ScaleFactor() : 1.f;
    if (scale <= 0) return;
    Vector2 delta = (screen - GetScreenPosition()) / scale;
    RectTransform* parent = ParentRect();
    if (parent) delta = parent->CanvasMatrix().Inverse().ApplyVector(delta);
    anchoredPosition += delta;
}

Rect RectTransform::GetScreenRect() const {
    Rect r = GetCanvasRect();
    Vector2 a = CanvasToScreen({r.x, r.y}), b = CanvasToScreen({r.xMax(), r.yMax()});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

}  // namespace ml
