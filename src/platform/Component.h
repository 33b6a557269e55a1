#pragma once

#include <memory>
#include <string>
#include <type_traits>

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
    // False for types that keep the empty Update: the engine leaves them out of its update pass.
    virtual bool HasUpdate() const { return true; }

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

// Whether T (or a base between it and Component) declares its own Update. An Update the check
// cannot see (not public) counts as declared, so nothing is ever left out of the update pass wrongly.
template <class T, class = void>
struct DeclaresUpdate : std::true_type {};
template <class T>
struct DeclaresUpdate<T, std::enable_if_t<std::is_same_v<decltype(&T::Update), void (Component::*)()>>>
    : std::false_type {};

template <class Derived, class Base = Component>
class ComponentT : public Base {
public:
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    bool HasUpdate() const override { return DeclaresUpdate<Derived>::value; }
};

}  // namespace ml
