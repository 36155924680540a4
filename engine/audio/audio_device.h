#pragma once
// AudioDevice: the sound output of one World, a service made with
//   world.Emplace<engine::AudioDevice>(world, options);
// It opens an OpenAL device and context, uploads clips to buffers on first use, keeps a fixed pool
// of voices for one-shots and moves the listener with a chosen object once per frame (in the late
// phase, after every source has moved).
//
// With no output at all (no sound card, a device name that does not open, a browser without Web
// Audio) the game runs silent: the log says so once, every call still works, and sources keep
// time with a clock, so "is it playing" answers as if it were heard. A loopback device (OpenAL
// Soft's ALC_SOFT_loopback) mixes into memory on request instead of a sound card, for tests.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

#include "engine/audio/audio_clip.h"
#include "engine/audio/voice.h"
#include "engine/core/object.h"

namespace engine {

class AudioSource;
class GameObject;
class World;

enum class AudioOutput {
    System,    // the platform's device (deviceName, or the default one)
    Loopback,  // mixed into memory by Render, at loopbackRate
    Silent,    // nothing opened
};

struct AudioDeviceOptions {
    AudioOutput output = AudioOutput::System;
    // An OpenAL device name for System output; empty opens the default device.
    std::string deviceName;
    // Loopback format: Render writes interleaved floats.
    int loopbackRate = 48000;
    int loopbackChannels = 2;  // 1 or 2
    // Voices for PlayOneShot, made once; when all are busy the oldest one-shot is cut short.
    int oneShotVoices = 16;
};

class AudioDevice {
public:
    // The device must be a service of `world` (it hooks into the world's frame).
    explicit AudioDevice(World& world, AudioDeviceOptions options = {});
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Whether this OpenAL offers the loopback device at all (desktop OpenAL Soft does).
    static bool LoopbackAvailable();

    // What is open: Silent when nothing could be (or nothing was asked for).
    AudioOutput output() const { return _output; }
    bool silent() const { return _output == AudioOutput::Silent; }
    // The name OpenAL gives the open device; empty when silent.
    const std::string& deviceName() const { return _deviceName; }

    // The listener follows this object's position and facing; null leaves it where it is.
    void SetListener(GameObject* object);
    GameObject* listener() const { return _listener.get(); }
    // Scales everything heard, 0..1 (the game's sound setting).
    void SetMasterVolume(float volume);
    float masterVolume() const { return _masterVolume; }

    // Uploads the clip now, so its first play costs nothing; a no-op when silent.
    void Preload(const ClipPtr& clip);

    // Loopback only: mixes the next out.size() / renderChannels() frames. False (and `out` is
    // left alone) for any other output.
    bool Render(std::span<float> out);
    int renderRate() const { return _renderRate; }
    int renderChannels() const { return _renderChannels; }

    // Counters for tests and benchmarks.
    int oneShotVoiceCount() const { return _oneShotCount; }
    int oneShotsPlaying();
    // OpenAL sources held by AudioSource components (not counting the one-shot pool).
    int sourceCount() const { return _componentSources; }
    int bufferCount() const { return static_cast<int>(_buffers.size()); }

private:
    friend class Voice;
    friend class AudioSource;

    struct Buffer {
        std::weak_ptr<const AudioClip> clip;
        uint32_t id;
    };
    struct OneShot {
        Voice voice;
        const AudioSource* owner = nullptr;
        float volumeScale = 1;
        uint64_t started = 0;
        bool heldByPause = false;  // paused because the world paused, resumed with it
    };

    bool OpenSystem();
    bool OpenLoopback();
    void InitContext();
    void Close();
    void UpdateListener();
    double Now() const;

    // For Voice and AudioSource.
    void MakeCurrent() const;
    uint32_t BufferFor(const ClipPtr& clip);
    void SweepBuffers();
    uint32_t NewSource();
    void DeleteSource(uint32_t source);
    // A free pool voice, or else the oldest one-shot, cut short.
    OneShot* AcquireOneShot(const AudioSource* owner);
    template <class F>
    void ForEachOneShotOf(const AudioSource* owner, F&& f) {
        for (int i = 0; i < _oneShotCount; ++i)
            if (_oneShots[i].owner == owner) f(_oneShots[i]);
    }

    World& _world;
    AudioDeviceOptions _options;
    AudioOutput _output = AudioOutput::Silent;
    std::string _deviceName;
    // ALCdevice and ALCcontext; their declarations differ between OpenAL releases.
    void* _device = nullptr;
    void* _context = nullptr;
    void* _render = nullptr;
    int _renderRate = 0;
    int _renderChannels = 0;
    float _masterVolume = 1;

    Ref<GameObject> _listener;
    uint64_t _listenerVersion = 0;

    std::unordered_map<const AudioClip*, Buffer> _buffers;
    std::unique_ptr<OneShot[]> _oneShots;
    int _oneShotCount = 0;
    uint64_t _oneShotSequence = 0;
    int _componentSources = 0;
    bool _outOfSourcesReported = false;
};

}  // namespace engine
