/*
 * Turns raw samples or encoded bytes into immutable shared clips, or into an error text when the
 * input is unusable. FromFile loads the bytes and hands them to FromBytes, which picks a decoder
 * by signature, while FromFloats converts to 16-bit and passes on to FromSamples. FromSamples
 * holds the checks on channels, rate and sample count.
 */
#include "engine/audio/audio_clip.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {

ClipResult Fail(const std::string& name, std::string_view problem) {
    return {nullptr, fmt::format("{}: {}", name.empty() ? "(unnamed clip)" : name, problem)};
}

}  // namespace

// Checks nothing itself; it relies on the factory that supplies the Checked token.
AudioClip::AudioClip(Checked, std::string name, std::vector<int16_t> samples, int channels, int sampleRate)
    : _name(std::move(name)), _samples(std::move(samples)), _channels(channels), _sampleRate(sampleRate) {}

ClipResult AudioClip::FromSamples(std::string name, std::vector<int16_t> samples, int channels, int sampleRate) {
    // Must come before the modulo below, which would divide by zero for 0 channels.
    if (channels != 1 && channels != 2)
        return Fail(name, fmt::format("unsupported channel count {} (mono or stereo only)", channels));
    if (sampleRate <= 0) return Fail(name, fmt::format("sample rate {} is not positive", sampleRate));
    if (samples.empty()) return Fail(name, "no samples");
    // Five samples in stereo, for example, would leave half a frame and are refused.
    if (samples.size() % static_cast<size_t>(channels) != 0)
        return Fail(name, fmt::format("{} samples do not make whole {}-channel frames", samples.size(), channels));
    auto clip = std::make_shared<const AudioClip>(Checked{}, std::move(name), std::move(samples), channels, sampleRate);
    return {std::move(clip), {}};
}

ClipResult AudioClip::FromFloats(std::string name, std::span<const float> samples, int channels, int sampleRate) {
    std::vector<int16_t> converted(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        // NaN would survive std::clamp; silence is the honest reading of it.
        const float v = std::isnan(samples[i]) ? 0.0f : std::clamp(samples[i], -1.0f, 1.0f);
        // Scaling by 32767 both ways keeps it symmetric: -1 gives -32767, and 0.5 gives 16383.5,
        // rounded to 16384.
        converted[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
    }
    return FromSamples(std::move(name), std::move(converted), channels, sampleRate);
}

ClipResult AudioClip::FromBytes(std::string name, std::span<const uint8_t> bytes) {
    // The length test comes first, so short or empty input never reaches memcmp.
    auto startsWith = [&](const char* magic) {
        const size_t n = std::strlen(magic);
        return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
    };
    if (startsWith("RIFF")) return FromWav(std::move(name), bytes);
    if (startsWith("OggS")) return FromOgg(std::move(name), bytes);
    if (bytes.empty()) return Fail(name, "empty file");
    return Fail(name, "not a WAV or Ogg Vorbis file (starts with neither \"RIFF\" nor \"OggS\")");
}

ClipResult AudioClip::FromFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return Fail(path, fmt::format("cannot open the file ({})", std::strerror(errno)));
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    // fread returns 0 both at the end and on an error, so the stream must be asked, and before
    // fclose ends its life.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return Fail(path, "read error");
    return FromBytes(path, bytes);
}

}  // namespace engine
