#pragma once
// Eases: the shape of a tween's progress. Each maps 0 to exactly 0 and 1 to exactly 1, so a tween
// lands on its end value whatever the curve; Back and Elastic swing past the ends in between.
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine::tween {

enum class Ease : uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Every curve but the default one, for Evaluate.
float EvaluateCurve(Ease ease, float t);

// The eased progress at `t`; t <= 0 gives 0 and t >= 1 gives 1 exactly. The default ease is worked
// out inline: the tweens, the cut blades' flights and the landing bounces ask for it every frame.
inline float Evaluate(Ease ease, float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    if (ease == Ease::OutQuad) {
        const float u = 1 - t;
        return 1 - u * u;
    }
    return EvaluateCurve(ease, t);
}

// "OutQuad" and back, for tuning data that names its eases.
const char* EaseName(Ease ease);
std::optional<Ease> ParseEase(std::string_view name);

}  // namespace engine::tween
