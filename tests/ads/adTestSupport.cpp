/*
 * Sets up the throwaway world the advert tests run in: a temporary assets folder, global settings
 * replaced for one test, and a world joined to the fake adverts. AdScene builds its members in the
 * order the header declares them, so the settings are replaced and the scene files written before
 * the assets and the world are constructed. Teardown runs the other way: the world goes first,
 * then the folder, and the earlier settings come back after both.
 */
#include "adTestSupport.h"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>

#include "ads/ReklamScript.h"
#include "game/gameComponents.h"

namespace crown::test {
namespace {

void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

std::string advertScene(const std::string& marker) {
    return R"({"entities": [
        {"id": "ads", "name": "ReklamScript", "components": [{"type": "ReklamScript"}]},
        {"id": "marker", "name": ")" +
           marker + R"("}
    ]})";
}

}  // namespace

const char* const advertSettingsOn = R"({"adverts": {
    "androidGameId": "game-1234",
    "testModeReelAds": true,
    "bannerID": "banner-unit",
    "interstitialID": "interstitial-unit",
    "reelAdsInitializer": {"androidGameId": "game-5678", "testMode": false}
}})";

SettingsOverride::SettingsOverride(const std::string& jsonText) : saved(Settings::global()) {
    Settings::global().loadTexts(jsonText, "test settings", "", "no user settings");
}

SettingsOverride::~SettingsOverride() {
    Settings::global() = saved;
}

AdAssetsFolder::AdAssetsFolder() {
    // The process id keeps test processes that run side by side apart, and the counter does the
    // same for folders made within one process.
    static std::atomic<int> made{0};
    auto dir = std::filesystem::temp_directory_path() /
               ("crown-ads-" + std::to_string(::getpid()) + "-" + std::to_string(made++));
    path = dir.string();
    writeFile(dir / "materials.json", "{}");
    writeFile(dir / "scenes/build.json", R"({"scenes": ["adsFirst", "adsSecond", "adsPlain"]})");
    writeFile(dir / "scenes/adsFirst.json", advertScene("adsFirst marker"));
    writeFile(dir / "scenes/adsSecond.json", advertScene("adsSecond marker"));
    writeFile(dir / "scenes/adsPlain.json", R"({"entities": [{"id": "marker", "name": "adsPlain marker"}]})");
}

AdAssetsFolder::~AdAssetsFolder() {
    // With an error code a failed removal is ignored; thrown out of a destructor it would end the
    // whole test run.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

AdScene::AdScene(const std::string& settingsJson) : settings(settingsJson), assets(folder.root()), world(assets) {
    registerGameComponents();
    world.setAdServices(&ads);
}

void AdScene::start(const std::string& sceneName) {
    std::string error;
    // A failed load leaves only this function; the calling test carries on after it.
    ASSERT_TRUE(world.loadSceneNow(sceneName, error)) << error;
}

void AdScene::runFrames(int count) {
    for (int i = 0; i < count; ++i) world.runFrame(adFrameSeconds);
}

void AdScene::runSeconds(double seconds) {
    // Rounded, not cut off: the float frame is slightly longer than 1/60, so 0.5 seconds gives
    // 29.999998 frames, which must become 30 and not 29.
    runFrames(static_cast<int>(std::lround(seconds / adFrameSeconds)));
}

int AdScene::reklamCount() const {
    int n = 0;
    for (auto& e : world.allEntities())
        if (!e->isDestroyed() && e->get<ReklamScript>()) ++n;
    return n;
}

}  // namespace crown::test
