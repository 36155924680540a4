/*
 * Maps a progress t to an eased progress, one formula per curve, and converts curves to and from
 * their names. EvaluateCurve pins both ends, then picks the formula; the power and bounce curves
 * share helpers, and the others are written in place. Nothing here keeps state between calls.
 */
#include "engine/tween/ease.h"

#include <glm/gtc/constants.hpp>

#include <cmath>

namespace engine::tween {
namespace {

constexpr float kPi = glm::pi<float>();
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;
constexpr float kElastic = 2 * kPi / 3;
constexpr float kElasticInOut = 2 * kPi / 4.5f;

// Indexed by the enum's integer value, so the order here must follow Ease exactly; a curve added
// or moved there needs the same change here.
constexpr const char* kNames[kEaseCount] = {
    "Linear",    "InSine",     "OutSine",    "InOutSine",    "InQuad",     "OutQuad",   "InOutQuad",   "InCubic",
    "OutCubic",  "InOutCubic", "InQuart",    "OutQuart",     "InOutQuart", "InQuint",   "OutQuint",    "InOutQuint",
    "InExpo",    "OutExpo",    "InOutExpo",  "InCirc",       "OutCirc",    "InOutCirc", "InBack",      "OutBack",
    "InOutBack", "InElastic",  "OutElastic", "InOutElastic", "InBounce",   "OutBounce", "InOutBounce",
};

// Multiplies n - 1 times, so any n below 2 gives t itself.
float Power(float t, int n) {
    float r = t;
    for (int i = 1; i < n; ++i) r *= t;
    return r;
}

// The polynomial family: In is t^n, Out mirrors it, InOut joins the two halves.
float InPow(float t, int n) { return Power(t, n); }
float OutPow(float t, int n) { return 1 - Power(1 - t, n); }
// Both halves meet at 0.5. With n = 2, t = 0.25 gives 0.5^2 / 2 = 0.125 and t = 0.75 gives 1 -
// 0.125 = 0.875.
float InOutPow(float t, int n) { return t < 0.5f ? Power(2 * t, n) / 2 : 1 - Power(2 - 2 * t, n) / 2; }

// Four parabolas that touch 1 where they join. Since n is d squared, the first reaches 1 at t =
// 1/d; the second bottoms at 0.75 and returns to 0.25 + 0.75 = 1 at t = 2/d.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

}  // namespace

float EvaluateCurve(Ease ease, float t) {
    // The ends are pinned so every curve lands exactly, whatever its rounding near them.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad: return InPow(t, 2);
        case Ease::OutQuad: return OutPow(t, 2);
        case Ease::InOutQuad: return InOutPow(t, 2);
        case Ease::InCubic: return InPow(t, 3);
        case Ease::OutCubic: return OutPow(t, 3);
        case Ease::InOutCubic: return InOutPow(t, 3);
        case Ease::InQuart: return InPow(t, 4);
        case Ease::OutQuart: return OutPow(t, 4);
        case Ease::InOutQuart: return InOutPow(t, 4);
        case Ease::InQuint: return InPow(t, 5);
        case Ease::OutQuint: return OutPow(t, 5);
        case Ease::InOutQuint: return InOutPow(t, 5);
        // At t = 0 this would give 2^-10, about 0.001, which is why the ends are pinned first.
        case Ease::InExpo: return std::exp2(10 * t - 10);
        case Ease::OutExpo: return 1 - std::exp2(-10 * t);
        case Ease::InOutExpo: return t < 0.5f ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(10 - 20 * t)) / 2;
        // The pins keep t inside 0..1, so the root never sees a negative number.
        case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - (2 - 2 * t) * (2 - 2 * t)) + 1) / 2;
        // Leaves the 0..1 range: near t = 0.42 it dips to about -0.1, so callers must not assume a
        // bounded result.
        case Ease::InBack: return (kBack + 1) * t * t * t - kBack * t * t;
        case Ease::OutBack: {
            const float u = t - 1;
            return 1 + (kBack + 1) * u * u * u + kBack * u * u;
        }
        case Ease::InOutBack: {
            const float u = 2 * t;
            if (t < 0.5f) return u * u * ((kBackInOut + 1) * u - kBackInOut) / 2;
            const float v = u - 2;
            return (v * v * ((kBackInOut + 1) * v + kBackInOut) + 2) / 2;
        }
        case Ease::InElastic: return -std::exp2(10 * t - 10) * std::sin((10 * t - 10.75f) * kElastic);
        case Ease::OutElastic: return std::exp2(-10 * t) * std::sin((10 * t - 0.75f) * kElastic) + 1;
        case Ease::InOutElastic: {
            // Both halves share this sine. At t = 0.5 it is sin(-pi/2) = -1, so each side gives
            // 0.5.
            const float s = std::sin((20 * t - 11.125f) * kElasticInOut);
            return t < 0.5f ? -(std::exp2(20 * t - 10) * s) / 2 : std::exp2(10 - 20 * t) * s / 2 + 1;
        }
        case Ease::InBounce: return 1 - OutBounce(1 - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    // Reached only by a value that matches no case, which then eases linearly.
    return t;
}

const char* EaseName(Ease ease) {
    const int i = static_cast<int>(ease);
    return i >= 0 && i < kEaseCount ? kNames[i] : "?";
}

// The match is exact, including case; an unknown or empty name gives nullopt.
std::optional<Ease> ParseEase(std::string_view name) {
    for (int i = 0; i < kEaseCount; ++i)
        if (name == kNames[i]) return static_cast<Ease>(i);
    return std::nullopt;
}

}  // namespace engine::tween
