#include "platform/EventSystem.h"

#include <algorithm>
#include <cstdint>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/BitCast.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/GameObject.h"
#include "platform/Graphic.h"
#include "platform/Input.h"
#include "platform/Screen.h"

namespace ml {
namespace {

// A canvas inside another canvas is drawn in place, as part of the outer one.
bool HasCanvasAbove(const Canvas* canvas) {
    const Transform* p = canvas->transform()->GetParent();
    return p && p->GetGameObject()->GetComponentInParent<Canvas>() != nullptr;
}

// Everything the hit test reads, written down as a row of words: the screen size; each canvas
// that takes the pointer with the objects above it and its tree; and, when such a canvas lives
// in the world, the main camera. Per object: its id, destroyed and active flags, its components
// (id, destroyed, enabled, a graphic's raycastTarget) and its children; and, where the subtree
// holds a graphic that can take a hit, the transform's change stamp and the fields of its layout
// rectangle and canvas. A subtree without such a graphic leaves out its geometry, so that the
// strength bar's segments resizing every frame count as no change.
//
// Each frame the description is made again and compared with the kept one word by word; from the
// first difference on, the new words replace the old ones. While nothing differs, a hit test at
// the same point gives the same answer. Describing reads plain fields: a component's type is
// looked up when its words are first written and read back from them afterwards (its id, which
// comes first, has just matched then).
class InterfaceWatch {
public:
    // Brings the description up to date; whether anything differed (always, the first time).
    bool Update() {
        ListCanvases();
        at_ = 0;
        writing_ = words_.empty();
        Describe();
        if (!writing_ && at_ != words_.size()) {  // the description got shorter
            words_.resize(at_);
            writing_ = true;
        }
        return writing_;
    }

private:
    enum Kind : uint32_t { kOther, kRect, kGraphic, kCanvas };

    // The canvas registry's version guards the pointers: none of them has been freed while it
    // stays the same.
    void ListCanvases() {
        if (canvasesVersion_ == Canvas::RegistryVersion() && listed_) return;
        canvases_ = Canvas::All();
        canvasesVersion_ = Canvas::RegistryVersion();
        listed_ = true;
    }

    // Compares a word with the kept one, or from the first difference on, writes it in its place.
    // Kept inline: comparing is what nearly every frame does, word after word.
    [[gnu::always_inline]] void Put(uint32_t w) {
        if (!writing_ && at_ < words_.size() && words_[at_] == w) [[likely]] {
            ++at_;
            return;
        }
        Write(w);
    }
    [[gnu::noinline]] void Write(uint32_t w) {
        if (!writing_) {
            words_.resize(at_);
            writing_ = true;
        }
        words_.push_back(w);
        at_ = words_.size();
    }
    void Put(bool b) { Put(uint32_t{b}); }
    void Put(int i) { Put(static_cast<uint32_t>(i)); }
    void Put(float f) { Put(ml::BitCast<uint32_t>(f)); }
    void Put(Vector2 v) {
        Put(v.x);
        Put(v.y);
    }
    void Put(uint64_t v) {
        Put(static_cast<uint32_t>(v));
        Put(static_cast<uint32_t>(v >> 32));
    }
    void Put(ObjectId id) {
        Put(id.index);
        Put(id.generation);
    }
    // The kept word that comes next (read only while comparing).
    uint32_t Kept() const { return at_ < words_.size() ? words_[at_] : ~0u; }

    // Casting every component on each new description would cost about as much as the hit test
    // itself; the few concrete types seen are remembered instead.
    static uint32_t KindOf(const Component* c) {
        static std::vector<std::pair<const std::type_info*, uint32_t>> known;
        const std::type_info* type = &typeid(*c);
        for (const auto& [t, kind] : known)
            if (t == type) return kind;
        uint32_t kind = kOther;
        if (dynamic_cast<const RectTransform*>(c))
            kind = kRect;
        else if (dynamic_cast<const Graphic*>(c))
            kind = kGraphic;
        else if (dynamic_cast<const Canvas*>(c))
            kind = kCanvas;
        known.emplace_back(type, kind);
        return kind;
    }

    void Describe() {
        Put(Screen::width);
        Put(Screen::height);
        world_ = false;
        for (const Canvas* c : canvases_) {
            if (!c->receivesPointer) continue;  // labels on the map come and go with the units
            const bool on = c->IsActiveAndEnabled();
            Put(c->GetInstanceId());
            Put(on);
            if (!on) continue;
            Put(c->sortingOrder);
            Put(static_cast<uint32_t>(c->renderMode));
            DescribeAbove(c->gameObject());
            // Decided by the components above, whose words have just been compared or written.
            const bool nested = writing_ ? HasCanvasAbove(c) : Kept() != 0;
            Put(nested);
            bool live = false;
            if (!nested) DescribeTree(c->gameObject(), live);
        }
        // Rectangles of a world canvas reach the screen through the main camera.
        Put(world_);
        if (world_) {
            const Camera* cam = Camera::main();
            Put(cam != nullptr);
            if (cam) {
                Put(cam->GetInstanceId());
                Put(cam->transform()->GetWorldVersion());
                Put(cam->orthographicSize);
            }
        }
    }

    // The objects above a canvas, in full: their masks and rectangles clip and place it.
    void DescribeAbove(const GameObject* g) {
        uint32_t depth = 0;
        for (const Transform* t = g->transform().GetParent(); t; t = t->GetParent()) ++depth;
        Put(depth);
        for (const Transform* t = g->transform().GetParent(); t; t = t->GetParent()) {
            bool hits = false;
            const size_t block = DescribeComponents(t->GetGameObject(), hits);
            DescribeGeometry(t->GetGameObject(), block);
        }
    }

    // `live` tells the caller whether this subtree holds a graphic that can take a hit.
    void DescribeTree(const GameObject* g, bool& live) {
        live = false;
        const size_t block = DescribeComponents(g, live);
        if (g->IsDestroyed() || !g->activeSelf()) {  // nothing here or below takes a hit
            live = false;
            return;
        }
        const auto& children = g->transform().Children();
        Put(static_cast<uint32_t>(children.size()));
        for (const Transform* child : children) {
            bool childLive = false;
            DescribeTree(child->GetGameObject(), childLive);
            live = live || childLive;
        }
        Put(live);
        if (live) DescribeGeometry(g, block);
    }

    // Words per object before its components, and per component up to its kind.
    static constexpr size_t kObjectWords = 5;
    static constexpr size_t kComponentWords = 5;

    // Id and flags of the object and of each component; `hits` is set when one of them is a
    // graphic that takes hits. Returns where the object's words begin.
    size_t DescribeComponents(const GameObject* g, bool& hits) {
        const size_t block = at_;
        Put(g->GetInstanceId());
        Put(g->IsDestroyed());
        Put(g->activeSelf());
        const auto& components = g->Components();
        Put(static_cast<uint32_t>(components.size()));
        for (const auto& owned : components) {
            const Component* c = owned.get();
            Put(c->GetInstanceId());
            Put(c->IsDestroyed());
            Put(c->enabled);
            const uint32_t kind = writing_ ? KindOf(c) : Kept();
            Put(kind);
            if (kind == kGraphic) {
                const bool target = static_cast<const Graphic*>(c)->raycastTarget;
                Put(target);
                hits = hits || (target && c->enabled && !c->IsDestroyed());
            }
        }
        return block;
    }

    // Where the object's rectangle lies: its transform's stamp, its layout and its canvas. The
    // components' kinds are read back from the words DescribeComponents gave the object.
    void DescribeGeometry(const GameObject* g, size_t block) {
        Put(g->transform().GetVersion());
        size_t kindAt = block + kObjectWords + kComponentWords - 1;
        for (const auto& owned : g->Components()) {
            const Component* c = owned.get();
            const uint32_t kind = words_[kindAt];
            kindAt += kComponentWords + (kind == kGraphic ? 1 : 0);
            if (kind == kRect) {
                const auto* rt = static_cast<const RectTransform*>(c);
                Put(rt->anchorMin);
                Put(rt->anchorMax);
                Put(rt->pivot);
                Put(rt->anchoredPosition);
                Put(rt->sizeDelta);
            } else if (kind == kCanvas) {
                const auto* canvas = static_cast<const Canvas*>(c);
                Put(static_cast<uint32_t>(canvas->renderMode));
                Put(canvas->referenceResolution);
                Put(canvas->matchWidthOrHeight);
                world_ = world_ || canvas->IsWorldSpace();
            }
        }
    }

    std::vector<uint32_t> words_;
    size_t at_ = 0;         // the next word to compare or write
    bool writing_ = false;  // the description differed: the rest is written anew
    bool world_ = false;    // a graphic that can take a hit lies in a world canvas
    std::vector<Canvas*> canvases_;
    uint64_t canvasesVersion_ = 0;
    bool listed_ = false;
};

struct State {
    Handle<GameObject> hovered;              // hit object of the last frame
    std::vector<Handle<Component>> entered;  // handlers that got Enter and no Exit yet
    Handle<GameObject> press;                // object that took the current press
    Handle<GameObject> selected;
    bool overUI = false;
    bool dragging = false;
    Vector2 pressPosition;
    Vector2 lastPosition;
    bool hasLastPosition = false;
    // The hit test of the frame is redone only when its answer can differ from the last one.
    InterfaceWatch watch;
    Vector2 hitPosition;  // where the last hit test looked
    bool hasHit = false;
    uint64_t hitTests = 0;
};

State& S() {
    static State s;
    return s;
}

// Parts of a graphic clipped away by a RectMask above it (scrolled-out list rows) take no hits.
bool InsideMasks(const Graphic* g, Vector2 screen) {
    for (const Transform* t = &g->gameObject()->transform(); t; t = t->GetParent()) {
        const GameObject* o = t->GetGameObject();
        if (auto* mask = o->GetComponent<RectMask>(); mask && mask->enabled)
            if (auto* rt = o->GetComponent<RectTransform>(); rt && !rt->ContainsScreenPoint(screen))
                return false;
    }
    return true;
}

// The topmost hit graphic of an outermost canvas and everything nested in it.
Graphic* RaycastCanvas(Canvas* canvas, Vector2 screen) {
    std::vector<Graphic*> graphics = canvas->gameObject()->GetComponentsInChildren<Graphic>();
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
        Graphic* g = *it;
        if (!g->raycastTarget || !g->enabled) continue;
        auto* rt = g->GetComponent<RectTransform>();
        if (!rt || !rt->ContainsScreenPoint(screen)) continue;
        if (!InsideMasks(g, screen)) continue;
        return g;
    }
    return nullptr;
}

template <class I>
std::vector<I*> HandlersOn(const GameObject* g) {
    std::vector<I*> out;
    for (auto& c : g->Components())
        if (!c->IsDestroyed() && c->enabled)
            if (auto* h = dynamic_cast<I*>(c.get())) out.push_back(h);
    return out;
}

// The first object from `g` up through its parents that carries a handler of type I.
template <class I>
GameObject* HandlerObject(GameObject* g) {
    for (; g; g = g->transform().GetParent() ? g->transform().GetParent()->GetGameObject() : nullptr)
        if (!HandlersOn<I>(g).empty()) return g;
    return nullptr;
}

// Handler components of `g` that still live when their turn comes: an earlier handler may
// destroy the object or disable a later one.
template <class Fn>
void SendPointer(GameObject* g, Fn&& fn) {
    if (!g) return;
    std::vector<Handle<Component>> targets;
    for (auto* h : HandlersOn<IPointerHandler>(g)) targets.emplace_back(dynamic_cast<Component*>(h));
    for (auto& t : targets)
        if (Component* c = t.Get(); c && c->enabled)
            if (auto* h = dynamic_cast<IPointerHandler*>(c)) fn(*h);
}

// Every pointer handler component on `g` and its parents (enter/exit follow the whole chain,
// so moving from a control onto its child does not leave the control).
std::vector<Handle<Component>> HandlerChain(GameObject* g) {
    std::vector<Handle<Component>> out;
    for (; g; g = g->transform().GetParent() ? g->transform().GetParent()->GetGameObject() : nullptr)
        for (auto* h : HandlersOn<IPointerHandler>(g)) out.emplace_back(dynamic_cast<Component*>(h));
    return out;
}

void SetSelected(GameObject* object) {
    State& s = S();
    GameObject* old = s.selected.Get();
    if (old == object) return;
    s.selected = object;
    if (old)
        for (auto* h : HandlersOn<ISelectHandler>(old)) h->OnDeselect();
    if (object && s.selected.Get() == object)
        for (auto* h : HandlersOn<ISelectHandler>(object)) h->OnSelect();
}

void UpdateHover(GameObject* hit, const PointerEventData& data) {
    State& s = S();
    std::vector<Handle<Component>> now = hit ? HandlerChain(hit) : std::vector<Handle<Component>>{};
    auto contains = [](const std::vector<Handle<Component>>& v, const Handle<Component>& h) {
        return std::find(v.begin(), v.end(), h) != v.end();
    };
    std::vector<Handle<Component>> before;
    before.swap(s.entered);
    for (auto& h : before)
        if (!contains(now, h))
            if (auto* p = dynamic_cast<IPointerHandler*>(h.Get())) p->OnPointerExit(data);
    for (auto& h : now)
        if (!contains(before, h))
            if (auto* p = dynamic_cast<IPointerHandler*>(h.Get())) p->OnPointerEnter(data);
    s.entered = std::move(now);
    s.hovered = hit;
}

// Whether the hit test at `pos` can answer differently from the last one: the pointer moved, a
// button or the wheel was used, or anything the test reads changed.
bool HitTestNeeded(Vector2 pos) {
    State& s = S();
    bool needed = !s.hasHit || pos != s.hitPosition || Input::mouseScrollDelta() != 0;
    for (int button = 0; button < 3 && !needed; ++button)
        needed = Input::GetMouseButtonDown(button) || Input::GetMouseButtonUp(button);
    // Always brought up to date, so that the next still frame compares with this one.
    return s.watch.Update() || needed;
}

}  // namespace

Graphic* EventSystem::Raycast(Vector2 screen) {
    std::vector<Canvas*> canvases = Canvas::All();
    std::vector<Canvas*> order;
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
        if (!(*it)->IsWorldSpace()) order.push_back(*it);
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
        if ((*it)->IsWorldSpace()) order.push_back(*it);
    for (Canvas* c : order) {
        if (!c->receivesPointer || !c->IsActiveAndEnabled() || HasCanvasAbove(c)) continue;
        if (Graphic* g = RaycastCanvas(c, screen)) return g;
    }
    return nullptr;
}

void EventSystem::Process() {
    State& s = S();

    Vector2 pos = Input::mousePosition().XY();
    PointerEventData data;
    data.position = pos;
    data.delta = s.hasLastPosition ? pos - s.lastPosition : Vector2{};
    s.lastPosition = pos;
    s.hasLastPosition = true;

    // A selection whose object was hidden or destroyed loses the focus.
    if (GameObject* sel = s.selected.Get(); sel && !sel->ActiveInHierarchy()) SetSelected(nullptr);
    if (!s.selected && s.selected.Id()) s.selected.Reset();

    GameObject* hit = nullptr;
    if (HitTestNeeded(pos)) {
        Graphic* hitGraphic = Raycast(pos);
        hit = hitGraphic ? hitGraphic->gameObject() : nullptr;
        s.hitPosition = pos;
        s.hasHit = true;
        ++s.hitTests;
        s.overUI = hit != nullptr;
        data.pointerEnter = hit;
        UpdateHover(hit, data);
    } else {
        // Same point, same interface: the same object, and the same handlers entered.
        hit = s.hovered.Get();
        data.pointerEnter = hit;
    }

    if (Input::GetMouseButtonDown(0)) {
        s.pressPosition = pos;
        s.dragging = false;
        data.pressPosition = pos;
        GameObject* target = hit ? HandlerObject<IPointerHandler>(hit) : nullptr;
        SetSelected(hit ? HandlerObject<ISelectHandler>(hit) : nullptr);
        s.press = target;
        data.pointerPress = target;
        SendPointer(target, [&](IPointerHandler& h) { h.OnPointerDown(data); });
    } else if (Input::GetMouseButton(0) && s.press) {
        if (data.delta.SqrMagnitude() > 0) {
            s.dragging = true;
            data.pressPosition = s.pressPosition;
            data.pointerPress = s.press.Get();
            data.dragging = true;
            SendPointer(s.press.Get(), [&](IPointerHandler& h) { h.OnDrag(data); });
        }
    }

    if (Input::GetMouseButtonUp(0)) {
        GameObject* pressed = s.press.Get();
        data.pressPosition = s.pressPosition;
        data.pointerPress = pressed;
        data.dragging = s.dragging;
        s.press.Reset();
        s.dragging = false;
        if (pressed) {
            SendPointer(pressed, [&](IPointerHandler& h) { h.OnPointerUp(data); });
            // The hit test is redone: the up handlers may have changed what is under the pointer.
            Graphic* upGraphic = Raycast(pos);
            GameObject* over = upGraphic ? HandlerObject<IPointerHandler>(upGraphic->gameObject()) : nullptr;
            if (over && over == pressed)
                SendPointer(pressed, [&](IPointerHandler& h) { h.OnPointerClick(data); });
        }
    }

    if (GameObject* sel = s.selected.Get())
        for (auto* h : HandlersOn<ISelectHandler>(sel)) {
            h->OnUpdateSelected();
            if (s.selected.Get() != sel) break;  // Enter or the handler itself dropped the focus
        }
}

bool EventSystem::IsPointerOverUI() {
    return S().overUI;
}
GameObject* EventSystem::ObjectUnderPointer() {
    return S().hovered.Get();
}
GameObject* EventSystem::PressedObject() {
    return S().press.Get();
}
GameObject* EventSystem::GetSelectedGameObject() {
    return S().selected.Get();
}
void EventSystem::SetSelectedGameObject(GameObject* object) {
    SetSelected(object);
}

uint64_t EventSystem::HitTestCount() {
    return S().hitTests;
}

void EventSystem::Reset() {
    S() = State{};
}

}  // namespace ml
