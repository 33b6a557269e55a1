#include "platform/Object.h"

#include <cassert>

namespace ml {

struct ObjectRegistry::Registry {
    std::vector<Slot> slots = std::vector<Slot>(1);  // slot 0 stays empty
    std::vector<uint32_t> freeList;
    size_t live = 0;

    ObjectId Allocate(Object* object) {
        uint32_t index;
        if (!freeList.empty()) {
            index = freeList.back();
            freeList.pop_back();
        } else {
            index = static_cast<uint32_t>(slots.size());
            slots.emplace_back();
            slots_ = slots.data();
            slotCount_ = static_cast<uint32_t>(slots.size());
        }
        Slot& s = slots[index];
        s.object = object;
        s.used = true;
        s.destroyed = false;
        ++live;
        return {index, s.generation};
    }
};

// Never destroyed: objects still alive at exit (run-long managers, templates) unregister while
// other statics are torn down, in whatever order.
ObjectRegistry::Registry& ObjectRegistry::Reg() {
    static Registry* registry = new Registry();
    return *registry;
}

ObjectId ObjectRegistry::Register(Object* object) {
    ObjectId id = Reg().Allocate(object);
    object->id_ = id;
    return id;
}

ObjectId ObjectRegistry::Reserve() {
    return Reg().Allocate(nullptr);
}

void ObjectRegistry::Bind(ObjectId id, Object* object) {
    Registry& r = Reg();
    assert(id.index < r.slots.size() && r.slots[id.index].generation == id.generation);
    r.slots[id.index].object = object;
    r.slots[id.index].destroyed = object->destroyed_;
    object->id_ = id;
}

void ObjectRegistry::MarkDestroyed(ObjectId id) {
    Registry& r = Reg();
    if (!id || id.index >= r.slots.size()) return;
    Slot& s = r.slots[id.index];
    if (s.generation == id.generation) s.destroyed = true;
}

void ObjectRegistry::Unregister(ObjectId id) {
    Registry& r = Reg();
    if (!id || id.index >= r.slots.size()) return;
    Slot& s = r.slots[id.index];
    if (s.generation != id.generation || !s.used) return;
    s.object = nullptr;
    s.used = false;
    s.destroyed = false;
    ++s.generation;
    r.freeList.push_back(id.index);
    --r.live;
}

size_t ObjectRegistry::LiveCount() {
    return Reg().live;
}

CloneContext::CloneContext() : previous_(active_) {
    active_ = this;
}
CloneContext::~CloneContext() {
    active_ = previous_;
}

Object::~Object() {
    if (id_) ObjectRegistry::Unregister(id_);
}

}  // namespace ml
