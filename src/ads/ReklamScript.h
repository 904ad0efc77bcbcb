#pragma once
// The one advert component of the whole run: it keeps its entity across scene loads, owns the banner and the
// interstitial, and offers the operations the menus and levels call at their moments. Its identifiers come
// from the "adverts" settings; an empty one turns that kind of advert off.
#include <memory>
#include <string>

#include "platform/ads/adServices.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

class ReklamScript : public crown::Component {
    CROWN_COMPONENT(ReklamScript)
public:
    // The surviving component; empty before the first one is created and after the game ends.
    static crown::Ref<ReklamScript> instance;

    // Settings keys of the fields below.
    static constexpr const char* androidGameIdSetting = "adverts.androidGameId";
    static constexpr const char* testModeReelAdsSetting = "adverts.testModeReelAds";
    static constexpr const char* bannerIDSetting = "adverts.bannerID";
    static constexpr const char* interstitialIDSetting = "adverts.interstitialID";
    // Seconds between an interstitial having loaded and the wait routine showing it.
    static constexpr float interstitialShowDelay = 0.5f;

    std::string androidGameId;
    bool testModeReelAds = false;
    std::string bannerID;
    std::string interstitialID;

    std::unique_ptr<crown::BannerView> bannerReklam;
    std::unique_ptr<crown::InterstitialAd> interstitialReklam;

    void awake() override;
    void start() override;
    void onDestroy() override;

    void BannerReklamAl();
    void InterstitialReklamAl();

    // These act on the instance and do nothing without one.
    static void BannerGoster();
    static void BannerGizle();
    static void ShowReelAd();
    static void ShowReelAd2();
    static void InsterstitialGoster2();
    static void InsterstitialGoster();

private:
    crown::Routine showInterstitialWhenLoaded();
    void restartInterstitialWait();
    crown::VideoAdService& videoService() const;

    crown::RoutineHandle interstitialWait;
};
