/*
 * Starts, pauses, stops and tunes one sound, on an OpenAL source when there is one and on a clock
 * kept in the object otherwise. Setters store the value first and then pass it on if a source is
 * bound, so Bind can push the whole set to a new source. On a source, OpenAL decides whether the
 * sound is still playing, and _state is only a copy refreshed by state(). Without one, position is
 * _clockPosition plus the pitched time since _clockSince, so changes that affect that sum fold it
 * first.
 */
#include "engine/audio/voice.h"

#include <cmath>

#include "engine/audio/audio_device.h"
#include "engine/audio/openal.h"

namespace engine {

void Voice::Bind(AudioDevice* device, uint32_t source) {
    _device = device;
    _source = source;
    if (OnAl()) ApplyAll();
}

void Voice::ApplyAll() {
    _device->MakeCurrent();
    const ALuint s = _source;
    alSourcef(s, AL_GAIN, _gain);
    alSourcef(s, AL_PITCH, _pitch);
    alSourcei(s, AL_LOOPING, _loop ? AL_TRUE : AL_FALSE);
    alSourcef(s, AL_ROLLOFF_FACTOR, 1.0f);
    alSourcef(s, AL_REFERENCE_DISTANCE, _minDistance);
    alSourcef(s, AL_MAX_DISTANCE, _maxDistance);
    ApplyPlacement();
}

void Voice::ApplyPlacement() {
    // Callers make the context current first; this does not.
    const ALuint s = _source;
    if (_spatial) {
        float p[3];
        ToAl(_position, p);
        alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcefv(s, AL_POSITION, p);
    } else {
        // At the listener: no distance, no panning.
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(s, AL_POSITION, 0, 0, 0);
    }
}

void Voice::Play(ClipPtr clip, double now) {
    if (!clip) return;
    if (OnAl()) {
        const ALuint buffer = _device->BufferFor(clip);
        _device->MakeCurrent();
        // OpenAL refuses a new AL_BUFFER on a source that is playing or paused, so the stop comes
        // first.
        alSourceStop(_source);
        alSourcei(_source, AL_BUFFER, static_cast<ALint>(buffer));
        // With buffer 0 the source stays stopped, and the next state() overwrites the Playing set
        // below with Stopped.
        if (buffer != 0) alSourcePlay(_source);
    }
    _clip = std::move(clip);
    _state = State::Playing;
    _clockPosition = 0;
    _clockSince = now;
}

void Voice::Pause(double now) {
    if (state(now) != State::Playing) return;
    if (OnAl()) {
        _device->MakeCurrent();
        alSourcePause(_source);
    }
    // Folded before _state changes, because ClockPosition adds elapsed time only while Playing.
    _clockPosition = ClockPosition(now);
    _state = State::Paused;
}

void Voice::Resume(double now) {
    if (state(now) != State::Paused) return;
    if (OnAl()) {
        _device->MakeCurrent();
        alSourcePlay(_source);
    }
    // Restarting the clock here keeps the paused time out of the position.
    _clockSince = now;
    _state = State::Playing;
}

void Voice::Stop() {
    if (OnAl()) {
        _device->MakeCurrent();
        alSourceStop(_source);
        alSourceRewind(_source);
    }
    _state = State::Stopped;
    _clockPosition = 0;
}

void Voice::Clear() {
    Stop();
    // Relies on Stop having just made the context current and stopped the source.
    if (OnAl()) alSourcei(_source, AL_BUFFER, 0);
    _clip.reset();
}

double Voice::ClockPosition(double now) const {
    if (_state != State::Playing) return _clockPosition;
    return _clockPosition + (now - _clockSince) * _pitch;
}

Voice::State Voice::state(double now) {
    if (OnAl()) {
        if (!_clip) return State::Stopped;
        _device->MakeCurrent();
        ALint s = AL_STOPPED;
        alGetSourcei(_source, AL_SOURCE_STATE, &s);
        _state = s == AL_PLAYING ? State::Playing : s == AL_PAUSED ? State::Paused : State::Stopped;
        return _state;
    }
    // The clock has no end event, so a finished clip is noticed only when someone asks.
    if (_state == State::Playing && !_loop && _clip && ClockPosition(now) >= _clip->duration()) {
        _state = State::Stopped;
        _clockPosition = 0;
    }
    return _state;
}

double Voice::position(double now) {
    if (state(now) == State::Stopped || !_clip) return 0;
    if (OnAl()) {
        _device->MakeCurrent();
        ALfloat seconds = 0;
        alGetSourcef(_source, AL_SEC_OFFSET, &seconds);
        return seconds;
    }
    const double p = ClockPosition(now);
    // The looping clock runs on past the clip's end: 5 s into a 2 s clip reads 1 s.
    return _loop ? std::fmod(p, static_cast<double>(_clip->duration())) : p;
}

void Voice::SetGain(float gain) {
    _gain = gain;
    if (OnAl()) {
        _device->MakeCurrent();
        alSourcef(_source, AL_GAIN, gain);
    }
}

void Voice::SetPitch(float pitch, double now) {
    // Time so far is folded at the old pitch. After 2 s at pitch 1, then 1 s at pitch 2, the
    // position is 4; unfolded it would read 6.
    _clockPosition = ClockPosition(now);
    _clockSince = now;
    _pitch = pitch;
    if (OnAl()) {
        _device->MakeCurrent();
        alSourcef(_source, AL_PITCH, pitch);
    }
}

void Voice::SetLoop(bool loop, double now) {
    // Unwrapped, a 2 s clip that had looped for 5 s would count as finished at once.
    if (_loop && !loop && _state == State::Playing && _clip) {
        // Carry on from where the loop is now, not from how long it has been looping.
        _clockPosition = std::fmod(ClockPosition(now), static_cast<double>(_clip->duration()));
        _clockSince = now;
    }
    _loop = loop;
    if (OnAl()) {
        _device->MakeCurrent();
        alSourcei(_source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }
}

void Voice::SetPlacement(bool spatial, const glm::vec3& position) {
    _spatial = spatial;
    _position = position;
    if (OnAl()) {
        _device->MakeCurrent();
        ApplyPlacement();
    }
}

void Voice::SetDistances(float minDistance, float maxDistance) {
    _minDistance = minDistance;
    _maxDistance = maxDistance;
    if (OnAl()) {
        _device->MakeCurrent();
        alSourcef(_source, AL_REFERENCE_DISTANCE, minDistance);
        alSourcef(_source, AL_MAX_DISTANCE, maxDistance);
    }
}

}  // namespace engine
