/*
 * Keeps one banner and one interstitial for the whole run and shows adverts when the static
 * operations are called. The first component to awake becomes the instance; awake reads the
 * settings, then start initialises video and requests both adverts. The static operations note
 * themselves in the journal and work through the instance: the banner is shown or hidden directly,
 * a video plays if the service is ready, and an interstitial is left to a routine that waits for
 * it to load.
 */
#include "ads/ReklamScript.h"

#include "ads/advertJournal.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/settings/settings.h"

crown::Ref<ReklamScript> ReklamScript::instance;

void ReklamScript::declare(crown::ClassBuilder<ReklamScript>& b) {
    b.field("androidGameId", &ReklamScript::androidGameId)
        .field("testModeReelAds", &ReklamScript::testModeReelAds)
        .field("bannerID", &ReklamScript::bannerID)
        .field("interstitialID", &ReklamScript::interstitialID)
        .method("BannerReklamAl", &ReklamScript::BannerReklamAl)
        .method("InterstitialReklamAl", &ReklamScript::InterstitialReklamAl);
}

void ReklamScript::awake() {
    if (!instance) {
        instance = this;
        entity().dontDestroyOnLoad();
        // Attached before start runs, so the lines start logs about adverts that are off reach the
        // journal.
        advertJournal::attach(world());
    } else if (instance.get() != this) {
        world().destroy(&entity());
        return;
    }
    // The settings file has the last word; a scene value stays only where the settings say nothing.
    const crown::Settings& settings = crown::Settings::global();
    androidGameId = settings.getString(androidGameIdSetting, androidGameId);
    testModeReelAds = settings.getBool(testModeReelAdsSetting, testModeReelAds);
    bannerID = settings.getString(bannerIDSetting, bannerID);
    interstitialID = settings.getString(interstitialIDSetting, interstitialID);
}

void ReklamScript::start() {
    if (androidGameId.empty()) {
        crown::Log::write("[ads] ReklamScript: video adverts off, the setting adverts.androidGameId is empty");
    } else {
        crown::VideoAdService& video = videoService();
        if (video.isSupported() && !video.isInitialized()) video.initialize(androidGameId, testModeReelAds);
    }
    if (bannerID.empty()) crown::Log::write("[ads] ReklamScript: banners off, the setting adverts.bannerID is empty");
    if (interstitialID.empty())
        crown::Log::write("[ads] ReklamScript: interstitials off, the setting adverts.interstitialID is empty");
    BannerReklamAl();
    InterstitialReklamAl();
}

void ReklamScript::onDestroy() {
    // Only the surviving component may clear the instance and stop the journal; without this test,
    // destroying a duplicate would do both while the survivor is still in use.
    if (instance.get() == this) {
        instance.reset();
        advertJournal::detach(world());
    }
    // The services must not call back into a component that is gone.
    bannerReklam.reset();
    interstitialReklam.reset();
}

crown::VideoAdService& ReklamScript::videoService() const {
    return world().ads().video();
}

void ReklamScript::BannerReklamAl() {
    if (bannerID.empty()) return;
    if (bannerReklam) bannerReklam->destroy();
    bannerReklam =
        world().ads().banners().createBanner(bannerID, crown::BannerSize::standard, crown::BannerPosition::top);
    bannerReklam->onAdLoaded([this] {
        if (bannerReklam) bannerReklam->show();
    });
    crown::AdRequest request;
    request.gender = crown::AdGender::male;
    request.childDirected = false;
    // Loading begins only after the handler is set, so a load that finishes at once still shows
    // the banner.
    bannerReklam->loadAd(request);
}

void ReklamScript::InterstitialReklamAl() {
    if (interstitialID.empty()) return;
    if (interstitialReklam) interstitialReklam->destroy();
    interstitialReklam = world().ads().banners().createInterstitial(interstitialID);
    // Closing an interstitial requests the next one, so a later placement may find it loaded
    // already.
    interstitialReklam->onAdClosed([this] { InterstitialReklamAl(); });
    interstitialReklam->loadAd(crown::AdRequest{});
}

void ReklamScript::BannerGoster() {
    advertJournal::note("BannerGoster");
    ReklamScript* self = instance.get();
    if (!self) return;
    // With an empty bannerID the request creates nothing and the pointer stays null, hence the
    // second test before show.
    if (!self->bannerReklam) self->BannerReklamAl();
    if (self->bannerReklam) self->bannerReklam->show();
}

void ReklamScript::BannerGizle() {
    advertJournal::note("BannerGizle");
    ReklamScript* self = instance.get();
    if (self && self->bannerReklam) self->bannerReklam->hide();
}

// With no video ready the call falls back to an interstitial, and the journal then gets two
// entries, ShowReelAd and InsterstitialGoster2. ShowReelAd2 has no such fallback.
void ReklamScript::ShowReelAd() {
    advertJournal::note("ShowReelAd");
    ReklamScript* self = instance.get();
    if (!self) return;
    crown::VideoAdService& video = self->videoService();
    if (video.isReady())
        video.show();
    else
        InsterstitialGoster2();
}

void ReklamScript::ShowReelAd2() {
    advertJournal::note("ShowReelAd2");
    ReklamScript* self = instance.get();
    if (!self) return;
    crown::VideoAdService& video = self->videoService();
    if (video.isReady()) video.show();
}

void ReklamScript::InsterstitialGoster2() {
    advertJournal::note("InsterstitialGoster2");
    ReklamScript* self = instance.get();
    if (!self) return;
    if (!self->interstitialReklam) self->InterstitialReklamAl();
    self->restartInterstitialWait();
    crown::Log::write("Ads not ready for default placement");
}

void ReklamScript::InsterstitialGoster() {
    advertJournal::note("InsterstitialGoster");
    ReklamScript* self = instance.get();
    if (!self) return;
    if (self->interstitialReklam)
        ShowReelAd2();
    else
        self->InterstitialReklamAl();
    self->restartInterstitialWait();
    crown::Log::write("Ads not ready for default placement");
}

void ReklamScript::restartInterstitialWait() {
    // Only the newest wait survives, so repeated calls do not stack up shows. With an interstitial
    // already loaded, calls at 0 s and 0.2 s give one show at about 0.7 s, not two.
    if (interstitialWait) stopRoutine(interstitialWait);
    interstitialWait = startRoutine(showInterstitialWhenLoaded());
}

// Looks at the member afresh every frame, because a new request can replace the interstitial
// during the wait; the delay starts only once the current one has loaded.
crown::Routine ReklamScript::showInterstitialWhenLoaded() {
    while (!interstitialReklam || !interstitialReklam->isLoaded()) co_await crown::nextFrame();
    co_await crown::waitSeconds(interstitialShowDelay);
    if (interstitialReklam) interstitialReklam->show();
}
