// The simulated advert services behind both the headless fake and the house adverts: the simulated load, the
// log line of every request and show, the events, and adverts that outlive or are outlived by the service.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adTestSupport.h"

namespace crown::test {
namespace {

// A world of no scene, for driving the services frame by frame.
struct ServiceWorld {
    // Members are destroyed in reverse order, so the services stand first: the world holds a
    // pointer to them and must go before they do. The folder likewise comes before the assets that
    // read its root.
    FakeAdServices ads;
    AdAssetsFolder folder;
    Assets assets{folder.root()};
    World world{assets};
    LogCapture log;

    ServiceWorld() { world.setAdServices(&ads); }
    void runFrames(int count) {
        for (int i = 0; i < count; ++i) world.runFrame(adFrameSeconds);
    }
};

// A kind of advert and the call that asks for it. The returned handle hides the type but still
// destroys the advert properly, since a shared_ptr<void> made from a typed one keeps its deleter.
struct LoadCase {
    const char* kind;
    std::function<std::shared_ptr<void>(AdServices&)> request;
};

// Each kind of advert reports "loaded" 1.5 s of unscaled time after it was asked for, with the game paused.
TEST(AdServices, EveryKindLoadsAfterTheSimulatedDelayOfUnscaledTime) {
    const std::vector<LoadCase> cases = {
        {"banner",
         [](AdServices& a) {
             std::shared_ptr<BannerView> b = a.banners().createBanner("b", BannerSize::standard, BannerPosition::top);
             b->loadAd({});
             return std::static_pointer_cast<void>(b);
         }},
        {"interstitial",
         [](AdServices& a) {
             std::shared_ptr<InterstitialAd> i = a.banners().createInterstitial("i");
             i->loadAd({});
             return std::static_pointer_cast<void>(i);
         }},
        {"video",
         [](AdServices& a) {
             a.video().initialize("g", false);
             // The service owns its video, so there is no handle to keep and an empty one is
             // returned.
             return std::shared_ptr<void>();
         }},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.kind);
        ServiceWorld s;
        // Scaled time stands still, so only a load that counts unscaled time can finish.
        s.world.time.timeScale = 0;
        // Held to the end of the round, because an advert goes away with its handle and would not
        // report its load.
        auto held = c.request(s.ads);
        const std::string loaded = std::string("[ads] ") + c.kind + " loaded";
        // At 60 frames a second 1.5 s is 90 frames, so the load must be missing after 89 and
        // present after one more.
        s.runFrames(89);
        EXPECT_EQ(s.log.count(loaded), 0);
        s.runFrames(1);
        EXPECT_EQ(s.log.count(loaded), 1);
        // Long enough for two more loads, so a load that repeats itself would be noticed.
        s.runFrames(200);
        EXPECT_EQ(s.log.count(loaded), 1);
    }
}

TEST(AdServices, LogsOneLinePerRequestShowAndClose) {
    ServiceWorld s;
    // Shown adverts stay until they are closed by hand, so no close can slip in between the
    // expected lines.
    s.ads.showSeconds = -1;
    auto banner = s.ads.banners().createBanner("b", BannerSize::standard, BannerPosition::top);
    auto interstitial = s.ads.banners().createInterstitial("i");
    banner->loadAd({});
    interstitial->loadAd({});
    s.ads.video().initialize("g", true);
    s.runFrames(90);
    banner->show();
    banner->hide();
    interstitial->show();
    s.ads.video().show();
    s.runFrames(1);
    // Closes one advert for each call, the last shown first, and returns false once none is left.
    // The hidden banner does not count as one.
    EXPECT_TRUE(s.ads.closeTopAdvert());
    EXPECT_TRUE(s.ads.closeTopAdvert());
    EXPECT_FALSE(s.ads.closeTopAdvert());
    interstitial->destroy();
    banner->destroy();
    const std::vector<std::string> expected = {
        "[ads] banner requested",    "[ads] interstitial requested", "[ads] video service initialised, test mode on",
        "[ads] banner loaded",       "[ads] interstitial loaded",    "[ads] video loaded",
        "[ads] banner shown",        "[ads] banner hidden",          "[ads] interstitial shown",
        "[ads] video shown",
        "[ads] video closed",  // the last shown is on top
        "[ads] interstitial closed", "[ads] interstitial destroyed", "[ads] banner destroyed",
    };
    // Compares the whole log, so an extra, missing or misplaced line fails, not only a wrong
    // count.
    EXPECT_EQ(s.log.lines, expected);
}

TEST(AdServices, BannerIsOnScreenOnlyWhenLoadedAndShown) {
    ServiceWorld s;
    auto banner = s.ads.banners().createBanner("b", BannerSize::standard, BannerPosition::top);
    // Showing before the load is remembered: the banner appears by itself on the frame its load
    // ends, without a second show.
    banner->show();
    banner->loadAd({});
    s.runFrames(89);
    EXPECT_FALSE(s.ads.bannerOnScreen());
    EXPECT_FALSE(s.ads.overlay().bannerVisible);
    s.runFrames(1);
    EXPECT_TRUE(s.ads.bannerOnScreen());
    EXPECT_TRUE(s.ads.overlay().bannerVisible);
    banner->hide();
    // The overlay is read after a frame has run, which gives it the chance to follow the change.
    s.runFrames(1);
    EXPECT_FALSE(s.ads.overlay().bannerVisible);
    banner->show();
    banner.reset();  // the handle going takes the banner with it
    s.runFrames(1);
    EXPECT_FALSE(s.ads.overlay().bannerVisible);
    EXPECT_EQ(s.ads.liveBannerCount(), 0);
}

TEST(AdServices, InterstitialIsShownOnceAndReportsItsClose) {
    ServiceWorld s;
    s.ads.showSeconds = 2;
    int closes = 0;
    auto interstitial = s.ads.banners().createInterstitial("i");
    interstitial->onAdClosed([&] { ++closes; });
    // Unlike a banner, an interstitial does not remember an early show. It is refused, and the
    // load that follows does not bring it up.
    interstitial->show();
    EXPECT_TRUE(s.log.contains("[ads] interstitial show ignored: not loaded"));
    interstitial->loadAd({});
    s.runFrames(90);
    ASSERT_TRUE(interstitial->isLoaded());
    interstitial->show();
    // Showing uses up the loaded advert at once, before it closes.
    EXPECT_FALSE(interstitial->isLoaded());
    interstitial->show();
    EXPECT_TRUE(s.log.contains("[ads] interstitial show ignored: it is already on screen"));
    EXPECT_TRUE(s.ads.interstitialOnScreen());
    // Two seconds are 120 frames, so the handler must not have run after 119 and must have run
    // after the next.
    s.runFrames(119);
    EXPECT_EQ(closes, 0);
    s.runFrames(1);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(s.ads.interstitialOnScreen());
    // The closed advert has nothing loaded any more, so this adds no second shown line.
    interstitial->show();
    EXPECT_EQ(s.log.count("[ads] interstitial shown"), 1);
}

// Holding a key that shows a video on every tick shows one: the service stays ready and ignores the rest.
TEST(AdServices, VideoStaysReadyWhileShownAndIgnoresFurtherShows) {
    ServiceWorld s;
    s.ads.showSeconds = 1;
    VideoAdService& video = s.ads.video();
    EXPECT_FALSE(video.isReady());
    video.show();
    EXPECT_TRUE(s.log.contains("[ads] video show ignored: service not initialised"));
    video.initialize("g", false);
    EXPECT_TRUE(video.isInitialized());
    // A repeated initialize changes nothing, and the count below stays at one.
    video.initialize("g", false);
    EXPECT_EQ(s.log.count("[ads] video service initialised, test mode off"), 1);
    s.runFrames(90);
    // The video shows on the first pass and stays up for 60 frames, so all 30 calls fall within
    // it: one shown and 29 ignored.
    for (int tick = 0; tick < 30; ++tick) {
        ASSERT_TRUE(video.isReady());
        video.show();
        s.runFrames(1);
    }
    EXPECT_EQ(s.log.count("[ads] video shown"), 1);
    EXPECT_EQ(s.log.count("[ads] video show ignored: one is already on screen"), 29);
    // Together with the 30 frames of the loop this makes the full second after which the video
    // closes.
    s.runFrames(30);
    EXPECT_EQ(s.log.count("[ads] video closed"), 1);
    EXPECT_FALSE(video.isReady());  // the next one is loading
    // The next video starts loading at the close without being asked, and needs its own 90 frames.
    s.runFrames(90);
    EXPECT_TRUE(video.isReady());
}

TEST(AdServices, RefusesWhatCannotLoad) {
    ServiceWorld s;
    s.ads.videoSupported = false;
    s.ads.video().initialize("g", false);
    EXPECT_FALSE(s.ads.video().isInitialized());
    EXPECT_TRUE(s.log.contains("[ads] video service not supported on this device"));

    s.ads.videoSupported = true;
    // The same service is tried again after the first refusal, so the line below belongs to the
    // identifier and not to the device.
    s.ads.video().initialize("", false);
    EXPECT_FALSE(s.ads.video().isInitialized());
    EXPECT_TRUE(s.log.contains("[ads] video service not initialised: no game identifier"));

    auto noUnit = s.ads.banners().createInterstitial("");
    noUnit->loadAd({});
    EXPECT_TRUE(s.log.contains("[ads] interstitial request ignored: no unit identifier"));

    s.ads.failLoads = true;
    auto banner = s.ads.banners().createBanner("b", BannerSize::standard, BannerPosition::top);
    auto interstitial = s.ads.banners().createInterstitial("i");
    banner->loadAd({});
    interstitial->loadAd({});
    // More than twice the load time, so each request has had its answer.
    s.runFrames(200);
    EXPECT_TRUE(s.log.contains("[ads] banner failed to load"));
    EXPECT_TRUE(s.log.contains("[ads] interstitial failed to load"));
    EXPECT_FALSE(interstitial->isLoaded());
    EXPECT_FALSE(noUnit->isLoaded());
}

// An event handler may throw away the very advert that reports to it.
TEST(AdServices, CloseHandlerMayReplaceItsOwnAdvert) {
    ServiceWorld s;
    s.ads.showSeconds = 0;
    std::unique_ptr<InterstitialAd> current;
    // A std::function and not auto, because the lambda names itself: each close runs it again to
    // make the next advert.
    std::function<void()> request = [&] {
        if (current) current->destroy();
        // On a close this assignment frees the advert whose event is still being reported, so the
        // service must not touch it after the handler returns.
        current = s.ads.banners().createInterstitial("i");
        current->onAdClosed(request);
        current->loadAd({});
    };
    request();
    for (int round = 0; round < 3; ++round) {
        s.runFrames(90);
        ASSERT_TRUE(current->isLoaded());
        current->show();
        s.runFrames(1);
    }
    EXPECT_EQ(s.log.count("[ads] interstitial closed"), 3);
    // One request from the direct call and one from each of the three closes.
    EXPECT_EQ(s.log.count("[ads] interstitial requested"), 4);
    // The replaced adverts are really gone and only the latest remains.
    EXPECT_EQ(s.ads.liveInterstitialCount(), 1);
}

// A world nobody gave services to logs like the fake; its viewer closes each advert after a second.
TEST(AdServices, WorldStartsWithLoggingFakesThatCloseAfterASecond) {
    AdAssetsFolder folder;
    Assets assets(folder.root());
    World world(assets);
    LogCapture log;
    // No services were set on this world, so the call reaches the ones it starts with.
    world.ads().video().initialize("g", false);
    for (int i = 0; i < 90; ++i) world.runFrame(adFrameSeconds);
    ASSERT_TRUE(world.ads().video().isReady());
    world.ads().video().show();
    // One second is 60 frames: the video must still be open after 59 and closed after the next.
    for (int i = 0; i < 59; ++i) world.runFrame(adFrameSeconds);
    EXPECT_FALSE(log.contains("[ads] video closed"));
    world.runFrame(adFrameSeconds);
    EXPECT_TRUE(log.contains("[ads] video closed"));
    // With the video closed, the pointer is free for the game again.
    EXPECT_FALSE(world.input.pointerOverInterface);
}

TEST(AdServices, AdvertsMayOutliveTheirService) {
    std::unique_ptr<BannerView> banner;
    std::unique_ptr<InterstitialAd> interstitial;
    {
        // The service ends with this block while both handles live on outside it.
        FakeAdServices ads;
        banner = ads.banners().createBanner("b", BannerSize::standard, BannerPosition::top);
        interstitial = ads.banners().createInterstitial("i");
    }
    LogCapture log;
    // None of these calls may reach into the destroyed service. The banner calls have no check of
    // their own; getting past them is the test.
    banner->loadAd({});
    banner->show();
    interstitial->loadAd({});
    interstitial->show();
    // The request after the service's end loads nothing, so the show before this line was refused
    // like that of an advert never loaded.
    EXPECT_FALSE(interstitial->isLoaded());
    EXPECT_TRUE(log.contains("[ads] interstitial show ignored: not loaded"));
}

}  // namespace
}  // namespace crown::test
