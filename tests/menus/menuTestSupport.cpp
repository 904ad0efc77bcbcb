/*
 * Drives a world frame by frame for the menu tests. Gestures wait in the input source until a
 * frame fills its input snapshot from them, so nothing happens on a tap or key until frames are
 * run. The world object hooks itself in as input source, OS services and advert observer, and
 * resets flags that the whole process shares, so only one should be alive at a time. A scene must
 * be loaded before entities are looked up or tapped; failed lookups throw, which ends the test at
 * once.
 */
#include "menuTestSupport.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "menus/menuAdverts.h"
#include "menus/musicPlayer.h"
#include "menus/musicPlayerAlwaysAlive.h"
#include "navigation/nowLoading.h"
#include "platform/render/camera.h"
#include "platform/scene/sceneLoader.h"
#include "platform/settings/settings.h"

namespace crown::test {

// Plays each gesture one step per call. What ended in the last frame is cleared first, so a new
// gesture can start in the same call.
void MenuInput::fill(InputState& state, World&) {
    // The button still counts as held in its release frame and is cleared only here, one frame
    // later.
    if (releaseHeldMouse) {
        state.mouseHeld[mouseLeft] = false;
        releaseHeldMouse = false;
    }
    if (tapPhase == 1) {
        state.mousePosition = pendingTap;
        state.mouseDown[mouseLeft] = state.mouseHeld[mouseLeft] = true;
        tapPhase = 2;
    } else if (tapPhase == 2) {
        // The position is set again so that press and release land on the same point.
        state.mousePosition = pendingTap;
        state.mouseUp[mouseLeft] = true;
        releaseHeldMouse = true;
        tapPhase = 0;
    }
    if (touchPhase == 1) {
        state.touches.push_back({0, pendingTouch, {}, TouchPhase::Began});
        touchPhase = 2;
    } else if (touchPhase == 2 && !state.touches.empty()) {
        // Without a touch in the snapshot the phase stays at 2 and the end is tried again in the
        // next frame.
        state.touches[0].phase = TouchPhase::Ended;
        touchPhase = 0;
    }
    // Lets go of every key except the one on hold. It runs before a new press is entered, so a
    // pressed key stays down for one whole frame and comes up in the next.
    for (size_t bit = 0; bit < state.keysHeld.size(); ++bit)
        if (state.keysHeld[bit] && bit != static_cast<size_t>(held)) {
            state.keysHeld[bit] = false;
            state.keysUp[bit] = true;
        }
    if (pressed != Key::None) {
        auto bit = static_cast<size_t>(pressed);
        state.keysDown[bit] = state.keysHeld[bit] = true;
        pressed = Key::None;
    }
    if (held != Key::None) {
        auto bit = static_cast<size_t>(held);
        // Down is reported in the first frame of a hold only, held in each frame until the
        // release.
        if (holdStarted) state.keysDown[bit] = true;
        state.keysHeld[bit] = true;
        holdStarted = false;
    }
}

AssetsWithBuild::AssetsWithBuild(const std::vector<std::string>& added, const std::vector<std::string>& removed) {
    std::string pattern = (std::filesystem::temp_directory_path() / "crown-menu-assets-XXXXXX").string();
    // mkdtemp writes the real folder name over the X's in `pattern`, so the paths below must be
    // built after it.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder under " + pattern);
    root = pattern + "/assets";
    std::filesystem::copy(CROWN_SOURCE_ASSETS, root, std::filesystem::copy_options::recursive);
    const std::string buildPath = root + "/scenes/build.json";
    std::ifstream in(buildPath);
    auto build = nlohmann::json::parse(in);
    auto& scenes = build["scenes"];
    auto listed = [&](const std::string& scene) {
        return std::find(scenes.begin(), scenes.end(), scene) != scenes.end();
    };
    for (const std::string& scene : added) {
        // A scene already in the build keeps its own file and is not listed twice.
        if (listed(scene)) continue;
        scenes.push_back(scene);
        std::ofstream(root + "/scenes/" + scene + ".json")
            << R"({"entities": [{"name": ")" << scene << R"( marker"}]})";
    }
    for (const std::string& scene : removed)
        scenes.erase(std::remove(scenes.begin(), scenes.end(), scene), scenes.end());
    std::ofstream(buildPath) << build.dump(2);
}

AssetsWithBuild::~AssetsWithBuild() {
    std::error_code ignored;
    // Deletes the temporary folder that encloses `root`. The error code overload reports a failed
    // removal there instead of throwing from the destructor.
    std::filesystem::remove_all(std::filesystem::path(root).parent_path(), ignored);
}

MenuWorld::MenuWorld() : MenuWorld(CROWN_SOURCE_ASSETS) {}

// The world takes the assets in its constructor, so `assets` must stay declared before `world` in
// the class.
MenuWorld::MenuWorld(const std::string& assetsRoot) : assets(assetsRoot), world(assets) {
    registerGameComponents();
    nowLoading::canFade = false;
    musicPlayerAlwaysAlive::initFirstInstance = false;
    musicPlayer::globalSoundPlayFlag = false;
    world.setInputSource(&input);
    world.setOsServices(&os);
    // The settings come from the repository even when the scenes come from a changed copy.
    Settings::global().load(std::string(CROWN_SOURCE_ASSETS) + "/settings.json", "");
    // The observer captures this object, so the destructor has to clear it.
    menuAdverts::setObserver([this](std::string_view operation) {
        adverts.push_back({std::string(operation), world.activeSceneName(), world.time.time});
    });
}

MenuWorld::~MenuWorld() {
    menuAdverts::setObserver({});
    // The next test's world starts with no pending fade and no music player of this run.
    nowLoading::canFade = false;
    musicPlayerAlwaysAlive::initFirstInstance = false;
}

void MenuWorld::loadScene(const std::string& name) {
    std::string error;
    // A fatal failure returns from this function only; the calling test goes on.
    ASSERT_TRUE(world.loadSceneNow(name, error)) << error;
}

void MenuWorld::loadText(const std::string& text) {
    std::vector<LoadIssue> issues;
    loadSceneText(world, text, "inline", issues);
    for (auto& issue : issues) ADD_FAILURE() << issue.text();
}

void MenuWorld::runFrames(int count) {
    for (int i = 0; i < count; ++i) world.runFrame(menuFrameSeconds);
}

void MenuWorld::runSeconds(double seconds) {
    // Rounds to the nearest frame. The float frame length is slightly above 1/60, so 2.5 s divides
    // to 149.99999, which would be cut to 149 frames without the added half.
    runFrames(static_cast<int>(seconds / menuFrameSeconds + 0.5));
}

bool MenuWorld::runUntilSceneChange(double maxSeconds) {
    // Counts changes instead of comparing names, so reloading the same scene is noticed too.
    size_t before = world.sceneChanges().size();
    // The division is cut and one frame added: 2.5 s gives 149 + 1 = 150 frames, and zero seconds
    // still runs one.
    for (int i = 0; i < static_cast<int>(maxSeconds / menuFrameSeconds) + 1; ++i) {
        world.runFrame(menuFrameSeconds);
        if (world.sceneChanges().size() != before) return true;
    }
    return false;
}

Entity& MenuWorld::entity(std::string_view name) {
    Entity* e = world.find(name);
    if (!e) throw std::runtime_error("no active entity named " + std::string(name));
    return *e;
}

Entity& MenuWorld::entityById(std::string_view id) {
    Entity* e = world.findByFileId(id);
    if (!e) throw std::runtime_error("no entity with id " + std::string(id));
    return *e;
}

// Uses the camera and the entity as they stand now; if either moves before the tap is played, the
// point is stale.
Vec2 MenuWorld::screenPointOf(std::string_view entityName) {
    Camera* camera = world.mainCamera();
    if (!camera) throw std::runtime_error("no camera");
    Vec3 p = camera->worldToScreenPoint(entity(entityName).position());
    return {p.x, p.y};
}

void MenuWorld::tap(std::string_view entityName) {
    tapPoint(screenPointOf(entityName));
}

void MenuWorld::tapPoint(Vec2 point) {
    input.tapAt(point);
}

int MenuWorld::callsOf(std::string_view operation) const {
    int n = 0;
    for (auto& call : adverts)
        if (call.operation == operation) ++n;
    return n;
}

int MenuWorld::musicPlayers() const {
    int n = 0;
    // Destroyed entities are skipped, so a second player that has already removed itself doesn't
    // count.
    for (auto& e : world.allEntities())
        if (!e->isDestroyed() && e->name() == "musicPlayerStatic") ++n;
    return n;
}

}  // namespace crown::test
