/*
 * Pins the easing curves down as plain functions from progress to eased value, with no world or
 * tween involved. Loops over the enum check what the curves share: exact ends, clamping outside 0
 * to 1, halfway points, mirror symmetry and range. A table of worked values then tells apart
 * curves that share those properties. The loops lean on the enum's numeric order and on the names
 * from EaseName, so a new or moved entry has to keep to both.
 */
#include "engine/tween/ease.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::tween::Ease;
using engine::tween::Evaluate;

namespace {

// Valid for 0 up to kEaseCount - 1, which needs the enumerators to be numbered without gaps.
Ease At(int i) { return static_cast<Ease>(i); }

// Decided by name, so a new curve that leaves 0 to 1 on purpose must have Back or Elastic in its
// name or fail the range test.
bool Overshoots(Ease e) {
    const std::string_view name = engine::tween::EaseName(e);
    return name.find("Back") != std::string_view::npos || name.find("Elastic") != std::string_view::npos;
}

}  // namespace

TEST(Ease, EveryEaseLandsExactlyOnItsEnds) {
    for (int i = 0; i < engine::tween::kEaseCount; ++i) {
        SCOPED_TRACE(engine::tween::EaseName(At(i)));
        EXPECT_EQ(Evaluate(At(i), 0.0f), 0.0f);
        EXPECT_EQ(Evaluate(At(i), 1.0f), 1.0f);
        // Progress outside 0 to 1 is clamped, also for the curves that overshoot in between.
        EXPECT_EQ(Evaluate(At(i), -0.5f), 0.0f);
        EXPECT_EQ(Evaluate(At(i), 1.5f), 1.0f);
    }
}

TEST(Ease, KnownValues) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    const Case cases[] = {
        {Ease::Linear, 0.5f, 0.5f},
        {Ease::Linear, 0.25f, 0.25f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InQuad, 0.25f, 0.0625f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuart, 0.5f, 0.9375f},
        {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InSine, 0.5f, 1 - std::sqrt(0.5f)},
        {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InCirc, 0.5f, 1 - std::sqrt(0.75f)},
        {Ease::OutCirc, 0.5f, std::sqrt(0.75f)},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::OutBounce, 0.25f, 0.47265625f},
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::InElastic, 0.5f, -0.015625f},
        {Ease::OutElastic, 0.5f, 1.015625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(engine::tween::EaseName(c.ease));
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f) << "t = " << c.t;
    }
}

TEST(Ease, InOutEasesPassHalfwayAtHalfTime) {
    for (int i = 0; i < engine::tween::kEaseCount; ++i) {
        const std::string_view name = engine::tween::EaseName(At(i));
        // rfind from position 0 can match at the start alone, so this is a prefix test.
        if (name.rfind("InOut", 0) != 0) continue;
        SCOPED_TRACE(name);
        EXPECT_NEAR(Evaluate(At(i), 0.5f), 0.5f, 1e-6f);
    }
}

// Out is In played backwards, and InOut is In then Out squeezed into halves (Back and Elastic
// use their own InOut constants, as the usual tables do).
TEST(Ease, OutMirrorsInAndInOutJoinsThem) {
    // Steps of three rely on the enum listing In, Out and InOut of each family in a row from
    // InSine on.
    for (int i = static_cast<int>(Ease::InSine); i < engine::tween::kEaseCount; i += 3) {
        const Ease in = At(i), out = At(i + 1), inOut = At(i + 2);
        SCOPED_TRACE(engine::tween::EaseName(in));
        for (float t = 0.05f; t < 1; t += 0.05f) {
            EXPECT_NEAR(Evaluate(out, t), 1 - Evaluate(in, 1 - t), 1e-5f) << "t = " << t;
            // The mirror rule above still holds for Back and Elastic; just the joining rule is
            // skipped.
            if (Overshoots(in)) continue;
            // InOutQuad at 0.25 is InQuad(0.5) / 2 = 0.125; at 0.75 it is 0.5 + OutQuad(0.5) / 2 =
            // 0.875.
            const float expected = t < 0.5f ? Evaluate(in, 2 * t) / 2 : 0.5f + Evaluate(out, 2 * t - 1) / 2;
            EXPECT_NEAR(Evaluate(inOut, t), expected, 1e-4f) << "t = " << t;
        }
    }
}

TEST(Ease, OnlyBackAndElasticLeaveTheUnitRange) {
    for (int i = 0; i < engine::tween::kEaseCount; ++i) {
        SCOPED_TRACE(engine::tween::EaseName(At(i)));
        float low = 0, high = 1;
        for (int k = 1; k < 1000; ++k) {
            const float v = Evaluate(At(i), static_cast<float>(k) / 1000);
            low = std::min(low, v);
            high = std::max(high, v);
        }
        if (Overshoots(At(i))) {
            // Either side will do: InBack dips below 0, while its mirror OutBack rises above 1.
            EXPECT_TRUE(low < -0.01f || high > 1.01f);
        } else {
            EXPECT_GE(low, 0.0f);
            EXPECT_LE(high, 1.0f);
        }
    }
    auto minOf = [](Ease e) {
        float m = 1;
        for (int k = 1; k < 1000; ++k) m = std::min(m, Evaluate(e, static_cast<float>(k) / 1000));
        return m;
    };
    auto maxOf = [](Ease e) {
        float m = 0;
        for (int k = 1; k < 1000; ++k) m = std::max(m, Evaluate(e, static_cast<float>(k) / 1000));
        return m;
    };
    // At half time InBack stands at -0.0877, so this bound needs the deeper dip a little earlier
    // in the curve.
    EXPECT_LT(minOf(Ease::InBack), -0.09f);
    EXPECT_GT(maxOf(Ease::OutBack), 1.09f);
    EXPECT_LT(minOf(Ease::InOutBack), -0.09f);
    EXPECT_GT(maxOf(Ease::InOutBack), 1.09f);
}

TEST(Ease, NamesRoundTripAndUnknownNamesAreRefused) {
    for (int i = 0; i < engine::tween::kEaseCount; ++i) {
        const auto parsed = engine::tween::ParseEase(engine::tween::EaseName(At(i)));
        ASSERT_TRUE(parsed.has_value()) << engine::tween::EaseName(At(i));
        EXPECT_EQ(*parsed, At(i));
    }
    EXPECT_FALSE(engine::tween::ParseEase("outquad").has_value());
    EXPECT_FALSE(engine::tween::ParseEase("").has_value());
    EXPECT_EQ(engine::tween::kDefaultEase, Ease::OutQuad);
}

// The default ease has its own inline path: it must give what the curve table gives, to the bit,
// or tweens of the default ease would drift from every other way of reading the curve.
TEST(Ease, TheInlineDefaultMatchesItsCurveToTheBit) {
    // Dividing by 1024 is exact in float, and the range runs four samples past each end to cover
    // the clamping too.
    for (int i = -4; i <= 1028; ++i) {
        const float t = static_cast<float>(i) / 1024.0f;
        EXPECT_EQ(engine::tween::Evaluate(Ease::OutQuad, t), engine::tween::EvaluateCurve(Ease::OutQuad, t)) << t;
    }
    // 0.3 has no exact float, so a different order of operations could show in the last bit.
    EXPECT_EQ(engine::tween::Evaluate(Ease::OutQuad, 0.3f), 1 - (1 - 0.3f) * (1 - 0.3f));
}
