#pragma once

#include <memory>
#include <string>

#include "platform/Object.h"
#include "platform/Routine.h"

namespace ml {

class GameObject;
class Transform;
class FieldReader;

// Behaviour attached to a scene object. The engine calls, in this order:
//   Awake     once, when the component first exists in an active scene object (for a cloned
//             tree: after the whole copy exists);
//   Start     once, before the component's first Update (in the frame's start phase);
//   Update    every frame while the object is active in hierarchy and the component enabled;
//   OnDestroy once, when the component or its object is freed at the end of the frame.
// Derive through ComponentT<T> so the engine can copy the component when cloning a template.
class Component : public Object {
public:
    Component() = default;
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    ~Component() override;

    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDestroy() {}

    // Type name as registered for template files ("Tile"); empty for unregistered types.
    virtual std::string TypeName() const { return {}; }
    // Reads the component's fields from a template file; unknown fields are ignored.
    virtual void ReadFields(FieldReader& reader) { (void)reader; }
    virtual std::unique_ptr<Component> Clone() const = 0;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    bool enabled = true;
    bool IsActiveAndEnabled() const;
    bool HasStarted() const { return started_; }

    // Starts a timed routine owned by this component: its first step runs now; it ends by
    // itself or when this component is destroyed. Returns an id for StopRoutine.
    RoutineId StartCoroutine(Routine routine);
    void StopCoroutine(RoutineId id);
    void StopAllCoroutines();

    template <class T>
    T* GetComponent() const;

private:
    friend class GameObject;
    friend class Engine;
    GameObject* gameObject_ = nullptr;
    bool awoken_ = false;
    bool started_ = false;
    bool inUpdateList_ = false;
};

template <class Derived, class Base = Component>
class ComponentT : public Base {
public:
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

}  // namespace ml
