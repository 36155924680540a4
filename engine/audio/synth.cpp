#include "engine/audio/synth.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/random.h"

namespace engine::synth {

namespace {

constexpr double kTwoPi = 6.283185307179586;

int FrameCount(float seconds, int sampleRate) {
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(seconds) * sampleRate)));
}

// Generated sounds are made from sane constants; a failure here is a programming error, not data.
ClipPtr Make(std::string name, const std::vector<float>& samples, int sampleRate) {
    return AudioClip::FromFloats(std::move(name), samples, 1, std::max(1, sampleRate)).clip;
}

// Linear ramp over `attack` seconds, so every sound starts at zero.
double Attack(double t, double attack) { return t < attack ? t / attack : 1.0; }

// Scales the peak to `peak`, so the shapes stay comparable whatever their envelopes do.
void Normalise(std::vector<float>& s, float peak) {
    float max = 0;
    for (float v : s) max = std::max(max, std::fabs(v));
    if (max <= 0) return;
    const float k = peak / max;
    for (float& v : s) v *= k;
}

}  // namespace

ClipPtr Tone(float frequencyHz, float seconds, float amplitude, int sampleRate) {
    const int n = FrameCount(seconds, sampleRate);
    const double fade = std::min(0.005, seconds / 4.0);
    std::vector<float> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double end = static_cast<double>(n - 1 - i) / sampleRate;
        const double env = std::min(Attack(t, fade), Attack(end, fade));
        s[static_cast<size_t>(i)] = static_cast<float>(amplitude * env * std::sin(kTwoPi * frequencyHz * t));
    }
    return Make(fmt::format("tone {:g} Hz", frequencyHz), s, sampleRate);
}

ClipPtr Pop(float pitchHz, float seconds, int sampleRate) {
    const int n = FrameCount(seconds, sampleRate);
    std::vector<float> s(static_cast<size_t>(n));
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double u = static_cast<double>(i) / n;
        // Exponential sweep reads as a drop in pitch rather than a slide.
        const double freq = pitchHz * 1.6 * std::pow(0.6 / 1.6, u);
        phase += kTwoPi * freq / sampleRate;
        const double env = Attack(t, 0.002) * std::exp(-5.0 * u);
        s[static_cast<size_t>(i)] = static_cast<float>(env * std::sin(phase));
    }
    Normalise(s, 0.8f);
    return Make("pop", s, sampleRate);
}

ClipPtr Crunch(float seconds, uint32_t seed, int sampleRate) {
    const int n = FrameCount(seconds, sampleRate);
    std::vector<float> s(static_cast<size_t>(n));
    Random random(seed);
    // One-pole low-pass: takes the hiss off the noise so it sounds like matter, not static.
    const double cutoff = 2500.0;
    const double a = 1.0 - std::exp(-kTwoPi * cutoff / sampleRate);
    double low = 0;
    // Grains of 4..12 ms, each with its own loudness.
    int grainLeft = 0;
    double grainGain = 1;
    for (int i = 0; i < n; ++i) {
        if (grainLeft <= 0) {
            grainLeft = std::max(1, static_cast<int>(random.Range(0.004f, 0.012f) * static_cast<float>(sampleRate)));
            grainGain = random.Range(0.3f, 1.0f);
        }
        --grainLeft;
        const double noise = random.Range(-1.0f, 1.0f);
        low += a * (noise - low);
        const double t = static_cast<double>(i) / sampleRate;
        const double u = static_cast<double>(i) / n;
        const double env = Attack(t, 0.003) * std::exp(-4.0 * u) * (1.0 - u);
        s[static_cast<size_t>(i)] = static_cast<float>(env * grainGain * low);
    }
    Normalise(s, 0.8f);
    return Make(fmt::format("crunch {}", seed), s, sampleRate);
}

ClipPtr Chime(float frequencyHz, float seconds, int sampleRate) {
    const int n = FrameCount(seconds, sampleRate);
    std::vector<float> s(static_cast<size_t>(n));
    // Ratios of a struck bar; higher partials are quieter and die sooner.
    struct Partial {
        double ratio, gain, decay;
    };
    const Partial partials[] = {{1.0, 1.0, 4.0}, {2.756, 0.5, 7.0}, {5.404, 0.25, 11.0}, {8.933, 0.12, 16.0}};
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double u = static_cast<double>(i) / n;
        double v = 0;
        for (const Partial& p : partials) {
            // A partial above the Nyquist frequency would fold back as a wrong note.
            if (frequencyHz * p.ratio >= sampleRate / 2.0) continue;
            v += p.gain * std::exp(-p.decay * u) * std::sin(kTwoPi * frequencyHz * p.ratio * t);
        }
        // A short fade at the end so a cut-off tail does not click.
        const double tail = std::min(1.0, static_cast<double>(n - 1 - i) / (0.005 * sampleRate));
        s[static_cast<size_t>(i)] = static_cast<float>(Attack(t, 0.003) * tail * v);
    }
    Normalise(s, 0.8f);
    return Make(fmt::format("chime {:g} Hz", frequencyHz), s, sampleRate);
}

}  // namespace engine::synth
