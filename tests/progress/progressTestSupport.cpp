/*
 * Puts the results panel into a small scene of its own and drives it frame by frame, with
 * settings, input and match outcome set by the test. The ResultsScene constructor connects the
 * store and the input to the world and resets the shared match values. After that load must run,
 * as it creates the panel; decide then sets an outcome and raises the panel, and runFrames lets it
 * act. Taps and keys wait in the input object until a frame collects them. Lookups throw when
 * something is missing, so a test stops there instead of following a null pointer.
 */
#include "progressTestSupport.h"

#include <stdexcept>

#include "campaign/gameManager.h"
#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "navigation/nowLoading.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"

namespace crown::test {
namespace {

// Writes the vector as a JSON array; std::to_string gives six decimals, so 1.5 becomes 1.500000.
std::string vecText(Vec3 v) {
    return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + "]";
}

}  // namespace

// Each queued event is cleared once handed over, so it lasts exactly one frame and is not
// repeated.
void NextFrameInput::fill(InputState& state, World&) {
    if (tap) {
        state.mousePosition = *tap;
        state.mouseUp[mouseLeft] = true;
        tap.reset();
    }
    if (key != Key::None) {
        state.keysDown.set(static_cast<size_t>(key));
        key = Key::None;
    }
}

// The copy is taken in the initializer list, before the test's texts are loaded, so the destructor
// can put the earlier settings back.
SettingsForTest::SettingsForTest(const std::string& defaultsText, const std::string& userText)
    : saved(Settings::global()) {
    Settings::global().loadTexts(defaultsText, "test settings", userText, "test user settings");
}

SettingsForTest::~SettingsForTest() {
    Settings::global() = saved;
}

ResultsScene::ResultsScene(std::string scene, std::string menu, CameraPlacement placement)
    : sceneName(std::move(scene)),
      menuScene(std::move(menu)),
      camera(placement),
      assets(CROWN_SOURCE_ASSETS),
      world(assets) {
    registerGameComponents();
    world.setPreferenceStore(&prefs);
    world.setInputSource(&input);
    // Shared values outlive worlds; each test starts from an undecided match.
    gameManager::GameIsFinished = false;
    gameManager::winOrLose = "LOSE";
    gameManager::gameFinishTime = 0;
    gameManager::unitDestroyed = gameManager::unitLost = gameManager::baseCaptured = gameManager::baseLost =
        gameManager::successfullRetreat = 0;
    nowLoading::canFade = false;
}

// Extra entities must be JSON objects joined by commas, with no comma at the start. They can name
// the panel's parts as parents through the id "results".
void ResultsScene::load(const std::string& extraEntities) {
    const std::string text =
        R"({"entities": [
  {"id": "cam", "name": "Main Camera", "tag": "MainCamera", "position": )" +
        vecText(camera.position) + R"(, "rotation": )" + vecText(camera.rotation) +
        R"(,
   "components": [{"type": "Camera", "fields": {"fieldOfView": )" +
        std::to_string(camera.fieldOfView) + R"(}}]},
  {"id": "results", "template": "progress/winPlane",
   "overrides": {"panel": {"components": [{"type": "winPlane", "fields": {"campaignMenuToLoad": ")" +
        menuScene + R"("}}]}}})" + (extraEntities.empty() ? "" : ",\n  " + extraEntities) + "\n]}\n";
    // The file is named after the scene, and that name is what tells the level and campaign apart,
    // as the rest of the text is the same for every level.
    const std::string path = folder.file(sceneName + ".json");
    writeBytes(path, text);
    std::string error;
    ASSERT_TRUE(world.loadSceneFileNow(path, error)) << error;
}

winPlane& ResultsScene::panel() {
    winPlane* p = world.findComponent<winPlane>();
    if (!p) throw std::runtime_error("the scene has no results panel");
    return *p;
}

Entity& ResultsScene::panelEntity() {
    return panel().entity();
}

std::string ResultsScene::text(const Ref<Entity>& label) {
    if (!label) throw std::runtime_error("the panel lacks a label");
    const TextMesh* mesh = label->get<TextMesh>();
    if (!mesh) throw std::runtime_error(label->name() + " has no TextMesh");
    return mesh->text;
}

// Finds hidden entities too, which tests need before the panel has slid in; with equal names the
// first one wins.
Entity& ResultsScene::entityNamed(const char* name) {
    for (const auto& e : world.allEntities())
        if (!e->isDestroyed() && e->name() == name) return *e;
    throw std::runtime_error(std::string("no entity named ") + name);
}

// Needs a loaded scene, since it looks up the panel. No frame runs here, so nothing shows until
// the caller runs some.
void ResultsScene::decide(const std::string& winOrLose, float finishSeconds, MatchStatistics s) {
    gameManager::GameIsFinished = true;
    gameManager::winOrLose = winOrLose;
    gameManager::gameFinishTime = finishSeconds;
    gameManager::unitDestroyed = s.unitDestroyed;
    gameManager::unitLost = s.unitLost;
    gameManager::baseCaptured = s.baseCaptured;
    gameManager::baseLost = s.baseLost;
    gameManager::successfullRetreat = s.successfullRetreat;
    // The monitor knows the panel by class name and raises it through its declared flag.
    const FieldInfo* flag = panel().componentClass().field("isActiveToSlideIn");
    ASSERT_NE(flag, nullptr);
    // The type is checked before the cast, because writing a bool through a pointer to another
    // type would be undefined.
    ASSERT_EQ(flag->type, FieldType::Bool);
    *static_cast<bool*>(flag->in(&panel())) = true;
}

void ResultsScene::runFrames(int count) {
    for (int i = 0; i < count; ++i) world.runFrame(frameSeconds);
}

void ResultsScene::runSeconds(float seconds) {
    // Adding a half rounds to the nearest frame: a quotient of 2.9999 gives 3 frames, where plain
    // truncation would give 2.
    runFrames(static_cast<int>(seconds / frameSeconds + 0.5f));
}

Vec2 ResultsScene::screenPointOf(const Entity& entity) {
    const Camera* cam = world.mainCamera();
    if (!cam) throw std::runtime_error("no camera");
    const Vec3 p = cam->worldToScreenPoint(entity.position());
    // Depth is checked as well, because a point behind the camera can still project to coordinates
    // within the screen.
    EXPECT_GT(p.z, 0) << entity.name() << " is behind the camera";
    EXPECT_TRUE(p.x >= 0 && p.x <= static_cast<float>(world.screen.width) && p.y >= 0 &&
                p.y <= static_cast<float>(world.screen.height))
        << entity.name() << " shows at " << p.x << ", " << p.y << ", off the screen";
    return {p.x, p.y};
}

void ResultsScene::tapNextFrame(Vec2 point) {
    input.tap = point;
}

void ResultsScene::pressKeyNextFrame(Key key) {
    input.key = key;
}

}  // namespace crown::test
