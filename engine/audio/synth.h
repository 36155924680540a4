#pragma once
// Small generated game sounds: sines and noise shaped by envelopes. The same arguments always give
// the same samples (noise comes from engine::Random with the given seed), so a generated sound is
// as reproducible as a file.
#include <cstdint>

#include "engine/audio/audio_clip.h"

namespace engine::synth {

constexpr int kDefaultRate = 44100;

// A steady sine with 5 ms fades at both ends (no clicks); amplitude is the peak, 0..1.
ClipPtr Tone(float frequencyHz, float seconds, float amplitude = 0.5f, int sampleRate = kDefaultRate);
// A short bubble pop: a sine sweeping down from about 1.6x to 0.6x `pitchHz`, fast attack,
// quick exponential decay.
ClipPtr Pop(float pitchHz = 600, float seconds = 0.08f, int sampleRate = kDefaultRate);
// A crunch: low-passed noise in uneven grains under a decaying envelope (grass being mown, a bite).
ClipPtr Crunch(float seconds = 0.15f, uint32_t seed = 1, int sampleRate = kDefaultRate);
// A bell-like chime: a few inharmonic partials, each decaying at its own rate.
ClipPtr Chime(float frequencyHz = 880, float seconds = 0.6f, int sampleRate = kDefaultRate);

}  // namespace engine::synth
