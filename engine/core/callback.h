#pragma once
// Callback: one callable that may be called later (an ad's completion, a delayed answer), bound
// to an owner as event subscribers are. While the owner lives it runs; once the owner is destroyed
// it reads empty and calling it does nothing. With no owner it always runs.
//
//   engine::Callback<bool> done(this, [this](bool rewarded) { Grant(rewarded); });
//   ...
//   done.InvokeOnce(true);  // runs at most once, and only if `this` still lives
//
// Copies share the one callable. The callable may reset or replace the Callback that is running
// it, and may destroy its own owner.
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/object.h"

namespace engine {

namespace detail {
// Anything a Function can be made of, but a Callback itself: asking whether a Callback makes a
// Function would ask this again (the Callback is callable), so that is ruled out first.
template <class F, class Self, class Function>
concept MakesFunction = !std::is_same_v<std::remove_cvref_t<F>, Self> && std::is_constructible_v<Function, F>;
}  // namespace detail

template <class... Args>
class Callback {
public:
    using Function = std::function<void(Args...)>;

    Callback() = default;
    // Bound to nothing: runs whenever called.
    template <detail::MakesFunction<Callback, Function> F>
    Callback(F&& function) : Callback(nullptr, Function(std::forward<F>(function))) {}
    Callback(Object* owner, Function function)
        : _owned(owner != nullptr),
          _owner(owner),
          _function(function ? std::make_shared<const Function>(std::move(function)) : nullptr) {}

    // Whether calling it would run something: there is a callable and its owner, if any, lives.
    explicit operator bool() const { return _function && (!_owned || _owner); }

    // Runs it if it is there; gives whether it ran.
    bool operator()(Args... args) const {
        if (!*this) return false;
        // Held: the callable may reset this Callback while it runs.
        const std::shared_ptr<const Function> held = _function;
        (*held)(std::forward<Args>(args)...);
        return true;
    }

    // Runs it as operator() does and empties it first, so it runs at most once.
    bool InvokeOnce(Args... args) {
        if (!*this) {
            Reset();
            return false;
        }
        const std::shared_ptr<const Function> held = std::move(_function);
        Reset();
        (*held)(std::forward<Args>(args)...);
        return true;
    }

    void Reset() {
        _function.reset();
        _owner.Reset();
        _owned = false;
    }

    // The owner while it lives; null when it is gone or there is none.
    Object* owner() const { return _owner.get(); }

private:
    bool _owned = false;
    Ref<Object> _owner;
    std::shared_ptr<const Function> _function;
};

}  // namespace engine
