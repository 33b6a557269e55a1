#include "match/TutorialDragger.h"

#include "platform/GameObject.h"
#include "platform/Time.h"

void TutorialDragger::Start() {
    origin = transform()->GetPosition().XY();
    StartCoroutine(Dragging());
}

ml::Routine TutorialDragger::Dragging() {
    while (true) {
        float t = 0;
        while (t < kStrokeSeconds) {
            float f = ml::Mathf::Clamp01(t / kStrokeSeconds);
            ml::Vector2 p = origin + (destination - origin) * f;
            transform()->SetPosition({p.x, p.y, 0});
            co_await ml::NextFrame{};
            t += ml::Time::deltaTime;
        }
        transform()->SetPosition({destination.x, destination.y, 0});
        t = 0;
        co_await ml::NextFrame{};
        while (t < kRestSeconds) {
            co_await ml::NextFrame{};
            t += ml::Time::deltaTime;
        }
        transform()->SetPosition({origin.x, origin.y, 0});
    }
}
