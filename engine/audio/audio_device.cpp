/*
 * Opens an OpenAL output or settles for silence, then hands out what voices need: uploaded clip
 * buffers, OpenAL sources and slots of a fixed one-shot pool. A null _context stands for silence:
 * the AL work returns early, and an id of 0 means there is no source or buffer. A process can hold
 * several contexts with one current, so MakeCurrent comes before AL calls. AL errors stick until
 * read, so creation code reads once to clear and again to check. Buffers are cached by clip
 * address beside a weak pointer, so the cache keeps no clip alive.
 */
#include "engine/audio/audio_device.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/openal.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

namespace {

constexpr int kMaxOneShotVoices = 128;

ALCdevice* Dev(void* device) { return static_cast<ALCdevice*>(device); }
ALCcontext* Ctx(void* context) { return static_cast<ALCcontext*>(context); }

}  // namespace

// The pool is built even when nothing opened; its voices then get source 0, so callers need no
// special case for a missing pool.
AudioDevice::AudioDevice(World& world, AudioDeviceOptions options) : _world(world), _options(std::move(options)) {
    bool opened = false;
    switch (_options.output) {
        case AudioOutput::System: opened = OpenSystem(); break;
        case AudioOutput::Loopback: opened = OpenLoopback(); break;
        case AudioOutput::Silent: log::Info("audio: silent, as asked"); break;
    }
    if (opened) InitContext();

    // AcquireOneShot relies on finding at least one slot, hence the lower bound. A request for 0
    // gives 1, and 500 gives 128.
    _oneShotCount = std::clamp(_options.oneShotVoices, 1, kMaxOneShotVoices);
    _oneShots = std::make_unique<OneShot[]>(static_cast<size_t>(_oneShotCount));
    for (int i = 0; i < _oneShotCount; ++i) {
        ALuint source = 0;
        if (_context) {
            MakeCurrent();
            alGetError();
            alGenSources(1, &source);
            // OpenAL can run out of sources partway through the pool; a slot left without one
            // stays in the pool with source 0.
            if (alGetError() != AL_NO_ERROR) source = 0;
        }
        _oneShots[i].voice.Bind(this, source);
    }
    world.AddPhaseHook(Phase::LateFrame, [this] { UpdateListener(); });
}

AudioDevice::~AudioDevice() { Close(); }

bool AudioDevice::LoopbackAvailable() {
#ifdef GRAZE_AL_LOOPBACK
    return alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") == ALC_TRUE;
#else
    return false;
#endif
}

bool AudioDevice::OpenSystem() {
    const std::string& name = _options.deviceName;
    _device = alcOpenDevice(name.empty() ? nullptr : name.c_str());
    if (!_device) {
        if (name.empty())
            log::Warning("audio: no audio output device could be opened; the game runs silent");
        else
            log::Warning("audio: cannot open the audio device '{}'; the game runs silent", name);
        return false;
    }
    _context = alcCreateContext(Dev(_device), nullptr);
    if (!_context) {
        log::Warning("audio: cannot create an OpenAL context (ALC error 0x{:X}); the game runs silent",
                     static_cast<unsigned>(alcGetError(Dev(_device))));
        // Close returns early when there is no context, so a device left open here would never be
        // closed.
        alcCloseDevice(Dev(_device));
        _device = nullptr;
        return false;
    }
    _output = AudioOutput::System;
    return true;
}

bool AudioDevice::OpenLoopback() {
#ifdef GRAZE_AL_LOOPBACK
    if (!LoopbackAvailable()) {
        log::Warning("audio: this OpenAL has no loopback device (ALC_SOFT_loopback); the game runs silent");
        return false;
    }
    // Extension entry points come as untyped addresses; copying them keeps the cast well defined.
    auto entry = [](const char* name, auto& fn) {
        void* address = alcGetProcAddress(nullptr, name);
        // The byte copy is valid only where function and object pointers have the same size;
        // elsewhere this stops the build.
        static_assert(sizeof(fn) == sizeof(address));
        std::memcpy(&fn, &address, sizeof fn);
        return address != nullptr;
    };
    LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
    LPALCISRENDERFORMATSUPPORTEDSOFT supported = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
    if (!entry("alcLoopbackOpenDeviceSOFT", open) || !entry("alcIsRenderFormatSupportedSOFT", supported) ||
        !entry("alcRenderSamplesSOFT", render)) {
        log::Warning("audio: the loopback extension's functions are missing; the game runs silent");
        return false;
    }
    // Any count other than 1 becomes stereo, so a request for 6 channels mixes 2.
    const int channels = _options.loopbackChannels == 1 ? 1 : 2;
    const ALCenum layout = channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT;
    const int rate = std::clamp(_options.loopbackRate, 8000, 192000);
    _device = open(nullptr);
    if (!_device) {
        log::Warning("audio: cannot open the loopback device; the game runs silent");
        return false;
    }
    // Asking first gives a log line that names the rejected format, where a failed context
    // creation would give just an error code.
    if (!supported(Dev(_device), rate, layout, ALC_FLOAT_SOFT)) {
        log::Warning("audio: the loopback device cannot mix {} channel(s) of float at {} Hz; the game runs silent",
                     channels, rate);
        alcCloseDevice(Dev(_device));
        _device = nullptr;
        return false;
    }
    // HRTF would colour what tests measure; it only matters for headphones anyway.
    ALCint attributes[] = {
        ALC_FORMAT_CHANNELS_SOFT, layout, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, rate, 0, 0, 0};
    // The attribute list ends at the first zero key. Without HRTF that is slot 6; here slots 6 and
    // 7 take the HRTF pair and slot 8 remains as the terminator.
    if (alcIsExtensionPresent(Dev(_device), "ALC_SOFT_HRTF") == ALC_TRUE) {
        attributes[6] = ALC_HRTF_SOFT;
        attributes[7] = ALC_FALSE;
    }
    _context = alcCreateContext(Dev(_device), attributes);
    if (!_context) {
        log::Warning("audio: cannot create a loopback context (ALC error 0x{:X}); the game runs silent",
                     static_cast<unsigned>(alcGetError(Dev(_device))));
        alcCloseDevice(Dev(_device));
        _device = nullptr;
        return false;
    }
    // Stored untyped because the extension's function type exists only where its header does;
    // Render copies it back into a typed pointer.
    _render = alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
    _renderRate = rate;
    _renderChannels = channels;
    _output = AudioOutput::Loopback;
    return true;
#else
    log::Warning("audio: the loopback device exists only in desktop OpenAL Soft; the game runs silent");
    return false;
#endif
}

void AudioDevice::InitContext() {
    MakeCurrent();
    if (const ALCchar* name = alcGetString(Dev(_device), ALC_DEVICE_SPECIFIER)) _deviceName = name;
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
    alListenerf(AL_GAIN, _masterVolume);
    alListener3f(AL_POSITION, 0, 0, 0);
    // OpenAL takes the facing vector, then the up vector. Facing -Z here equals +Z in the engine,
    // which is what UpdateListener sends for an unrotated object.
    const float orientation[6] = {0, 0, -1, 0, 1, 0};
    alListenerfv(AL_ORIENTATION, orientation);
    log::Info("audio: playing through '{}'", _deviceName);
}

// Teardown runs from the dependent to the depended on: sources, buffers, context, device. OpenAL
// refuses to delete a buffer still attached to a source, so each voice is cleared before its
// source goes and the buffers come after.
void AudioDevice::Close() {
    if (!_context) return;
    MakeCurrent();
    for (int i = 0; i < _oneShotCount; ++i) {
        Voice& v = _oneShots[i].voice;
        if (v.source() == 0) continue;
        v.Clear();
        const ALuint s = v.source();
        alDeleteSources(1, &s);
        v.Bind(nullptr, 0);
    }
    // These sources belong to components, which return them through DeleteSource when destroyed,
    // so a count above zero means a component outlived the device.
    if (_componentSources > 0) log::Error("audio: {} source(s) still held when the device closed", _componentSources);
    for (auto& [clip, buffer] : _buffers) alDeleteBuffers(1, &buffer.id);
    _buffers.clear();
    // A context must not be current when it is destroyed.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Ctx(_context));
    alcCloseDevice(Dev(_device));
    // With the context null, a second Close does nothing and a late DeleteSource returns before
    // touching OpenAL.
    _context = nullptr;
    _device = nullptr;
}

void AudioDevice::MakeCurrent() const {
    // The comparison skips a needless switch when this context is already current, which matters
    // because nearly all AL work passes through here.
    if (_context && alcGetCurrentContext() != _context) alcMakeContextCurrent(Ctx(_context));
}

double AudioDevice::Now() const { return _world.time().unscaledTime(); }

void AudioDevice::SetListener(GameObject* object) {
    _listener = object;
    // Versions belong to one transform, so the old object's number says nothing about the new one:
    // if both stood at 7, the new listener would look unmoved and be skipped.
    _listenerVersion = 0;
    UpdateListener();
}

void AudioDevice::UpdateListener() {
    GameObject* o = _listener.get();
    if (!o || !_context) return;
    const Transform& t = o->transform();
    // An unmoved listener costs one comparison per frame and no AL calls.
    if (t.worldVersion() == _listenerVersion) return;
    _listenerVersion = t.worldVersion();
    float position[3];
    ToAl(t.position(), position);
    const glm::vec3 f = t.forward(), u = t.up();
    // Directions get the same Z flip as positions: a forward of (0, 0, 1) becomes (0, 0, -1).
    const float orientation[6] = {f.x, f.y, -f.z, u.x, u.y, -u.z};
    MakeCurrent();
    alListenerfv(AL_POSITION, position);
    alListenerfv(AL_ORIENTATION, orientation);
}

void AudioDevice::SetMasterVolume(float volume) {
    // The clamped value is kept even when silent, so masterVolume still reports the setting.
    _masterVolume = std::clamp(volume, 0.0f, 1.0f);
    if (!_context) return;
    MakeCurrent();
    alListenerf(AL_GAIN, _masterVolume);
}

void AudioDevice::Preload(const ClipPtr& clip) { BufferFor(clip); }

bool AudioDevice::Render(std::span<float> out) {
#ifdef GRAZE_AL_LOOPBACK
    if (_output != AudioOutput::Loopback || !_render) return false;
    LPALCRENDERSAMPLESSOFT render = nullptr;
    std::memcpy(&render, &_render, sizeof render);
    // Whole frames only: 1025 floats in stereo give 512 frames, and the last float is left as it
    // was. The divisor is 1 or 2 once OpenLoopback has succeeded.
    const size_t frames = out.size() / static_cast<size_t>(_renderChannels);
    if (frames > 0) render(Dev(_device), out.data(), static_cast<ALCsizei>(frames));
    return true;
#else
    (void)out;
    return false;
#endif
}

// Paused one-shots count too, since they still occupy their slots.
int AudioDevice::oneShotsPlaying() {
    const double now = Now();
    int n = 0;
    for (int i = 0; i < _oneShotCount; ++i)
        if (_oneShots[i].voice.state(now) != Voice::State::Stopped) ++n;
    return n;
}

// Returns the clip's cached buffer or uploads one. The result is 0 when silent, for a null clip or
// when OpenAL refuses the data; a refusal is not cached, so the next call tries again.
uint32_t AudioDevice::BufferFor(const ClipPtr& clip) {
    if (!_context || !clip) return 0;
    if (auto it = _buffers.find(clip.get()); it != _buffers.end()) {
        // An address can be reused after a clip dies, so a matching key is not enough; the weak
        // pointer must still lead to this very clip.
        if (it->second.clip.lock() == clip) return it->second.id;
        // A new clip where a dead one lived; the dead one's buffer is attached to nothing.
        MakeCurrent();
        alDeleteBuffers(1, &it->second.id);
        _buffers.erase(it);
    }
    // Sweeping happens on uploads alone, so cache hits stay cheap, and bufferCount may include
    // dead clips until the next upload.
    SweepBuffers();
    MakeCurrent();
    alGetError();
    ALuint id = 0;
    alGenBuffers(1, &id);
    const ALenum format = clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    const auto bytes = static_cast<ALsizei>(clip->samples().size() * sizeof(int16_t));
    alBufferData(id, format, clip->samples().data(), bytes, clip->sampleRate());
    // This one check covers both the creation of the buffer and the upload, since the first error
    // is kept until it is read.
    if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
        log::Error("audio: {}: OpenAL refused the clip's samples (AL error 0x{:X})", clip->name(),
                   static_cast<unsigned>(error));
        alDeleteBuffers(1, &id);
        return 0;
    }
    _buffers.emplace(clip.get(), Buffer{clip, id});
    return id;
}

void AudioDevice::SweepBuffers() {
    // Every voice holds the clip it has attached, so an expired clip's buffer is attached nowhere.
    MakeCurrent();
    for (auto it = _buffers.begin(); it != _buffers.end();) {
        if (it->second.clip.expired()) {
            alDeleteBuffers(1, &it->second.id);
            it = _buffers.erase(it);
        } else {
            ++it;
        }
    }
}

// Creates a source for a component and counts it; a failure returns 0 and leaves the count alone,
// so it stays in step with DeleteSource.
uint32_t AudioDevice::NewSource() {
    if (!_context) return 0;
    MakeCurrent();
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR || source == 0) {
        if (!_outOfSourcesReported) {
            log::Warning("audio: OpenAL has no more sources; further audio sources play silently");
            _outOfSourcesReported = true;
        }
        return 0;
    }
    ++_componentSources;
    return source;
}

void AudioDevice::DeleteSource(uint32_t source) {
    if (!_context || source == 0) return;
    MakeCurrent();
    const ALuint s = source;
    alDeleteSources(1, &s);
    --_componentSources;
}

// Takes the first stopped slot, or else the one with the lowest start number. With three busy
// slots numbered 5, 3 and 4, the second is cut and becomes number 6. A paused slot is busy and can
// be cut as well. The caller must still set the volume scale and all voice settings.
AudioDevice::OneShot* AudioDevice::AcquireOneShot(const AudioSource* owner) {
    const double now = Now();
    OneShot* oldest = nullptr;
    OneShot* chosen = nullptr;
    for (int i = 0; i < _oneShotCount; ++i) {
        OneShot& slot = _oneShots[i];
        if (slot.voice.state(now) == Voice::State::Stopped) {
            chosen = &slot;
            break;
        }
        if (!oldest || slot.started < oldest->started) oldest = &slot;
    }
    if (!chosen) {
        // All busy: cutting the oldest is less noticeable than dropping the newest.
        chosen = oldest;
        chosen->voice.Stop();
    }
    chosen->owner = owner;
    // A counter orders starts strictly, where clock readings taken within one frame could tie.
    chosen->started = ++_oneShotSequence;
    chosen->heldByPause = false;
    return chosen;
}

}  // namespace engine
