// Sound through SDL2's audio device on its dummy sound driver, which plays into nothing at the real pace:
// voices, loops, stopping, volumes, the clips shared by every voice, and the mixer's sums.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/audio/clipLibrary.h"
#include "platform/backend/sdl/sdlAudio.h"

namespace crown {
namespace {

AudioClip tone(float seconds, int channels) {
    AudioClip clip;
    clip.sampleRate = 22050;
    clip.channels = channels;
    clip.samples.assign(static_cast<size_t>(seconds * 22050) * static_cast<size_t>(channels), 1000);
    return clip;
}

// A clip at the device's rate, so mixed values can be read back exactly.
AudioClip level(int frames, int16_t value, int channels = 2) {
    AudioClip clip;
    clip.sampleRate = SdlAudioDevice::deviceRate;
    clip.channels = channels;
    clip.samples.assign(static_cast<size_t>(frames) * static_cast<size_t>(channels), value);
    return clip;
}

constexpr int shortFrames = 100;

class SoundDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ClipLibrary::instance().add("test_long_tone", [] { return tone(30, 1); });
        ClipLibrary::instance().add("test_stereo_tone", [] { return tone(30, 2); });
        ClipLibrary::instance().add("test_broken", [] {
            AudioClip c = tone(1, 1);
            c.channels = 5;
            return c;
        });
        ClipLibrary::instance().add("test_short_level", [] { return level(shortFrames, 10000); });
        ClipLibrary::instance().add("test_loud_level", [] { return level(shortFrames, 30000); });
        ClipLibrary::instance().add("test_mono_level", [] { return level(shortFrames, 7000, 1); });
        device = SdlAudioDevice::open();
        ASSERT_NE(device, nullptr) << "SDL's dummy sound driver did not open";
    }

    std::unique_ptr<SdlAudioDevice> device;
};

TEST_F(SoundDeviceTest, VoicesPlayUntilStoppedAndOldVoicesStayStopped) {
    for (const char* clip : {"test_long_tone", "test_stereo_tone"}) {
        SCOPED_TRACE(clip);
        int first = device->play(clip, 0.5f, false);
        ASSERT_GT(first, 0);
        EXPECT_TRUE(device->isPlaying(first));
        int looping = device->play(clip, 1, true);
        ASSERT_GT(looping, 0);
        EXPECT_NE(looping, first);
        device->stop(first);
        EXPECT_FALSE(device->isPlaying(first));
        EXPECT_TRUE(device->isPlaying(looping));
        // A new voice may take the stopped one's channel; the old id still reads stopped.
        int next = device->play(clip, 1, false);
        EXPECT_TRUE(device->isPlaying(next));
        EXPECT_FALSE(device->isPlaying(first));
        device->stop(first);  // stopping an old id leaves the new voice alone
        EXPECT_TRUE(device->isPlaying(next));
        device->stop(next);
        device->stop(looping);
        EXPECT_FALSE(device->isPlaying(looping));
    }
}

TEST_F(SoundDeviceTest, ClipsThatCannotPlayGiveNoVoice) {
    EXPECT_EQ(device->play("no_such_clip", 1, false), 0);
    EXPECT_EQ(device->play("test_broken", 1, false), 0);
    EXPECT_FALSE(device->isPlaying(0));
    EXPECT_FALSE(device->isPlaying(-3));
}

TEST_F(SoundDeviceTest, EveryChannelBusyGivesNoVoiceUntilOneIsFree) {
    std::vector<int> voices;
    for (int i = 0; i < SdlAudioDevice::channelCount; ++i) voices.push_back(device->play("test_long_tone", 1, true));
    for (int v : voices) EXPECT_GT(v, 0);
    EXPECT_EQ(device->play("test_long_tone", 1, false), 0);
    device->stop(voices[3]);
    EXPECT_GT(device->play("test_long_tone", 1, false), 0);
}

TEST_F(SoundDeviceTest, MasterVolumeIsKeptWithinZeroAndOne) {
    device->setMasterVolume(0.25f);
    EXPECT_FLOAT_EQ(device->masterVolume(), 0.25f);
    device->setMasterVolume(3);
    EXPECT_FLOAT_EQ(device->masterVolume(), 1);
    device->setMasterVolume(-1);
    EXPECT_FLOAT_EQ(device->masterVolume(), 0);
}

// The next `frames` stereo frames, mixed as the device's sound thread would mix them.
std::vector<int16_t> mixed(SdlAudioDevice& device, int frames) {
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2, -1);
    device.mix(out.data(), frames);
    return out;
}

TEST_F(SoundDeviceTest, MixerSumsVoicesAtTheirVolumesAndKeepsTheSumInRange) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, float>> voices;
        float master;
        int16_t expected;
    };
    const Case cases[] = {
        {"one voice at full volume", {{"test_short_level", 1}}, 1, 10000},
        {"half volume", {{"test_short_level", 0.5f}}, 1, 5000},
        {"half master volume", {{"test_short_level", 1}}, 0.5f, 5000},
        {"two voices add", {{"test_short_level", 1}, {"test_short_level", 1}}, 1, 20000},
        {"a sum too loud is held at the top", {{"test_loud_level", 1}, {"test_loud_level", 1}}, 1, 32767},
        {"a mono clip plays on both sides", {{"test_mono_level", 1}}, 1, 7000},
        {"mono and stereo add", {{"test_mono_level", 1}, {"test_short_level", 0.5f}}, 1, 12000},
        {"silence", {}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->setMasterVolume(c.master);
        std::vector<int> ids;
        for (auto& [clip, volume] : c.voices) ids.push_back(device->play(clip, volume, true));
        for (int id : ids) ASSERT_GT(id, 0);
        // The dummy driver may have mixed part of the clip already; a looping level reads the same anywhere.
        std::vector<int16_t> out = mixed(*device, 10);
        for (int16_t v : out) EXPECT_EQ(v, c.expected);
        for (int id : ids) device->stop(id);
    }
}

TEST_F(SoundDeviceTest, OneShotEndsWithItsLastFrameAndALoopStartsAgain) {
    int once = device->play("test_short_level", 1, false);
    int looping = device->play("test_loud_level", 0.5f, true);
    ASSERT_GT(once, 0);
    ASSERT_GT(looping, 0);
    // Whatever the dummy driver mixed, mixing a clip's length more ends the one-shot; the loop plays on.
    std::vector<int16_t> out = mixed(*device, shortFrames);
    EXPECT_FALSE(device->isPlaying(once));
    EXPECT_TRUE(device->isPlaying(looping));
    out = mixed(*device, 3 * shortFrames);
    for (int16_t v : out) EXPECT_EQ(v, 15000);
    device->stop(looping);
    out = mixed(*device, 4);
    for (int16_t v : out) EXPECT_EQ(v, 0);
}

}  // namespace
}  // namespace crown
