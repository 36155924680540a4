#pragma once
// Objects and the weak references between them. Every object carries a life token; a Ref holds a
// weak copy of it and reads as empty once the object is destroyed, so nothing dangles.
#include <cassert>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace engine {

class Object {
public:
    Object() : _life(std::make_shared<char>(0)) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // False from the moment the object is destroyed (before its memory goes).
    bool alive() const { return _life != nullptr; }

protected:
    // Ends the object's life: every Ref to it reads empty from now on.
    void EndLife() { _life.reset(); }

private:
    std::shared_ptr<char> _life;
    template <class T>
    friend class Ref;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : _ptr(target) {
        if (target) _life = static_cast<const Object*>(target)->_life;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : _ptr(other._ptr), _life(other._life) {}

    T* get() const { return _life.expired() ? nullptr : _ptr; }
    T* operator->() const {
        T* p = get();
        assert(p && "dereferenced an empty or stale Ref");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    void Reset() {
        _ptr = nullptr;
        _life.reset();
    }

    friend bool operator==(const Ref& a, std::nullptr_t) { return !a; }
    template <class U>
    friend bool operator==(const Ref& a, const Ref<U>& b) {
        return a.get() == b.get();
    }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    T* _ptr = nullptr;
    std::weak_ptr<char> _life;
    template <class U>
    friend class Ref;
};

}  // namespace engine
