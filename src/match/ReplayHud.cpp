#include "match/ReplayHud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "maps/ReplayStore.h"
#include "match/MatchReplay.h"
#include "match/Node.h"
#include "match/StrengthBar.h"
#include "platform/Engine.h"
#include "platform/SpriteRenderer.h"
#include "platform/Time.h"
#include "platform/ui/Button.h"
#include "simulation/Tile.h"

void ReplayHud::Start() {
    if (!MatchReplay::Watching()) {
        ml::Destroy(gameObject());
        return;
    }
    HideMatchControls();
}

void ReplayHud::HideMatchControls() {
    Node* node = Node::instance.Get();
    if (!node) return;
    if (ml::GameObject* p = node->perksButton.Get()) ml::Destroy(p);
    if (ml::GameObject* p = node->perksUI.Get()) ml::Destroy(p);
    // The player's colour is named by the strength bar's marker; the start banner would sit
    // under the replay's panel.
    if (StrengthBar* bar = node->strengthBar.Get())
        if (ml::GameObject* b = bar->startBanner.Get()) ml::Destroy(b);
    for (ml::Button* b : {node->likeButton.Get(), node->dislikeButton.Get(), node->reportButton.Get()})
        if (b) ml::Destroy(b->gameObject());
}

void ReplayHud::Update() {
    if (!MatchReplay::Watching() || !ml::Engine::Get().StepShown()) return;
    if (ml::Label* l = banner.Get()) l->text = MatchReplay::Banner();
    if (ml::Label* l = speedLabel.Get()) l->text = std::to_string(MatchReplay::Speed()) + "x";
    if (ml::Label* l = clock.Get())
        l->text =
            ReplayStore::Clock(MatchReplay::GameTime()) + " / " + ReplayStore::Clock(MatchReplay::Duration());
    ShowSends();
}

ReplayHud::Flash& ReplayHud::FreeFlash() {
    for (Flash& f : flashes_)
        if (f.arrow && f.shownAt < 0) return f;
    // The same arrow as the player's drag: a body one unit long scaled to the target, a head.
    ml::GameObject* container = ml::GameObject::Create("ReplaySend");
    container->transform().SetLocalPosition({0, 0, -2});
    ml::GameObject* bodyObject = ml::GameObject::Create("Body", &container->transform());
    auto* body = bodyObject->AddComponent<ml::PolygonSprite>();
    body->paths = {{{0, -0.07f}, {1, -0.07f}, {1, 0.07f}, {0, 0.07f}}};
    body->outlineColor = {0.05f, 0.06f, 0.1f, 0.8f};
    body->outlineWidth = 0.03f;
    body->sortingOrder = 40;
    ml::GameObject* headObject = ml::GameObject::Create("Head", &bodyObject->transform());
    headObject->transform().SetLocalPosition({1, 0, 0});
    auto* head = headObject->AddComponent<ml::PolygonSprite>();
    head->paths = {{{-0.05f, -0.2f}, {0.28f, 0}, {-0.05f, 0.2f}}};
    head->outlineColor = body->outlineColor;
    head->outlineWidth = 0.03f;
    head->sortingOrder = 41;
    flashes_.push_back({ml::Handle<ml::GameObject>(container), ml::Handle<ml::SpriteRenderer>(body),
                        ml::Handle<ml::SpriteRenderer>(head), -1});
    return flashes_.back();
}

void ReplayHud::ShowSends() {
    const double now = ml::Time::unscaledTime;
    for (const MatchReplay::ShownSend& s : MatchReplay::TakeSends()) {
        const Tile* from = s.from.Get();
        const Tile* to = s.to.Get();
        if (!from || !to) continue;
        Flash& f = FreeFlash();
        const ml::Vector3 a = from->PivotPosition(), b = to->PivotPosition();
        const float length = std::max(0.1f, std::hypot(b.x - a.x, b.y - a.y) - 0.2f);
        ml::Transform& t = f.arrow->transform();
        t.SetPosition({a.x, a.y, t.GetPosition().z});
        t.SetRotation(std::atan2(b.y - a.y, b.x - a.x) * 57.29578f);
        f.body->transform()->SetLocalScale({length, 1, 1});
        f.head->transform()->SetLocalScale({1 / length, 1, 1});
        f.shownAt = now;
    }
    for (Flash& f : flashes_) {
        if (f.shownAt < 0 || !f.body || !f.head) continue;
        const double age = now - f.shownAt;
        const bool on = age < kFlashSeconds;
        const float alpha = on ? static_cast<float>(1 - age / kFlashSeconds) : 0;
        f.body->enabled = f.head->enabled = on;
        f.body->color = {1, 0.92f, 0.45f, 0.9f * alpha};
        f.head->color = {1, 0.92f, 0.45f, alpha};
        if (!on) f.shownAt = -1;
    }
}
