// The creation functions: each fills a TweenDef for the target's world.
#include "engine/tween/tween.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/tween/tween_manager.h"

namespace engine::tween {
namespace {

// Bit i drives component i of the vector, so a mask is matched against from, to and the live
// transform by position. Only the full kXYZ mask lets a step write the whole vector without
// reading the current one first.
constexpr uint8_t kX = 0b001, kY = 0b010, kZ = 0b100, kXYZ = 0b111;

// Every creation function ends here. Of makes the world's manager and its Tweens phase hook on
// first use; Create gives an empty handle if the object is no longer alive, and otherwise queues
// the tween for the next Update.
Tween Make(Target target, TweenDef def) {
    def.target = target.object;
    return TweenManager::Of(*target.world).Create(std::move(def));
}

// The start value is not read here but when the tween begins. The duration is passed on unchecked:
// Create turns a negative or NaN one into 0, with a warning.
Tween OfTransform(Transform& transform, Property property, const glm::vec4& to, uint8_t axes, float duration) {
    TweenDef def;
    def.property = property;
    def.transform = &transform;
    def.to = to;
    def.axes = axes;
    def.duration = duration;
    return Make(transform, std::move(def));
}

Tween JumpOf(Transform& transform, Property property, const glm::vec3& to, float jumpPower, int numJumps,
             float duration) {
    // The count multiplies the progress to find the current hop, so 0 would leave a flat slide
    // with no arc. With 2 jumps at eased progress 0.25, the hop phase is 0.5 and the lift is
    // jumpPower * 4 * 0.5 * 0.5, the full jumpPower.
    if (numJumps < 1) {
        log::Warning("Jump: {} is not a number of jumps; the tween makes one", numJumps);
        numJumps = 1;
    }
    TweenDef def;
    def.property = property;
    def.transform = &transform;
    def.to = glm::vec4(to, 0);
    def.duration = duration;
    def.jumpPower = jumpPower;
    def.jumps = numJumps;
    return Make(transform, std::move(def));
}

// The angles stay in degrees and the mode gives them their meaning once the tween begins. From a
// yaw of 30, an euler of (0, 90, 0) ends at yaw 90 with Fast but at 120 with either AxisAdd mode.
Tween RotateOf(Transform& transform, Property property, const glm::vec3& euler, float duration, RotateMode mode) {
    TweenDef def;
    def.property = property;
    def.transform = &transform;
    def.to = glm::vec4(euler, 0);
    def.duration = duration;
    def.rotateMode = mode;
    return Make(transform, std::move(def));
}

}  // namespace

Tween Move(Transform& t, const glm::vec3& to, float d) { return OfTransform(t, Property::Position, {to, 0}, kXYZ, d); }
// The zeros only fill the undriven places: from (5, 2, 7), a MoveX to 9 aims at (9, 2, 7). Each
// step rereads y and z, so a MoveY may run on the same transform at once.
Tween MoveX(Transform& t, float to, float d) { return OfTransform(t, Property::Position, {to, 0, 0, 0}, kX, d); }
Tween MoveY(Transform& t, float to, float d) { return OfTransform(t, Property::Position, {0, to, 0, 0}, kY, d); }
Tween MoveZ(Transform& t, float to, float d) { return OfTransform(t, Property::Position, {0, 0, to, 0}, kZ, d); }

Tween LocalMove(Transform& t, const glm::vec3& to, float d) {
    return OfTransform(t, Property::LocalPosition, {to, 0}, kXYZ, d);
}
Tween LocalMoveX(Transform& t, float to, float d) {
    return OfTransform(t, Property::LocalPosition, {to, 0, 0, 0}, kX, d);
}
Tween LocalMoveY(Transform& t, float to, float d) {
    return OfTransform(t, Property::LocalPosition, {0, to, 0, 0}, kY, d);
}
Tween LocalMoveZ(Transform& t, float to, float d) {
    return OfTransform(t, Property::LocalPosition, {0, 0, to, 0}, kZ, d);
}

// The lift is added to y in the space the tween writes: world y here, the parent's y for
// LocalJump.
Tween Jump(Transform& t, const glm::vec3& to, float jumpPower, int numJumps, float d) {
    return JumpOf(t, Property::Jump, to, jumpPower, numJumps, d);
}
Tween LocalJump(Transform& t, const glm::vec3& to, float jumpPower, int numJumps, float d) {
    return JumpOf(t, Property::LocalJump, to, jumpPower, numJumps, d);
}

// Each axis travels from its own start, so an uneven scale evens out only at the end: (1, 2, 1) to
// 3 passes (2, 2.5, 2) at half progress.
Tween Scale(Transform& t, float to, float d) { return OfTransform(t, Property::Scale, {to, to, to, 0}, kXYZ, d); }
Tween Scale(Transform& t, const glm::vec3& to, float d) { return OfTransform(t, Property::Scale, {to, 0}, kXYZ, d); }
Tween ScaleX(Transform& t, float to, float d) { return OfTransform(t, Property::Scale, {to, 0, 0, 0}, kX, d); }
Tween ScaleY(Transform& t, float to, float d) { return OfTransform(t, Property::Scale, {0, to, 0, 0}, kY, d); }
Tween ScaleZ(Transform& t, float to, float d) { return OfTransform(t, Property::Scale, {0, 0, to, 0}, kZ, d); }

Tween Rotate(Transform& t, const glm::vec3& eulerDegrees, float d, RotateMode mode) {
    return RotateOf(t, Property::Rotation, eulerDegrees, d, mode);
}
Tween LocalRotate(Transform& t, const glm::vec3& eulerDegrees, float d, RotateMode mode) {
    return RotateOf(t, Property::LocalRotation, eulerDegrees, d, mode);
}

Tween Color(Target target, std::function<glm::vec4()> get, std::function<void(glm::vec4)> set, const glm::vec4& to,
            float duration) {
    // All four components are driven, so the getter runs only to read the start. Nothing is
    // clamped: an overshooting ease can hand the setter channels outside 0..1.
    return detail::Value("Color", target, 4, 0b1111, false, std::move(get), std::move(set), to, duration);
}

Tween Fade(Target target, std::function<glm::vec4()> get, std::function<void(glm::vec4)> set, float alpha,
           float duration) {
    // Bit 3 is alpha. The mask is not the full one, so the getter runs at each step as well as at
    // the start, and must stay cheap.
    return detail::Value("Fade", target, 4, 0b1000, false, std::move(get), std::move(set), {0, 0, 0, alpha}, duration);
}

Tween Fill(Target target, std::function<float()> get, std::function<void(float)> set, float to, float duration) {
    // Tested before wrapping, because a lambda around an empty function is itself not empty: it
    // would pass the test in Value and throw when the tween begins. The null pair makes Value log
    // the error under this name.
    if (!get || !set) return detail::Value("Fill", target, 1, 1, true, nullptr, nullptr, {}, duration);
    return detail::Value(
        "Fill", target, 1, 1, true, [g = std::move(get)] { return glm::vec4(g(), 0, 0, 0); },
        [s = std::move(set)](glm::vec4 v) { s(v.x); }, {to, 0, 0, 0}, duration);
}

namespace detail {
Tween Value(const char* caller, Target target, int components, uint8_t axes, bool clamp01,
            std::function<glm::vec4()> get, std::function<void(glm::vec4)> set, const glm::vec4& to, float duration) {
    if (!get || !set) {
        log::Error("{}: a getter and a setter are needed; no tween is made", caller);
        // The empty handle can still be chained on: its setters do nothing, and Then returns the
        // next tween, which runs on its own.
        return {};
    }
    TweenDef def;
    def.property = Property::Value;
    def.to = to;
    def.duration = duration;
    def.components = components;
    def.axes = axes;
    def.clamp01 = clamp01;
    def.get = std::move(get);
    def.set = std::move(set);
    return Make(target, std::move(def));
}
}  // namespace detail

void Kill(Target target, bool complete) {
    // Get rather than Of, so a world that never had a tween does not gain a manager just to kill
    // nothing.
    if (TweenManager* m = target.world->Get<TweenManager>()) m->Kill(*target.object, complete);
}

// Delayed, paused and waiting tweens count too, so true does not mean that the value is changing
// now.
bool IsTweening(Target target) {
    const TweenManager* m = target.world->Get<TweenManager>();
    return m && m->IsTweening(*target.object);
}

}  // namespace engine::tween
