// Sources heard through OpenAL Soft's loopback device: what is rendered is what a player would hear.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// Plays sources through the loopback device and judges them by measured samples: loudness, pitch
// and silence, alongside the playback state they report. The fixture builds a world with an audio
// device, a listener and one source holding a two-second tone. A test changes the source, listener
// or world, then pulls sound with Render or Settled. Sound advances only as samples are pulled, so
// the seconds rendered add up to the playback time. Moves and destruction are followed by a world
// step before the next measurement.
constexpr int kRate = 48000;

struct Level {
    float left = 0, right = 0;
    // Root of the mean power of the two channels, so it doesn't depend on which side the sound is
    // on. Equal channels of 0.25 give 0.25; 0.5 on one side alone gives 0.354.
    float both() const { return std::sqrt((left * left + right * right) / 2); }
};

class Loopback : public testing::Test {
protected:
    void SetUp() override {
        // Skipping here returns from SetUp and also keeps the test body from running, so no test
        // sees the null device.
        if (!AudioDevice::LoopbackAvailable())
            GTEST_SKIP() << "OpenAL Soft's loopback device (ALC_SOFT_loopback) is not available here";
        AudioDeviceOptions options;
        options.output = AudioOutput::Loopback;
        options.loopbackRate = kRate;
        options.oneShotVoices = 4;
        device = &world.Emplace<AudioDevice>(world, options);
        // A fatal failure in SetUp skips the test body, so nothing is measured on a device that
        // ended up with another output.
        ASSERT_EQ(device->output(), AudioOutput::Loopback);
        tone = synth::Tone(440, 2.0f, 0.5f, kRate);
        listenerObject = world.CreateObject("listener");
        device->SetListener(listenerObject);
        // The disabled-source test expects this object name in the log message, so the two must
        // change together.
        source = AddSource("emitter", tone);
    }

    AudioSource* AddSource(const char* name, ClipPtr clip) {
        GameObject* o = world.CreateObject(name);
        auto* s = o->AddComponent<AudioSource>();
        s->SetClip(std::move(clip));
        return s;
    }

    // Mixes `seconds` of output and measures each channel's RMS.
    Level Render(float seconds) {
        // Samples are interleaved left, right: 0.1 s is 4800 frames and 9600 floats. Doubling
        // after the cast keeps the length even, which the i + 1 reads below rely on.
        buffer.assign(static_cast<size_t>(seconds * kRate) * 2, 0.0f);
        // An EXPECT, because gtest's ASSERT macros need a function returning void.
        EXPECT_TRUE(device->Render(buffer));
        double l = 0, r = 0;
        for (size_t i = 0; i < buffer.size(); i += 2) {
            l += buffer[i] * buffer[i];
            r += buffer[i + 1] * buffer[i + 1];
        }
        // The sums hold one square per frame, so the divisor is frames, not floats. The length
        // asked for must cover at least one frame, or this divides zero by zero.
        const double frames = static_cast<double>(buffer.size()) / 2;
        return {static_cast<float>(std::sqrt(l / frames)), static_cast<float>(std::sqrt(r / frames))};
    }
    // What is heard once a change has settled (OpenAL ramps gains over a few milliseconds).
    Level Settled(float seconds = 0.1f) {
        // This stretch is thrown away but still uses up playing time: a default call moves
        // playback on by 0.12 s. Only the second render stays in the buffer for LastFrequency.
        Render(0.02f);
        return Render(seconds);
    }
    // Upward zero crossings per second of the left channel of the last render.
    float LastFrequency() const {
        // Resolution depends on the length rendered. Over 0.1 s a 440 Hz tone crosses about 44
        // times, and one crossing more or less shifts the result by 10 Hz, so tolerances must be
        // wider than that.
        int n = 0;
        for (size_t i = 2; i < buffer.size(); i += 2)
            if (buffer[i - 2] < 0 && buffer[i] >= 0) ++n;
        return static_cast<float>(n) / (static_cast<float>(buffer.size()) / 2 / kRate);
    }

    World world;
    log::MemorySink logSink;
    AudioDevice* device = nullptr;
    ClipPtr tone;
    GameObject* listenerObject = nullptr;
    AudioSource* source = nullptr;
    std::vector<float> buffer;
};

// A bound on RMS rather than exact zero; it is 1500 times below the 0.15 that the tests take as
// clearly audible.
constexpr float kSilence = 1e-4f;

TEST_F(Loopback, PlayingSourceIsHeardAndStoppedOneIsSilent) {
    EXPECT_LT(Settled().both(), kSilence);
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    // A centred tone of peak 0.5 has RMS 0.354, split over two speakers.
    EXPECT_GT(Settled().both(), 0.15f);
    EXPECT_NEAR(LastFrequency(), 440.0f, 15.0f);
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_LT(Settled().both(), kSilence);
}

TEST_F(Loopback, PausedIsSilentAndUnPauseCarriesOn) {
    source->Play();
    // Renders 0.02 + 0.2 = 0.22 s, which puts the pause position past the 0.2 checked below.
    Settled(0.2f);
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(source->isPaused());
    const float pausedAt = source->playbackTime();
    EXPECT_GT(pausedAt, 0.2f);
    EXPECT_LT(Settled().both(), kSilence);
    // Settled has just rendered 0.12 s, so an equal time shows that the position is held while
    // output goes on.
    EXPECT_FLOAT_EQ(source->playbackTime(), pausedAt);
    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_GT(Settled().both(), 0.15f);
    // The Settled call above played 0.12 s from the pause position, hence more than 0.1 s of
    // progress.
    EXPECT_GT(source->playbackTime(), pausedAt + 0.1f);
}

TEST_F(Loopback, MutedIsSilentButKeepsPlaying) {
    source->Play();
    source->SetMute(true);
    EXPECT_LT(Settled().both(), kSilence);
    EXPECT_TRUE(source->isPlaying());
    source->SetMute(false);
    EXPECT_GT(Settled().both(), 0.15f);
}

TEST_F(Loopback, VolumesScaleAmplitudeLinearly) {
    source->Play();
    // Later levels are divided by this one, so the way a centred sound is split over the speakers
    // cancels out.
    const float full = Settled().both();
    struct Case {
        float volume, master, expected;
    };
    for (const Case c :
         {Case{0.5f, 1.0f, 0.5f}, Case{0.25f, 1.0f, 0.25f}, Case{1.0f, 0.5f, 0.5f}, Case{0.5f, 0.5f, 0.25f}}) {
        // Both volumes are set in each case because they persist from the one before. They
        // multiply: 0.5 on the source and 0.5 on the master leave 0.25.
        source->SetVolume(c.volume);
        device->SetMasterVolume(c.master);
        EXPECT_NEAR(Settled().both() / full, c.expected, 0.03f) << "volume " << c.volume << " master " << c.master;
    }
}

TEST_F(Loopback, LinearRollOffReachesSilenceAtMaxDistance) {
    source->SetSpatial(true);
    // With these limits the expected gain is 1 - (distance - 1) / 9, held between 0 and 1: 5.5
    // gives 1 - 4.5 / 9 = 0.5, while 10 and 30 both give 0.
    source->SetMinDistance(1);
    source->SetMaxDistance(10);
    source->Play();
    // Straight ahead of the listener (it faces +Z), so only distance changes what is heard.
    auto at = [&](float z) {
        source->transform().SetPosition({0, 0, z});
        // The step comes between the move and the measurement, so that the new position is in
        // force when Settled renders.
        world.Step(1.0f / 60);
        return Settled().both();
    };
    const float near = at(1);
    EXPECT_GT(near, 0.15f);
    EXPECT_NEAR(at(5.5f) / near, 0.5f, 0.04f);  // halfway between min and max
    EXPECT_LT(at(10), kSilence);
    EXPECT_LT(at(30), kSilence);
    EXPECT_NEAR(at(0.5f) / near, 1.0f, 0.02f);  // inside minDistance: full volume
}

TEST_F(Loopback, ListenerFollowsItsTransform) {
    source->SetSpatial(true);
    source->SetMaxDistance(10);
    source->Play();
    // The source stays where it was created and only the listener moves: 20 away is past the
    // maximum of 10, and 2 is well within it.
    listenerObject->transform().SetPosition({0, 0, -20});
    world.Step(1.0f / 60);
    EXPECT_LT(Settled().both(), kSilence);
    listenerObject->transform().SetPosition({0, 0, -2});
    world.Step(1.0f / 60);
    EXPECT_GT(Settled().both(), 0.1f);
}

TEST_F(Loopback, SourceOnTheListenersRightIsLouderOnTheRight) {
    source->SetSpatial(true);
    // A far limit keeps distance loss negligible: at 3 units, linear roll-off towards 100 takes at
    // most 3 percent, leaving direction as what differs.
    source->SetMaxDistance(100);
    source->transform().SetPosition({3, 0, 0});
    source->Play();
    world.Step(1.0f / 60);
    const Level facingForward = Settled();
    // Comparing the channels with each other makes the check independent of the overall level.
    EXPECT_GT(facingForward.right, 2 * facingForward.left);
    // Turned around, the same source is on the listener's left.
    listenerObject->transform().SetEulerAngles({0, 180, 0});
    world.Step(1.0f / 60);
    const Level turned = Settled();
    EXPECT_GT(turned.left, 2 * turned.right);
}

TEST_F(Loopback, StereoClipsAreNotPlaced) {
    // One second of two interleaved channels, each sample 8000, or about 0.24 of full scale. At 50
    // units with a maximum of 10, a placed sound would be silent, so hearing it shows that
    // position is ignored.
    const std::vector<int16_t> stereo(static_cast<size_t>(kRate) * 2, 8000);
    source->SetClip(AudioClip::FromSamples("stereo", stereo, 2, kRate).clip);
    source->SetSpatial(true);
    source->SetMaxDistance(10);
    source->transform().SetPosition({0, 0, 50});
    source->Play();
    world.Step(1.0f / 60);
    const Level l = Settled();
    EXPECT_GT(l.left, 0.1f);
    EXPECT_NEAR(l.left, l.right, 0.01f);
}

TEST_F(Loopback, LoopKeepsPlayingPastTheClipLength) {
    const ClipPtr shortTone = synth::Tone(440, 0.1f, 0.5f, kRate);
    source->SetClip(shortTone);
    source->SetLoop(true);
    source->Play();
    // Three and a half passes of the 0.1 s clip.
    Render(0.35f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_GT(Render(0.05f).both(), 0.1f);

    source->SetLoop(false);
    // The pass under way may still finish, and it has at most 0.1 s left, so 0.12 s is enough
    // wherever in the clip the loop was dropped.
    Render(0.12f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_LT(Render(0.05f).both(), kSilence);
}

TEST_F(Loopback, ClipEndsOnItsOwn) {
    source->SetClip(synth::Tone(440, 0.1f, 0.5f, kRate));
    source->Play();
    // Goes 0.02 s past the end of the clip. The state must change from rendering alone, with no
    // Stop and no world step.
    Render(0.12f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_LT(Render(0.05f).both(), kSilence);
}

TEST_F(Loopback, PitchRaisesTheNoteAndShortensTheClip) {
    source->SetClip(synth::Tone(440, 0.2f, 0.5f, kRate));
    source->SetPitch(2);
    source->Play();
    // Discarded, so that the start of the sound stays out of the frequency measurement. Together
    // with the next render it is 0.07 s, or 0.14 s of the 0.2 s clip at double speed, so the tone
    // sounds throughout.
    Render(0.01f);
    Render(0.06f);
    EXPECT_NEAR(LastFrequency(), 880.0f, 30.0f);
    Render(0.05f);  // 0.12 s heard: past the clip's 0.1 s at double speed
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(Loopback, OneShotsOverlapAndScaleWithVolume) {
    source->PlayOneShot(tone, 1.0f);
    const float one = Settled().both();
    EXPECT_GT(one, 0.15f);
    EXPECT_TRUE(source->isPlaying());  // a one-shot alone counts as playing
    // This query covers only the clip started by Play, whereas isPlaying also counts one-shots.
    EXPECT_FALSE(source->isPlayingClip());
    source->Stop();
    // Lets the stopped voice die away, so that its tail doesn't add to the next measurement.
    Settled();
    source->PlayOneShot(tone, 0.5f);
    EXPECT_NEAR(Settled().both() / one, 0.5f, 0.03f);
    // Another note on top: unrelated sines add in power, 0.5 and 0.5 make 0.707.
    source->PlayOneShot(synth::Tone(660, 2.0f, 0.5f, kRate), 0.5f);
    EXPECT_NEAR(Settled().both() / one, 0.707f, 0.04f);
}

TEST_F(Loopback, OneShotPoolIsReusedAndNeverGrows) {
    const ClipPtr blip = synth::Tone(660, 0.05f, 0.5f, kRate);
    EXPECT_EQ(device->oneShotVoiceCount(), 4);
    // Six blips for four voices, with nothing rendered in between, so none can finish and free its
    // voice.
    for (int i = 0; i < 6; ++i) source->PlayOneShot(blip);
    EXPECT_EQ(device->oneShotsPlaying(), 4);  // the oldest were cut for the newest
    EXPECT_EQ(device->oneShotVoiceCount(), 4);
    Render(0.1f);
    EXPECT_EQ(device->oneShotsPlaying(), 0);
    EXPECT_FALSE(source->isPlaying());

    // Each round renders 0.08 s for a 0.05 s blip, so its voice is done before the next. Twenty
    // rounds on four voices would run dry if finished voices weren't reused.
    for (int round = 0; round < 20; ++round) {
        source->PlayOneShot(blip);
        EXPECT_GT(Render(0.03f).both(), 0.05f) << "round " << round;
        Render(0.05f);
    }
    EXPECT_EQ(device->oneShotVoiceCount(), 4);
    EXPECT_EQ(device->oneShotsPlaying(), 0);
    EXPECT_EQ(device->sourceCount(), 0);  // one-shots come from the pool, never from new sources
}

TEST_F(Loopback, StopCutsThisSourcesOneShotsOnly) {
    AudioSource* other = AddSource("other", tone);
    source->PlayOneShot(tone);
    other->PlayOneShot(tone);
    // Both sources draw on the same pool, so Stop has to pick out the voices of its own source:
    // two are playing before it and one after.
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(other->isPlaying());
    EXPECT_EQ(device->oneShotsPlaying(), 1);
}

TEST_F(Loopback, WorldPausePausesAndResumesWhatWasPlaying) {
    AudioSource* userPaused = AddSource("user paused", tone);
    userPaused->Play();
    userPaused->Pause();
    source->Play();
    source->PlayOneShot(synth::Tone(660, 2.0f, 0.5f, kRate));
    // The reference level is the 440 Hz clip plus the 660 Hz one-shot; the paused source adds
    // nothing to it.
    const float before = Settled().both();
    world.SetPaused(true);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(device->oneShotsPlaying(), 1);  // held, not freed
    EXPECT_LT(Settled().both(), kSilence);
    world.SetPaused(false);
    EXPECT_TRUE(source->isPlayingClip());
    EXPECT_FALSE(userPaused->isPlaying());  // the player's own pause outlasts the world's
    EXPECT_TRUE(userPaused->isPaused());
    // Clip and one-shot both came back (either alone would be about 0.7 of this).
    EXPECT_NEAR(Settled().both() / before, 1.0f, 0.05f);
}

TEST_F(Loopback, DisablingStopsAndADisabledSourceWillNotPlay) {
    source->Play();
    source->PlayOneShot(tone);
    source->SetEnabled(false);
    // Checked with no step or render in between: disabling has to stop the clip and the one-shot
    // at once.
    EXPECT_FALSE(source->isPlaying());
    EXPECT_LT(Settled().both(), kSilence);
    source->Play();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(logSink.Contains("cannot play on the disabled AudioSource of 'emitter'"));
    source->SetEnabled(true);
    source->Play();
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(Loopback, DeactivatingTheObjectStops) {
    source->Play();
    // Deactivation likewise acts immediately, before any world step.
    source->gameObject().SetActive(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_LT(Settled().both(), kSilence);
}

TEST_F(Loopback, DestroyingStopsAndReturnsTheSource) {
    source->Play();
    source->PlayOneShot(tone);
    // One, although two sounds are playing: the one-shot's voice belongs to the pool and isn't
    // counted here.
    EXPECT_EQ(device->sourceCount(), 1);
    world.Destroy(&source->gameObject());
    // The counts are read after this step. The source pointer must not be used from here on.
    world.Step(1.0f / 60);
    EXPECT_EQ(device->sourceCount(), 0);
    EXPECT_EQ(device->oneShotsPlaying(), 0);
    EXPECT_LT(Settled().both(), kSilence);
}

TEST_F(Loopback, PlayOnAwakePlaysWhenEnabled) {
    GameObject* o = world.CreateObject("ambience");
    // Inactive during setup, so the clip and the flag are in place before the activation that has
    // to start playback.
    o->SetActive(false);
    auto* s = o->AddComponent<AudioSource>();
    s->SetClip(tone);
    s->playOnAwake = true;
    EXPECT_FALSE(s->isPlaying());
    o->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_GT(Settled().both(), 0.15f);
}

TEST_F(Loopback, BuffersOfDroppedClipsAreFreed) {
    for (int i = 0; i < 30; ++i) {
        // Each round makes a new clip, from 200 Hz up to 490 Hz, so buffers would pile up to 30 if
        // dropped clips kept theirs.
        source->SetClip(synth::Tone(200.0f + 10.0f * static_cast<float>(i), 0.05f, 0.5f, kRate));
        source->Play();
        Render(0.01f);
    }
    // The clip held now, and the one most recently dropped until the next upload sweeps it.
    EXPECT_LE(device->bufferCount(), 3);
    // The last clip has been heard for 0.01 s of its 0.05 s, so it is still sounding here: freeing
    // old buffers must not touch the one in use.
    EXPECT_GT(Render(0.02f).both(), 0.05f);
}

}  // namespace
}  // namespace engine
