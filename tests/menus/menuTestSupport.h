#pragma once
// A world on the repository's assets for the menus: real taps and keys through the input snapshot, the OS
// services and adverts recorded, the shared flags of the menus reset, and the time of every scene change.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/os/osServices.h"
#include "platform/scene/assets.h"

namespace crown::test {

constexpr float menuFrameSeconds = 1.0f / 60;

// Gestures played into the next frames, as a device would.
class MenuInput final : public InputSource {
public:
    void tapAt(Vec2 point) { pendingTap = point, tapPhase = 1; }
    void touchAt(Vec2 point) { pendingTouch = point, touchPhase = 1; }
    void press(Key key) { pressed = key; }
    void hold(Key key) { held = key, holdStarted = true; }
    void release() { held = Key::None; }

    void fill(InputState& state, World& world) override;

private:
    Vec2 pendingTap, pendingTouch;
    int tapPhase = 0, touchPhase = 0;
    Key pressed = Key::None, held = Key::None;
    bool holdStarted = false;
    bool releaseHeldMouse = false;
};

// One advert operation as the menus called it, with the scene and the game time of the call.
struct AdvertCall {
    std::string operation;
    std::string scene;
    double time;
};

// A copy of the repository's assets with its build list changed: each of `added` that is not in the build joins
// it as a scene of one marker entity ("<name> marker"); each of `removed` leaves it. Removed with the object.
class AssetsWithBuild {
public:
    explicit AssetsWithBuild(const std::vector<std::string>& added, const std::vector<std::string>& removed = {});
    ~AssetsWithBuild();
    AssetsWithBuild(const AssetsWithBuild&) = delete;
    AssetsWithBuild& operator=(const AssetsWithBuild&) = delete;

    std::string root;
};

// The assets with the level selection ("levelselect") and the duel's start menu ("Start Menu") in the build.
class AssetsWithLaterScenes : public AssetsWithBuild {
public:
    AssetsWithLaterScenes() : AssetsWithBuild({"levelselect", "Start Menu"}) {}
};

class MenuWorld {
public:
    MenuWorld();
    // On another assets folder, such as a copy of the repository's with scenes added.
    explicit MenuWorld(const std::string& assetsRoot);
    ~MenuWorld();

    // Loads a scene of the build now; fails the test when it cannot.
    void loadScene(const std::string& name);
    // Loads an inline scene; fails the test on any load issue.
    void loadText(const std::string& text);
    void runFrames(int count);
    void runSeconds(double seconds);
    // Runs until the scene changes or `maxSeconds` pass; true when it changed.
    bool runUntilSceneChange(double maxSeconds);

    // A tap of the mouse (down this frame, released the next) where the main camera sees the entity.
    void tap(std::string_view entityName);
    void tapPoint(Vec2 point);
    Vec2 screenPointOf(std::string_view entityName);
    Entity& entity(std::string_view name);
    Entity& entityById(std::string_view id);

    const std::string& sceneName() const { return world.activeSceneName(); }
    // The game time at which the last scene began.
    double lastChangeTime() const { return world.sceneChanges().back().time; }
    int callsOf(std::string_view operation) const;
    int musicPlayers() const;

    Assets assets;
    World world;
    MenuInput input;
    RecordingOsServices os;
    std::vector<AdvertCall> adverts;
    LogCapture log;
};

}  // namespace crown::test
