#pragma once
// AudioSource: plays clips from a game object. One clip at a time through Play (with pause, loop,
// pitch, volume, mute), plus any number of overlapping one-shots drawn from the device's fixed
// pool. A spatial source sits at its transform (followed after each frame's updates, only when
// it moved) and fades linearly from minDistance to silence at maxDistance; a non-spatial one is
// heard as is. Stereo clips are never placed in space (OpenAL only places mono).
//
// Disabling or destroying the source stops it and its one-shots; when the world pauses, what is
// playing pauses and resumes with it. With a silent device every call still keeps state: a clip
// "plays" for its duration. In a world with no AudioDevice at all the clip keeps state the same
// way; one-shots, having no pool to come from, are dropped.
#include "engine/audio/audio_clip.h"
#include "engine/audio/voice.h"
#include "engine/core/component.h"

namespace engine {

class AudioDevice;

class AudioSource final : public Component {
public:
    // Plays the clip each time the source becomes enabled (creation included).
    bool playOnAwake = false;

    const ClipPtr& clip() const { return _clip; }
    // Stops what is playing; the new clip plays on the next Play.
    void SetClip(ClipPtr clip);

    // From the start, replacing what was playing. Needs a clip and an enabled source.
    void Play();
    void Pause();
    void UnPause();
    // Stops and rewinds the clip and cuts this source's one-shots.
    void Stop();
    // Plays `clip` over whatever is playing, at volume * volumeScale, until it ends.
    void PlayOneShot(ClipPtr clip, float volumeScale = 1);

    // The clip or any of this source's one-shots is being heard (or would be, when silent).
    bool isPlaying() const;
    // The clip alone.
    bool isPlayingClip() const;
    bool isPaused() const;
    // Seconds into the clip at normal pitch (not time(), which is the world's clock).
    float playbackTime() const;

    bool loop() const { return _loop; }
    void SetLoop(bool loop);
    // Playback rate, clamped to 0.01..8; 2 is an octave up and twice as fast.
    float pitch() const { return _pitch; }
    void SetPitch(float pitch);
    // 0..1, linear amplitude.
    float volume() const { return _volume; }
    void SetVolume(float volume);
    // Silences the source but lets it play on.
    bool mute() const { return _mute; }
    void SetMute(bool mute);
    bool spatial() const { return _spatial; }
    void SetSpatial(bool spatial);
    // Full volume up to minDistance, silence from maxDistance on (linear in between).
    float minDistance() const { return _minDistance; }
    void SetMinDistance(float distance);
    float maxDistance() const { return _maxDistance; }
    void SetMaxDistance(float distance);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnAfterUpdate() override;
    void OnPause(bool paused) override;
    void OnDestroy() override;

private:
    AudioDevice* device() const;
    double Now() const;
    // Binds the voice to the device's OpenAL source once the device is there.
    void EnsureVoice();
    bool CanPlay(const char* what) const;
    float Gain() const { return _mute ? 0.0f : _volume; }
    glm::vec3 Placement() const;
    void PushDistances();

    ClipPtr _clip;
    bool _loop = false;
    float _pitch = 1;
    float _volume = 1;
    bool _mute = false;
    bool _spatial = false;
    float _minDistance = 1;
    float _maxDistance = 500;

    mutable Voice _voice;
    mutable AudioDevice* _device = nullptr;
    uint64_t _placedVersion = 0;
    bool _heldByPause = false;
};

}  // namespace engine
