// Sound through SDL2_mixer on SDL's dummy sound driver, which plays into nothing at the real pace: voices,
// loops, stopping, volumes and the clips shared by every voice.
#include <gtest/gtest.h>

#include <cstdlib>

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

}  // namespace
}  // namespace crown
