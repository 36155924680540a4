#pragma once
// GameObject: a name, a tag, a layer, an active flag, a transform and components.
// Objects are owned by their world; the hierarchy is kept by their transforms.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace engine {

class Component;
class Scene;
class World;

class GameObject final : public Object {
public:
    GameObject(World& world, Scene* scene, std::string name);
    ~GameObject() override;

    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    const std::string& tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return _tag == tag; }
    int layer() const { return _layer; }
    void SetLayer(int layer) { _layer = layer; }

    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const { return _activeInHierarchy; }
    // Runs the enable or disable hooks of every component that starts or stops being active.
    void SetActive(bool active);

    Transform& transform() { return _transform; }
    const Transform& transform() const { return _transform; }
    World& world() const { return *_world; }
    // The scene of the hierarchy's root.
    Scene* scene() const;
    bool destroyed() const { return _destroyed; }

    template <class T, class... A>
    T* AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }

    template <class T>
    T* GetComponent() const {
        for (auto& c : _components)
            if (auto* t = As<T>(c.get()); t && Live(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : _components)
            if (auto* t = As<T>(c.get()); t && Live(c.get())) out.push_back(t);
    }
    // Depth first in child order, this object first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) {
        if (!includeInactive && !_activeInHierarchy) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (int i = 0; i < _transform.childCount(); ++i)
            if (T* t = _transform.GetChild(i)->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) {
        if (!includeInactive && !_activeInHierarchy) return;
        GetComponents<T>(out);
        for (int i = 0; i < _transform.childCount(); ++i)
            _transform.GetChild(i)->gameObject().GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() {
        for (Transform* t = &_transform; t; t = t->parent())
            if (T* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }

    size_t componentCount() const { return _components.size(); }
    Component* componentAt(size_t i) const { return _components[i].get(); }

private:
    friend class World;
    friend class Transform;
    friend class Component;
    // The cast of a search. A component of a final class is that class exactly: one type comparison
    // instead of a walk of the class hierarchy (searches up a tower or over a row of blades make
    // thousands a frame). Otherwise the component's kind is looked at first when T has one
    // (component.h), so only a candidate is cast.
    template <class T, class C>
    static T* As(C* c) {
        if constexpr (std::is_final_v<T> && std::is_base_of_v<Component, T>) {
            return c && typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
        } else {
            if constexpr (requires { T::kKind; })
                if (c->kind() != T::kKind) return nullptr;
            return dynamic_cast<T*>(c);
        }
    }
    void Attach(std::unique_ptr<Component> c);
    static bool Live(const Component* c);
    void RefreshActive(bool parentActive);

    World* _world;
    Scene* _scene;  // only meaningful on roots
    std::string _name;
    std::string _tag = "Untagged";
    int _layer = 0;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _destroyed = false;
    bool _held = false;  // built by a template or a scene: hooks wait until it is whole
    size_t _worldIndex = 0;
    Transform _transform;
    std::vector<std::unique_ptr<Component>> _components;
};

}  // namespace engine
