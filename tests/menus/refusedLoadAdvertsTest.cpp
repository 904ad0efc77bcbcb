// A button whose scene is not in the build leaves the adverts as they were: the pause panel's "Levels" keeps the
// level's banner hidden, the duel button of the mode selection keeps the menu's banner shown. Once the scenes
// are in the build the same buttons load them with their adverts. The adverts are the world's logging fakes.
#include <gtest/gtest.h>

#include <string>

#include "menuTestSupport.h"
#include "menus/campaignLevelMenu.h"
#include "platform/ads/simulatedAdServices.h"
#include "platform/core/entity.h"

namespace crown {
namespace {

using test::AssetsWithBuild;
using test::AssetsWithLaterScenes;
using test::MenuWorld;

// Long enough for every advert asked for to load, show and close by itself.
constexpr double advertsSettle = 4;

SimulatedAdServices& adsOf(MenuWorld& m) {
    return dynamic_cast<SimulatedAdServices&>(m.world.ads());
}

struct AdvertState {
    bool banner, interstitial, video;
    bool operator==(const AdvertState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const AdvertState& s) {
    return out << "banner " << s.banner << ", interstitial " << s.interstitial << ", video " << s.video;
}

AdvertState advertsOf(MenuWorld& m) {
    SimulatedAdServices& ads = adsOf(m);
    return {ads.bannerOnScreen(), ads.interstitialOnScreen(), ads.videoOnScreen()};
}

void tapAndWait(MenuWorld& m, std::string_view button, double seconds) {
    m.tap(button);
    ASSERT_TRUE(m.runUntilSceneChange(seconds)) << "no scene change after tapping " << button;
    m.runFrames(2);
}

// From the splash, as the game starts, so the advert component is the one the splash holds.
void openModeSelection(MenuWorld& m) {
    m.loadScene("splash");
    ASSERT_TRUE(m.runUntilSceneChange(4));
    m.runSeconds(advertsSettle);
    tapAndWait(m, "MenuButton_01", 3);
    ASSERT_EQ(m.sceneName(), "onoffselect");
}

void pauseTheFirstLevel(MenuWorld& m) {
    m.loadScene("splash");
    ASSERT_TRUE(m.runUntilSceneChange(4));
    tapAndWait(m, "CampaignButton", 3);
    tapAndWait(m, "LevelButton_01", 1);
    ASSERT_EQ(m.sceneName(), "CampaignOne_Level_1");
    m.runSeconds(advertsSettle);
    m.input.press(Key::Escape);
    m.runFrames(1);
    ASSERT_EQ(m.world.time.timeScale, 0);
    m.runSeconds(advertsSettle);
}

const AdvertState bannerOnly{true, false, false};
const AdvertState nothingShown{false, false, false};

TEST(RefusedLoadAdverts, ThePausePanelsLevelsButtonKeepsTheLevelsBannerHidden) {
    const AssetsWithBuild withoutLevelSelection({}, {"levelselect"});
    MenuWorld m(withoutLevelSelection.root);
    pauseTheFirstLevel(m);
    ASSERT_EQ(advertsOf(m), nothingShown) << "a level is played without the banner";
    const size_t calls = m.adverts.size();
    m.tap("LevelsButton");
    m.runSeconds(advertsSettle);
    EXPECT_EQ(m.log.count("Scene \"levelselect\" is not in the build; staying in \"CampaignOne_Level_1\""), 1);
    EXPECT_EQ(m.sceneName(), "CampaignOne_Level_1");
    EXPECT_EQ(advertsOf(m), nothingShown);
    EXPECT_EQ(m.adverts.size(), calls) << "no advert operation for a refused load";
}

TEST(RefusedLoadAdverts, TheDuelButtonKeepsTheMenusBanner) {
    const AssetsWithBuild withoutDuel({}, {"Start Menu"});
    MenuWorld m(withoutDuel.root);
    openModeSelection(m);
    ASSERT_EQ(advertsOf(m), bannerOnly) << "the menus show the banner";
    const size_t calls = m.adverts.size();
    m.tap("MenuButton_01");
    m.runSeconds(2.5 + advertsSettle);
    EXPECT_EQ(m.log.count("Scene \"Start Menu\" is not in the build; staying in \"onoffselect\""), 1);
    EXPECT_EQ(m.sceneName(), "onoffselect");
    EXPECT_EQ(advertsOf(m), bannerOnly);
    EXPECT_EQ(m.adverts.size(), calls) << "no advert operation for a refused load";
}

// A campaign menu whose level names a scene missing from the build keeps its banner too.
TEST(RefusedLoadAdverts, ACampaignLevelMissingFromTheBuildKeepsTheCampaignMenusBanner) {
    MenuWorld m;
    m.loadScene("splash");
    ASSERT_TRUE(m.runUntilSceneChange(4));
    tapAndWait(m, "CampaignButton", 3);
    ASSERT_EQ(m.sceneName(), "CampaignOne_Menu");
    m.runSeconds(advertsSettle);
    ASSERT_EQ(advertsOf(m), bannerOnly);
    Entity* menuEntity = nullptr;
    for (auto& e : m.world.allEntities())
        if (!e->isDestroyed() && e->get<campaignLevelMenu>()) menuEntity = e.get();
    ASSERT_NE(menuEntity, nullptr);
    menuEntity->get<campaignLevelMenu>()->levelScenes[0] = "CampaignOne_Level_Missing";
    const size_t calls = m.adverts.size();
    m.tap("LevelButton_01");
    m.runSeconds(advertsSettle);
    EXPECT_EQ(m.log.count("Scene \"CampaignOne_Level_Missing\" is not in the build; staying in \"CampaignOne_Menu\""),
              1);
    EXPECT_EQ(m.sceneName(), "CampaignOne_Menu");
    EXPECT_EQ(advertsOf(m), bannerOnly);
    EXPECT_EQ(m.adverts.size(), calls) << "no advert operation for a refused load";
}

TEST(RefusedLoadAdverts, OnceTheScenesAreInTheBuildTheButtonsLoadThemWithTheirAdverts) {
    const AssetsWithLaterScenes assets;
    {
        SCOPED_TRACE("the pause panel's Levels button");
        MenuWorld m(assets.root);
        pauseTheFirstLevel(m);
        const int banners = m.callsOf("BannerGoster");
        tapAndWait(m, "LevelsButton", 1);
        EXPECT_EQ(m.sceneName(), "levelselect");
        EXPECT_EQ(m.callsOf("BannerGoster"), banners + 1);
        m.runSeconds(advertsSettle);
        EXPECT_EQ(advertsOf(m), bannerOnly) << "the level selection shows the banner";
    }
    {
        SCOPED_TRACE("the duel button");
        MenuWorld m(assets.root);
        openModeSelection(m);
        const int videos = m.callsOf("ShowReelAd");
        tapAndWait(m, "MenuButton_01", 3);
        EXPECT_EQ(m.sceneName(), "Start Menu");
        EXPECT_EQ(m.callsOf("ShowReelAd"), videos + 1);
        EXPECT_EQ(m.callsOf("BannerGizle"), 1);
        m.runSeconds(advertsSettle);
        EXPECT_FALSE(adsOf(m).bannerOnScreen()) << "the duel is played without the banner";
    }
}

}  // namespace
}  // namespace crown
