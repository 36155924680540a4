#pragma once
// A weak reference to a component seen through one of its interfaces: how the player and the camera
// rig reach subsystems that sit above them (the buildings, the grass) without naming their classes.
// It reads as empty once the component is destroyed, like any engine::Ref.
#include <type_traits>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace Tarvek {

template <class I>
class ComponentLink {
public:
    // `provider` is a component that implements I; null clears the link.
    template <class T>
    void Set(T* provider) {
        static_assert(std::is_base_of_v<engine::Component, T> && std::is_base_of_v<I, T>,
                      "a link's provider is a component implementing its interface");
        _owner = provider;
        _interface = provider;
    }
    void Reset() {
        _owner.Reset();
        _interface = nullptr;
    }

    I* get() const { return _owner ? _interface : nullptr; }
    I* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    engine::Ref<engine::Component> _owner;
    I* _interface = nullptr;
};

}  // namespace Tarvek
