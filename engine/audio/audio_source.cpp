/*
 * Plays one clip on the component's own voice and overlapping one-shots on slots borrowed from the
 * AudioDevice. Setters store a value, push it to the own voice, then to the slots this source owns
 * where the setting applies to them. Playing, paused and position are asked of the voice at the
 * current time, not stored here. The _heldByPause flags, one here and one per slot, mark what the
 * world's pause stopped, so that its end resumes just that.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>

#include "engine/audio/audio_device.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

AudioDevice* AudioSource::device() const {
    // A null result is not kept as final: the lookup repeats on later calls, so a device added to
    // the world afterwards is still found.
    if (!_device) _device = world().Get<AudioDevice>();
    return _device;
}

double AudioSource::Now() const { return world().time().unscaledTime(); }

void AudioSource::EnsureVoice() {
    AudioDevice* d = device();
    // Binding waits for the first Play, so a component that never plays its clip takes no OpenAL
    // source. Once bound, it returns here, which keeps a second source from being requested.
    if (!d || _voice.device() == d) return;
    // 0 when silent or out of sources: the voice keeps time with its clock instead.
    _voice.Bind(d, d->NewSource());
}

bool AudioSource::CanPlay(const char* what) const {
    if (isActiveAndEnabled()) return true;
    log::Warning("audio: cannot {} on the disabled AudioSource of '{}'", what, gameObject().name());
    return false;
}

glm::vec3 AudioSource::Placement() const { return _spatial ? transform().position() : glm::vec3(0); }

void AudioSource::SetClip(ClipPtr clip) {
    // Setting the same clip again does not interrupt it. One-shots are left running in either
    // case.
    if (clip == _clip) return;
    _voice.Stop();
    _heldByPause = false;
    _clip = std::move(clip);
}

void AudioSource::Play() {
    if (!CanPlay("play")) return;
    if (!_clip) {
        log::Warning("audio: the AudioSource of '{}' has no clip to play", gameObject().name());
        return;
    }
    EnsureVoice();
    _heldByPause = false;
    // The placement sent below matches this version, so OnAfterUpdate stays quiet until the
    // transform moves again.
    _placedVersion = transform().worldVersion();
    _voice.SetPlacement(_spatial, Placement());
    _voice.Play(_clip, Now());
}

void AudioSource::Pause() {
    const double now = Now();
    _voice.Pause(now);
    // An explicit Pause takes over from the world's: if it comes while the world is paused, the
    // clip stays paused when the world resumes.
    _heldByPause = false;
    if (AudioDevice* d = device())
        d->ForEachOneShotOf(this, [now](AudioDevice::OneShot& s) {
            s.voice.Pause(now);
            s.heldByPause = false;
        });
}

void AudioSource::UnPause() {
    const double now = Now();
    _voice.Resume(now);
    _heldByPause = false;
    if (AudioDevice* d = device())
        d->ForEachOneShotOf(this, [now](AudioDevice::OneShot& s) {
            s.voice.Resume(now);
            s.heldByPause = false;
        });
}

void AudioSource::Stop() {
    _voice.Stop();
    _heldByPause = false;
    if (AudioDevice* d = device())
        d->ForEachOneShotOf(this, [](AudioDevice::OneShot& s) {
            s.voice.Stop();
            s.heldByPause = false;
        });
}

void AudioSource::PlayOneShot(ClipPtr clip, float volumeScale) {
    if (!CanPlay("play a one-shot")) return;
    if (!clip) {
        log::Warning("audio: PlayOneShot on '{}' was given no clip", gameObject().name());
        return;
    }
    // Without a device there is no pool to play from; nothing could be heard anyway.
    AudioDevice* d = device();
    if (!d) return;
    const double now = Now();
    // The slot may still carry another source's settings, so each one is set again before Play.
    AudioDevice::OneShot* slot = d->AcquireOneShot(this);
    // Negative scales become 0, while values above 1 pass. The scale stays in the slot so
    // SetVolume can work out the gain again later.
    slot->volumeScale = std::max(0.0f, volumeScale);
    Voice& v = slot->voice;
    v.SetGain(Gain() * slot->volumeScale);
    v.SetPitch(_pitch, now);
    // A looping one-shot would not end by itself and would hold its slot.
    v.SetLoop(false, now);
    v.SetDistances(_minDistance, std::max(_maxDistance, _minDistance + 1e-3f));
    v.SetPlacement(_spatial, Placement());
    v.Play(std::move(clip), now);
}

bool AudioSource::isPlaying() const {
    if (isPlayingClip()) return true;
    bool any = false;
    // The cached pointer is enough here: PlayOneShot looks the device up first, so while it is
    // null this source has no one-shots.
    if (_device) {
        const double now = Now();
        _device->ForEachOneShotOf(this, [&](AudioDevice::OneShot& s) { any = any || s.voice.playing(now); });
    }
    return any;
}

bool AudioSource::isPlayingClip() const { return _voice.playing(Now()); }

bool AudioSource::isPaused() const { return _voice.state(Now()) == Voice::State::Paused; }

float AudioSource::playbackTime() const { return static_cast<float>(_voice.position(Now())); }

// One-shots are left out, as they play once whatever this setting says.
void AudioSource::SetLoop(bool loop) {
    _loop = loop;
    _voice.SetLoop(loop, Now());
}

void AudioSource::SetPitch(float pitch) {
    // The lower bound keeps the rate above zero: 0 becomes 0.01, so playback still advances.
    _pitch = std::clamp(pitch, 0.01f, 8.0f);
    const double now = Now();
    _voice.SetPitch(_pitch, now);
    if (AudioDevice* d = device())
        d->ForEachOneShotOf(this, [&](AudioDevice::OneShot& s) { s.voice.SetPitch(_pitch, now); });
}

void AudioSource::SetVolume(float volume) {
    _volume = std::clamp(volume, 0.0f, 1.0f);
    _voice.SetGain(Gain());
    // Each slot keeps its own share: at volume 0.5, a one-shot scaled by 0.8 gets a gain of 0.4.
    if (AudioDevice* d = device())
        d->ForEachOneShotOf(this, [&](AudioDevice::OneShot& s) { s.voice.SetGain(Gain() * s.volumeScale); });
}

void AudioSource::SetMute(bool mute) {
    _mute = mute;
    // _volume is unchanged by this call; its purpose is to push Gain again, which is 0 while
    // muted. A source at 0.7 returns to 0.7 when unmuted.
    SetVolume(_volume);
}

void AudioSource::SetSpatial(bool spatial) {
    _spatial = spatial;
    _placedVersion = transform().worldVersion();
    // Moves take effect at once in both directions: to the transform's position when turned on,
    // back to the origin when turned off.
    const glm::vec3 p = Placement();
    _voice.SetPlacement(_spatial, p);
    if (AudioDevice* d = device())
        d->ForEachOneShotOf(this, [&](AudioDevice::OneShot& s) { s.voice.SetPlacement(_spatial, p); });
}

void AudioSource::SetMinDistance(float distance) {
    _minDistance = std::max(0.0f, distance);
    PushDistances();
}

void AudioSource::SetMaxDistance(float distance) {
    _maxDistance = std::max(0.0f, distance);
    PushDistances();
}

void AudioSource::PushDistances() {
    // OpenAL's linear model divides by (max - min); keep the fade at least a millimetre long.
    const float max = std::max(_maxDistance, _minDistance + 1e-3f);
    // The widened maximum is sent but not stored. With a maximum of 5, a minimum of 10 sends
    // 10.001, and lowering the minimum to 1 brings 5 back.
    _voice.SetDistances(_minDistance, max);
    if (AudioDevice* d = device())
        d->ForEachOneShotOf(this, [&](AudioDevice::OneShot& s) { s.voice.SetDistances(_minDistance, max); });
}

void AudioSource::OnEnable() {
    // The clip test avoids the warning Play would log for a source that has none yet.
    if (playOnAwake && _clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnAfterUpdate() {
    if (!_spatial) return;
    const uint64_t version = transform().worldVersion();
    if (version == _placedVersion) return;
    _placedVersion = version;
    const glm::vec3 p = transform().position();
    _voice.SetPlacement(true, p);
    if (_device) _device->ForEachOneShotOf(this, [&](AudioDevice::OneShot& s) { s.voice.SetPlacement(true, p); });
}

// Voices already paused by the game are not flagged, so they stay paused when the world resumes.
void AudioSource::OnPause(bool paused) {
    const double now = Now();
    AudioDevice* d = device();
    if (paused) {
        if (_voice.playing(now)) {
            _voice.Pause(now);
            _heldByPause = true;
        }
        if (d)
            d->ForEachOneShotOf(this, [now](AudioDevice::OneShot& s) {
                // Finished one-shots keep their owner until the slot is reused, so this walk can
                // meet stopped slots and must pass them by.
                if (!s.voice.playing(now)) return;
                s.voice.Pause(now);
                s.heldByPause = true;
            });
        return;
    }
    if (_heldByPause) _voice.Resume(now);
    _heldByPause = false;
    if (d)
        d->ForEachOneShotOf(this, [now](AudioDevice::OneShot& s) {
            if (s.heldByPause) s.voice.Resume(now);
            s.heldByPause = false;
        });
}

void AudioSource::OnDestroy() {
    AudioDevice* d = device();
    if (d)
        d->ForEachOneShotOf(this, [](AudioDevice::OneShot& s) {
            s.voice.Clear();
            // Slots are matched by the owner's address, so a stale one could be taken for a later
            // source created at the same place.
            s.owner = nullptr;
            s.heldByPause = false;
        });
    // The id is read before the voice lets go of it. Clearing comes before deletion so the voice
    // has stopped using the source when it goes back to the device.
    const uint32_t source = _voice.source();
    _voice.Clear();
    if (d && source != 0) d->DeleteSource(source);
    _voice.Bind(nullptr, 0);
}

}  // namespace engine
