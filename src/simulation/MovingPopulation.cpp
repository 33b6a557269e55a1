#include "simulation/MovingPopulation.h"

#include <algorithm>
#include <cmath>

#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "platform/Time.h"
#include "simulation/GameMap.h"
#include "simulation/MatchContext.h"
#include "simulation/Numbers.h"
#include "simulation/Ranges.h"
#include "simulation/Shop2.h"
#include "simulation/Tile.h"

void MovingPopulation::Awake() {
    for (ml::Collider2D* shape : gameObject()->GetComponents<ml::Collider2D>())
        shape->SetCategories(kUnitCategory);
}

int32_t MovingPopulation::GetIntegerPopulation() const {
    return TruncToInt(population + 0.9f);
}

bool MovingPopulation::IsMatchUnit() const {
    Tile* r = root.Get();
    return r ? !r->isMenu : MatchContext::Current() != nullptr;
}

void MovingPopulation::SetDestination(Tile* t) {
    destination = t;
}

void MovingPopulation::SetPopulation(float p) {
    population = p;
    if (ml::Label* l = popText.Get()) l->text = std::to_string(GetIntegerPopulation());
}

void MovingPopulation::SetTeam(Team t) {
    team = t;
    PaintTeam();
    if (!IsMatchUnit()) return;  // menu units keep the default speed
    if (t == Match::PlayerTeam()) {
        speed = Shop2::PlayerAbility(0);
    } else {
        speed = ComputerUnitSpeed(Match::Difficulty());
    }
}

void MovingPopulation::PaintTeam() {
    const ml::Color& c = TeamColor(team);
    const ml::Color body{c.r + 0.2f, c.g * 0.9f + 0.2f, c.b + 0.2f, 1};
    auto* disc = dynamic_cast<ml::CircleSprite*>(circleDisplay.Get());
    if (disc) disc->color = body;
    const TeamMark mark = TeamMarksShown() ? TeamMarkOf(team) : TeamMark::None;
    const bool shaped = disc && mark != TeamMark::None && mark != TeamMark::Circle;
    ml::PolygonSprite* shape = markBody_.Get();
    if (disc && (shaped || shape)) disc->enabled = !shaped;
    if (!shaped) {
        if (shape) shape->enabled = false;
        return;
    }
    if (!shape) {
        ml::GameObject* g = ml::GameObject::Create("MarkBody", &gameObject()->transform());
        shape = g->AddComponent<ml::PolygonSprite>();
        shape->outlineColor = disc->outlineColor;
        shape->sortingOrder = disc->sortingOrder;
        markBody_ = shape;
    }
    if (markShape_ != mark) {
        // A little larger than the disc: a shape's corners cut into its area.
        shape->paths = {TeamMarkOutline(mark, disc->radius * 1.1f)};
        markShape_ = mark;
    }
    shape->outlineWidth = disc->outlineWidth * std::fabs(transform()->GetLossyScale().x);
    shape->color = body;
    shape->enabled = true;
}

void MovingPopulation::DestroySelf() {
    if (IsDestroyed()) return;
    if (IsMatchUnit())
        if (MatchContext* match = MatchContext::Current()) match->OnUnitRemoved(*this);
    ml::Destroy(gameObject());
}

void MovingPopulation::PlayOwnClip() {
    if (auto* source = GetComponent<ml::AudioSource>()) source->PlayOneShot(source->clip, 1.f);
}

bool MovingPopulation::Contacts() {
    auto* shape = GetComponent<ml::Collider2D>();
    if (!shape) return true;
    const float delta = ml::Time::deltaTime;
    const Team player = Match::PlayerTeam();
    // Only other units matter here: the query passes over the map's regions without looking at them.
    for (ml::Collider2D* hit : ml::Physics2D::OverlapCollider(shape, {}, kUnitCategory)) {
        if (hit->IsDestroyed()) continue;
        auto* u = hit->gameObject()->GetComponent<MovingPopulation>();
        if (!u || u == this || u->IsDestroyed()) continue;
        if (u->team == team) {
            float dist =
                ml::Vector2::Distance(transform()->GetPosition().XY(), u->transform()->GetPosition().XY());
            if (dist < kMergeDistance && u->destination == destination) {
                SetPopulation(population + static_cast<float>(u->GetIntegerPopulation()));
                u->DestroySelf();
            }
            continue;
        }
        float before = population;
        float s = std::sqrt(static_cast<float>(GetIntegerPopulation()));
        u->SetPopulation(u->population - delta * s);
        s = std::sqrt(static_cast<float>(GetIntegerPopulation()));
        SetPopulation(population - delta * s);
        if (IsMatchUnit() && (team == player || u->team == player) &&
            GetIntegerPopulation() != TruncToInt(before + 0.9f))
            PlayOwnClip();
        if (u->GetIntegerPopulation() <= 0) {
            u->DestroySelf();
            if (population < 0.5f) {
                DestroySelf();
                return false;
            }
        } else if (GetIntegerPopulation() <= 0) {
            DestroySelf();
            return false;
        }
    }
    return true;
}

void MovingPopulation::Update() {
    if (!Contacts()) return;
    Tile* d = destination.Get();
    if (!d) {
        DestroySelf();  // nowhere to go (its map is gone)
        return;
    }
    ml::Vector2 target = d->PivotPosition().XY();
    ml::Vector2 here = transform()->GetPosition().XY();
    ml::Vector2 to = target - here;
    float dist = to.Magnitude();
    float step = ml::Time::deltaTime * speed;
    ml::Vector2 next = dist <= step || dist == 0 ? target : here + to * (step / dist);
    transform()->SetPosition({next.x, next.y, 0});
    if (ml::Vector2::Distance(next, target) < kArrivalDistance) Arrive(d);
}

void MovingPopulation::Arrive(Tile* d) {
    int32_t c = GetIntegerPopulation();
    if (d->team == team) {
        d->SetPopulation(
            static_cast<int32_t>(std::min<int64_t>(int64_t(d->currentPopulation) + c, INT32_MAX)));
    } else {
        const Team player = Match::PlayerTeam();
        MatchContext* match = MatchContext::Current();
        if (IsMatchUnit() && match && (d->team == player || team == player)) {
            auto* own = GetComponent<ml::AudioSource>();
            auto* nodeSource = match->Sound();
            if (own && nodeSource) {
                nodeSource->pitch = own->pitch;
                nodeSource->PlayOneShot(own->clip, own->volume);
            }
        }
        if (d->currentPopulation >= c) {
            d->SetPopulation(d->currentPopulation - c);
        } else {
            SetPopulation(static_cast<float>(c - d->currentPopulation));
            d->SetPopulation(GetIntegerPopulation());
            d->SetTeam(team, false);
        }
    }
    d->OnPopulationChanged();
    DestroySelf();
}
