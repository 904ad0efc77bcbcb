#pragma once
// Starts the video advert service on its first tick, unless something started it already.
#include <string>

#include "platform/core/component.h"

class ReelAdsInitializer : public crown::Component {
    CROWN_COMPONENT(ReelAdsInitializer)
public:
    // Settings keys of its own copies of the two video settings.
    static constexpr const char* androidGameIdSetting = "adverts.reelAdsInitializer.androidGameId";
    static constexpr const char* testModeSetting = "adverts.reelAdsInitializer.testMode";

    std::string androidGameId;
    bool testMode = false;

    void awake() override;
    void start() override;
};
