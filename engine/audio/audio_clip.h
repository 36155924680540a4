#pragma once
// AudioClip: decoded sound, 16-bit interleaved samples in memory, shared by every source that
// plays it. Clips come from WAV or Ogg Vorbis bytes, from a file, or from generated samples;
// loaders never throw (the browser build cannot catch), they say what was wrong instead.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioClip;
using ClipPtr = std::shared_ptr<const AudioClip>;

// A clip, or the reason there is none ("<name>: <what was wrong>").
struct ClipResult {
    ClipPtr clip;
    std::string error;

    explicit operator bool() const { return clip != nullptr; }
};

class AudioClip {
public:
    // Interleaved frames; 1 or 2 channels, a positive rate, at least one whole frame.
    static ClipResult FromSamples(std::string name, std::vector<int16_t> samples, int channels, int sampleRate);
    // Floats are clamped to [-1, 1] and stored as 16-bit.
    static ClipResult FromFloats(std::string name, std::span<const float> samples, int channels, int sampleRate);
    // RIFF/WAVE, PCM 8- or 16-bit, mono or stereo.
    static ClipResult FromWav(std::string name, std::span<const uint8_t> bytes);
    // Ogg Vorbis; more than two channels are mixed down to stereo.
    static ClipResult FromOgg(std::string name, std::span<const uint8_t> bytes);
    // WAV or Ogg, told apart by their first bytes.
    static ClipResult FromBytes(std::string name, std::span<const uint8_t> bytes);
    // Reads the file and decodes it; the clip is named after the path.
    static ClipResult FromFile(const std::string& path);

    const std::string& name() const { return _name; }
    int channels() const { return _channels; }
    int sampleRate() const { return _sampleRate; }
    int frameCount() const { return static_cast<int>(_samples.size()) / _channels; }
    // Seconds at normal pitch.
    float duration() const { return static_cast<float>(frameCount()) / static_cast<float>(_sampleRate); }
    // Interleaved, frameCount() * channels() values.
    const std::vector<int16_t>& samples() const { return _samples; }

private:
    // Only the factories make clips, so every clip holds checked data.
    struct Checked {
        explicit Checked() = default;
    };

public:
    AudioClip(Checked, std::string name, std::vector<int16_t> samples, int channels, int sampleRate);

private:
    std::string _name;
    std::vector<int16_t> _samples;
    int _channels;
    int _sampleRate;
};

}  // namespace engine
