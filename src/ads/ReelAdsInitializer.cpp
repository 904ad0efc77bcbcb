/*
 * Reads a game id and a test flag from the settings in awake, then passes them to the world's
 * video advert service in start. With an empty id it only logs that video adverts are off.
 */
#include "ads/ReelAdsInitializer.h"

#include "platform/ads/adServices.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/settings/settings.h"

void ReelAdsInitializer::declare(crown::ClassBuilder<ReelAdsInitializer>& b) {
    b.field("androidGameId", &ReelAdsInitializer::androidGameId).field("testMode", &ReelAdsInitializer::testMode);
}

void ReelAdsInitializer::awake() {
    const crown::Settings& settings = crown::Settings::global();
    androidGameId = settings.getString(androidGameIdSetting, androidGameId);
    testMode = settings.getBool(testModeSetting, testMode);
}

void ReelAdsInitializer::start() {
    if (androidGameId.empty()) {
        crown::Log::write(
            "[ads] ReelAdsInitializer: video adverts off, the setting adverts.reelAdsInitializer.androidGameId is "
            "empty");
        return;
    }
    crown::VideoAdService& video = world().ads().video();
    // ReklamScript initialises the same service from its own settings keys, so whichever start
    // runs first decides the id and test mode.
    if (video.isSupported() && !video.isInitialized()) video.initialize(androidGameId, testMode);
}
