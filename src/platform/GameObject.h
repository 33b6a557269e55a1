#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Transform.h"

namespace ml {

// A node of the scene: name, active flag, transform and components. Objects are owned by the
// engine; create them with GameObject::Create (in the current scene) or
// Engine::CreateTemplate (kept outside every scene, for Instantiate).
class GameObject : public Object {
public:
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // A new object in the current scene (or under `parent`, in the parent's scene/template).
    static GameObject* Create(const std::string& name, Transform* parent = nullptr);
    // The first active, not destroyed scene object with this name, or nullptr.
    static GameObject* Find(const std::string& name);

    std::string name;
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const;
    // Activating an object wakes components that have not had Awake yet.
    void SetActive(bool active);
    bool IsTemplate() const { return isTemplate_; }
    bool KeepsAcrossScenes() const;

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    // Adds an already built component (template loading, cloning).
    Component* Attach(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (!c->IsDestroyed())
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // Depth first, this object first, children in order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* c : transform_.Children())
            if (T* t = c->GetGameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* g = this; g;
             g = g->transform_.GetParent() ? g->transform_.GetParent()->GetGameObject() : nullptr)
            if (T* t = g->GetComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->IsDestroyed())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

private:
    friend class Engine;
    friend class Transform;
    GameObject();
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (IsDestroyed() || (!includeInactive && !activeSelf_)) return;
        for (auto& c : components_)
            if (!c->IsDestroyed())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (Transform* c : transform_.Children())
            c->GetGameObject()->CollectInChildren(out, includeInactive);
    }
    void OnParentChanged();

    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    // ActiveInHierarchy is asked for every component every frame; the answer (own flag and every
    // parent's) is kept until this object or one above it is activated, deactivated or re-parented,
    // which forgets it for that subtree only. A kept answer always has a kept answer above it, so
    // forgetting stops at the first object that knows nothing.
    bool ActiveFlagsInHierarchy() const;
    void ForgetActiveInSubtree();
    mutable bool activeKnown_ = false;
    mutable bool activeCached_ = false;
    bool activeSelf_ = true;
    bool isTemplate_ = false;
    bool dontDestroyOnLoad_ = false;
    size_t engineIndex_ = 0;
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}

}  // namespace ml
