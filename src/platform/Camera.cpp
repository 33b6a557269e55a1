#include "platform/Camera.h"

#include <algorithm>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Screen.h"

namespace ml {
namespace {
std::vector<Handle<Camera>>& Cameras() {
    static std::vector<Handle<Camera>> cameras;
    return cameras;
}
}  // namespace

Camera* Camera::main() {
    auto& all = Cameras();
    all.erase(std::remove_if(all.begin(), all.end(), [](const Handle<Camera>& c) { return !c; }), all.end());
    for (auto& c : all)
        if (c->IsActiveAndEnabled()) return c.Get();
    return all.empty() ? nullptr : all.front().Get();
}

void Camera::Awake() { Cameras().push_back(this); }

void Camera::OnDestroy() {
    auto& all = Cameras();
    all.erase(std::remove(all.begin(), all.end(), Handle<Camera>(this)), all.end());
}

float Camera::PixelsPerUnit() const {
    return orthographicSize > 0 ? static_cast<float>(Screen::height) / (2.f * orthographicSize) : 1.f;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    Vector3 c = transform()->GetPosition();
    float ppu = PixelsPerUnit();
    return {c.x + (screen.x - Screen::width * 0.5f) / ppu, c.y + (screen.y - Screen::height * 0.5f) / ppu, screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 c = transform()->GetPosition();
    float ppu = PixelsPerUnit();
    return {(world.x - c.x) * ppu + Screen::width * 0.5f, (world.y - c.y) * ppu + Screen::height * 0.5f, world.z};
}

}  // namespace ml
