#include "platform/GameObject.h"

#include <algorithm>

#include "platform/Engine.h"

namespace ml {

GameObject::GameObject() {
    transform_.gameObject_ = this;
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(const std::string& name, Transform* parent) {
    return Engine::Get().CreateObject(name, parent);
}

GameObject* GameObject::Find(const std::string& name) {
    return Engine::Get().Find(name);
}

bool GameObject::ActiveInHierarchy() const {
    return ActiveFlagsInHierarchy() && !IsDestroyed();
}

bool GameObject::ActiveFlagsInHierarchy() const {
    if (!activeKnown_) {
        const Transform* parent = transform_.GetParent();
        activeCached_ = activeSelf_ && (!parent || parent->GetGameObject()->ActiveFlagsInHierarchy());
        activeKnown_ = true;
    }
    return activeCached_;
}

void GameObject::ForgetActiveInSubtree() {
    if (!activeKnown_) return;
    activeKnown_ = false;
    for (Transform* child : transform_.Children()) child->GetGameObject()->ForgetActiveInSubtree();
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    ForgetActiveInSubtree();
    transform_.StructureChanged();
    if (active && !isTemplate_ && ActiveInHierarchy()) Engine::Get().WakeSubtree(this);
}

bool GameObject::KeepsAcrossScenes() const {
    const Transform* t = &transform_;
    while (t->GetParent()) t = t->GetParent();
    return t->GetGameObject()->dontDestroyOnLoad_ || t->GetGameObject()->isTemplate_;
}

Component* GameObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->gameObject_ = this;
    components_.push_back(std::move(component));
    Engine::Get().OnComponentAttached(raw);
    return raw;
}

void GameObject::OnParentChanged() {
    ForgetActiveInSubtree();
    if (isTemplate_) return;
    auto& roots = Engine::Get().roots_;
    auto it = std::find(roots.begin(), roots.end(), this);
    if (transform_.GetParent()) {
        if (it != roots.end()) roots.erase(it);
    } else if (it == roots.end()) {
        roots.push_back(this);
    }
}

}  // namespace ml
