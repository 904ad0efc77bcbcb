// The advert component: one instance for the whole run, the settings it takes its identifiers from, and what
// each of its operations requests and shows in every state of the two services.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "adTestSupport.h"
#include "ads/ReelAdsInitializer.h"
#include "ads/ReklamScript.h"
#include "platform/core/entity.h"
#include "platform/scene/sceneLoader.h"

namespace crown::test {
namespace {

// Used both as the text to count in the log and as the label of a failed comparison.
constexpr const char* notReady = "Ads not ready for default placement";

// The states the operations meet.
enum class Video { ready, notReady };
// "loading" means a request is under way and no interstitial is loaded yet; "none" means the
// component holds no interstitial at all.
enum class Interstitial { loaded, loading, none };

// How often each log line is expected or was seen. Everything starts at 0, so a case names only
// the lines it wants, and each line it leaves out is checked to be absent.
struct Lines {
    int videoShown = 0;
    int interstitialShown = 0;
    int interstitialRequested = 0;
    int bannerRequested = 0;
    int bannerShown = 0;
    int bannerHidden = 0;
    int notReadyLines = 0;
};

// One row of the operation table: the state to prepare, the call to make and the lines that must
// follow. The operation is a plain function pointer because the component's operations are static
// and find the instance themselves.
struct PlacementCase {
    const char* name;
    Video video;
    Interstitial interstitial;
    void (*operation)();
    Lines expected;  // over the 3 s after the call
};

// Brings a run of "adsFirst" to the wanted states: 2 s after the start the banner, the interstitial and the
// video have loaded.
void prepare(AdScene& s, Video video, Interstitial interstitial) {
    s.ads.showSeconds = -1;  // what is shown stays, so every show is counted once
    // Has to be set before the scene starts, as the component initialises the video service then
    // and an unsupported service refuses.
    s.ads.videoSupported = video == Video::ready;
    s.start("adsFirst");
    s.runSeconds(2);
    ReklamScript* reklam = ReklamScript::instance.get();
    ASSERT_NE(reklam, nullptr);
    // Asking again replaces the loaded interstitial by one that still needs its 1.5 s, so the
    // operation under test meets it halfway.
    if (interstitial == Interstitial::loading) reklam->InterstitialReklamAl();
    // Dropping the handle takes the interstitial away without asking for another.
    if (interstitial == Interstitial::none) reklam->interstitialReklam.reset();
    // The requests made while preparing must not count, so each expected number covers only what
    // the operation causes. This is why the "loading" cases expect no interstitial request
    // although one was just made.
    s.log.clear();
}

// The values are given by position, so their order must follow the fields of Lines; a swapped pair
// would still compile.
Lines linesOf(const AdScene& s) {
    return {s.count("[ads] video shown"),
            s.count("[ads] interstitial shown"),
            s.count("[ads] interstitial requested"),
            s.count("[ads] banner requested"),
            s.count("[ads] banner shown"),
            s.count("[ads] banner hidden"),
            s.count(notReady)};
}

// Compares field by field, so a failure names the line whose count is off, and the other counts
// are still reported.
void expectLines(const Lines& got, const Lines& want) {
    EXPECT_EQ(got.videoShown, want.videoShown) << "video shown";
    EXPECT_EQ(got.interstitialShown, want.interstitialShown) << "interstitial shown";
    EXPECT_EQ(got.interstitialRequested, want.interstitialRequested) << "interstitial requested";
    EXPECT_EQ(got.bannerRequested, want.bannerRequested) << "banner requested";
    EXPECT_EQ(got.bannerShown, want.bannerShown) << "banner shown";
    EXPECT_EQ(got.bannerHidden, want.bannerHidden) << "banner hidden";
    EXPECT_EQ(got.notReadyLines, want.notReadyLines) << notReady;
}

TEST(ReklamScript, EachOperationRequestsAndShowsWhatItsStatesCallFor) {
    // The interstitial comes after a wait, so it is expected whether it was loaded, loading or
    // missing when the call came; only the missing one adds a request. InsterstitialGoster shows
    // the video in the first two states but not when the interstitial is missing. Its not-ready
    // line is expected in each of its cases, even beside a shown video.
    const std::vector<PlacementCase> cases = {
        {"ShowReelAd, video ready", Video::ready, Interstitial::loaded, &ReklamScript::ShowReelAd, {.videoShown = 1}},
        {"ShowReelAd, no video: the loaded interstitial follows",
         Video::notReady,
         Interstitial::loaded,
         &ReklamScript::ShowReelAd,
         {.interstitialShown = 1, .notReadyLines = 1}},
        {"ShowReelAd, no video, interstitial loading",
         Video::notReady,
         Interstitial::loading,
         &ReklamScript::ShowReelAd,
         {.interstitialShown = 1, .notReadyLines = 1}},
        {"ShowReelAd, no video, no interstitial: one is requested",
         Video::notReady,
         Interstitial::none,
         &ReklamScript::ShowReelAd,
         {.interstitialShown = 1, .interstitialRequested = 1, .notReadyLines = 1}},
        {"ShowReelAd2, video ready", Video::ready, Interstitial::loaded, &ReklamScript::ShowReelAd2, {.videoShown = 1}},
        {"ShowReelAd2, no video: nothing", Video::notReady, Interstitial::loaded, &ReklamScript::ShowReelAd2, {}},
        {"InsterstitialGoster2 never shows a video",
         Video::ready,
         Interstitial::loaded,
         &ReklamScript::InsterstitialGoster2,
         {.interstitialShown = 1, .notReadyLines = 1}},
        {"InsterstitialGoster2, no interstitial",
         Video::ready,
         Interstitial::none,
         &ReklamScript::InsterstitialGoster2,
         {.interstitialShown = 1, .interstitialRequested = 1, .notReadyLines = 1}},
        {"InsterstitialGoster, both ready: video and interstitial",
         Video::ready,
         Interstitial::loaded,
         &ReklamScript::InsterstitialGoster,
         {.videoShown = 1, .interstitialShown = 1, .notReadyLines = 1}},
        {"InsterstitialGoster, interstitial loading: video now, interstitial once loaded",
         Video::ready,
         Interstitial::loading,
         &ReklamScript::InsterstitialGoster,
         {.videoShown = 1, .interstitialShown = 1, .notReadyLines = 1}},
        {"InsterstitialGoster, no interstitial: requested, no video",
         Video::ready,
         Interstitial::none,
         &ReklamScript::InsterstitialGoster,
         {.interstitialShown = 1, .interstitialRequested = 1, .notReadyLines = 1}},
        {"InsterstitialGoster, no video",
         Video::notReady,
         Interstitial::loaded,
         &ReklamScript::InsterstitialGoster,
         {.interstitialShown = 1, .notReadyLines = 1}},
        {"BannerGoster", Video::ready, Interstitial::loaded, &ReklamScript::BannerGoster, {.bannerShown = 1}},
        {"BannerGizle", Video::ready, Interstitial::loaded, &ReklamScript::BannerGizle, {.bannerHidden = 1}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case keeps one case's adverts, waits and log out of the next.
        AdScene s;
        prepare(s, c.video, c.interstitial);
        c.operation();
        // Three seconds cover the longest path, a request with its 1.5 s load and then the show.
        // Nothing closes in that time, because prepare keeps shown adverts open, so no close can
        // add a request of its own.
        s.runSeconds(3);
        expectLines(linesOf(s), c.expected);
    }
}

// Without a banner, BannerGoster asks for one; it shows at once when it loads.
TEST(ReklamScript, BannerGosterRequestsTheBannerWhenThereIsNone) {
    AdScene s;
    prepare(s, Video::ready, Interstitial::loaded);
    // Takes the banner loaded by prepare off the screen and leaves the component without one.
    ReklamScript::instance->bannerReklam.reset();
    EXPECT_FALSE(s.ads.bannerOnScreen());
    ReklamScript::BannerGoster();
    // Checked before a frame has run: the request is made inside the call, not on a later update.
    EXPECT_EQ(s.count("[ads] banner requested"), 1);
    s.runSeconds(1.5);
    EXPECT_EQ(s.count("[ads] banner loaded"), 1);
    EXPECT_TRUE(s.ads.bannerOnScreen());
    // The new banner replaces the dropped one, so a single banner is alive.
    EXPECT_EQ(s.ads.liveBannerCount(), 1);
}

// The banner is on screen from its first load on; hidden and shown again by the menus; never a second one.
TEST(ReklamScript, StartsTheVideoServiceAndRequestsBothAdvertsWithTheSettings) {
    AdScene s;
    s.start("adsFirst");
    // One frame is enough for the component to start and send its requests, but far too short for
    // a load.
    s.runFrames(1);
    EXPECT_TRUE(s.ads.video().isInitialized());
    EXPECT_EQ(s.ads.videoGameId(), "game-1234");
    EXPECT_TRUE(s.ads.videoTestMode());
    EXPECT_EQ(s.ads.lastBannerUnit(), "banner-unit");
    EXPECT_EQ(s.ads.lastInterstitialUnit(), "interstitial-unit");
    ASSERT_TRUE(s.ads.lastBannerRequest());
    // The two requests carry different targeting: the banner names a gender and the child setting,
    // the interstitial leaves both open.
    EXPECT_EQ(s.ads.lastBannerRequest()->gender, AdGender::male);
    // An explicit false differs from a value that was never set, so the comparison is with a
    // filled optional; the interstitial below must have an empty one.
    EXPECT_EQ(s.ads.lastBannerRequest()->childDirected, std::optional<bool>(false));
    ASSERT_TRUE(s.ads.lastInterstitialRequest());
    EXPECT_EQ(s.ads.lastInterstitialRequest()->gender, AdGender::unknown);
    EXPECT_FALSE(s.ads.lastInterstitialRequest()->childDirected);
    EXPECT_FALSE(s.ads.bannerOnScreen());
    // The banner appears without a call to BannerGoster, as soon as its 1.5 s load is over.
    s.runSeconds(1.5);
    EXPECT_TRUE(s.ads.bannerOnScreen());
    ReklamScript::BannerGizle();
    s.runFrames(1);
    EXPECT_FALSE(s.ads.bannerOnScreen());
    ReklamScript::BannerGoster();
    s.runFrames(1);
    EXPECT_TRUE(s.ads.bannerOnScreen());
    // Hiding keeps the loaded banner, so showing it again needs neither a new request nor a wait.
    EXPECT_EQ(s.count("[ads] banner requested"), 1);
    EXPECT_EQ(s.ads.liveBannerCount(), 1);
}

TEST(ReklamScript, SettingsOverrideSceneValuesAndSceneValuesFillTheGaps) {
    // The settings name only the banner while the scene below names both identifiers, so the
    // banner tests which source wins and the interstitial tests the fallback.
    AdScene s(R"({"adverts": {"bannerID": "from-settings"}})");
    std::vector<LoadIssue> issues;
    ASSERT_TRUE(loadSceneText(s.world, R"({"entities": [{"id": "ads", "components": [{"type": "ReklamScript",
        "fields": {"bannerID": "from-scene", "interstitialID": "scene-interstitial"}}]}]})",
                              "inline", issues));
    // The scene is added to the world from text, so one frame is run for its component to start.
    s.runFrames(1);
    EXPECT_EQ(s.ads.lastBannerUnit(), "from-settings");
    EXPECT_EQ(s.ads.lastInterstitialUnit(), "scene-interstitial");
}

// The component that would use an empty identifier says so once; the other kinds go on.
TEST(ReklamScript, AnEmptyIdentifierTurnsItsKindOffWithOneLine) {
    // One row for each kind of advert: the setting to empty, the line that reports it, and the
    // line that would prove the kind still ran.
    struct OffCase {
        const char* setting;
        const char* line;
        const char* silent;  // the service line that must never appear
    };
    const std::vector<OffCase> cases = {
        {"androidGameId", "[ads] ReklamScript: video adverts off, the setting adverts.androidGameId is empty",
         "[ads] video shown"},
        {"bannerID", "[ads] ReklamScript: banners off, the setting adverts.bannerID is empty",
         "[ads] banner requested"},
        {"interstitialID", "[ads] ReklamScript: interstitials off, the setting adverts.interstitialID is empty",
         "[ads] interstitial requested"},
    };
    for (const OffCase& c : cases) {
        SCOPED_TRACE(c.setting);
        std::string settings = R"({"adverts": {"androidGameId": "g", "bannerID": "b", "interstitialID": "i"}})";
        std::string key = std::string("\"") + c.setting + "\": \"";
        // For bannerID the key text is "bannerID": " with its opening quote, so the position just
        // after it is the letter b, and removing that leaves an empty value. The spacing in the
        // key must match the settings text exactly, or find returns npos and the wrong position is
        // used.
        settings.erase(settings.find(key) + key.size(), 1);  // the value's one letter goes
        AdScene s(settings);
        // Adverts close at once, so one still on screen cannot hold back the later rounds.
        s.ads.showSeconds = 0;
        s.start("adsFirst");
        s.runSeconds(2);
        // Three rounds of calls show that the line is written once for the run and not once for
        // each call, and that the kind stays off.
        for (int i = 0; i < 3; ++i) {
            ReklamScript::ShowReelAd();
            ReklamScript::BannerGoster();
            ReklamScript::InsterstitialGoster();
            s.runSeconds(2);
        }
        EXPECT_EQ(s.count(c.line), 1);
        EXPECT_EQ(s.count(c.silent), 0);
        int offLines = 0;
        // The comparison adds 1 for a match and 0 otherwise. Counting the shared wording catches a
        // report from a kind whose identifier is still set.
        for (auto& line : s.log.lines) offLines += line.find(" off, ") != std::string::npos;
        EXPECT_EQ(offLines, 1);
    }
}

// With every identifier empty nothing reaches the services, yet the fallback still says it had nothing.
TEST(ReklamScript, AllIdentifiersEmptyRequestNothing) {
    AdScene s(R"({"adverts": {"androidGameId": "", "bannerID": "", "interstitialID": ""}})");
    s.start("adsFirst");
    s.runFrames(1);
    ReklamScript::ShowReelAd();
    ReklamScript::BannerGoster();
    s.runSeconds(2);
    // The video service was never started, and the two counts below show that no banner or
    // interstitial was even created.
    EXPECT_FALSE(s.ads.video().isInitialized());
    EXPECT_EQ(s.ads.liveBannerCount(), 0);
    EXPECT_EQ(s.ads.liveInterstitialCount(), 0);
    // ShowReelAd was called once and BannerGoster writes no such line, so the fallback accounts
    // for this one.
    EXPECT_EQ(s.count(notReady), 1);
}

TEST(ReklamScript, WithoutAnInstanceEveryOperationDoesNothing) {
    AdScene s;
    s.start("adsPlain");
    s.runFrames(1);
    // This scene brings no ReklamScript, and the test means nothing if an instance exists, so it
    // stops here in that case.
    ASSERT_FALSE(ReklamScript::instance);
    for (auto op :
         {&ReklamScript::BannerGoster, &ReklamScript::BannerGizle, &ReklamScript::ShowReelAd,
          &ReklamScript::ShowReelAd2, &ReklamScript::InsterstitialGoster2, &ReklamScript::InsterstitialGoster})
        op();
    // Time for a delayed show or a load to turn up in the log, in case a call had started one.
    s.runSeconds(3);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(s.log.lines.empty()) << s.log.lines.front();
}

// A later scene's copy removes itself as it is created; the first keeps its entity, banner and interstitial.
TEST(ReklamScript, OneInstanceSurvivesSceneLoadsWithoutDuplicates) {
    AdScene s;
    s.start("adsFirst");
    s.runSeconds(2);
    // Kept as a plain pointer for comparing identity: after each load the instance must be this
    // very object and not an equal replacement.
    ReklamScript* first = ReklamScript::instance.get();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(s.ads.bannerOnScreen());
    // The order covers another scene, a return to the scene the instance came from, a scene
    // without the component, and a scene with a copy straight after it.
    for (const char* next : {"adsSecond", "adsFirst", "adsPlain", "adsSecond"}) {
        SCOPED_TRACE(next);
        ASSERT_TRUE(s.world.loadScene(next));
        s.runFrames(2);
        ASSERT_EQ(s.world.activeSceneName(), next);
        EXPECT_EQ(ReklamScript::instance.get(), first);
        // Counted after two frames, by which time a copy from the new scene must have removed
        // itself.
        EXPECT_EQ(s.reklamCount(), 1);
        EXPECT_TRUE(first->entity().survivesSceneLoad());
        EXPECT_TRUE(s.ads.bannerOnScreen());
    }
    // The log was not cleared in this test, so these counts span the first start and all four
    // loads.
    EXPECT_EQ(s.count("[ads] banner requested"), 1);
    EXPECT_EQ(s.count("[ads] interstitial requested"), 1);
    EXPECT_EQ(s.count("[ads] video service initialised, test mode on"), 1);
    EXPECT_EQ(s.ads.liveBannerCount(), 1);
    EXPECT_EQ(s.ads.liveInterstitialCount(), 1);
}

// The results panel asks for an interstitial and loads the next scene at once: the wait goes on over the load.
TEST(ReklamScript, WaitingInterstitialIsShownAfterTheSceneLoad) {
    AdScene s;
    prepare(s, Video::notReady, Interstitial::loading);
    ReklamScript::InsterstitialGoster();
    // Called with no frame in between, so the wait is still pending when the scene is replaced. A
    // wait owned by the old scene's entities would end here.
    ASSERT_TRUE(s.world.loadScene("adsPlain"));
    s.runFrames(1);
    ASSERT_EQ(s.world.activeSceneName(), "adsPlain");
    // Covers the rest of the 1.5 s load and the show that follows it.
    s.runSeconds(3);
    EXPECT_EQ(s.count("[ads] interstitial shown"), 1);
}

// The video at once, the loaded interstitial half a second later, and a new one asked for when it closes.
TEST(ReklamScript, InsterstitialGosterShowsVideoNowAndInterstitialHalfASecondLater) {
    AdScene s;
    prepare(s, Video::ready, Interstitial::loaded);
    // Must follow prepare, which sets shown adverts to stay; here the interstitial has to close
    // for the next request to happen.
    s.ads.showSeconds = 1;
    ReklamScript::InsterstitialGoster();
    EXPECT_EQ(s.count("[ads] video shown"), 1);
    // At 60 frames a second half a second is 30 frames: 29 are just too few and two more are
    // enough.
    s.runFrames(29);
    EXPECT_EQ(s.count("[ads] interstitial shown"), 0);
    s.runFrames(2);
    EXPECT_EQ(s.count("[ads] interstitial shown"), 1);
    // Still 0 while the interstitial is on screen; the request may come only with the close, as
    // checked a second later.
    EXPECT_EQ(s.count("[ads] interstitial requested"), 0);
    s.runSeconds(1);
    EXPECT_EQ(s.count("[ads] interstitial closed"), 1);
    EXPECT_EQ(s.count("[ads] interstitial requested"), 1);
    // The simulated load takes 1.5 s, so the replacement is ready after it.
    s.runSeconds(1.5);
    EXPECT_TRUE(ReklamScript::instance->interstitialReklam->isLoaded());
}

// Each new call restarts the wait: calls on every tick of a held key show one interstitial, half a second
// after the last call.
TEST(ReklamScript, RestartedWaitShowsOneInterstitialAfterTheLastCall) {
    AdScene s;
    prepare(s, Video::notReady, Interstitial::loaded);
    for (int tick = 0; tick < 20; ++tick) {
        ReklamScript::ShowReelAd();
        // One frame for each call, so the 20 calls lie a third of a second apart from first to
        // last, less than the wait itself.
        s.runFrames(1);
    }
    // Each call reached the fallback and wrote its line, though only one show comes of them.
    EXPECT_EQ(s.count(notReady), 20);
    EXPECT_EQ(s.count("[ads] interstitial shown"), 0);
    // The loop already ran one frame after the last call, so these 29 complete its 30. Measured
    // from the first call, 49 frames have passed.
    s.runFrames(29);
    EXPECT_EQ(s.count("[ads] interstitial shown"), 1);
    s.runSeconds(3);
    EXPECT_EQ(s.count("[ads] interstitial shown"), 1);
}

// Holding the back key: a video on the first tick, the service ignores the others, no interstitial follows.
TEST(ReklamScript, HeldBackKeyShowsOneVideo) {
    AdScene s;
    prepare(s, Video::ready, Interstitial::loaded);
    // The video stays on screen through all 30 ticks, because prepare keeps shown adverts open:
    // one call shows it and the other 29 are ignored.
    for (int tick = 0; tick < 30; ++tick) {
        ReklamScript::ShowReelAd();
        s.runFrames(1);
    }
    s.runSeconds(2);
    EXPECT_EQ(s.count("[ads] video shown"), 1);
    EXPECT_EQ(s.count("[ads] video show ignored: one is already on screen"), 29);
    // The service counts as ready while its video plays, so the held key never falls through to
    // the interstitial.
    EXPECT_EQ(s.count(notReady), 0);
    EXPECT_EQ(s.count("[ads] interstitial shown"), 0);
}

// An interstitial that never loads keeps one wait checking; nothing is shown and nothing else breaks.
TEST(ReklamScript, InterstitialThatNeverLoadsShowsNothing) {
    AdScene s;
    // Set before the start, so the component's very first requests already fail.
    s.ads.failLoads = true;
    s.start("adsFirst");
    s.runFrames(1);
    ReklamScript::InsterstitialGoster();
    ReklamScript::ShowReelAd();
    // Taken after both calls: the second must have replaced the wait of the first, which the last
    // check pins to one routine.
    size_t routinesWhileWaiting = s.world.liveRoutineCount();
    s.runSeconds(10);
    // One failure in ten seconds also shows that neither the calls nor the wait asked for another
    // interstitial, as that would have failed too.
    EXPECT_EQ(s.count("[ads] interstitial failed to load"), 1);
    EXPECT_EQ(s.count("[ads] interstitial shown"), 0);
    // The wait neither gives up nor multiplies while it keeps checking.
    EXPECT_EQ(s.world.liveRoutineCount(), routinesWhileWaiting);
    EXPECT_EQ(routinesWhileWaiting, 1u);
}

// The two components have different game identifiers in the settings, so the identifier the
// service ends up with tells which of them started it.
TEST(ReelAdsInitializer, StartsTheVideoServiceWithItsOwnSettingsUnlessStarted) {
    struct InitCase {
        const char* name;
        bool withReklam;
        const char* gameId;
    };
    for (const InitCase& c :
         {InitCase{"alone", false, "game-5678"}, InitCase{"after ReklamScript", true, "game-1234"}}) {
        SCOPED_TRACE(c.name);
        AdScene s;
        std::vector<LoadIssue> issues;
        std::string scene = R"({"entities": [)";
        // The entity text ends in a comma, so the initializer's entity can follow it and the
        // joined text is valid JSON with or without this part.
        if (c.withReklam) scene += R"({"id": "ads", "components": [{"type": "ReklamScript"}]}, )";
        scene += R"({"id": "init", "components": [{"type": "ReelAdsInitializer"}]}]})";
        ASSERT_TRUE(loadSceneText(s.world, scene, "inline", issues));
        // ReklamScript starts first when it was created first.
        s.runFrames(1);
        EXPECT_TRUE(s.ads.video().isInitialized());
        EXPECT_EQ(s.ads.videoGameId(), c.gameId);
        // The two components may use different test modes, so both wordings are added up; together
        // they must give a single start.
        int starts = s.count("[ads] video service initialised, test mode on") +
                     s.count("[ads] video service initialised, test mode off");
        EXPECT_EQ(starts, 1);
        // The second component must notice the running service and not call initialize again,
        // which would have left this line.
        EXPECT_EQ(s.count("[ads] video service already initialised"), 0);
    }
}

TEST(ReelAdsInitializer, EmptyIdentifierSaysSoOnce) {
    AdScene s(R"({"adverts": {"reelAdsInitializer": {"androidGameId": ""}}})");
    std::vector<LoadIssue> issues;
    ASSERT_TRUE(loadSceneText(s.world,
                              R"({"entities": [{"id": "init", "components": [{"type": "ReelAdsInitializer"}]}]})",
                              "inline", issues));
    // Two seconds of frames, so a message repeated on each update would be counted more than once.
    s.runSeconds(2);
    EXPECT_FALSE(s.ads.video().isInitialized());
    EXPECT_EQ(s.count("[ads] ReelAdsInitializer: video adverts off, the setting "
                      "adverts.reelAdsInitializer.androidGameId is empty"),
              1);
}

}  // namespace
}  // namespace crown::test
