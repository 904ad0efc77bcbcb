// Music across scenes: one persistent player, spawned by the first scene with a spawner, keeps playing the
// same looped track through every load and is never doubled; it switches its own sound back on. Scene music
// draws one track. The button position fix for each screen shape.
#include <gtest/gtest.h>

#include <set>

#include "menuTestSupport.h"
#include "menus/bgAudioManager.h"
#include "menus/fixButtonPositionOnAllResolutions.h"
#include "menus/musicPlayer.h"
#include "menus/musicPlayerAlwaysAlive.h"
#include "platform/audio/audio.h"
#include "platform/core/entity.h"

namespace crown {
namespace {

using test::MenuWorld;

// Counts how often the track was started, not whether it is playing: a looped track that is never
// restarted stays at 1.
int musicPlays(World& world) {
    int n = 0;
    for (auto& p : dynamic_cast<SilentAudioDevice&>(world.audio()).history)
        if (p.clip == "music_main") ++n;
    return n;
}

TEST(MusicPlayer, OnePlayerLivesThroughEveryLoadAndIsNeverDoubled) {
    MenuWorld m;
    m.loadScene("splash");
    m.runFrames(1);
    ASSERT_EQ(m.musicPlayers(), 1);
    // The pointer is kept across all the loads below, which is valid only because the player
    // survives them; that is checked first.
    Entity* player = m.world.find("musicPlayerStatic");
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->survivesSceneLoad());
    AudioSource* source = player->get<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->clip, "music_main");
    EXPECT_TRUE(source->loop);
    // The world's constructor set this to false, so it was raised in this run.
    EXPECT_TRUE(musicPlayer::globalSoundPlayFlag);

    // The menu and the splash come round again, so a scene visited before gets its chance to spawn
    // a second player.
    for (const char* scene : {"menu", "CampaignOne_Menu", "CampaignOne_Level_3", "menu", "splash", "quit"}) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(m.world.loadScene(scene));
        // Five frames run before the count, so a player spawned late by the new scene is seen as
        // well.
        m.runFrames(5);
        EXPECT_EQ(m.musicPlayers(), 1);
        EXPECT_EQ(m.world.find("musicPlayerStatic"), player) << "the same player, not a new one";
        EXPECT_TRUE(source->isPlaying());
    }
    // Seven scenes have been opened by now, the first splash included.
    EXPECT_EQ(musicPlays(m.world), 1) << "the track was never restarted";
}

TEST(MusicPlayer, ItSwitchesItsOwnSoundBackOnEveryTick) {
    MenuWorld m;
    m.loadScene("menu");
    m.runFrames(1);
    AudioSource* source = m.entity("musicPlayerStatic").get<AudioSource>();
    // Stopped and disabled both, since enabling the source alone need not start the track again;
    // one frame must bring back the two.
    source->stop();
    source->setEnabled(false);
    m.runFrames(1);
    EXPECT_TRUE(source->enabled());
    EXPECT_TRUE(source->isPlaying());
}

TEST(MusicPlayer, AScenesOwnMusicDrawsOneTrackAndLoopsIt) {
    MenuWorld m;
    // The seed makes the draw repeatable. Any of the three tracks passes, so the test doesn't
    // depend on which one this seed gives.
    m.world.random.seed(11);
    m.loadText(R"({"entities": [{"name": "SceneMusic", "components": [{"type": "AudioSource"},
        {"type": "bgAudioManager", "fields": {"bgMusicArray": ["march", "ballad", "drums"]}}]}]})");
    m.runFrames(1);
    AudioSource* source = m.entity("SceneMusic").get<AudioSource>();
    EXPECT_TRUE(source->clip == "march" || source->clip == "ballad" || source->clip == "drums") << source->clip;
    EXPECT_TRUE(source->loop);
    EXPECT_TRUE(source->isPlaying());
}

// Forty fixed seeds give the same draws in every run. With even odds, one given track would be
// missed by all forty with a chance of (2/3)^40, below one in a million.
TEST(MusicPlayer, EveryDrawOfSceneMusicCanComeUp) {
    std::set<std::string> drawn;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        // A fresh world for each seed, so that no draw follows from the one before.
        MenuWorld m;
        m.world.random.seed(seed);
        m.loadText(R"({"entities": [{"name": "SceneMusic", "components": [{"type": "AudioSource"},
            {"type": "bgAudioManager", "fields": {"bgMusicArray": ["march", "ballad", "drums"]}}]}]})");
        m.runFrames(1);
        drawn.insert(m.entity("SceneMusic").get<AudioSource>()->clip);
    }
    // Comparing sets also fails on a clip that is not in the array.
    EXPECT_EQ(drawn, (std::set<std::string>{"march", "ballad", "drums"}));
}

// `x0` is the authored position and `expectedX` the final one, not the shift.
struct ShapeCase {
    int width, height;
    float x0;
    float expectedX;
};

// Test names show the case, not the bytes of the struct.
void PrintTo(const ShapeCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height << " from x " << c.x0;
}

class MenuButtonFix : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(MenuButtonFix, ShiftsTheButtonSidewaysForTheScreenShape) {
    const ShapeCase& c = GetParam();
    MenuWorld m;
    // The shape is set before the scene loads, so the component can't see the default screen
    // first.
    m.world.screen = {c.width, c.height};
    m.loadText(R"({"entities": [{"name": "Button", "position": [)" + std::to_string(c.x0) +
               R"(, 1, 2], "components": [{"type": "fixButtonPositionOnAllResolutions"}]}]})");
    m.runFrames(1);
    Vec3 p = m.entity("Button").localPosition();
    // The tolerance takes up float rounding in the ratio and the shift; y and z must come through
    // exactly.
    EXPECT_NEAR(p.x, c.expectedX, 1e-4f);
    EXPECT_EQ(p.y, 1);
    EXPECT_EQ(p.z, 2);
}

// The shift grows with the distance of width / height from 1.67, and x < 0 mirrors it. The rows
// fit three rates: 3 from 1.5 up to 1.67, as (1.67 - 1.6) * 3 = 0.21; 5.2 from 1.3 to below 1.5,
// as (1.67 - 1.4) * 5.2 = 1.404; and 3.4 above 1.67, as (1.78 - 1.67) * 3.4 = 0.374. The rows at
// 1.3, 1.5 and 1.78 hold the edges, so a changed comparison there shows up.
INSTANTIATE_TEST_SUITE_P(Shapes, MenuButtonFix,
                         ::testing::Values(ShapeCase{1600, 1000, 2, 2 - 0.21f},  // exactly 1.6: towards the centre
                                           ShapeCase{1600, 1000, -2, -2 + 0.21f},
                                           ShapeCase{1670, 1000, 2, 2},           // exactly 1.67: in place
                                           ShapeCase{1780, 1000, 2, 2 + 0.374f},  // 1.78: outwards
                                           ShapeCase{1780, 1000, 0, 0.374f},      // x = 0 counts as right of the centre
                                           ShapeCase{1780, 1000, -3, -3 - 0.374f},
                                           ShapeCase{1500, 1000, 3, 3 - 0.51f},   // from 1.5 the gentler rate
                                           ShapeCase{1400, 1000, 3, 3 - 1.404f},  // below 1.5 the steeper one
                                           ShapeCase{1300, 1000, -3, -3 + 1.924f},
                                           ShapeCase{1200, 1000, 3, 3},              // below 1.3: as authored
                                           ShapeCase{2340, 1080, 3, 3},              // above 1.78: as authored
                                           ShapeCase{1280, 720, 3, 3 + 0.36644f}));  // 16:9, about 1.78: outwards

}  // namespace
}  // namespace crown
