#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/Assert.h"

namespace ml {

class Object;

// Index + generation into the object registry; index 0 is the empty id.
struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool operator==(const ObjectId&) const = default;
    explicit operator bool() const { return index != 0; }
    uint64_t Key() const { return (uint64_t(index) << 32) | generation; }
};

// Every scene object and component is registered here. A slot is freed when the engine
// frees its object; handles compare generations, so a stale handle resolves to nothing.
// An object marked destroyed resolves to nothing at once, before its memory is freed.
class ObjectRegistry {
public:
    static ObjectId Register(Object* object);
    // A slot that resolves to nothing until Bind gives it an object (cloning uses it so that
    // references inside a copied tree can point at copies that do not exist yet).
    static ObjectId Reserve();
    static void Bind(ObjectId id, Object* object);
    static void Unregister(ObjectId id);
    // Every handle read comes here (thousands a frame in a big battle): inline, and answered
    // from the slot alone, without touching the object's own memory.
    static Object* Resolve(ObjectId id) {
        if (id.index >= slotCount_) return nullptr;
        const Slot& s = slots_[id.index];
        return s.generation == id.generation && !s.destroyed ? s.object : nullptr;
    }
    static size_t LiveCount();

private:
    friend class Object;
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
        bool used = false;
        bool destroyed = false;  // marked destroyed, not yet freed
    };
    // The registry's slots as Resolve reads them; set again whenever the slots move. Plain
    // constants until the first object registers, so no start-up order can see them unset.
    static inline const Slot* slots_ = nullptr;
    static inline uint32_t slotCount_ = 0;
    struct Registry;
    static Registry& Reg();
    static void MarkDestroyed(ObjectId id);
};

// While a tree is being cloned, handles that are copied map ids of the source tree to the ids
// reserved for the copies; every other handle is copied as it is.
class CloneContext {
public:
    CloneContext();
    ~CloneContext();
    CloneContext(const CloneContext&) = delete;
    CloneContext& operator=(const CloneContext&) = delete;

    void Map(ObjectId from, ObjectId to) { map_[from.Key()] = to; }
    ObjectId Translate(ObjectId id) const {
        auto it = map_.find(id.Key());
        return it == map_.end() ? id : it->second;
    }
    static CloneContext* Active() { return active_; }

private:
    std::unordered_map<uint64_t, ObjectId> map_;
    CloneContext* previous_;
    static inline thread_local CloneContext* active_ = nullptr;
};

// Base of scene objects and components: owns a registry id. Copies get no id of their own
// until the engine registers them.
class Object {
public:
    Object() = default;
    Object(const Object&) {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    ObjectId GetInstanceId() const { return id_; }
    bool IsDestroyed() const { return destroyed_; }

private:
    friend class ObjectRegistry;
    friend class Engine;
    friend class GameObject;
    // From then on handles to it read as empty; its memory is freed later in the frame.
    void MarkDestroyed() {
        destroyed_ = true;
        ObjectRegistry::MarkDestroyed(id_);
    }
    ObjectId id_{};
    bool destroyed_ = false;
};

// A reference to a scene object or component that reads as empty once the target is destroyed.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}  // NOLINT
    Handle(T* target)
        : id_(target ? static_cast<const Object*>(target)->GetInstanceId() : ObjectId{}) {}  // NOLINT
    Handle(const Handle& o) : id_(Translate(o.id_)) {}
    Handle& operator=(const Handle& o) {
        id_ = Translate(o.id_);
        return *this;
    }
    Handle& operator=(T* target) { return *this = Handle(target); }

    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Handle(const Handle<U>& o) : id_(Translate(o.Id())) {}  // NOLINT

    T* Get() const { return static_cast<T*>(ObjectRegistry::Resolve(id_)); }
    // Dereferencing an empty handle is a programmer error: check with `if (handle)` or use Get().
    T* operator->() const {
        T* target = Get();
        ML_ASSERT(target, "dereferencing an empty handle");
        return target;
    }
    T& operator*() const {
        T* target = Get();
        ML_ASSERT(target, "dereferencing an empty handle");
        return *target;
    }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Handle& o) const { return id_ == o.id_; }
    bool operator==(const T* p) const { return Get() == p; }
    ObjectId Id() const { return id_; }
    void Reset() { id_ = {}; }

private:
    static ObjectId Translate(ObjectId id) {
        CloneContext* c = CloneContext::Active();
        return c ? c->Translate(id) : id;
    }
    ObjectId id_{};
};

// The live components of one kind in the order they registered (cameras, canvases): added in
// Awake, removed in OnDestroy; entries whose target has gone are dropped when listed.
template <class T>
class LiveList {
public:
    void Add(T* item) { items_.push_back(Handle<T>(item)); }
    // A destroyed item no longer resolves, so it is left for the next listing (or a sweep once
    // half the list is gone) instead of searched for: a battle frees many units' canvases a frame.
    void Remove(T* item) {
        if (item->IsDestroyed()) {
            if (++gone_ * 2 > items_.size()) Items();
            return;
        }
        Handle<T> h(item);
        for (auto it = items_.begin(); it != items_.end();) it = (*it == h) ? items_.erase(it) : it + 1;
    }
    void Clear() {
        items_.clear();
        gone_ = 0;
    }
    std::vector<T*> Items() {
        std::vector<T*> out;
        size_t kept = 0;
        for (auto& h : items_)
            if (T* t = h.Get()) {
                out.push_back(t);
                items_[kept++] = h;
            }
        items_.resize(kept);
        gone_ = 0;
        return out;
    }

private:
    std::vector<Handle<T>> items_;
    size_t gone_ = 0;
};

}  // namespace ml

template <class T>
struct std::hash<ml::Handle<T>> {
    size_t operator()(const ml::Handle<T>& h) const noexcept { return std::hash<uint64_t>()(h.Id().Key()); }
};
