#include "simulation/Tile.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Canvas.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "platform/Random.h"
#include "platform/SpriteRenderer.h"
#include "platform/Time.h"
#include "playerdata/Tools.h"
#include "simulation/EnemyAI.h"
#include "simulation/GameMap.h"
#include "simulation/MatchContext.h"
#include "simulation/MovingPopulation.h"
#include "simulation/Numbers.h"
#include "simulation/Ranges.h"
#include "simulation/Shop2.h"

using ml::Color;
using ml::GameObject;
using ml::Handle;
using ml::Vector3;

// ---------------------------------------------------------------- life cycle

void Tile::ReadFields(ml::FieldReader& r) {
    r.ReadNamed<Team>("team", team, [](const std::string& s) { return TeamFromName(s); });
    r.ReadInRange("maxPopulation", maxPopulation, 0, kMaxPopulation);
    r.ReadInRange("currentPopulation", currentPopulation, 0, kMaxPopulation);
    r.Read("isMenu", isMenu);
    r.Read("isEnabled", isEnabled);
}

void Tile::Awake() {
    // Enlarged so that the shapes of neighbouring tiles overlap when neighbours are found.
    originalLocalScale = transform()->GetLocalScale();
    transform()->SetLocalScale(originalLocalScale * 1.05f);
    landDisplay = gameObject()->GetComponent<ml::PolygonSprite>();
    adjacentTiles.clear();
    adjacentTileAngles.clear();
    growthTimer = growthInterval;
    if (isMenu) {
        team = static_cast<Team>(ml::Random::Range(0, 7));
        SetMaxPopulation(ml::Random::Range(10, 36));
        currentPopulation = ml::Random::Range(10, 36);
    }
}

void Tile::SettlePivot() {
    if (pivotSettled_) return;
    pivotSettled_ = true;
    if (transform()->GetChildCount() > 0) customPivot = transform()->GetChild(0)->GetGameObject();
}

void Tile::SettleSiblingPivots() {
    // Every tile of the map settles its pivot before any tile measures directions or adds its
    // population display (which would otherwise become a pivotless tile's first child).
    ml::Transform* parent = transform()->GetParent();
    if (!parent) {
        SettlePivot();
        return;
    }
    // Once per map: the first tile to start settles them all.
    static ml::Handle<ml::GameObject> settledParent;
    static uint64_t settledFrame = 0;
    if (pivotSettled_ && settledParent == parent->GetGameObject() && settledFrame == ml::Time::frameCount)
        return;
    settledParent = parent->GetGameObject();
    settledFrame = ml::Time::frameCount;
    for (ml::Transform* sibling : parent->Children())
        if (auto* t = sibling->GetGameObject()->GetComponent<Tile>()) t->SettlePivot();
}

void Tile::Start() {
    SettleSiblingPivots();
    sendThresholdFluctuation = ml::Random::Range(0.75f, 1.25f);
    UpdateGrowthInterval();
    AddPopulationDisplay();
    SetIsEnabled(isEnabled);
    FindBorders();
    UpdateTeamColor(true);
    StartCoroutine(RestoreScaleNextFrame());
}

void Tile::AddPopulationDisplay() {
    GameObject* tmpl = SimulationTemplates::PopulationDisplay();
    if (!tmpl) return;
    GameObject* display = ml::Instantiate(tmpl, &transform()->GetGameObject()->transform());
    float k = 0.8f;
    if (!isMenu) {
        MatchContext* match = MatchContext::Current();
        GameMap* map = match ? match->Map() : nullptr;
        k = map ? map->GetIconScale() : 1.f;
    }
    float sx = transform()->GetLocalScale().x / k;
    Vector3 s = tmpl->transform().GetLocalScale();
    display->transform().SetLocalScale(sx != 0 ? s / sx : s);
    // At the pivot, or at the layout's "Label" point where the pivot's place would put the plate
    // on another tile (an inset against the mainland's coast). Drawing only: units still go to the
    // pivot.
    GameObject* at = customPivot.Get();
    for (int i = 1; i < transform()->GetChildCount(); ++i)
        if (GameObject* child = transform()->GetChild(i)->GetGameObject(); child->name == "Label") at = child;
    if (at) display->transform().SetPosition(at->transform().GetPosition());
    ml::Transform* dt = &display->transform();
    if (dt->GetChildCount() > 2) {
        populationText = dt->GetChild(1)->GetGameObject()->GetComponent<ml::Label>();
        maxPopulationText = dt->GetChild(2)->GetGameObject()->GetComponent<ml::Label>();
    }
}

ml::Routine Tile::RestoreScaleNextFrame() {
    co_await ml::NextFrame{};
    transform()->SetLocalScale(originalLocalScale);
    UpdatePopulation();
}

void Tile::Update() {
    if (!isEnabled || team == Team::Neutral || Match::IsEditor()) return;
    if (!isMenu && Match::IsOver()) return;
    float delta = ml::Time::deltaTime;
    growthTimer -= delta;
    bool decide =
        growthTimer <= 0 || (growthTimer < growthInterval - 5 && growthTimer + delta >= growthInterval - 5);
    if (decide && (isMenu || !Match::IsTestMode())) OnPopulationChanged();
    if (growthTimer <= 0) {
        int32_t k = AddIntervalsUntilPositive(growthTimer, growthInterval);
        if (currentPopulation < maxPopulation) {
            currentPopulation =
                static_cast<int32_t>(std::min<int64_t>(int64_t(currentPopulation) + k, INT32_MAX));
            UpdatePopulation();
        }
    }
}

// ---------------------------------------------------------------- population

void Tile::SetPopulation(int32_t newPopulation) {
    if (newPopulation < 0) return;
    currentPopulation = newPopulation;
    UpdatePopulation();
}

void Tile::SetMaxPopulation(int32_t newMaxPopulation) {
    if (newMaxPopulation < 0) return;
    maxPopulation = newMaxPopulation;
    UpdatePopulation();
    UpdateGrowthInterval();
}

void Tile::UpdatePopulation() {
    if (ml::Label* p = populationText.Get()) p->text = std::to_string(currentPopulation);
    if (ml::Label* m = maxPopulationText.Get())
        m->text = Tools::TranslateText("Max: ") + std::to_string(maxPopulation);
}

void Tile::UpdateGrowthInterval() {
    float rate;
    if (isMenu) {
        rate = static_cast<float>(maxPopulation) / 60.f;
    } else if (team == Match::PlayerTeam()) {
        rate = (static_cast<float>(maxPopulation) / 60.f) * Shop2::PlayerAbility(1);
    } else {
        rate = ((static_cast<float>(Match::Difficulty()) + 7.5f) / 10.f) * static_cast<float>(maxPopulation) /
               60.f;
    }
    growthInterval = 1.f / rate;  // rate 0 gives +infinity: the tile never grows
}

void Tile::SetTeam(Team t, bool init) {
    if (t == team) return;
    team = t;
    UpdateGrowthInterval();
    growthTimer = growthInterval;
    UpdateTeamColor(false);
    if (isMenu) return;
    MatchContext* match = MatchContext::Current();
    if (!match) return;
    match->OnTileStateChanged(*this);
    if (!init && !Match::IsEditor()) match->OnTeamChanged(*this);
}

GameObject* Tile::GetPivot() const {
    GameObject* p = customPivot.Get();
    return p ? p : gameObject();
}

Vector3 Tile::PivotPosition() const {
    return GetPivot()->transform().GetPosition();
}

// ---------------------------------------------------------------- colours

ml::PolygonSprite* Tile::LandSprite() const {
    return landDisplay.Get();
}

Color Tile::GetLandColor() const {
    ml::PolygonSprite* s = LandSprite();
    return s ? s->color : Color{};
}

void Tile::SetLandColor(const Color& c) {
    if (ml::PolygonSprite* s = LandSprite()) s->color = c;
}

Color Tile::Lift(const Color& own, float lift) {
    auto up = [lift](float c) { return c + (1.f - std::clamp(c, 0.f, 1.f)) * lift; };
    return {up(own.r), up(own.g), up(own.b), own.a};
}

// A team change keeps the aiming look (in the new owner's colour); forced, it ends it.
void Tile::UpdateTeamColor(bool forceOverride) {
    PaintMark();
    if (!isEnabled) return;
    if (forceOverride) aim_ = Aim::None;
    PaintAim();
}

ml::PolygonSprite* Tile::MarkSprite() const {
    return mark_.Get();
}

// White with a dark rim, so that it reads on any land; over the plates.
void Tile::PaintMark() {
    ml::PolygonSprite* mark = mark_.Get();
    const TeamMark want = TeamMarksShown() && isEnabled ? TeamMarkOf(team) : TeamMark::None;
    if (!mark && want == TeamMark::None) return;
    ml::Label* pop = populationText.Get();
    ml::Transform* display = pop ? pop->transform()->GetParent() : nullptr;
    if (!display) return;
    if (!mark) {
        GameObject* g = GameObject::Create("TeamMark", display);
        g->transform().SetLocalPosition({markAt_.x, markAt_.y, 0});
        g->transform().SetLocalScale({markScale_, markScale_, 1});
        mark = g->AddComponent<ml::PolygonSprite>();
        mark->color = {0.97f, 0.97f, 0.98f, 1};
        mark->outlineColor = {0.05f, 0.06f, 0.09f, 1};
        auto* canvas = display->GetGameObject()->GetComponent<ml::Canvas>();
        mark->sortingOrder = canvas ? canvas->sortingOrder : 0;
        mark_ = mark;
    }
    if (want != markShape_ && want != TeamMark::None) {
        mark->paths = {TeamMarkOutline(want, kMarkRadius)};
        markShape_ = want;
    }
    const float worldRadius = kMarkRadius * std::fabs(mark->transform()->GetLossyScale().x);
    if (worldRadius > 0) mark->outlineWidth = worldRadius * 0.2f;
    mark->enabled = want != TeamMark::None && markRoom_;
}

void Tile::PlaceMark(ml::Vector2 local, float scale, bool room) {
    markAt_ = local;
    markScale_ = scale;
    markRoom_ = room;
    ml::PolygonSprite* mark = mark_.Get();
    if (!mark) return;
    ml::Transform* t = mark->transform();
    if (t->GetLocalPosition().x != local.x || t->GetLocalPosition().y != local.y)
        t->SetLocalPosition({local.x, local.y, 0});
    if (t->GetLocalScale().x != scale) t->SetLocalScale({scale, scale, 1});
    PaintMark();
}

void Tile::SetAim(Aim aim) {
    aim_ = aim;
    if (isEnabled) PaintAim();
}

void Tile::PaintAim() {
    ml::PolygonSprite* s = LandSprite();
    if (!s) return;
    if (!outlineKept_) {
        ownOutline_ = s->outlineColor;
        ownOutlineWidth_ = s->outlineWidth;
        ownSortingOrder_ = s->sortingOrder;
        outlineKept_ = true;
    }
    const Color& own = TeamColor(team);
    const bool ringed = aim_ == Aim::Source || aim_ == Aim::Target;
    switch (aim_) {
        case Aim::None:
            s->color = own;
            break;
        case Aim::Source:
            s->color = Lift(own, kSourceLift);
            break;
        case Aim::Candidate:
            s->color = Lift(own, kCandidateLift);
            break;
        case Aim::Target:
            s->color = Lift(own, kTargetLift);
            break;
    }
    // The ring is drawn over the neighbours' borders.
    s->outlineColor = ringed ? kAimColor : ownOutline_;
    const float ringWidth = std::max(ownOutlineWidth_, 0.01f) * kAimOutlineScale;
    if (s->outlineWidth != (ringed ? ringWidth : ownOutlineWidth_))
        s->outlineWidth = ringed ? ringWidth : ownOutlineWidth_;
    s->sortingOrder = ownSortingOrder_ + (ringed ? 1 : 0);
}

void Tile::SetIsEnabled(bool e) {
    const bool changed = isEnabled != e;
    isEnabled = e;
    if (changed && !isMenu)
        if (MatchContext* match = MatchContext::Current()) match->OnTileStateChanged(*this);
    GameObject* display = nullptr;
    if (ml::Label* p = populationText.Get())
        if (ml::Transform* parent = p->transform()->GetParent()) display = parent->GetGameObject();
    if (e) {
        UpdateTeamColor(true);
        if (display) display->SetActive(true);
    } else {
        aim_ = Aim::None;
        PaintAim();
        SetLandColor(kDisabledColor);
        if (display) display->SetActive(false);
    }
}

void Tile::SelectTile() {
    selected = true;
    for (auto& h : adjacentTiles)
        if (Tile* n = h.Get(); n && n->isEnabled) n->UnhighlightTile();
    SetAim(Aim::Source);
}

void Tile::DeselectTile() {
    selected = false;
    for (auto& h : adjacentTiles)
        if (Tile* n = h.Get(); n && n->isEnabled) n->SetAim(Aim::None);
    SetAim(Aim::None);
}

void Tile::HighlightTile() {
    highlighted = true;
    if (isEnabled) SetAim(Aim::Target);
}

void Tile::UnhighlightTile() {
    highlighted = false;
    if (isEnabled) SetAim(Aim::Candidate);
}

// ---------------------------------------------------------------- neighbours

void Tile::FindBorders() {
    // The query brings the shapes that changed (all of them, for the map's first tile) up to date.
    auto* shape = gameObject()->GetComponent<ml::Collider2D>();
    if (!shape) return;
    Vector3 own = PivotPosition();
    for (ml::Collider2D* hit : ml::Physics2D::OverlapCollider(shape)) {
        Tile* other = hit->gameObject()->GetComponent<Tile>();
        if (!other || other == this) continue;
        Handle<Tile> h(other);
        if (adjacentTileAngles.count(h)) continue;
        adjacentTiles.push_back(h);
        Vector3 p = other->PivotPosition();
        adjacentTileAngles[h] = std::atan2(p.y - own.y, p.x - own.x) * ml::Mathf::Rad2Deg;
    }
}

std::vector<Tile*> Tile::GetAdjacentTiles() const {
    std::vector<Tile*> out;
    for (auto& h : adjacentTiles)
        if (Tile* t = h.Get()) out.push_back(t);
    return out;
}

bool Tile::IsAdjacentTo(const Tile* other) const {
    for (auto& h : adjacentTiles)
        if (h.Get() == other) return true;
    return false;
}

Tile* Tile::GetAdjacentTileByAngle(float angle) const {
    Tile* best = nullptr;
    float bestDifference = 360;
    for (auto& h : adjacentTiles) {
        Tile* n = h.Get();
        if (!n || !n->isEnabled) continue;
        float diff = angle - adjacentTileAngles.at(h);
        diff -= 360.f * std::floor(diff / 360.f);
        if (diff > 180) diff -= 360;
        float d = std::fabs(diff);
        if (d < bestDifference) {
            best = n;
            bestDifference = d;
        }
    }
    return best;
}

// ---------------------------------------------------------------- sending

MovingPopulation* Tile::SendPopulation(Tile* target, float proportion) {
    sendThresholdFluctuation = ml::Random::Range(0.75f, 1.25f);
    if (currentPopulation == 0) {
        ml::Log::Warning("Tried to send 0 population");
        return nullptr;
    }
    GameObject* tmpl = SimulationTemplates::Unit();
    if (!tmpl) {
        ml::Log::Warning("no unit template to send population with");
        return nullptr;
    }
    Vector3 at = PivotPosition();
    at.z -= 1;
    GameObject* g = ml::Instantiate(tmpl, at, 0);
    auto* unit = g->GetComponent<MovingPopulation>();
    if (!unit) {
        ml::Log::Warning("unit template has no MovingPopulation");
        ml::Destroy(g);
        return nullptr;
    }
    unit->root = this;
    unit->SetTeam(team);
    float p = static_cast<float>(currentPopulation);
    int32_t n = std::min(currentPopulation, TruncToInt((1.f - proportion) + p * proportion));
    unit->SetPopulation(static_cast<float>(n));
    currentPopulation -= n;
    UpdatePopulation();
    unit->destination = target;
    // Registered once it is what it will be: the match counts it under its team.
    if (!isMenu)
        if (MatchContext* match = MatchContext::Current()) match->OnUnitSent(*unit);
    return unit;
}

ml::Routine Tile::DelayedSendPopulation(Handle<Tile> target, float proportion, float delay,
                                        bool randomizeDelay) {
    if (randomizeDelay) delay *= ml::Random::Range(0.7f, 1.5f);
    if (alreadyWaitingSend) co_return;
    if (!isMenu && team == Match::PlayerTeam()) co_return;
    const Team startTeam = team;
    alreadyWaitingSend = true;
    while (delay > 0) {
        delay -= ml::Time::deltaTime;
        if (team != startTeam || currentPopulation == 0) {
            alreadyWaitingSend = false;
            co_return;
        }
        co_await ml::NextFrame{};
    }
    alreadyWaitingSend = false;
    if (team == startTeam && (isMenu || team != Match::PlayerTeam()))
        if (Tile* t = target.Get()) SendPopulation(t, proportion);
}

void Tile::CauseExplosion(int32_t baseDamage, int32_t collateralDamage) {
    currentPopulation = std::max(currentPopulation - baseDamage, 0);
    UpdatePopulation();
    MatchContext* match = MatchContext::Current();
    if (!match) return;
    ml::Vector2 centre = PivotPosition().XY();
    std::vector<Handle<MovingPopulation>> snapshot = match->Units();
    for (auto& h : snapshot) {
        MovingPopulation* u = h.Get();
        if (!u) continue;
        if (ml::Vector2::Distance(u->transform()->GetPosition().XY(), centre) < 1.25f) {
            u->SetPopulation(u->population - static_cast<float>(collateralDamage));
            if (u->GetIntegerPopulation() <= 0) u->DestroySelf();
        }
    }
}

// ---------------------------------------------------------------- computer decisions

void Tile::OnPopulationChanged() {
    EnemyAI::Decide(*this);
}
