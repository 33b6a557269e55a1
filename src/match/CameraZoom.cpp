#include "match/CameraZoom.h"

#include <algorithm>
#include <cmath>

#include "match/Node.h"
#include "platform/Camera.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Physics2D.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "simulation/MatchContext.h"
#include "simulation/Tile.h"

using ml::Vector2;

namespace {

bool OverUI(Vector2 p) {
    Node* n = Node::instance.Get();
    return n && n->PointInUI(p);
}

float Aspect() {
    return ml::Screen::height > 0 ? float(ml::Screen::width) / float(ml::Screen::height) : 1.f;
}

}  // namespace

void CameraZoom::ReadBase() {
    ml::Camera* cam = GetComponent<ml::Camera>();
    if (!cam) return;
    ml::Vector3 p = transform()->GetPosition();
    // Whatever moved since we last placed the camera was the match: that is its new view.
    // The scroll bar sets x every frame, the map loader sets y and the size once.
    if (!hasApplied_) {
        base_ = p.XY();
        baseSize_ = cam->orthographicSize;
        return;
    }
    base_.x = p.x == applied_.x ? base_.x : p.x;
    base_.y = p.y == applied_.y ? base_.y : p.y;
    baseSize_ = cam->orthographicSize == appliedSize_ ? baseSize_ : cam->orthographicSize;
}

void CameraZoom::Apply() {
    ml::Camera* cam = GetComponent<ml::Camera>();
    if (!cam || !(baseSize_ > 0)) return;
    if (!std::isfinite(zoom)) zoom = 1;
    zoom = std::clamp(zoom, 1.f, std::max(1.f, maxZoom));
    // The zoomed view stays inside the match's view.
    Vector2 half{baseSize_ * Aspect(), baseSize_};
    Vector2 room = half * (1 - 1 / zoom);
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) offset = {0, 0};
    offset.x = std::clamp(offset.x, -room.x, room.x);
    offset.y = std::clamp(offset.y, -room.y, room.y);
    ml::Vector3 p = transform()->GetPosition();
    applied_ = base_ + offset;
    appliedSize_ = baseSize_ / zoom;
    transform()->SetPosition({applied_.x, applied_.y, p.z});
    cam->orthographicSize = appliedSize_;
    hasApplied_ = true;
}

void CameraZoom::ZoomAbout(Vector2 screen, float factor) {
    ml::Camera* cam = GetComponent<ml::Camera>();
    if (!cam || !(factor > 0) || !std::isfinite(factor)) return;
    Vector2 under = cam->ScreenToWorldPoint({screen.x, screen.y, 0}).XY();
    Vector2 centre = base_ + offset;
    float before = zoom;
    zoom = std::clamp(zoom * factor, 1.f, std::max(1.f, maxZoom));
    Vector2 newCentre = under - (under - centre) * (before / zoom);
    offset = newCentre - base_;
    Apply();
}

void CameraZoom::PanByScreen(Vector2 pixels) {
    ml::Camera* cam = GetComponent<ml::Camera>();
    if (!cam) return;
    float ppu = cam->PixelsPerUnit();
    if (!(ppu > 0)) return;
    offset = offset - pixels / ppu;
    Apply();
}

void CameraZoom::OpenOnOwnTiles() {
    Node* node = Node::instance.Get();
    ml::Camera* cam = GetComponent<ml::Camera>();
    if (!node || !cam || node->MapTiles().empty()) return;
    opened_ = true;
    const Team me = Match::PlayerTeam();
    if (me == Team::Spectator || me == Team::Neutral || !(baseSize_ > 0)) return;
    float tallest = 0;
    ml::Rect area{};
    bool any = false;
    for (const ml::Handle<Tile>& h : node->MapTiles()) {
        const Tile* t = h.Get();
        const auto* shape = t ? t->GetComponent<ml::Collider2D>() : nullptr;
        if (!shape || t->team != me || !t->isEnabled) continue;
        const ml::Rect b = shape->WorldBounds();
        // The number's box as the match's own view shows it.
        const ml::Label* pop = t->populationText.Get();
        const ml::Transform* box = pop ? pop->transform()->GetParent() : nullptr;
        const auto* boxRect = box ? box->GetGameObject()->GetComponent<ml::RectTransform>() : nullptr;
        if (boxRect) tallest = std::max(tallest, boxRect->GetScreenRect().height);
        if (!any) {
            area = b;
            any = true;
        } else {
            const float x0 = std::min(area.x, b.x), y0 = std::min(area.y, b.y);
            area = {x0, y0, std::max(area.xMax(), b.xMax()) - x0, std::max(area.yMax(), b.yMax()) - y0};
        }
    }
    // Only where the numbers would be too small to show at all.
    if (!any || !(tallest > 0) || tallest >= unreadablePixels) return;
    zoom = std::clamp(readablePixels / tallest, 1.f, std::max(1.f, maxZoom));
    offset = area.Center() - base_;
    Apply();
}

void CameraZoom::Update() {
    ReadBase();
    if (!opened_) OpenOnOwnTiles();
    Vector2 pointer = ml::Input::mousePosition().XY();
    if (float wheel = ml::Input::mouseScrollDelta(); wheel != 0 && !OverUI(pointer))
        ZoomAbout(pointer, std::pow(wheelStep, wheel));
    if (float pinch = ml::Input::pinchDelta(); pinch != 0)
        ZoomAbout(ml::Input::pinchCentre(), std::exp(pinch * pinchFactor));

    bool panButton = ml::Input::GetMouseButton(1) || ml::Input::GetMouseButton(2);
    if ((ml::Input::GetMouseButtonDown(1) || ml::Input::GetMouseButtonDown(2)) && !OverUI(pointer)) {
        dragging_ = true;
        lastDrag_ = pointer;
    }
    if (dragging_ && panButton) {
        PanByScreen(pointer - lastDrag_);
        lastDrag_ = pointer;
    } else {
        dragging_ = false;
    }

    Vector2 keys{0, 0};
    if (ml::Input::GetKey(ml::Key::Left)) keys.x -= 1;
    if (ml::Input::GetKey(ml::Key::Right)) keys.x += 1;
    if (ml::Input::GetKey(ml::Key::Down)) keys.y -= 1;
    if (ml::Input::GetKey(ml::Key::Up)) keys.y += 1;
    // Real time, so the view still moves while the match is paused.
    offset = offset + keys * (keyPanSpeed * 2 * baseSize_ / zoom * ml::Time::unscaledDeltaTime);
    Apply();
}
