// No sound output: the game says so once and goes on, and sources still keep time.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/synth.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// Checks playback without sound output, whether the device failed to open, silence was asked for,
// or the world has no audio device. Sources then take their time from world steps, so tests move
// the clock with Advance or Step and read back state, position and pool use. A log sink created
// before the world catches messages from opening the device. Counting lines of warning level or
// above separates a failure, reported once, from silence by request, which is no warning.
int Warnings(const log::MemorySink& sink) {
    return static_cast<int>(std::count_if(sink.lines().begin(), sink.lines().end(),
                                          [](const log::Line& l) { return l.level >= log::Level::Warning; }));
}

class Silent : public testing::Test {
protected:
    void SetUp() override {
        AudioDeviceOptions options;
        // A name that is not expected to match a device, so opening fails and the device falls
        // back to silent output.
        options.deviceName = "no such device";
        options.oneShotVoices = 2;
        device = &world.Emplace<AudioDevice>(world, options);
        GameObject* o = world.CreateObject("emitter");
        source = o->AddComponent<AudioSource>();
        source->SetClip(clip);
    }
    // Steps through the time in slices: 0.05 s becomes 1/30 and then 1/60. The small threshold
    // keeps a rounding remainder from adding one more tiny step.
    void Advance(float seconds) {
        // Frames of at most 1/30 s, as a host would run them.
        for (; seconds > 1e-6f; seconds -= 1.0f / 30) world.Step(std::min(seconds, 1.0f / 30));
    }

    // Being declared first also makes it the last destroyed, so it outlives the world.
    log::MemorySink sink;  // before the world, so it hears the device open
    World world;
    AudioDevice* device = nullptr;
    // A quarter of a second; the times advanced in the tests are chosen to fall just short of or
    // past this length.
    ClipPtr clip = synth::Tone(440, 0.25f, 0.5f, 8000);
    AudioSource* source = nullptr;
};

TEST_F(Silent, MissingDeviceIsReportedOnceAndEveryCallStillWorks) {
    EXPECT_TRUE(device->silent());
    EXPECT_EQ(device->output(), AudioOutput::Silent);
    EXPECT_EQ(sink.Count("cannot open the audio device 'no such device'; the game runs silent"), 1);

    GameObject* listener = world.CreateObject("camera");
    device->SetListener(listener);
    device->SetMasterVolume(0.3f);
    device->Preload(clip);
    // Filled with ones so that a write would show: a silent device returns false and leaves the
    // caller's samples alone.
    std::vector<float> out(64, 1.0f);
    EXPECT_FALSE(device->Render(out));
    EXPECT_EQ(out[0], 1.0f);
    for (int i = 0; i < 10; ++i) {
        source->SetSpatial(i % 2 == 0);
        source->SetVolume(0.5f);
        source->SetPitch(1.5f);
        source->SetMaxDistance(20);
        source->Play();
        source->PlayOneShot(clip, 0.5f);
        source->Pause();
        source->UnPause();
        source->transform().SetPosition({static_cast<float>(i), 0, 0});
        listener->transform().SetPosition({0, 0, static_cast<float>(i)});
        world.Step(1.0f / 60);
        source->Stop();
    }
    // The one warning is from opening the device; ten rounds of calls on the silent device add
    // none.
    EXPECT_EQ(Warnings(sink), 1);
    EXPECT_EQ(device->sourceCount(), 0);
    EXPECT_EQ(device->bufferCount(), 0);
    EXPECT_FLOAT_EQ(device->masterVolume(), 0.3f);
}

TEST_F(Silent, ClipPlaysForItsDuration) {
    source->Play();
    Advance(0.1f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->playbackTime(), 0.1f, 1e-3f);
    // Reaches 0.3 s, past the clip's 0.25 s. Once ended, the source reports time zero, not the
    // clip's length.
    Advance(0.2f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->playbackTime(), 0.0f);
}

TEST_F(Silent, PlayRestartsFromTheBeginning) {
    source->Play();
    Advance(0.2f);
    source->Play();
    // Without the restart this would reach 0.3 s and the clip would have ended.
    Advance(0.1f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->playbackTime(), 0.1f, 1e-3f);
}

TEST_F(Silent, LoopPlaysOnAndWrapsItsTime) {
    source->SetLoop(true);
    source->Play();
    // Four whole passes of 0.25 s and 0.1 s of a fifth.
    Advance(1.1f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->playbackTime(), 0.1f, 1e-3f);
    // Dropping the loop lets the current pass finish rather than ending at once.
    source->SetLoop(false);
    // The pass stands at 0.2 s after this and ends within the next 0.1 s.
    Advance(0.1f);
    EXPECT_TRUE(source->isPlaying());
    Advance(0.1f);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(Silent, PitchChangesHowLongTheClipLasts) {
    source->SetPitch(2);
    source->Play();
    Advance(0.1f);
    EXPECT_TRUE(source->isPlaying());
    // Playback time is a position in the clip, not elapsed time: 0.1 s at double speed is 0.2 s of
    // clip.
    EXPECT_NEAR(source->playbackTime(), 0.2f, 1e-3f);
    Advance(0.05f);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(Silent, PauseHoldsTheClock) {
    source->Play();
    Advance(0.1f);
    source->Pause();
    EXPECT_TRUE(source->isPaused());
    // Four clip lengths, so a clock that kept running would have ended the clip.
    Advance(1.0f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_NEAR(source->playbackTime(), 0.1f, 1e-3f);
    source->UnPause();
    Advance(0.1f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->playbackTime(), 0.2f, 1e-3f);
}

TEST_F(Silent, WorldPauseHoldsTheClockUntilResumed) {
    source->Play();
    source->PlayOneShot(clip);
    Advance(0.1f);
    world.SetPaused(true);
    // The world is still stepped while paused; the clip and the one-shot must both ignore these
    // steps.
    Advance(1.0f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(device->oneShotsPlaying(), 1);
    world.SetPaused(false);
    EXPECT_TRUE(source->isPlayingClip());
    EXPECT_NEAR(source->playbackTime(), 0.1f, 1e-3f);
    // Both resume from 0.1 s and reach 0.3 s, past their 0.25 s.
    Advance(0.2f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(device->oneShotsPlaying(), 0);
}

TEST_F(Silent, OneShotsHoldPoolVoicesForTheirDuration) {
    source->PlayOneShot(clip);
    Advance(0.1f);
    source->PlayOneShot(clip);
    source->PlayOneShot(clip);  // the pool has two voices: the first is cut
    EXPECT_EQ(device->oneShotsPlaying(), 2);
    // The two remaining one-shots are now at 0.2 s and still playing, though the first would have
    // run out by now; 0.1 s more ends both.
    Advance(0.2f);
    EXPECT_TRUE(source->isPlaying());
    Advance(0.1f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(device->oneShotsPlaying(), 0);
}

TEST_F(Silent, NoClipIsReportedAndNothingPlays) {
    source->SetClip(nullptr);
    source->Play();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(sink.Contains("the AudioSource of 'emitter' has no clip to play"));
}

TEST(SilentByRequest, IsNoWarning) {
    log::MemorySink sink;
    World world;
    AudioDeviceOptions options;
    options.output = AudioOutput::Silent;
    AudioDevice& device = world.Emplace<AudioDevice>(world, options);
    EXPECT_TRUE(device.silent());
    EXPECT_TRUE(sink.Contains("audio: silent, as asked"));
    EXPECT_EQ(Warnings(sink), 0);
}

TEST(NoAudioDevice, SourcesStillKeepTime) {
    log::MemorySink sink;
    World world;
    auto* s = world.CreateObject("emitter")->AddComponent<AudioSource>();
    s->SetClip(synth::Pop());
    s->Play();
    s->PlayOneShot(synth::Chime());
    EXPECT_TRUE(s->isPlaying());
    // One step outlasts the 0.08 s pop. The chime is longer, yet nothing is playing afterwards:
    // with no device there is no pool to hold a one-shot.
    world.Step(0.1f);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(Warnings(sink), 0);
}

}  // namespace
}  // namespace engine
