#pragma once
// Voice: one sound being played; the piece an AudioSource and the device's one-shot pool share.
// With an OpenAL source it asks OpenAL; without one (a silent device, no device, sources used up)
// it keeps a clock on real time, so state queries answer the same way either way.
#include <glm/vec3.hpp>

#include <cstdint>

#include "engine/audio/audio_clip.h"

namespace engine {

class AudioDevice;

class Voice {
public:
    enum class State : uint8_t { Stopped, Playing, Paused };

    Voice() = default;
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // `source` is an OpenAL source the caller owns, or 0 for the clock; settings carry over.
    void Bind(AudioDevice* device, uint32_t source);
    AudioDevice* device() const { return _device; }
    uint32_t source() const { return _source; }
    bool bound() const { return _device != nullptr; }

    // From the start of `clip`, replacing whatever played.
    void Play(ClipPtr clip, double now);
    void Pause(double now);
    void Resume(double now);
    // Rewinds; the clip stays.
    void Stop();
    // Stops and lets go of the clip, so its buffer may be freed.
    void Clear();

    // A playing voice whose clip ran out (and does not loop) reads Stopped.
    State state(double now);
    bool playing(double now) { return state(now) == State::Playing; }
    // Seconds into the clip at normal pitch.
    double position(double now);
    const ClipPtr& clip() const { return _clip; }

    void SetGain(float gain);
    void SetPitch(float pitch, double now);
    void SetLoop(bool loop, double now);
    // Spatial voices sit at `position` (engine space); the others play at the listener, unattenuated.
    void SetPlacement(bool spatial, const glm::vec3& position);
    void SetDistances(float minDistance, float maxDistance);

private:
    void ApplyAll();
    void ApplyPlacement();
    bool OnAl() const { return _source != 0; }
    double ClockPosition(double now) const;

    AudioDevice* _device = nullptr;
    uint32_t _source = 0;
    ClipPtr _clip;
    float _gain = 1;
    float _pitch = 1;
    bool _loop = false;
    bool _spatial = false;
    glm::vec3 _position{0};
    float _minDistance = 1;
    float _maxDistance = 500;
    // The clock, for voices without an OpenAL source.
    State _state = State::Stopped;
    double _clockPosition = 0;  // seconds into the clip when last folded
    double _clockSince = 0;     // real time of that fold
};

}  // namespace engine
