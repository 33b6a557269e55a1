#include "match/CameraController.h"

#include <cmath>

#include "maps/MapManager.h"
#include "match/Node.h"
#include "match/Perks.h"
#include "match/SendShare.h"
#include "match/TutorialDragger.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Physics2D.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "platform/ui/Scrollbar.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"
#include "simulation/GameMap.h"
#include "simulation/MatchContext.h"
#include "simulation/MovingPopulation.h"
#include "simulation/Tile.h"

using ml::Vector2;
using ml::Vector3;

void CameraController::Awake() {
    instance = this;
}

void CameraController::OnDestroy() {
    if (instance.Get() == this) instance.Reset();
}

void CameraController::Start() {
    ml::Application::targetFrameRate = 60;
}

namespace {

ml::Camera* Cam() {
    return ml::Camera::main();
}

Vector3 ScreenToWorld(Vector2 p) {
    ml::Camera* c = Cam();
    return c ? c->ScreenToWorldPoint({p.x, p.y, 0}) : Vector3{p.x, p.y, 0};
}

bool MatchOver() {
    Node* n = Node::instance.Get();
    return n && n->gameOver();
}

Team PlayerTeam() {
    return Match::PlayerTeam();
}

}  // namespace

Tile* CameraController::TileAtScreenPoint(Vector2 screen) {
    Vector2 w = ScreenToWorld(screen).XY();
    for (ml::Collider2D* c : ml::Physics2D::OverlapPointAll(w))
        if (Tile* t = c->gameObject()->GetComponent<Tile>()) return t;
    return nullptr;
}

// ---------------------------------------------------------------- camera placement

void CameraController::SetMapSize() {
    Node* node = Node::instance.Get();
    GameMap* map = node ? node->map.Get() : nullptr;
    if (!map) return;
    float visible = ScreenToWorld({static_cast<float>(ml::Screen::width), 0}).x - ScreenToWorld({0, 0}).x;
    float ratio = visible > 0 ? map->mapSize / visible : 0;
    mapSize = visible * ratio * 0.5f;
    if (ratio <= 1 || (map->hideSlider && !MapManager::isEditor)) {
        transform()->SetPosition({(map->cameraInitialPosition - 0.5f) * mapSize - 20, 0, -10});
        if (ml::Scrollbar* s = mapScroller.Get()) ml::Destroy(s->gameObject());
    } else {
        transform()->SetPosition({-20, 0, -10});
        if (ml::Scrollbar* s = mapScroller.Get()) s->SetSize(1 / ratio);
    }
    if (MapManager::isEditor)
        if (ml::SpriteRenderer* body = arrowBody.Get())
            if (ml::Transform* container = body->transform()->GetParent())
                ml::Destroy(container->GetGameObject());
}

void CameraController::FollowScroller() {
    ml::Scrollbar* s = mapScroller.Get();
    if (!s) return;
    Vector3 p = transform()->GetPosition();
    transform()->SetPosition({(s->GetValue() - 0.5f) * mapSize - 20, p.y, -10});
}

// ---------------------------------------------------------------- scroll bar guard

void CameraController::CheckBlocking(Vector2 pointer) {
    ml::Scrollbar* s = mapScroller.Get();
    if (!s) return;
    ml::RectTransform* handle = s->handleRect.Get();
    if (!handle) return;
    Vector2 h = handle->anchoredPosition;
    if (deltaScrollRectPosition.SqrMagnitude() >= 1e-10f) handle->anchoredPosition = deltaScrollRectPosition;
    auto* barRect = s->GetComponent<ml::RectTransform>();
    bool inBar = barRect && barRect->ContainsScreenPoint(pointer);
    bool inHandle = handle->ContainsScreenPoint(pointer);
    if (inBar && !inHandle) {
        blocking = true;
        s->SetValue(deltaMapScrollValue);
    } else {
        handle->anchoredPosition = h;
    }
}

void CameraController::OnScrollerChanged() {
    ml::Scrollbar* s = mapScroller.Get();
    if (!s) return;
    float v = s->GetValue();
    if (blocking || ml::Input::GetMouseButtonDown(0)) {
        if (v != deltaMapScrollValue) s->SetValue(deltaMapScrollValue);
    } else {
        deltaMapScrollValue = v;
    }
}

// ---------------------------------------------------------------- frame tick

void CameraController::DeselectTile(Tile* t) {
    selectedTile.Reset();
    if (t) t->DeselectTile();
}

void CameraController::SetArrowVisible(bool visible) {
    if (auto* b = arrowBody.Get()) b->enabled = visible;
    if (auto* h = arrowHead.Get()) h->enabled = visible;
}

void CameraController::Update() {
    Node* node = Node::instance.Get();
    const bool editor = MapManager::isEditor;
    GameMap* map = node ? node->map.Get() : nullptr;
    TrackScroller(editor);
    if (editor && map) ShowScrollerAsMapSays(*map);
    DropCapturedSelection(node);
    const Vector2 pointer = ml::Input::mousePosition().XY();
    if (MatchReplay::Watching()) {
        // The player's hands are off: the replay's commands come here, where a pointer's would.
        if (node && !MatchOver()) node->replay.GiveCommands(*node);
        FollowScroller();
        return;
    }
    if (!editor && selectedPerk == -1 && !MatchOver()) TileCommands(node, pointer);
    if (!editor && !MatchOver() && node) {
        ml::GameObject* panel = node->perksUI.Get();
        if ((panel && panel->activeSelf()) || selectedPerk != -1) PerkInput(pointer);
    } else if (node && selectedPerk != -1) {
        PutPerkBack(*node);  // the match ended with a perk in hand
    }
    if (editor && ml::Input::GetMouseButton(0) && !(node && node->PointInUI(pointer)) && editTiles)
        editTiles(pointer);
    FollowScroller();
}

// Remembers the scroll value and handle position of every frame without a press, so that a
// press on the bar's track (not its handle) can be undone.
void CameraController::TrackScroller(bool editor) {
    ml::Scrollbar* s = mapScroller.Get();
    if (!s) return;
    const bool press = ml::Input::GetMouseButtonDown(0);
    if (!editor) {
        if (press) CheckBlocking(ml::Input::mousePosition().XY());
        if (ml::Input::GetMouseButtonUp(0)) blocking = false;
    }
    if (!blocking && !press) {
        deltaMapScrollValue = s->GetValue();
        if (ml::RectTransform* handle = s->handleRect.Get())
            deltaScrollRectPosition = handle->anchoredPosition;
    }
}

// The editor shows or hides the scroll bar live as its toggle changes.
void CameraController::ShowScrollerAsMapSays(const GameMap& map) {
    ml::Scrollbar* s = mapScroller.Get();
    if (!s) return;
    ml::GameObject* g = s->gameObject();
    if (map.hideSlider && g->activeSelf())
        g->SetActive(false);
    else if (!map.hideSlider && !g->activeSelf())
        g->SetActive(true);
}

// A selected tile that another team has taken is let go.
void CameraController::DropCapturedSelection(const Node* node) {
    Tile* sel = selectedTile.Get();
    if (sel && node && !node->isTestMode && sel->team != PlayerTeam()) {
        sel->DeselectTile();
        selectedTile.Reset();
    }
}

// Press on an own tile selects it, holding drags the arrow, release sends to the aimed neighbour.
void CameraController::TileCommands(Node* node, Vector2 pointer) {
    const bool press = ml::Input::GetMouseButtonDown(0);
    const bool held = ml::Input::GetMouseButton(0);
    const bool release = ml::Input::GetMouseButtonUp(0);
    // Asked only on a press: the walk over the panels is not free, and no other frame needs it.
    if (press && !(node && node->PointInUI(pointer))) {
        Tile* t = TileAtScreenPoint(pointer);
        if (t && t->isEnabled && ((node && node->isTestMode) || t->team == PlayerTeam())) {
            // A selection still open (its release never came) gives its colours back first.
            if (Tile* old = selectedTile.Get(); old && old != t) DeselectTile(old);
            selectedTile = t;
            // A target aimed at during an earlier drag must not receive a quick tap's send.
            highlightedTile.Reset();
            t->SelectTile();
        } else if (Tile* sel = selectedTile.Get()) {
            DeselectTile(sel);
        }
    } else {
        Tile* sel = selectedTile.Get();
        if (sel && held)
            DragStep(sel, pointer);
        else
            SetArrowVisible(false);
    }
    if (release)
        if (Tile* sel = selectedTile.Get()) {
            Tile* target = highlightedTile.Get();
            if (target && !ml::Input::PointerCancelled() && sel->IsAdjacentTo(target) &&
                sel->currentPopulation >= 1) {
                const float share = SendShare::Proportion();
                if (MovingPopulation* unit = sel->SendPopulation(target, share); unit && node)
                    node->OnPlayerSent(*sel, *target, unit->GetIntegerPopulation(), share);
                RemoveTutorialHand();
            }
            DeselectTile(sel);
        }
}

// The tutorial hand has done its job once the player has sent for the first time.
void CameraController::RemoveTutorialHand() {
    for (auto* root : ml::Engine::Get().SceneRoots())
        if (auto* d = root->GetComponentInChildren<TutorialDragger>()) ml::Destroy(d->gameObject());
}

void CameraController::DragStep(Tile* selected, Vector2 pointer) {
    Tile* under = TileAtScreenPoint(pointer);
    Vector3 pivot = selected->PivotPosition();
    Vector3 w = ScreenToWorld(pointer);
    float angle = std::atan2(w.y - pivot.y, w.x - pivot.x) * ml::Mathf::Rad2Deg;

    if (under == selected) {
        SetArrowVisible(false);
    } else {
        SetArrowVisible(true);
        ml::SpriteRenderer* body = arrowBody.Get();
        if (body && body->transform()->GetParent()) {
            ml::Transform* container = body->transform()->GetParent();
            container->SetPosition({pivot.x, pivot.y, container->GetPosition().z});
            container->SetRotation(angle);
            float px = ScreenToWorld({1, 0}).x - ScreenToWorld({0, 0}).x;
            ml::Camera* c = Cam();
            Vector2 pivotScreen = c ? c->WorldToScreenPoint(pivot).XY() : pivot.XY();
            float d = Vector2::Distance(pointer, pivotScreen);
            float length = px * d - 0.2f;
            body->transform()->SetLocalScale({length, 1, 1});
            if (auto* head = arrowHead.Get())
                head->transform()->SetLocalScale({length != 0 ? 1 / length : 1, 1, 1});
        }
    }
    for (auto& h : selected->adjacentTiles)
        if (Tile* n = h.Get()) n->UnhighlightTile();
    if (under && under->isEnabled && selected->IsAdjacentTo(under)) {
        under->HighlightTile();
        highlightedTile = under;
    } else if (under == selected) {
        highlightedTile.Reset();
    } else if (Tile* byAngle = selected->GetAdjacentTileByAngle(angle)) {
        byAngle->HighlightTile();
        highlightedTile = byAngle;
    }
}

// ---------------------------------------------------------------- perks

void CameraController::ClearPerkTarget() {
    if (Tile* t = deltaHighlightedTile.Get()) {
        t->UnhighlightTile();
        t->UpdateTeamColor(true);
    }
    deltaHighlightedTile.Reset();
}

// A perk is dragged from its slot to a tile, or tapped to arm it and then dropped with a tap on
// a tile (what phone players try first). Tapping the armed slot again, or a place that is no
// target, puts it back.
void CameraController::PerkInput(Vector2 pointer) {
    Node* node = Node::instance.Get();
    const bool press = ml::Input::GetMouseButtonDown(0);
    const bool held = ml::Input::GetMouseButton(0);
    const bool release = ml::Input::GetMouseButtonUp(0);
    if (press) {
        const int slot = PerkSlotAt(*node, pointer);
        if (perkArmed_ && slot == selectedPerk) {
            PutPerkBack(*node);
            return;
        }
        if (slot >= 0 || !perkArmed_) {
            if (perkArmed_) PutPerkBack(*node);  // another slot: that perk instead
            PickPerk(*node, slot);
        }
        perkPressAt_ = pointer;
    } else if (held && selectedPerk != -1) {
        if (ml::GameObject* panel = node->perksUI.Get(); panel && panel->activeSelf())
            panel->SetActive(false);
        FollowWithPerk(*node, pointer);
        AimPerk(pointer);
    }
    if (perkArmed_ && !held) FollowWithPerk(*node, pointer);
    if (!release || selectedPerk == -1) return;
    if (perkArmed_ && !deltaHighlightedTile) AimPerk(pointer);  // a tap within one frame
    if (deltaHighlightedTile && !ml::Input::PointerCancelled()) {
        if (ml::GameObject* panel = node->perksUI.Get()) panel->SetActive(true);
        if (ml::Image* hover = node->hoverPerk.Get()) hover->gameObject()->SetActive(false);
        const int p = selectedPerk;
        ConsumePerk(p, pointer);
        if (static_cast<size_t>(p) < node->abilityTimers.size())
            node->abilityTimers[static_cast<size_t>(p)] = node->abilityCooldowns[static_cast<size_t>(p)];
        ClearPerkTarget();
        selectedPerk = -1;
        perkArmed_ = false;
        node->TogglePerks();
        return;
    }
    // Released where it was pressed, on its slot: a tap that arms the perk.
    const bool tap = !perkArmed_ && Vector2::Distance(pointer, perkPressAt_) <= kTapSlop &&
                     PerkSlotAt(*node, perkPressAt_) == selectedPerk && !ml::Input::PointerCancelled();
    if (tap) {
        perkArmed_ = true;
        ClearPerkTarget();
        if (ml::GameObject* panel = node->perksUI.Get()) panel->SetActive(true);
        FollowWithPerk(*node, pointer);
        return;
    }
    PutPerkBack(*node);  // a called-off drag or tap leaves no target painted
}

int CameraController::PerkSlotAt(const Node& node, Vector2 pointer) {
    for (size_t i = 0; i < node.perkRects.size(); ++i)
        if (ml::RectTransform* slot = node.perkRects[i].Get(); slot && slot->ContainsScreenPoint(pointer))
            return static_cast<int>(i);
    return -1;
}

// Takes the perk of a slot in hand when it is ready and in stock.
void CameraController::PickPerk(const Node& node, int slot) {
    if (slot < 0) return;
    const auto i = static_cast<size_t>(slot);
    const bool ready = i < node.abilityTimers.size() && node.abilityTimers[i] <= 0;
    if (!ready || MyPlayerPrefs::GetInt(PrefKeys::Perk(slot)) < 1) return;
    selectedPerk = slot;
    ml::RectTransform* rect = node.perkRects[i].Get();
    if (ml::Image* hover = node.hoverPerk.Get(); hover && rect && rect->transform()->GetChildCount() > 0)
        if (auto* icon = rect->transform()->GetChild(0)->GetGameObject()->GetComponent<ml::Image>())
            hover->sprite = icon->sprite;
}

// The target under the pointer, painted while it can take the perk in hand.
void CameraController::AimPerk(Vector2 pointer) {
    Tile* under = TileAtScreenPoint(pointer);
    if (under && under->isEnabled) {
        if (under != deltaHighlightedTile.Get() &&
            Perks::CanTarget(static_cast<Perk>(selectedPerk), under->team == PlayerTeam())) {
            under->HighlightTile();
            ClearPerkTarget();
            deltaHighlightedTile = under;
        }
    } else {
        ClearPerkTarget();
    }
}

void CameraController::FollowWithPerk(const Node& node, Vector2 pointer) {
    if (ml::Image* hover = node.hoverPerk.Get()) {
        if (!hover->gameObject()->activeSelf()) hover->gameObject()->SetActive(true);
        if (auto* rt = hover->GetComponent<ml::RectTransform>()) rt->SetScreenPosition(pointer);
    }
}

void CameraController::PutPerkBack(const Node& node) {
    if (ml::GameObject* panel = node.perksUI.Get()) panel->SetActive(true);
    if (ml::Image* hover = node.hoverPerk.Get()) hover->gameObject()->SetActive(false);
    ClearPerkTarget();
    selectedPerk = -1;
    perkArmed_ = false;
}

void CameraController::ConsumePerk(int p, Vector2 mousePos) {
    if (p < 0 || p >= Perks::kCount) return;
    const Perk perk = static_cast<Perk>(p);
    Perks::Take(perk);
    if (Tile* t = deltaHighlightedTile.Get()) {
        const Vector3 drop = ScreenToWorld(mousePos);
        if (Node* node = Node::instance.Get()) node->replay.OnPerk(*node, p, *t, drop);
        Perks::Apply(perk, *t, drop);
    }
}
