// The splash opens the main menu three seconds after the start with the banner asked for first, its loading
// sign turns per tick; the fade plane hides on its first tick, covers the screen within half a second of game
// time once a load is announced, fades only once, and steps back when a load is refused.
#include <gtest/gtest.h>

#include "menuTestSupport.h"
#include "menus/SplashScreen.h"
#include "navigation/nowLoading.h"
#include "platform/ads/simulatedAdServices.h"
#include "platform/core/entity.h"
#include "platform/render/renderers.h"
#include "platform/settings/settings.h"

namespace crown {
namespace {

using test::menuFrameSeconds;
using test::MenuWorld;

TEST(SplashMenu, TheMenuOpensThreeSecondsAfterTheStartWithTheBannerAskedForFirst) {
    MenuWorld m;
    m.loadScene(m.assets.buildList().front());
    ASSERT_EQ(m.sceneName(), "splash") << "the splash is the first scene of the build";
    ASSERT_TRUE(m.runUntilSceneChange(4));
    EXPECT_EQ(m.sceneName(), "menu");
    // The routine starts on the first tick (1/60 s) and waits 3 s of game time.
    EXPECT_NEAR(m.lastChangeTime(), 3.0 + menuFrameSeconds, menuFrameSeconds / 2);
    ASSERT_EQ(m.adverts.size(), 1u);
    EXPECT_EQ(m.adverts[0].operation, "BannerGoster");
    EXPECT_EQ(m.adverts[0].scene, "splash");
}

TEST(SplashMenu, TheAdvertComponentOfTheSplashShowsItsBannerInTheMenu) {
    MenuWorld m;
    Settings::global().loadTexts(R"({"adverts": {"androidGameId": "game", "bannerID": "banner",
                                                 "interstitialID": "card"}})",
                                 "test settings", "", "");
    m.loadScene("splash");
    ASSERT_TRUE(m.runUntilSceneChange(4));
    m.runSeconds(2);  // the banner loads after a short simulated wait
    auto& ads = dynamic_cast<SimulatedAdServices&>(m.world.ads());
    EXPECT_TRUE(ads.bannerOnScreen());
    EXPECT_EQ(ads.lastBannerUnit(), "banner");
    EXPECT_NE(m.world.find("ReklamScript"), nullptr) << "the advert component lives on in the menu";
}

TEST(SplashMenu, TheLoadingSignTurnsFiveDegreesPerTickEvenWhenTimeStandsStill) {
    MenuWorld m;
    m.loadScene("splash");
    Entity& spinner = m.entity("LoadingSpinner");
    const Quat authored = spinner.localRotation();
    m.world.time.timeScale = 0;
    m.runFrames(7);
    Quat expected = authored * Quat::euler(0, 0, 35);
    Quat now = spinner.localRotation();
    EXPECT_NEAR(std::abs(now.x * expected.x + now.y * expected.y + now.z * expected.z + now.w * expected.w), 1.0f,
                1e-4f);
    m.runSeconds(5);
    EXPECT_EQ(m.sceneName(), "splash") << "the three seconds are game time";
}

class MenuFade : public ::testing::Test {
protected:
    void SetUp() override {
        m.loadText(R"({"entities": [
            {"id": "cam", "name": "Main Camera", "tag": "MainCamera", "position": [0, 10, 0], "rotation": [90, 0, 0],
             "components": [{"type": "Camera"}]},
            {"id": "fade", "template": "menus/fadePlane", "position": [4, 4, 4]}]})");
        nowLoading::canFade = true;  // left over from the scene that loaded this one
        m.runFrames(1);
    }
    Entity& plane() { return m.entityById("fade"); }
    float alpha() { return plane().get<MeshRenderer>()->material.color.a; }

    MenuWorld m;
};

TEST_F(MenuFade, TheFirstTickHidesThePlaneAndLowersTheFlag) {
    EXPECT_FALSE(nowLoading::canFade);
    EXPECT_FALSE(plane().get<nowLoading>()->fadeFlag);
    EXPECT_EQ(plane().position(), (Vec3{0, -3, 0}));
    EXPECT_EQ(alpha(), 0);
    Color c = plane().get<MeshRenderer>()->material.color;
    EXPECT_NEAR(c.r, 0.02f, 1e-6f) << "only the alpha is driven";
}

TEST_F(MenuFade, AnAnnouncedLoadCoversTheScreenWithinHalfASecond) {
    nowLoading::canFade = true;
    m.runFrames(1);
    EXPECT_EQ(plane().position(), (Vec3{0, 7.5f, 0}));
    EXPECT_NEAR(alpha(), 2 * menuFrameSeconds, 1e-5f);
    m.runFrames(28);
    EXPECT_LT(alpha(), 1.0f);
    m.runFrames(1);
    EXPECT_GE(alpha(), 1.0f - 1e-5f);
    EXPECT_TRUE(nowLoading::canFade) << "the next scene's plane lowers the flag, not this one";
}

TEST_F(MenuFade, TheFadeStandsStillAtTimeScaleZero) {
    m.world.time.timeScale = 0;
    nowLoading::canFade = true;
    m.runFrames(60);
    EXPECT_EQ(plane().position(), (Vec3{0, 7.5f, 0}));
    EXPECT_EQ(alpha(), 0);
}

TEST_F(MenuFade, APlaneFadesOnlyOnce) {
    nowLoading::canFade = true;
    m.runFrames(40);
    float reached = alpha();
    plane().get<MeshRenderer>()->material.color.a = 0.25f;
    m.runFrames(40);
    EXPECT_EQ(alpha(), 0.25f) << "a finished fade is not started again";
    EXPECT_GE(reached, 1.0f - 1e-5f);
}

TEST_F(MenuFade, ARefusedLoadCallsTheFadeOffAndThePlaneStepsBack) {
    nowLoading::canFade = true;
    m.runFrames(10);
    LogCapture log;
    EXPECT_FALSE(nowLoading::loadOrCallOff(m.world, "No such scene"));
    // An inline scene has no name of its own.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Scene \"No such scene\" is not in the build; staying in \"\""}));
    m.runFrames(1);
    EXPECT_EQ(plane().position(), (Vec3{0, -3, 0}));
    EXPECT_EQ(alpha(), 0);
    nowLoading::canFade = true;
    m.runFrames(30);
    EXPECT_GE(alpha(), 1.0f - 1e-5f) << "the plane is ready for the next load";
}

}  // namespace
}  // namespace crown
