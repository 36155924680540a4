#pragma once
// Tweens: a value carried from where it is to where it should be over time, eased, looped and
// chained. The game starts them from components and UI code:
//
//   engine::tween::Scale(text->transform(), 1.4f, 0.25f)
//       .Then(engine::tween::Scale(text->transform(), 1.0f, 0.25f));
//
// Index: targets · the handle · transform tweens · value tweens · kill by target.
//
// How a tween lives (the rules the game relies on):
// - It runs in the Tweens phase of its target's world (TweenManager), by the frame's game time,
//   or by real time after SetUpdate(true); a time scale of 0 freezes only the former.
// - It reads its start value when it begins: after its delay, or when the tween it follows
//   completes. So a chain starts from where the previous tween ended.
// - After a delay d and a duration D the value is exactly the start at d and exactly the end at
//   d + D; loops repeat the duration, the delay is waited once.
// - In a step, callbacks run in this order: OnUpdate, OnStepComplete (once per loop ended),
//   OnComplete. By OnComplete the tween is no longer active and the tweens that follow it (Then)
//   are playing; they take their first step later in the same pass, by the time left over, so a
//   chain lasts the sum of its durations. A callback may start, kill or complete any tween, its
//   own target's included; a tween started from a callback takes its first step next frame.
// - Kill(false) stops it where it is, with no callback; the tweens that follow it are killed too
//   (a chain that is cut does not go on). Kill(true) and Complete() jump to the end value, run
//   OnUpdate and OnComplete (not OnStepComplete), and start the followers. A tween that loops
//   forever completes at the end of its current loop.
// - A tween whose target is destroyed dies silently at its next step: no callback runs, and its
//   followers are dropped with it.
// - A callback given with an owner is dropped once the owner is destroyed, even within the step in
//   which it would have run (another callback may destroy the owner), and even while the target
//   lives on. A component that tweens another object binds its callbacks to itself, as it does
//   its event subscriptions, so they never reach it once it is gone.
// - A handle goes stale when its tween is killed or finished (or its world is gone); every
//   operation on a stale or empty handle does nothing.
#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/tween/ease.h"

namespace engine {
class World;
}

namespace engine::tween {

class TweenManager;

enum class LoopType {
    Restart,      // every loop runs from the start value again
    Yoyo,         // every other loop runs backwards
    Incremental,  // every loop goes on from where the last one ended, by the same change
};

enum class RotateMode {
    Fast,           // the shortest way to the target orientation
    FastBeyond360,  // the euler angles themselves are carried, so 0 -> 720 turns twice
    WorldAxisAdd,   // turns by the angles around the axes of the tween's space (world, or parent)
    LocalAxisAdd,   // turns by the angles around the object's own axes, as far as they say
};

// ---------------------------------------------------------------- targets

// What a tween is bound to: its life decides the tween's, its world runs it. A transform's
// target is its game object.
struct Target {
    Target(GameObject& gameObject) : object(&gameObject), world(&gameObject.world()) {}
    Target(Component& component) : object(&component), world(&component.world()) {}
    Target(Transform& transform) : Target(transform.gameObject()) {}
    Target(World& world, Object& object) : object(&object), world(&world) {}

    Object* object;
    World* world;
};

// ---------------------------------------------------------------- the handle

class Tween {
public:
    // An empty handle: every operation does nothing.
    Tween() = default;

    Tween& SetEase(Ease ease);
    // Waited once, before the first loop; only before the tween has begun.
    Tween& SetDelay(float seconds);
    // -1 loops forever.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // On real time, untouched by the time scale.
    Tween& SetUpdate(bool unscaled = true);
    // The end value is taken as a change from the start value (rotations by AxisAdd always are).
    Tween& SetRelative(bool relative = true);

    Tween& OnComplete(std::function<void()> callback);
    Tween& OnUpdate(std::function<void()> callback);
    Tween& OnStepComplete(std::function<void()> callback);
    // Bound to `owner`: once the owner is destroyed the callback never runs again, while the tween
    // itself goes on as long as its target lives. A null owner binds it to nothing.
    Tween& OnComplete(Object* owner, std::function<void()> callback);
    Tween& OnUpdate(Object* owner, std::function<void()> callback);
    Tween& OnStepComplete(Object* owner, std::function<void()> callback);

    // `next` waits and begins when this tween completes; gives `next`, so
    // a.Then(b).Then(c) plays a, b, c in turn. Calling it on one tween twice starts both followers
    // together. A `next` that had begun starts over.
    Tween Then(Tween next);

    Tween& Pause();
    Tween& Play();
    void Kill(bool complete = false);
    void Complete();

    // Not killed, not finished, target alive (delayed, paused and waiting tweens are active).
    bool IsActive() const;
    // Active, not paused and not waiting for the tween it follows.
    bool IsPlaying() const;

    friend bool operator==(const Tween& a, const Tween& b) {
        return a._manager == b._manager && a._index == b._index && a._generation == b._generation;
    }

private:
    friend class TweenManager;
    Tween(TweenManager* manager, uint32_t index, uint32_t generation);

    Ref<TweenManager> _manager;
    uint32_t _index = 0;
    uint32_t _generation = 0;
};

// ---------------------------------------------------------------- transform tweens

// World position.
Tween Move(Transform& transform, const glm::vec3& to, float duration);
Tween MoveX(Transform& transform, float to, float duration);
Tween MoveY(Transform& transform, float to, float duration);
Tween MoveZ(Transform& transform, float to, float duration);
Tween LocalMove(Transform& transform, const glm::vec3& to, float duration);
Tween LocalMoveX(Transform& transform, float to, float duration);
Tween LocalMoveY(Transform& transform, float to, float duration);
Tween LocalMoveZ(Transform& transform, float to, float duration);

// To `to` in `numJumps` hops, each rising `jumpPower` above the straight line from start to end.
Tween Jump(Transform& transform, const glm::vec3& to, float jumpPower, int numJumps, float duration);
Tween LocalJump(Transform& transform, const glm::vec3& to, float jumpPower, int numJumps, float duration);

// Local scale.
Tween Scale(Transform& transform, float to, float duration);
Tween Scale(Transform& transform, const glm::vec3& to, float duration);
Tween ScaleX(Transform& transform, float to, float duration);
Tween ScaleY(Transform& transform, float to, float duration);
Tween ScaleZ(Transform& transform, float to, float duration);

// Euler angles in degrees, in the transform's convention (Y, then X, then Z).
Tween Rotate(Transform& transform, const glm::vec3& eulerDegrees, float duration, RotateMode mode = RotateMode::Fast);
Tween LocalRotate(Transform& transform, const glm::vec3& eulerDegrees, float duration,
                  RotateMode mode = RotateMode::Fast);

// ---------------------------------------------------------------- value tweens
// A value reached through a getter and a setter, bound to the object that holds it. The
// callbacks run only while the target lives, so they may hold a plain pointer to it; a class
// adds its own overload in one line, e.g.
//   Tween Color(Image& i, glm::vec4 c, float d) {
//       return Color(i, [&i] { return i.color; }, [&i](glm::vec4 v) { i.SetColor(v); }, c, d); }

Tween Color(Target target, std::function<glm::vec4()> get, std::function<void(glm::vec4)> set, const glm::vec4& to,
            float duration);
// The alpha alone; the colour's other channels are read back each step and left as they are.
Tween Fade(Target target, std::function<glm::vec4()> get, std::function<void(glm::vec4)> set, float alpha,
           float duration);
// A fill amount: the end and every value on the way stay within 0..1 (an overshooting ease too).
Tween Fill(Target target, std::function<float()> get, std::function<void(float)> set, float to, float duration);

namespace detail {
template <class T>
inline constexpr int kComponents = 0;
template <>
inline constexpr int kComponents<float> = 1;
template <>
inline constexpr int kComponents<glm::vec2> = 2;
template <>
inline constexpr int kComponents<glm::vec3> = 3;
template <>
inline constexpr int kComponents<glm::vec4> = 4;

inline glm::vec4 Widen(float v) { return {v, 0, 0, 0}; }
inline glm::vec4 Widen(const glm::vec2& v) { return {v, 0, 0}; }
inline glm::vec4 Widen(const glm::vec3& v) { return {v, 0}; }
inline glm::vec4 Widen(const glm::vec4& v) { return v; }
template <class T>
T Narrow(const glm::vec4& v) {
    if constexpr (std::is_same_v<T, float>) {
        return v.x;
    } else {
        return T(v);
    }
}

// `components` of the value are carried, `axes` says which of them this tween drives.
Tween Value(const char* caller, Target target, int components, uint8_t axes, bool clamp01,
            std::function<glm::vec4()> get, std::function<void(glm::vec4)> set, const glm::vec4& to, float duration);
}  // namespace detail

// A float, glm::vec2, glm::vec3 or glm::vec4, from what `get` gives to `to`.
template <class T>
Tween To(Target target, std::type_identity_t<std::function<T()>> get, std::type_identity_t<std::function<void(T)>> set,
         const T& to, float duration) {
    static_assert(detail::kComponents<T> > 0, "tween::To carries a float, glm::vec2, glm::vec3 or glm::vec4");
    constexpr int n = detail::kComponents<T>;
    if (!get || !set) return detail::Value("To", target, n, 0, false, nullptr, nullptr, {}, duration);
    if constexpr (n == 4) {
        return detail::Value("To", target, n, 0b1111, false, std::move(get), std::move(set), to, duration);
    } else {
        constexpr auto axes = static_cast<uint8_t>((1u << n) - 1);
        return detail::Value(
            "To", target, n, axes, false, [g = std::move(get)] { return detail::Widen(g()); },
            [s = std::move(set)](glm::vec4 v) { s(detail::Narrow<T>(v)); }, detail::Widen(to), duration);
    }
}

// ---------------------------------------------------------------- kill by target

// Every tween on `target` (waiting ones too). With `complete` each jumps to its end and completes,
// and its followers on the same target complete in their turn, so the target ends where its
// chains would have ended; tweens that those completions start anew keep running.
void Kill(Target target, bool complete = false);
bool IsTweening(Target target);

}  // namespace engine::tween
