/*
 * Ties components to their object and keeps the cached hierarchy-wide active flag in step with the
 * object's own flag and its parents'. A change rewrites the flags of the whole subtree first; then
 * the world is told, once for the tree.
 */
#include "engine/core/game_object.h"

#include "engine/core/component.h"
#include "engine/core/world.h"

namespace engine {

GameObject::GameObject(World& world, Scene* scene, std::string name)
    : _world(&world), _scene(scene), _name(std::move(name)), _transform(*this) {}

GameObject::~GameObject() = default;

Scene* GameObject::scene() const {
    const Transform* t = &_transform;
    while (t->parent()) t = t->parent();
    return t->gameObject()._scene;
}

bool GameObject::Live(const Component* c) { return !c->_gone; }

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // Owner and clock are set before the world hears of the component.
    raw->_gameObject = this;
    raw->_time = &_world->time();
    _components.push_back(std::move(c));
    _world->OnComponentAttached(raw);
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active || _destroyed) return;
    _activeSelf = active;
    // Under an inactive parent the cached flag is false before and after, so the world is not
    // called.
    const bool was = _activeInHierarchy;
    const Transform* p = _transform.parent();
    RefreshActive(p ? p->gameObject()._activeInHierarchy : true);
    if (was && !_activeInHierarchy) _world->DeactivateTree(this);
    if (!was && _activeInHierarchy) _world->ActivateTree(this);
}

void GameObject::RefreshActive(bool parentActive) {
    const bool now = parentActive && _activeSelf;
    _activeInHierarchy = now;
    _transform.SyncActiveSlot();
    for (int i = 0; i < _transform.childCount(); ++i) _transform.GetChild(i)->gameObject().RefreshActive(now);
}

}  // namespace engine
