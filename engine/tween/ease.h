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

// The eased progress at `t`; t <= 0 gives 0 and t >= 1 gives 1 exactly.
float Evaluate(Ease ease, float t);

// "OutQuad" and back, for tuning data that names its eases.
const char* EaseName(Ease ease);
std::optional<Ease> ParseEase(std::string_view name);

}  // namespace engine::tween
