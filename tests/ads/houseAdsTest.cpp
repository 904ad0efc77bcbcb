// The desktop's house adverts: where the strip and the card sit, the close box, and taps that must not reach
// the game while a card is up.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "adTestSupport.h"
#include "ads/advertCopy.h"
#include "platform/ads/houseAdServices.h"
#include "platform/core/component.h"
#include "platform/core/entity.h"

namespace crown::test {
namespace {

// What the game saw of the pointer and the back key, tick by tick.
class HouseAdInputProbe : public Component {
    CROWN_COMPONENT(HouseAdInputProbe)
public:
    // Running totals since the probe was added. Tests either expect a total outright or note it
    // first and compare later.
    int touchesSeen = 0, pressesSeen = 0, releasesSeen = 0, backKeysSeen = 0, ticks = 0;
    void update() override {
        ++ticks;
        const InputState& in = world().input;
        touchesSeen += in.touchCount();
        pressesSeen += in.getMouseButtonDown(mouseLeft);
        releasesSeen += in.getMouseButtonUp(mouseLeft);
        backKeysSeen += in.getKeyDown(Key::Escape);
    }
};
void HouseAdInputProbe::declare(ClassBuilder<HouseAdInputProbe>&) {}

// Input that plays one queued change of the snapshot per frame, then nothing.
class SteppedInput : public InputSource {
public:
    // Steps may be queued between frames; the next frame takes the front one. Once the queue is
    // empty, fill() leaves the snapshot as it was handed over.
    std::deque<std::function<void(InputState&)>> steps;
    void fill(InputState& state, World&) override {
        if (steps.empty()) return;
        steps.front()(state);
        steps.pop_front();
    }
};

// The member order matters: the adverts come first and so outlive the world that points at them,
// while the interstitial and the banner come last and are destroyed before the services that made
// them.
struct HouseWorld {
    HouseAdServices ads;
    AdAssetsFolder folder;
    Assets assets{folder.root()};
    World world{assets};
    SteppedInput input;
    HouseAdInputProbe* probe = nullptr;
    std::unique_ptr<InterstitialAd> interstitial;
    std::unique_ptr<BannerView> banner;

    HouseWorld() {
        registerAdvertCopy();
        world.screen = {1280, 720};
        world.setAdServices(&ads);
        world.setInputSource(&input);
        probe = world.createEntity("probe")->add<HouseAdInputProbe>();
    }
    // The input is declared after the world and so dies before it; detaching it here leaves the
    // world no dangling pointer during its own teardown.
    ~HouseWorld() { world.setInputSource(nullptr); }
    void runFrames(int count) {
        for (int i = 0; i < count; ++i) world.runFrame(adFrameSeconds);
    }
    // An interstitial card on screen, the input script not yet begun.
    void openInterstitial() {
        // Loading takes time, so 90 frames (1.5 seconds) pass before show(). The one frame after
        // it lets the overlay take up the card before a test reads it.
        interstitial = ads.banners().createInterstitial("house");
        interstitial->loadAd({});
        runFrames(90);
        interstitial->show();
        runFrames(1);
    }
};

Vec2 centre(const PixelRect& r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

// Sets both the edge of the press and the held state; release() looks at the held state on a later
// frame to tell that a press came before it.
void press(InputState& s, Vec2 at) {
    s.mousePosition = at;
    s.mouseDown[mouseLeft] = s.mouseHeld[mouseLeft] = true;
}
void release(InputState& s) {
    if (!s.mouseHeld[mouseLeft]) return;  // as the window does: a release without its press is dropped
    s.mouseUp[mouseLeft] = true;
    s.mouseHeld[mouseLeft] = false;
}
// The touch only begins; no step moves or lifts it, so a case that uses it is decided by the first
// contact alone.
void touchBegin(InputState& s, Vec2 at) {
    s.touches.push_back({0, at, {}, TouchPhase::Began});
}

TEST(HouseAds, StripAtTheTopAndFullScreenCardWithCloseBoxInside) {
    HouseWorld h;
    h.banner = h.ads.banners().createBanner("house", BannerSize::standard, BannerPosition::top);
    h.banner->loadAd({});
    h.banner->show();
    // The frames run in here also give the banner its loading time, so it needs no wait of its
    // own.
    h.openInterstitial();
    const AdOverlay& o = h.ads.overlay();
    ASSERT_TRUE(o.bannerVisible);
    EXPECT_FLOAT_EQ(o.bannerRect.x, 0);
    EXPECT_FLOAT_EQ(o.bannerRect.width, 1280);
    // Pixel y grows upwards, so a strip at the top is one whose upper edge, y plus height, lies at
    // 720. The close box below is judged the same way.
    EXPECT_FLOAT_EQ(o.bannerRect.y + o.bannerRect.height, 720);
    EXPECT_GT(o.bannerRect.height, 0);
    EXPECT_LT(o.bannerRect.height, 720 / 4);
    EXPECT_FALSE(o.bannerText.empty());

    ASSERT_TRUE(o.cardVisible);
    EXPECT_EQ(o.cardKind, AdCardKind::interstitial);
    EXPECT_EQ(o.cardRect, (PixelRect{0, 0, 1280, 720}));
    EXPECT_FALSE(o.cardTitle.empty());
    EXPECT_FALSE(o.closeLabel.empty());
    // In the top right corner and wholly on screen.
    EXPECT_GT(o.closeRect.x, 1280 / 2);
    EXPECT_GT(o.closeRect.y, 720 / 2);
    EXPECT_LE(o.closeRect.x + o.closeRect.width, 1280);
    EXPECT_LE(o.closeRect.y + o.closeRect.height, 720);
    EXPECT_GT(o.closeRect.width, 0);
}

TEST(HouseAds, CardWaitsForThePlayer) {
    HouseWorld h;
    h.openInterstitial();
    // 3600 frames are a minute of waiting with no input queued, so a card that closed by itself
    // within that time would be caught.
    h.runFrames(60 * 60);
    EXPECT_TRUE(h.ads.overlay().cardVisible);
    EXPECT_TRUE(h.ads.interstitialOnScreen());
}

// The gesture is a function of the close box because that box is known only once the case's own
// world has its card up.
struct TapCase {
    const char* name;
    // Builds the frames of the gesture from the overlay's close box.
    std::function<std::vector<std::function<void(InputState&)>>(const PixelRect& close)> gesture;
    bool closes;
};

// Whatever the gesture, while the card is up the game sees none of it; only one in the close box closes it.
TEST(HouseAds, OnlyTheCloseBoxOrBackKeyClosesAndTheGameSeesNothing) {
    const std::vector<TapCase> cases = {
        {"click in the close box",
         [](const PixelRect& c) {
             return std::vector<std::function<void(InputState&)>>{[c](InputState& s) { press(s, centre(c)); },
                                                                  [](InputState& s) { release(s); }};
         },
         true},
        {"touch in the close box",
         [](const PixelRect& c) {
             return std::vector<std::function<void(InputState&)>>{[c](InputState& s) { touchBegin(s, centre(c)); }};
         },
         true},
        {"back key",
         [](const PixelRect&) {
             return std::vector<std::function<void(InputState&)>>{[](InputState& s) {
                 s.keysDown.set(static_cast<size_t>(Key::Escape));
                 s.keysHeld.set(static_cast<size_t>(Key::Escape));
             }};
         },
         true},
        {"click beside the close box",
         [](const PixelRect& c) {
             // One box width to the left of the box at half its height: for a box starting at x
             // 1200 and 60 wide the click lands at 1140. It misses sideways only, which catches a
             // hit test that looks at height alone.
             Vec2 beside{c.x - c.width, c.y + c.height / 2};
             return std::vector<std::function<void(InputState&)>>{[beside](InputState& s) { press(s, beside); },
                                                                  [](InputState& s) { release(s); }};
         },
         false},
        {"touch in the middle",
         [](const PixelRect&) {
             return std::vector<std::function<void(InputState&)>>{[](InputState& s) { touchBegin(s, {640, 360}); }};
         },
         false},
    };
    for (const TapCase& c : cases) {
        SCOPED_TRACE(c.name);
        HouseWorld h;
        h.openInterstitial();
        const PixelRect close = h.ads.overlay().closeRect;
        for (auto& step : c.gesture(close)) h.input.steps.push_back(step);
        // Captured only once the card is up, so the count below covers the gesture and not the
        // opening.
        LogCapture log;
        // The longest gesture takes two steps; the frames left over would show a press or a close
        // that arrives late.
        h.runFrames(5);
        EXPECT_EQ(h.ads.interstitialOnScreen(), !c.closes);
        EXPECT_EQ(h.ads.overlay().cardVisible, !c.closes);
        EXPECT_EQ(log.count("[ads] interstitial closed"), c.closes ? 1 : 0);
        EXPECT_EQ(h.probe->touchesSeen, 0);
        EXPECT_EQ(h.probe->pressesSeen, 0);
        EXPECT_EQ(h.probe->releasesSeen, 0);
        EXPECT_EQ(h.probe->backKeysSeen, 0);
        // While the card stays up the pointer counts as being over the interface; once it has
        // closed, the frames after the gesture must have cleared that again.
        EXPECT_EQ(h.world.input.pointerOverInterface, !c.closes);
    }
}

TEST(HouseAds, TheGameStandsStillUnderACardAndGoesOnOnceItIsClosed) {
    HouseWorld h;
    h.openInterstitial();
    const double gameTime = h.world.time.time;
    const int ticks = h.probe->ticks;
    h.runFrames(120);
    // Compared exactly, since the clock must not move at all under a card; after the close a small
    // tolerance allows for the summing of frame times.
    EXPECT_EQ(h.world.time.time, gameTime);
    EXPECT_EQ(h.probe->ticks, ticks);
    const PixelRect close = h.ads.overlay().closeRect;
    h.input.steps.push_back([close](InputState& s) { press(s, centre(close)); });
    h.runFrames(1);  // the frame of the close still belongs to the card
    ASSERT_FALSE(h.ads.overlay().cardVisible);
    h.runFrames(30);
    EXPECT_NEAR(h.world.time.time, gameTime + 30 * adFrameSeconds, 1e-4);
    // 31 frames have run since the close was queued, but the closing one gives the game no tick,
    // so the probe gains 30.
    EXPECT_EQ(h.probe->ticks, ticks + 30);
}

TEST(HouseAds, ClicksReachTheGameAgainOnceTheCardIsClosed) {
    HouseWorld h;
    h.openInterstitial();
    EXPECT_TRUE(h.world.input.pointerOverInterface);
    const PixelRect close = h.ads.overlay().closeRect;
    // Two whole clicks are queued. The first press closes the card and its release must not reach
    // the game either, so the probe ends with one press and one release, both from the second
    // click.
    h.input.steps.push_back([close](InputState& s) { press(s, centre(close)); });
    h.input.steps.push_back([](InputState& s) { release(s); });
    h.input.steps.push_back([](InputState& s) { press(s, {640, 360}); });
    h.input.steps.push_back([](InputState& s) { release(s); });
    h.runFrames(6);
    EXPECT_FALSE(h.world.input.pointerOverInterface);
    EXPECT_EQ(h.probe->pressesSeen, 1);
    EXPECT_EQ(h.probe->releasesSeen, 1);
}

TEST(HouseAds, StackedCardsCloseFromTheTop) {
    HouseWorld h;
    h.ads.video().initialize("house", true);
    h.openInterstitial();  // the video has loaded meanwhile
    // The first interstitial only served to pass the time. It has to be gone before the stack is
    // built, as the overlay is expected to be empty after just two closes.
    h.interstitial.reset();
    h.interstitial = h.ads.banners().createInterstitial("house");
    h.interstitial->loadAd({});
    h.runFrames(90);
    // The video is shown first and the interstitial second, and the one shown last is expected on
    // top. Each close is followed by a frame before the overlay is read again.
    h.ads.video().show();
    h.interstitial->show();
    h.runFrames(1);
    EXPECT_EQ(h.ads.overlay().cardKind, AdCardKind::interstitial);
    ASSERT_TRUE(h.ads.closeTopAdvert());
    h.runFrames(1);
    ASSERT_TRUE(h.ads.overlay().cardVisible);
    EXPECT_EQ(h.ads.overlay().cardKind, AdCardKind::video);
    EXPECT_EQ(h.ads.overlay().cardBadge, "Test advert");
    ASSERT_TRUE(h.ads.closeTopAdvert());
    h.runFrames(1);
    EXPECT_FALSE(h.ads.overlay().cardVisible);
}

// As on a phone, presses that start on the banner belong to it; the rest of the screen is the game's.
TEST(HouseAds, BannerTakesOnlyPressesThatStartOnIt) {
    HouseWorld h;
    h.banner = h.ads.banners().createBanner("house", BannerSize::standard, BannerPosition::top);
    h.banner->loadAd({});
    h.banner->show();
    // No frame has run since loadAd(), so the wait for the strip comes after show() here, not
    // before it as with the interstitial.
    h.runFrames(91);
    const PixelRect strip = h.ads.overlay().bannerRect;
    ASSERT_TRUE(h.ads.overlay().bannerVisible);
    h.input.steps.push_back([strip](InputState& s) { press(s, centre(strip)); });
    h.input.steps.push_back([](InputState& s) { release(s); });
    h.runFrames(2);
    EXPECT_TRUE(h.world.input.pointerOverInterface);
    // Well below the strip: that takes less than a quarter of the 720 pixels, so it starts above y
    // 540.
    h.input.steps.push_back([](InputState& s) { press(s, {640, 200}); });
    h.input.steps.push_back([](InputState& s) { release(s); });
    h.runFrames(2);
    EXPECT_FALSE(h.world.input.pointerOverInterface);
    // The totals cover both clicks, so a count of one means that the click on the strip was kept
    // from the game.
    EXPECT_EQ(h.probe->pressesSeen, 1);
    EXPECT_EQ(h.probe->releasesSeen, 1);
}

}  // namespace
}  // namespace crown::test
