#pragma once
// A world with a small build of two scenes that both hold the advert component, the logging fake adverts
// and the advert settings of the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ads/simulatedAdServices.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/scene/assets.h"
#include "platform/settings/settings.h"

namespace crown::test {

constexpr float adFrameSeconds = 1.0f / 60;

// Every advert setting filled, as a build with adverts on would have them.
extern const char* const advertSettingsOn;

// Sets the run's settings for one test and puts the earlier ones back afterwards.
class SettingsOverride {
public:
    explicit SettingsOverride(const std::string& jsonText);
    ~SettingsOverride();
    SettingsOverride(const SettingsOverride&) = delete;
    SettingsOverride& operator=(const SettingsOverride&) = delete;

private:
    Settings saved;
};

// A folder of assets: scenes "adsFirst" and "adsSecond" (each with a "ReklamScript" entity and a marker
// entity named after the scene) and "adsPlain" (a marker only).
class AdAssetsFolder {
public:
    AdAssetsFolder();
    ~AdAssetsFolder();
    AdAssetsFolder(const AdAssetsFolder&) = delete;
    AdAssetsFolder& operator=(const AdAssetsFolder&) = delete;
    const std::string& root() const { return path; }

private:
    std::string path;
};

class AdScene {
public:
    explicit AdScene(const std::string& settingsJson = advertSettingsOn);

    // Loads a scene of the build now, as the start of a run does.
    void start(const std::string& sceneName);
    void runFrames(int count);
    void runSeconds(double seconds);
    int count(const std::string& line) const { return log.count(line); }
    // How many live ReklamScript components the world holds.
    int reklamCount() const;

    // Declared first so that it outlives the world and the components that hold its adverts.
    FakeAdServices ads;
    SettingsOverride settings;
    AdAssetsFolder folder;
    Assets assets;
    World world;
    LogCapture log;
};

}  // namespace crown::test
