#pragma once
// A level with a camera and the results panel, written to a scene file so that it has a level's name, and
// the match monitor's shared results set by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "../platform/prefs/prefsTestSupport.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/prefs/memoryPreferenceStore.h"
#include "platform/scene/assets.h"
#include "platform/settings/settings.h"
#include "progress/winPlane.h"

namespace crown::test {

constexpr float frameSeconds = 1.0f / 60;
// The slide-in lasts a little over 1.1 s; this many frames see it through.
constexpr int slideInFrames = 75;

struct MatchStatistics {
    int32_t unitDestroyed = 0;
    int32_t unitLost = 0;
    int32_t baseCaptured = 0;
    int32_t baseLost = 0;
    int32_t successfullRetreat = 0;
};

// Input for the next frame only: a tap (a left mouse release) and keys that go down.
class NextFrameInput final : public InputSource {
public:
    void fill(InputState& state, World& world) override;
    std::optional<Vec2> tap;
    Key key = Key::None;
};

// The level-1 camera of the first campaign; the panel must show in front of it.
struct CameraPlacement {
    Vec3 position{-0.25f, 10.06f, -6.41f};
    Vec3 rotation{62, 0, 0};
    float fieldOfView = 45;
};

// The game's settings for one test, from a settings text; the settings before are restored after it.
class SettingsForTest {
public:
    explicit SettingsForTest(const std::string& defaultsText, const std::string& userText = "");
    ~SettingsForTest();
    SettingsForTest(const SettingsForTest&) = delete;
    SettingsForTest& operator=(const SettingsForTest&) = delete;

private:
    Settings saved;
};

// Settings that turn the development keys on (the W key ends the match and saves its results).
inline constexpr const char* developmentKeysOn = R"({"development": {"keys": true}})";

class ResultsScene {
public:
    // `sceneName` gives the level its campaign and level number; the next and back buttons load `menuScene`.
    explicit ResultsScene(std::string sceneName = "CampaignOne_Level_3", std::string menuScene = "campaign_demo",
                          CameraPlacement camera = {});

    // Loads the scene; fails the test on any problem.
    void load(const std::string& extraEntities = "");

    winPlane& panel();
    Entity& panelEntity();
    static std::string text(const Ref<Entity>& label);
    Entity& entityNamed(const char* name);

    // The match monitor's verdict as the panel reads it, then the panel raised as the monitor raises it.
    void decide(const std::string& winOrLose, float finishSeconds, MatchStatistics statistics = {});
    void runFrames(int count);
    void runSeconds(float seconds);

    // The pixel where the entity's centre shows; fails the test when it is off the screen.
    Vec2 screenPointOf(const Entity& entity);
    void tapNextFrame(Vec2 point);
    void pressKeyNextFrame(Key key);

    TempFolder folder;
    std::string sceneName;
    std::string menuScene;
    CameraPlacement camera;
    Assets assets;
    MemoryPreferenceStore prefs;
    World world;
    NextFrameInput input;
};

}  // namespace crown::test
