// The adverts a whole run asked for and saw, in the report: the splash, the menus, a level the bot wins and the
// results panel left for the campaign's menu, each at its moment.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../platform/prefs/prefsTestSupport.h"
#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/backend/headless/headlessFrontend.h"
#include "platform/settings/settings.h"

namespace crown {
namespace {

constexpr double frame = 1.0 / 60;

struct Event {
    double time;
    std::string scene, event;
};

std::vector<Event> eventsOf(const nlohmann::json& report) {
    std::vector<Event> events;
    for (const auto& e : report["adverts"]["events"])
        events.push_back({e["time"].get<double>(), e["scene"].get<std::string>(), e["event"].get<std::string>()});
    return events;
}

// The first event named `name` at or after `from`; null when none.
const Event* firstAfter(const std::vector<Event>& events, const std::string& name, double from) {
    for (const Event& e : events)
        if (e.event == name && e.time >= from - 1e-6) return &e;
    return nullptr;
}

TEST(AdvertJournal, AWalkThroughTheMenusAndAWonLevelShowsEachAdvertAtItsMoment) {
    registerGameComponents();
    test::TempFolder folder;
    // The shipped advert settings, as the game loads them at start-up; the user's own copy stays out of it.
    const Settings before = Settings::global();
    Settings::global().load(std::string(CROWN_SOURCE_ASSETS) + "/settings.json", folder.file("absent.json"));
    test::writeBytes(folder.file("walk.txt"), "3.5 tap #campaign\n6.5 tap #level1\n");
    RunOptions o;
    o.assetsRoot = CROWN_SOURCE_ASSETS;
    o.inputPath = folder.file("walk.txt");
    o.bot = true;
    o.seconds = 120;
    o.memoryPrefs = true;
    o.reportPath = folder.file("report.json");
    const int exit = runHeadless(o);
    Settings::global() = before;
    ASSERT_EQ(exit, exitNormal);
    const nlohmann::json report = nlohmann::json::parse(test::readBytes(o.reportPath));
    const std::vector<Event> events = eventsOf(report);
    ASSERT_FALSE(events.empty()) << report.dump();

    // The services start with the splash; the splash asks for the banner as it hands over to the menu.
    const Event* started = firstAfter(events, "video service initialised, test mode on", 0);
    ASSERT_NE(started, nullptr) << report["adverts"].dump();
    EXPECT_EQ(started->scene, "splash");
    const Event* splashBanner = firstAfter(events, "BannerGoster", 0);
    ASSERT_NE(splashBanner, nullptr);
    EXPECT_EQ(splashBanner->scene, "splash");
    EXPECT_NEAR(splashBanner->time, 3 + frame, frame / 2);

    // Choosing a level hides the banner and shows a video advert before play.
    const auto& changes = report["sceneChanges"];
    ASSERT_EQ(changes.size(), 5u) << changes.dump();
    EXPECT_EQ(changes[3]["name"], "CampaignOne_Level_1");
    EXPECT_EQ(changes[4]["name"], "CampaignOne_Menu");
    const double levelAt = changes[3]["time"].get<double>(), leftAt = changes[4]["time"].get<double>();
    const Event* hidden = firstAfter(events, "banner hidden", 0);
    ASSERT_NE(hidden, nullptr);
    EXPECT_LE(hidden->time, levelAt);
    const Event* entering = firstAfter(events, "ShowReelAd", hidden->time);
    ASSERT_NE(entering, nullptr);
    EXPECT_EQ(entering->scene, "CampaignOne_Menu");
    EXPECT_NEAR(entering->time, hidden->time, 1e-6);
    EXPECT_NE(firstAfter(events, "video shown", hidden->time), nullptr);
    EXPECT_EQ(firstAfter(events, "banner shown", levelAt + frame / 2)->scene, "CampaignOne_Menu")
        << "no banner while the level is played";

    // Leaving the results: a ready video at once, the loaded interstitial half a second later, and the banner
    // back on the campaign's menu.
    const Event* leaving = firstAfter(events, "InsterstitialGoster", levelAt);
    ASSERT_NE(leaving, nullptr);
    EXPECT_EQ(leaving->scene, "CampaignOne_Level_1");
    EXPECT_NEAR(leaving->time, leftAt, frame + 1e-6);
    const Event* video = firstAfter(events, "video shown", leaving->time);
    ASSERT_NE(video, nullptr);
    EXPECT_NEAR(video->time, leaving->time, 1e-6);
    const Event* interstitial = firstAfter(events, "interstitial shown", leaving->time);
    ASSERT_NE(interstitial, nullptr);
    EXPECT_NEAR(interstitial->time - leaving->time, 0.5, 2 * frame);
    // The next interstitial is asked for as soon as this one is closed.
    const Event* closed = firstAfter(events, "interstitial closed", interstitial->time);
    ASSERT_NE(closed, nullptr);
    const Event* next = firstAfter(events, "interstitial requested", closed->time);
    ASSERT_NE(next, nullptr);
    EXPECT_NEAR(next->time, closed->time, 1e-6);
    EXPECT_EQ(report["adverts"]["dropped"], 0);
}

}  // namespace
}  // namespace crown
