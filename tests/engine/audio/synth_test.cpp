// Generated sounds: reproducible, shaped as their names promise, never clipping.
#include "engine/audio/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace engine {
namespace {

// Checks generated clips by two measures: the loudest sample in a range, as a fraction of full
// scale, and the number of upward zero crossings, which stands for pitch. One parameterised test
// puts each sound through the same checks of repeatability, length, level and quiet ends. Separate
// tests then cover frequency, falling pitch, seeding and decay.
float Peak(const AudioClip& clip, size_t from = 0, size_t to = SIZE_MAX) {
    int peak = 0;
    // Clamping lets the default upper bound mean the end of the clip.
    to = std::min(to, clip.samples().size());
    // Widened to int first, so that the magnitude of -32768 fits.
    for (size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(static_cast<int>(clip.samples()[i])));
    return static_cast<float>(peak) / 32767.0f;
}

// The upper bound is not clamped, so it must not exceed the sample count.
int UpwardCrossings(const AudioClip& clip, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (clip.samples()[i - 1] < 0 && clip.samples()[i] >= 0) ++n;
    return n;
}

struct Shape {
    const char* label;
    // A factory rather than a clip, so the test can generate the sound twice and compare.
    std::function<ClipPtr()> make;
    float seconds;
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of raw bytes.
void PrintTo(const Shape& s, std::ostream* os) { *os << s.label; }

class SynthShape : public testing::TestWithParam<Shape> {};

TEST_P(SynthShape, IsReproducibleMonoAndStartsAndEndsQuiet) {
    const Shape& s = GetParam();
    const ClipPtr a = s.make();
    const ClipPtr b = s.make();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->samples(), b->samples());
    EXPECT_EQ(a->channels(), 1);
    EXPECT_NEAR(a->duration(), s.seconds, 1.0f / 1000);
    EXPECT_GT(Peak(*a), 0.4f);
    // Leaves a little room for rounding above the 0.8 that the Tone case asks for.
    EXPECT_LE(Peak(*a), 0.81f);
    // No click at either end: the first and last millisecond are near silence.
    const size_t ms = static_cast<size_t>(a->sampleRate() / 1000);
    // The window is a quarter of a millisecond: 12 samples at 48000 Hz.
    EXPECT_LT(Peak(*a, 0, ms / 4), 0.2f);
    EXPECT_LT(Peak(*a, a->samples().size() - ms / 4), 0.2f);
}

INSTANTIATE_TEST_SUITE_P(Sounds, SynthShape,
                         testing::Values(Shape{"Tone", [] { return synth::Tone(440, 0.3f, 0.8f); }, 0.3f},
                                         Shape{"Pop", [] { return synth::Pop(); }, 0.08f},
                                         Shape{"Crunch", [] { return synth::Crunch(); }, 0.15f},
                                         Shape{"Chime", [] { return synth::Chime(); }, 0.6f}),
                         [](const testing::TestParamInfo<Shape>& info) { return std::string(info.param.label); });

TEST(Synth, ToneHasItsFrequencyAndAmplitude) {
    const ClipPtr c = synth::Tone(440, 1.0f, 0.5f, 22050);
    EXPECT_EQ(c->sampleRate(), 22050);
    EXPECT_NEAR(UpwardCrossings(*c, 0, c->samples().size()), 440, 2);
    EXPECT_NEAR(Peak(*c), 0.5f, 0.01f);
}

TEST(Synth, PopDropsInPitch) {
    const ClipPtr c = synth::Pop(600, 0.2f);
    const size_t quarter = c->samples().size() / 4;
    // Both quarters last 0.05 s, so ten crossings more mean a pitch at least 200 Hz higher.
    EXPECT_GT(UpwardCrossings(*c, 0, quarter), UpwardCrossings(*c, 3 * quarter, 4 * quarter) + 10);
}

TEST(Synth, CrunchDependsOnItsSeedOnly) {
    EXPECT_EQ(synth::Crunch(0.1f, 7)->samples(), synth::Crunch(0.1f, 7)->samples());
    EXPECT_NE(synth::Crunch(0.1f, 7)->samples(), synth::Crunch(0.1f, 8)->samples());
}

TEST(Synth, ChimeRingsAtItsFundamentalAndDecays) {
    const ClipPtr c = synth::Chime(880, 1.0f);
    const size_t n = c->samples().size();
    // The upper partials add crossings, so the count sits at or a little above the fundamental.
    const int firstTenth = UpwardCrossings(*c, n / 20, n / 20 + n / 10);
    // A tenth of a second at 880 Hz holds 88 cycles; the bound allows for a few lost at the edges.
    EXPECT_GE(firstTenth, 85);
    EXPECT_GT(Peak(*c, 0, n / 4), 2 * Peak(*c, 3 * n / 4, n));
}

}  // namespace
}  // namespace engine
