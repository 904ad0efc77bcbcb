// The settings menu: the keys it writes on a level's first tick and after each control, the choices it applies to
// the engine, the pause it makes (or not, in the duel), the pages, the player's choices kept through a quality
// change, a deliberate camera speed of 0 kept from level to level, and hand-edited values taken back into range.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "../platform/prefs/prefsTestSupport.h"
#include "battleground/CamController.h"
#include "battleground/Settings.h"
#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/prefs/memoryPreferenceStore.h"
#include "platform/render/graphicsSettings.h"
#include "platform/scene/assets.h"
#include "platform/scene/checker.h"
#include "platform/scene/sceneLoader.h"
#include "platform/ui/uiComponents.h"
#include "progress/progressKeys.h"

namespace crown {
namespace {

// One frame at sixty per second. The scene test further down counts on this: sixty frames add up
// to one second, the time it allows the start panel to fade.
constexpr float frameSeconds = 1.0f / 60;

// Every key the menu owns, as the store holds it (absent keys are left out).
using KeyValue = std::variant<int, float>;
using KeyTable = std::map<std::string, KeyValue>;

// Keys the menu stores as integers, settingsWritten being its marker that the set has been
// written. A key added to the menu must be added to this list or the float one, because the table
// comparisons below see listed keys only and would let a stray or missing write of any other pass.
// shadowDistance belongs here although its slider moves in fractions.
const std::vector<std::string> intKeys{"QualityLevel",     "AntiAliasing",         "Vsync",          "textureQuality",
                                       "blendWeights",     "anisotropicFiltering", "shadowDistance", "shadowCascades",
                                       "shadowProjection", "settingsWritten"};
const std::vector<std::string> floatKeys{"ambientLight",        "volume",       "camMoveSpeed", "camZoomSpeed",
                                         "camMouseSensitivity", "camClampAngle"};

// Takes a snapshot of the menu's keys. The hasKey test keeps a key that was never written apart
// from one that holds 0: the first has no entry, the second has an entry of 0. Keys outside the
// two lists, such as player progress, never show up in the result.
KeyTable settingsKeys(const PreferenceStore& store) {
    KeyTable table;
    for (const std::string& k : intKeys)
        if (store.hasKey(k)) table[k] = store.getInt(k);
    for (const std::string& k : floatKeys)
        if (store.hasKey(k)) table[k] = store.getFloat(k);
    return table;
}

// Turns a table into one line of text, so a failed comparison shows both whole tables. The map is
// sorted, so insertion order doesn't matter. The number's type does: integer 0 prints as "0" and
// float 0 as "0.000000", so an expected value of the wrong type fails even when the number is
// equal. Floats are compared to six decimals.
std::string describe(const KeyTable& table) {
    std::string text;
    for (const auto& [key, value] : table) {
        text += key + "=";
        text += std::holds_alternative<int>(value) ? std::to_string(std::get<int>(value))
                                                   : std::to_string(std::get<float>(value));
        text += " ";
    }
    return text;
}

// The values the sliders are placed at in the scene: the defaults the menu writes into an empty store.
struct SceneSliders {
    float brightness = 0.45f;
    float volume = 0.8f;
    // Deliberately not a whole number: the store must end up with 120, which shows that the
    // fraction is cut off and not rounded to 121.
    float shadowDistance = 120.7f;
    float camMoveSpeed = 20;
    float camZoomSpeed = 5;
    float camMouseSensitivity = 3;
    float camClampAngle = 80;
};

// One level's settings menu built in code as the level template lays it out: a canvas "Settings menu" carrying
// the component, its content with the four pages, every dropdown and slider; the menu starts with a frame.
class SettingsLevel {
public:
    // Only the address of the store is handed to the world, so the store must outlive the level;
    // the tests declare it first for that reason. The multiplayer and deleteSavedKeys switches are
    // set here, before any frame has run, because the menu acts on them from its first tick.
    // Nothing is read or written until start() is called.
    SettingsLevel(PreferenceStore& store, const SceneSliders& sliders = {}, bool multiplayer = false,
                  bool deleteSavedKeys = false)
        : assets(CROWN_SOURCE_ASSETS), world(assets) {
        registerGameComponents();
        world.setPreferenceStore(&store);
        // The camera's values outlive levels; each case starts from a fresh game.
        CamController::movespeed = CamController::zoomSpeed = CamController::mouseSensitivity =
            CamController::clampAngle = 0;
        Entity* root = world.createEntity("Settings menu");
        root->add<Canvas>();
        content = child("Settings menu content", root);
        general = child("General panel", content);
        music = child("Music panel", content);
        lighting = child("Lighting panel", content);
        cameraPage = child("Camera panel", content);
        settings = root->add<::Settings>();
        settings->multiplayer = multiplayer;
        settings->deleteSavedKeys = deleteSavedKeys;
        std::vector<std::string> levels;
        // The options are taken from the engine's own list, so an option's index is also the index
        // of its quality level.
        for (const QualityLevel& l : GraphicsSettings::levels()) levels.push_back(l.name);
        settings->qualityDropdown = dropdown("Quality", general, levels);
        // The option index and the engine value differ for some of these dropdowns. Anti aliasing
        // options 0 to 3 mean 0, 2, 4 and 8 samples, blend weight options 0 to 2 mean 1, 2 and 4
        // bones, and cascade options 0 to 2 mean 0, 2 and 4 cascades.
        settings->antiAliasingDropdown = dropdown("Anti aliasing", general, {"0", "2x", "4x", "8x"});
        settings->VsyncDropdown = dropdown("Vsync", general, {"Off", "Every frame", "Every second frame"});
        settings->textureQualityDropdown = dropdown("Texture", general, {"Full", "Half", "Quarter", "Eighth"});
        settings->blendWeightsDropdown = dropdown("Blend weights", general, {"1 bone", "2 bones", "4 bones"});
        settings->anisotropicFilteringDropdown = dropdown("Anisotropic", general, {"Off", "On", "Forced on"});
        settings->shadowCascadesDropdown = dropdown("Cascades", lighting, {"None", "Two", "Four"});
        settings->shadowProjectionDropdown = dropdown("Projection", lighting, {"Close fit", "Stable fit"});
        // The ends of these ranges matter beyond the layout: the hand-edited store cases expect 1
        // for brightness, 300 for shadow distance, 60 for move speed and 89 for clamp angle when
        // the stored value lies above them. Changing a range here means changing those cases too.
        settings->brightnessSlider = slider("Brightness", lighting, 0, 1, sliders.brightness);
        settings->shadowDistanceSlider = slider("Shadow distance", lighting, 0, 300, sliders.shadowDistance);
        settings->volumeSlider = slider("Volume", music, 0, 1, sliders.volume);
        settings->camMoveSpeedSlider = slider("Move speed", cameraPage, 0, 60, sliders.camMoveSpeed);
        settings->camZoomSpeedSlider = slider("Zoom speed", cameraPage, 0, 20, sliders.camZoomSpeed);
        settings->camMouseSensitivitySlider = slider("Sensitivity", cameraPage, 0, 10, sliders.camMouseSensitivity);
        settings->camClampAngleSlider = slider("Clamp angle", cameraPage, 0, 89, sliders.camClampAngle);
    }

    void runFrames(int count) {
        for (int i = 0; i < count; ++i) world.runFrame(frameSeconds);
    }
    // The first tick: the menu reads, writes and applies the store.
    void start() { runFrames(1); }

    UiSlider& sliderOf(const Ref<Entity>& e) { return *e->get<UiSlider>(); }
    UiDropdown& dropdownOf(const Ref<Entity>& e) { return *e->get<UiDropdown>(); }
    // The player drags a slider to `value`: its binding reaches the menu as in a level.
    void drag(const Ref<Entity>& e, float value, void (::Settings::*op)()) {
        // The slider has to be moved first, because the operation takes no argument and works from
        // where the slider stands. The sliders built here have no binding of their own, so the
        // operation is called directly in its place.
        sliderOf(e).setValueWithoutNotify(value);
        (settings->*op)();
    }
    const QualityLevel& graphics() { return world.graphics().current(); }

    // The order of these members matters. The world is built from the assets, so they must come
    // before it, and they are destroyed after it. The log capture exists before the constructor's
    // body runs, so it is in place for the building of the menu and for every later frame.
    Assets assets;
    World world;
    LogCapture log;
    ::Settings* settings = nullptr;
    // Pointers to entities created by the world. They are kept for the checks, are never deleted
    // here and must not be used once the level is gone.
    Entity* content = nullptr;
    Entity* general = nullptr;
    Entity* music = nullptr;
    Entity* lighting = nullptr;
    Entity* cameraPage = nullptr;

private:
    Entity* child(const std::string& name, Entity* parent) {
        Entity* e = world.createEntity(name);
        e->setParent(parent, false);
        e->add<UiRect>();
        return e;
    }
    Entity* dropdown(const std::string& name, Entity* parent, std::vector<std::string> options) {
        Entity* e = child(name, parent);
        e->add<UiDropdown>()->options = std::move(options);
        return e;
    }
    // The range is set before the value, so the value is placed on a slider that already has its
    // final ends and not the ones it was created with.
    Entity* slider(const std::string& name, Entity* parent, float low, float high, float value) {
        Entity* e = child(name, parent);
        auto* s = e->add<UiSlider>();
        s->minValue = low;
        s->maxValue = high;
        s->setValueWithoutNotify(value);
        return e;
    }
};

// What an empty store holds after the first tick with the default quality level and the scene's sliders.
KeyTable defaultsOfHigh() {
    // The expected values are read from the engine's level instead of being typed in, so retuning
    // that level does not break the tests.
    const QualityLevel& high = GraphicsSettings::levels()[GraphicsSettings::defaultLevel];
    // The store keeps the option index, not the number of bones: 4 bones become 2, 2 bones become
    // 1 and anything else becomes 0.
    const int blendIndex = high.blendWeights == 4 ? 2 : high.blendWeights == 2 ? 1 : 0;
    // Cascades are halved to get the option index, so 4 becomes 2, 2 becomes 1 and 0 stays 0,
    // whereas anti aliasing is stored as the sample count itself. The shadow distance comes from
    // the scene's slider, 120.7 cut to 120, and not from the quality level. The float values
    // repeat the defaults in SceneSliders, so the two must be changed together.
    return {{"QualityLevel", GraphicsSettings::defaultLevel},
            {"AntiAliasing", high.antiAliasing},
            {"Vsync", high.vSyncCount},
            {"textureQuality", high.textureLimit},
            {"blendWeights", blendIndex},
            {"anisotropicFiltering", static_cast<int>(high.anisotropicFiltering)},
            {"shadowDistance", 120},
            {"shadowCascades", high.shadowCascades / 2},
            {"shadowProjection", static_cast<int>(high.shadowProjection)},
            {"settingsWritten", 1},
            {"ambientLight", 0.45f},
            {"volume", 0.8f},
            {"camMoveSpeed", 20.0f},
            {"camZoomSpeed", 5.0f},
            {"camMouseSensitivity", 3.0f},
            {"camClampAngle", 80.0f}};
}

// ---- The first tick -----------------------------------------------------------------------------------------

TEST(SettingsFirstTick, AnEmptyStoreGetsTheEngineSettingsAndTheScenesSlidersAndNothingElse) {
    MemoryPreferenceStore store;
    SettingsLevel level(store);
    level.start();
    EXPECT_EQ(describe(settingsKeys(store)), describe(defaultsOfHigh()));
    // The table comparison covers the menu's own keys only, so a key belonging to other parts of
    // the game needs a check of its own.
    EXPECT_FALSE(store.hasKey("gems"));
    EXPECT_EQ(level.world.audio().masterVolume(), 0.8f);
    // The ambient light is optional and is dereferenced on the next line, so the test has to stop
    // here if the menu never set it.
    ASSERT_TRUE(level.world.graphics().ambientLight().has_value());
    EXPECT_EQ(level.world.graphics().ambientLight()->r, 0.45f);
    // On the first tick the engine gets the whole number that is also stored. A drag later on is
    // different: the engine then follows the slider's exact position.
    EXPECT_EQ(level.graphics().shadowDistance, 120);
    EXPECT_EQ(CamController::movespeed, 20);
    EXPECT_EQ(CamController::zoomSpeed, 5);
    EXPECT_EQ(CamController::mouseSensitivity, 3);
    EXPECT_EQ(CamController::clampAngle, 80);
}

TEST(SettingsFirstTick, HidesTheMenuAndAllPagesButTheGeneralOne) {
    MemoryPreferenceStore store;
    SettingsLevel level(store);
    level.start();
    // The static handle names the content, not the root that carries the component. Hiding the
    // content therefore leaves the root itself active.
    EXPECT_EQ(::Settings::settingsMenu.get(), level.content);
    EXPECT_FALSE(level.content->activeSelf());
    EXPECT_FALSE(::Settings::menuShown());
    EXPECT_TRUE(level.general->activeSelf());
    EXPECT_FALSE(level.music->activeSelf());
    EXPECT_FALSE(level.lighting->activeSelf());
    EXPECT_FALSE(level.cameraPage->activeSelf());
    // The constructor of SettingsLevel never assigns the panels, so these two checks show that the
    // menu found its pages by itself during the first tick.
    EXPECT_EQ(level.settings->generalPanel.get(), level.general);
    EXPECT_EQ(level.settings->cameraPanel.get(), level.cameraPage);
}

TEST(SettingsFirstTick, AStoredChoiceIsAppliedAndShownOnItsControl) {
    MemoryPreferenceStore store;
    {
        // A first level runs only to fill the store with a complete set of keys and the marker.
        // Without it the second level would meet a store that was never fully written and would
        // put the defaults over the choices set below.
        SettingsLevel first(store);
        first.start();
    }
    // The numbers are in the store's own form, which is not the same for every key. Anti aliasing
    // 4 is a sample count and must show as option 2, blendWeights 1 is an option and must give 2
    // bones, and shadowCascades 2 is an option and must give 4 cascades. The checks below follow
    // each value both to the engine and to its control.
    store.setInt("QualityLevel", 0);
    store.setInt("AntiAliasing", 4);
    store.setInt("Vsync", 0);
    store.setInt("textureQuality", 3);
    store.setInt("blendWeights", 1);
    store.setInt("anisotropicFiltering", 2);
    store.setInt("shadowDistance", 40);
    store.setInt("shadowCascades", 2);
    store.setInt("shadowProjection", 0);
    store.setFloat("ambientLight", 0.7f);
    store.setFloat("volume", 0.25f);
    store.setFloat("camZoomSpeed", 9);
    SettingsLevel level(store);
    level.start();
    const QualityLevel& g = level.graphics();
    // The stored level is applied together with the single choices, and those must win over
    // whatever level 0 brings with it.
    EXPECT_EQ(level.world.graphics().qualityLevel(), 0);
    EXPECT_EQ(g.antiAliasing, 4);
    EXPECT_EQ(g.vSyncCount, 0);
    EXPECT_EQ(g.textureLimit, 3);
    EXPECT_EQ(g.blendWeights, 2);
    EXPECT_EQ(g.anisotropicFiltering, AnisotropicMode::forced);
    EXPECT_EQ(g.shadowDistance, 40);
    EXPECT_EQ(g.shadowCascades, 4);
    EXPECT_EQ(g.shadowProjection, ShadowProjection::closeFit);
    EXPECT_EQ(level.world.graphics().ambientLight()->g, 0.7f);
    EXPECT_EQ(level.world.audio().masterVolume(), 0.25f);
    ::Settings& s = *level.settings;
    EXPECT_EQ(level.dropdownOf(s.qualityDropdown).value, 0);
    EXPECT_EQ(level.dropdownOf(s.antiAliasingDropdown).value, 2);
    EXPECT_EQ(level.dropdownOf(s.VsyncDropdown).value, 0);
    EXPECT_EQ(level.dropdownOf(s.textureQualityDropdown).value, 3);
    EXPECT_EQ(level.dropdownOf(s.blendWeightsDropdown).value, 1);
    EXPECT_EQ(level.dropdownOf(s.anisotropicFilteringDropdown).value, 2);
    EXPECT_EQ(level.dropdownOf(s.shadowCascadesDropdown).value, 2);
    EXPECT_EQ(level.dropdownOf(s.shadowProjectionDropdown).value, 0);
    EXPECT_EQ(level.sliderOf(s.shadowDistanceSlider).value, 40);
    EXPECT_EQ(level.sliderOf(s.brightnessSlider).value, 0.7f);
    EXPECT_EQ(level.sliderOf(s.volumeSlider).value, 0.25f);
    EXPECT_EQ(level.sliderOf(s.camZoomSpeedSlider).value, 9);
    EXPECT_EQ(CamController::zoomSpeed, 9);
}

TEST(SettingsFirstTick, DeleteSavedKeysClearsTheWholeStoreAndWritesTheDefaults) {
    MemoryPreferenceStore store;
    // These two keys are not the menu's. They are here to show that the switch empties the whole
    // store, player progress included, and not just the settings.
    store.setInt("SavedLevel3", 1);
    store.setInt("gems", 40);
    store.setInt("AntiAliasing", 8);
    // This store has a camera speed, unlike the one in the next test, which has neither speed nor
    // marker and gets the defaults without any switch.
    store.setFloat("camMoveSpeed", 33);
    SettingsLevel level(store, {}, false, true);
    level.start();
    EXPECT_FALSE(store.hasKey("SavedLevel3"));
    EXPECT_FALSE(store.hasKey("gems"));
    EXPECT_EQ(describe(settingsKeys(store)), describe(defaultsOfHigh()));
}

TEST(SettingsFirstTick, AStoreWithoutCameraSpeedOrMarkerGetsTheDefaultsAndKeepsProgress) {
    MemoryPreferenceStore store;
    store.setInt("SavedLevel3", 1);
    store.setInt("AntiAliasing", 8);  // an older store that never wrote the camera
    SettingsLevel level(store);
    level.start();
    // Progress survives here because the defaults are written over the menu's own keys without
    // clearing the store. The stored anti aliasing is not carried over: the table expects the
    // sample count of the default quality level.
    EXPECT_EQ(store.getInt("SavedLevel3"), 1);
    EXPECT_EQ(describe(settingsKeys(store)), describe(defaultsOfHigh()));
}

// ---- Each control: the whole table of keys after each operation ---------------------------------------------

struct Operation {
    // Also used as the last part of the test's name, so it must be unique within the list and made
    // of letters, digits and underscores, as GoogleTest demands.
    const char* name;
    std::function<void(SettingsLevel&)> run;
    // The keys it changes; every other key must keep its value.
    KeyTable changed;
};

// GoogleTest finds this by argument type, so it has to stay in the same namespace as Operation.
// Without it a failed case would be printed as raw bytes.
void PrintTo(const Operation& o, std::ostream* os) {
    *os << o.name;
}

class SettingsOperation : public ::testing::TestWithParam<Operation> {};

// The keys are read after the first tick, the case's changes are laid over them, and only then
// does the operation run. The comparison of the two whole tables thus catches a missing write as
// well as a write to a key that the case does not name.
TEST_P(SettingsOperation, WritesItsKeysAndNoOther) {
    MemoryPreferenceStore store;
    SettingsLevel level(store);
    level.start();
    KeyTable expected = settingsKeys(store);
    for (const auto& [key, value] : GetParam().changed) expected[key] = value;
    GetParam().run(level);
    EXPECT_EQ(describe(settingsKeys(store)), describe(expected));
}

using S = ::Settings;
// Values must have the type of their key: a muted volume is written 0.0f, since a plain 0 would be
// held as an integer and print differently. The cases also pin the conversions: quality 9 becomes
// 3, the last level; anti aliasing option 3 is stored as 8; a shadow distance of 55.9 is stored as
// 55; and the blend weight and cascade options are stored as they are.
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsOperation,
    ::testing::Values(
        Operation{"QualityLow", [](SettingsLevel& l) { l.settings->SetQuality(0); }, {{"QualityLevel", 0}}},
        Operation{"QualityUltra", [](SettingsLevel& l) { l.settings->SetQuality(3); }, {{"QualityLevel", 3}}},
        Operation{"QualityAboveTheLastIsTheLast", [](SettingsLevel& l) { l.settings->SetQuality(9); },
                  {{"QualityLevel", 3}}},
        Operation{"AntiAliasingOff", [](SettingsLevel& l) { l.settings->AntiAliasing(0); }, {{"AntiAliasing", 0}}},
        Operation{"AntiAliasingTwo", [](SettingsLevel& l) { l.settings->AntiAliasing(1); }, {{"AntiAliasing", 2}}},
        Operation{"AntiAliasingFour", [](SettingsLevel& l) { l.settings->AntiAliasing(2); }, {{"AntiAliasing", 4}}},
        Operation{"AntiAliasingEight", [](SettingsLevel& l) { l.settings->AntiAliasing(3); }, {{"AntiAliasing", 8}}},
        Operation{"VsyncOff", [](SettingsLevel& l) { l.settings->VSync(0); }, {{"Vsync", 0}}},
        Operation{"VsyncTwo", [](SettingsLevel& l) { l.settings->VSync(2); }, {{"Vsync", 2}}},
        Operation{"TextureQuarter", [](SettingsLevel& l) { l.settings->TextureQuality(2); }, {{"textureQuality", 2}}},
        Operation{"BlendWeightsOne", [](SettingsLevel& l) { l.settings->SetBlendWeights(0); }, {{"blendWeights", 0}}},
        Operation{"BlendWeightsTwo", [](SettingsLevel& l) { l.settings->SetBlendWeights(1); }, {{"blendWeights", 1}}},
        Operation{"AnisotropicOff", [](SettingsLevel& l) { l.settings->SetAnisotropicFiltering(0); },
                  {{"anisotropicFiltering", 0}}},
        Operation{"AnisotropicForced", [](SettingsLevel& l) { l.settings->SetAnisotropicFiltering(2); },
                  {{"anisotropicFiltering", 2}}},
        Operation{"NoCascades", [](SettingsLevel& l) { l.settings->SetShadowCascades(0); }, {{"shadowCascades", 0}}},
        Operation{"FourCascades", [](SettingsLevel& l) { l.settings->SetShadowCascades(2); },
                  {{"shadowCascades", 2}}},
        Operation{"CloseFit", [](SettingsLevel& l) { l.settings->SetShadowProjection(0); },
                  {{"shadowProjection", 0}}},
        Operation{"Brightness", [](SettingsLevel& l) { l.drag(l.settings->brightnessSlider, 0.3f, &S::SetAmbientLight); },
                  {{"ambientLight", 0.3f}}},
        Operation{"Volume", [](SettingsLevel& l) { l.drag(l.settings->volumeSlider, 0.4f, &S::SetVolume); },
                  {{"volume", 0.4f}}},
        Operation{"Mute", [](SettingsLevel& l) { l.settings->Mute(); }, {{"volume", 0.0f}}},
        Operation{"ShadowDistanceIsCutToWholeUnits",
                  [](SettingsLevel& l) { l.drag(l.settings->shadowDistanceSlider, 55.9f, &S::SetShadowDistance); },
                  {{"shadowDistance", 55}}},
        Operation{"CamMoveSpeed",
                  [](SettingsLevel& l) { l.drag(l.settings->camMoveSpeedSlider, 12.5f, &S::SetCamMoveSpeed); },
                  {{"camMoveSpeed", 12.5f}}},
        Operation{"CamMoveSpeedZero",
                  [](SettingsLevel& l) { l.drag(l.settings->camMoveSpeedSlider, 0, &S::SetCamMoveSpeed); },
                  {{"camMoveSpeed", 0.0f}}},
        Operation{"CamZoomSpeed",
                  [](SettingsLevel& l) { l.drag(l.settings->camZoomSpeedSlider, 7, &S::SetCamZoomSpeed); },
                  {{"camZoomSpeed", 7.0f}}},
        Operation{"CamMouseSensitivity",
                  [](SettingsLevel& l) {
                      l.drag(l.settings->camMouseSensitivitySlider, 1.5f, &S::SetCamMouseSensitivity);
                  },
                  {{"camMouseSensitivity", 1.5f}}},
        Operation{"CamClampAngle",
                  [](SettingsLevel& l) { l.drag(l.settings->camClampAngleSlider, 45, &S::SetCamClampAngle); },
                  {{"camClampAngle", 45.0f}}},
        Operation{"PagesWriteNothing",
                  [](SettingsLevel& l) {
                      // Turning pages, opening and closing change only what is shown and whether
                      // time runs, so the list of changed keys is empty.
                      l.settings->CameraPanelActive();
                      l.settings->LightningPanelActive();
                      l.settings->openSettingsMenu();
                      l.settings->closeSettingsMenu();
                  },
                  {}},
        Operation{"DeleteSavedKeysWritesTheControlsAsPlaced",
                  [](SettingsLevel& l) {
                      // The volume slider is moved without calling its operation, so 0.6 can reach
                      // the store only through the rewrite in DeleteSavedKeys. The result shows
                      // that the rewrite keeps the current choices, Vsync 0 included, and does not
                      // go back to the scene's defaults.
                      l.settings->VSync(0);
                      l.sliderOf(l.settings->volumeSlider).setValueWithoutNotify(0.6f);
                      l.settings->DeleteSavedKeys();
                  },
                  {{"Vsync", 0}, {"volume", 0.6f}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsControls, EachChoiceReachesTheEngine) {
    MemoryPreferenceStore store;
    SettingsLevel level(store);
    level.start();
    ::Settings& s = *level.settings;
    s.AntiAliasing(3);
    EXPECT_EQ(level.graphics().antiAliasing, 8);
    s.VSync(2);
    EXPECT_EQ(level.graphics().vSyncCount, 2);
    s.TextureQuality(1);
    EXPECT_EQ(level.graphics().textureLimit, 1);
    s.SetBlendWeights(0);
    EXPECT_EQ(level.graphics().blendWeights, 1);
    s.SetAnisotropicFiltering(0);
    EXPECT_EQ(level.graphics().anisotropicFiltering, AnisotropicMode::off);
    s.SetShadowCascades(1);
    EXPECT_EQ(level.graphics().shadowCascades, 2);
    s.SetShadowProjection(0);
    EXPECT_EQ(level.graphics().shadowProjection, ShadowProjection::closeFit);
    // The engine gets the exact 75.5, although only whole units are stored. After a reload the
    // distance would therefore be 75.
    level.drag(s.shadowDistanceSlider, 75.5f, &S::SetShadowDistance);
    EXPECT_EQ(level.graphics().shadowDistance, 75.5f);
    level.drag(s.brightnessSlider, 0.2f, &S::SetAmbientLight);
    // One slider sets a grey light: red, green and blue all take its value, while alpha stays at
    // 1.
    const Color ambient = *level.world.graphics().ambientLight();
    EXPECT_EQ(ambient.r, 0.2f);
    EXPECT_EQ(ambient.g, 0.2f);
    EXPECT_EQ(ambient.b, 0.2f);
    EXPECT_EQ(ambient.a, 1.0f);
    level.drag(s.volumeSlider, 0.5f, &S::SetVolume);
    EXPECT_EQ(level.world.audio().masterVolume(), 0.5f);
    // Muting has to move the slider as well as silence the sound. Otherwise it would still stand
    // at 0.5, and anything that writes the controls back to the store would bring the volume back.
    s.Mute();
    EXPECT_EQ(level.world.audio().masterVolume(), 0.0f);
    EXPECT_EQ(level.sliderOf(s.volumeSlider).value, 0.0f);
    level.drag(s.camMoveSpeedSlider, 12.5f, &S::SetCamMoveSpeed);
    EXPECT_EQ(CamController::movespeed, 12.5f);
    level.drag(s.camZoomSpeedSlider, 7, &S::SetCamZoomSpeed);
    EXPECT_EQ(CamController::zoomSpeed, 7);
    level.drag(s.camMouseSensitivitySlider, 1.5f, &S::SetCamMouseSensitivity);
    EXPECT_EQ(CamController::mouseSensitivity, 1.5f);
    level.drag(s.camClampAngleSlider, 45, &S::SetCamClampAngle);
    EXPECT_EQ(CamController::clampAngle, 45);
}

TEST(SettingsControls, AnAntiAliasingOptionOutsideZeroToThreeChangesNothing) {
    // The values -1 and 4 lie just outside the range of options. 4 and 8 are also valid sample
    // counts, so they would be accepted if an option were mistaken for a count.
    for (int option : {-1, 4, 5, 8, 100}) {
        SCOPED_TRACE(option);
        MemoryPreferenceStore store;
        SettingsLevel level(store);
        level.start();
        // Starts from 4 samples and not from 0, so that a bad option falling back to "off" or to
        // the highest count would be noticed.
        level.settings->AntiAliasing(2);
        const KeyTable before = settingsKeys(store);
        const uint64_t revision = level.world.graphics().revision();
        level.settings->AntiAliasing(option);
        EXPECT_EQ(describe(settingsKeys(store)), describe(before));
        EXPECT_EQ(level.graphics().antiAliasing, 4);
        // Applying the stored count again may count as a change, but it must be the same count.
        EXPECT_GE(level.world.graphics().revision(), revision);
    }
}

TEST(SettingsControls, AQualityChangeKeepsThePlayersOwnChoices) {
    for (int quality : {0, 1, 3}) {
        SCOPED_TRACE(quality);
        MemoryPreferenceStore store;
        SettingsLevel level(store);
        level.start();
        ::Settings& s = *level.settings;
        // The choices must be made before the quality change, because each quality level carries
        // its own value for all of these fields. Simply loading the new level would overwrite
        // them, so the menu has to put the player's values back on top.
        s.AntiAliasing(1);
        s.VSync(0);
        s.TextureQuality(2);
        s.SetBlendWeights(1);
        s.SetAnisotropicFiltering(2);
        s.SetShadowCascades(0);
        s.SetShadowProjection(0);
        level.drag(s.shadowDistanceSlider, 33, &S::SetShadowDistance);
        s.SetQuality(quality);
        const QualityLevel& g = level.graphics();
        EXPECT_EQ(level.world.graphics().qualityLevel(), quality);
        EXPECT_EQ(g.antiAliasing, 2);
        EXPECT_EQ(g.vSyncCount, 0);
        EXPECT_EQ(g.textureLimit, 2);
        EXPECT_EQ(g.blendWeights, 2);
        EXPECT_EQ(g.anisotropicFiltering, AnisotropicMode::forced);
        EXPECT_EQ(g.shadowCascades, 0);
        EXPECT_EQ(g.shadowProjection, ShadowProjection::closeFit);
        EXPECT_EQ(g.shadowDistance, 33);
        // None of the choices above touches this field, so it must follow the new level. It shows
        // that the level really changed and that not everything was held at its old value.
        EXPECT_EQ(g.shadows, GraphicsSettings::levels()[static_cast<size_t>(quality)].shadows);
        EXPECT_EQ(level.dropdownOf(s.antiAliasingDropdown).value, 1);
        EXPECT_EQ(level.dropdownOf(s.textureQualityDropdown).value, 2);
        EXPECT_EQ(level.dropdownOf(s.blendWeightsDropdown).value, 1);
        EXPECT_EQ(level.dropdownOf(s.shadowCascadesDropdown).value, 0);
    }
}

// ---- Opening, closing and the pages -------------------------------------------------------------------------

struct PauseCase {
    const char* name;
    bool multiplayer;
    // The time scale in force when the menu is opened. 0 stands for a level still waiting on its
    // start panel, where time is already stopped.
    float timeScaleBefore;
    float whileOpen;
    float afterClosing;
};

void PrintTo(const PauseCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsPause : public ::testing::TestWithParam<PauseCase> {};

TEST_P(SettingsPause, TheMenuStopsASinglePlayerLevelOnly) {
    const PauseCase& c = GetParam();
    MemoryPreferenceStore store;
    SettingsLevel level(store, {}, c.multiplayer);
    level.start();
    // Set after the first tick and before opening, so that it is the scale the menu finds when it
    // opens and has to give back on closing.
    level.world.time.timeScale = c.timeScaleBefore;
    level.settings->openSettingsMenu();
    EXPECT_TRUE(::Settings::menuShown());
    EXPECT_EQ(level.world.time.timeScale, c.whileOpen);
    // Frames still run while time is stopped. Two of them show that neither the menu nor the world
    // changes the scale again while the menu is open.
    level.runFrames(2);
    EXPECT_EQ(level.world.time.timeScale, c.whileOpen);
    level.settings->closeSettingsMenu();
    EXPECT_FALSE(::Settings::menuShown());
    EXPECT_EQ(level.world.time.timeScale, c.afterClosing);
}

// In single player the scale goes from 1 to 0 and back to 1, but from 0 it stays at 0, so closing
// must restore the scale found on opening and not simply set 1. In multiplayer the scale is left
// alone throughout, which the 0.5 case shows better than 1 could.
INSTANTIATE_TEST_SUITE_P(Settings, SettingsPause,
                         ::testing::Values(PauseCase{"SinglePlayerPauses", false, 1, 0, 1},
                                           PauseCase{"MultiplayerDoesNotPause", true, 1, 1, 1},
                                           // Opened from the start panel, closing must not start the match.
                                           PauseCase{"FromTheStartPanelStaysStopped", false, 0, 0, 0},
                                           PauseCase{"MultiplayerKeepsAnyScale", true, 0.5f, 0.5f, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsPages, EachPageShowsItselfAndHidesTheOtherThree) {
    MemoryPreferenceStore store;
    SettingsLevel level(store);
    level.start();
    struct Page {
        void (::Settings::*op)();
        Entity* shown;
    };
    // The general page comes last because it is already showing after the first tick. Starting
    // with the music page makes every call a real change of page.
    const Page pages[] = {{&S::MusicPanelActive, level.music},
                          {&S::LightningPanelActive, level.lighting},
                          {&S::CameraPanelActive, level.cameraPage},
                          {&S::GeneralPanelActive, level.general}};
    for (const Page& p : pages) {
        (level.settings->*p.op)();
        // All four pages are checked after each call, so a page left over from the call before is
        // caught too.
        for (Entity* page : {level.general, level.music, level.lighting, level.cameraPage}) {
            SCOPED_TRACE(page->name());
            EXPECT_EQ(page->activeSelf(), page == p.shown);
        }
    }
}

// ---- From one level to the next -----------------------------------------------------------------------------

TEST(SettingsNextLevel, ACameraSpeedOfZeroChosenByThePlayerSurvivesTheNextLevel) {
    MemoryPreferenceStore store;
    {
        SettingsLevel first(store);
        first.start();
        // Zero is also what a missing number commonly reads as. The test makes sure that the menu
        // takes a stored 0 for a choice and does not replace it with the slider's default of 20.
        first.drag(first.settings->camMoveSpeedSlider, 0, &S::SetCamMoveSpeed);
        first.settings->VSync(0);
    }
    SettingsLevel next(store);
    next.start();
    EXPECT_EQ(store.getFloat("camMoveSpeed"), 0.0f);
    EXPECT_EQ(store.getInt("Vsync"), 0);
    EXPECT_EQ(next.sliderOf(next.settings->camMoveSpeedSlider).value, 0.0f);
    EXPECT_EQ(CamController::movespeed, 0.0f);
    // Building the second level set all the camera's values to 0, so a move speed of 0 alone would
    // not prove that anything was applied. The 5 here can only have been put there by the menu on
    // this level's first tick.
    EXPECT_EQ(CamController::zoomSpeed, 5.0f);
    EXPECT_EQ(next.graphics().vSyncCount, 0);
}

TEST(SettingsNextLevel, ChoicesCarryToTheNextLevelWhoseSlidersArePlacedElsewhere) {
    MemoryPreferenceStore store;
    {
        SettingsLevel first(store);
        first.start();
        first.drag(first.settings->volumeSlider, 0.3f, &S::SetVolume);
    }
    // Both sliders stand elsewhere in the second scene. The volume of 0.3 was chosen by the
    // player, while the move speed of 20 was merely written by the first level's first tick. Both
    // must win over the new positions: once written, a default counts like a choice.
    SceneSliders other;
    other.volume = 1;
    other.camMoveSpeed = 40;
    SettingsLevel next(store, other);
    next.start();
    EXPECT_EQ(store.getFloat("volume"), 0.3f);
    EXPECT_EQ(store.getFloat("camMoveSpeed"), 20.0f);
    EXPECT_EQ(next.sliderOf(next.settings->camMoveSpeedSlider).value, 20.0f);
    EXPECT_EQ(next.world.audio().masterVolume(), 0.3f);
}

// ---- A hand-edited store ------------------------------------------------------------------------------------

struct EditedCase {
    const char* name;
    std::string key;
    // What is put into the store by hand, and in the next field what must be there after the next
    // first tick. Both must hold the type in which the key is stored.
    KeyValue edited;
    KeyValue kept;
};

void PrintTo(const EditedCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsEditedStore : public ::testing::TestWithParam<EditedCase> {};

// The type held by the value picks the setter, so a case that gives an integer for a float key
// would write it in the wrong form.
void writeValue(PreferenceStore& store, const std::string& key, const KeyValue& value) {
    if (std::holds_alternative<int>(value))
        store.setInt(key, std::get<int>(value));
    else
        store.setFloat(key, std::get<float>(value));
}

TEST_P(SettingsEditedStore, AValueOutOfRangeIsTakenIntoRangeWithOneLogLine) {
    const EditedCase& c = GetParam();
    MemoryPreferenceStore store;
    {
        // Fills the store completely first, so that the edited value is the only thing out of
        // order and every other key can be expected at its default.
        SettingsLevel first(store);
        first.start();
    }
    writeValue(store, c.key, c.edited);
    SettingsLevel level(store);
    level.start();
    KeyTable expected = defaultsOfHigh();
    expected[c.key] = c.kept;
    EXPECT_EQ(describe(settingsKeys(store)), describe(expected));
    int lines = 0;
    // Each level has its own capture, so only the lines of the second level are counted. The
    // prefix leaves out whatever other parts of the engine log.
    for (const std::string& line : level.log.lines)
        if (line.starts_with("Settings: ")) {
            ++lines;
            EXPECT_NE(line.find(c.key), std::string::npos) << line;
        }
    EXPECT_EQ(lines, 1);
}

// Anti aliasing is brought to a valid sample count and not just limited: 16 becomes 8, 3 becomes 2
// and -4 becomes 0. Blend weights and cascades are options, so a 4, though a fair number of bones
// or cascades, is out of range and becomes 2. Slider values stop at the ends of their sliders,
// such as 300 for the shadow distance.
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsEditedStore,
    ::testing::Values(
        EditedCase{"QualityAboveTheLast", "QualityLevel", 7, 3}, EditedCase{"QualityNegative", "QualityLevel", -2, 0},
        EditedCase{"AntiAliasingSixteen", "AntiAliasing", 16, 8}, EditedCase{"AntiAliasingThree", "AntiAliasing", 3, 2},
        EditedCase{"AntiAliasingNegative", "AntiAliasing", -4, 0}, EditedCase{"VsyncFive", "Vsync", 5, 2},
        EditedCase{"TextureNine", "textureQuality", 9, 3}, EditedCase{"BlendWeightsFour", "blendWeights", 4, 2},
        EditedCase{"AnisotropicThree", "anisotropicFiltering", 3, 2},
        EditedCase{"CascadesFour", "shadowCascades", 4, 2}, EditedCase{"ProjectionTwo", "shadowProjection", 2, 1},
        EditedCase{"ShadowDistanceAboveTheSlider", "shadowDistance", 5000, 300},
        EditedCase{"ShadowDistanceNegative", "shadowDistance", -10, 0},
        EditedCase{"BrightnessTwo", "ambientLight", 2.0f, 1.0f}, EditedCase{"VolumeNegative", "volume", -0.5f, 0.0f},
        EditedCase{"CamMoveSpeedHuge", "camMoveSpeed", 900.0f, 60.0f},
        EditedCase{"CamClampAngleBeyondStraightUp", "camClampAngle", 120.0f, 89.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsEditedStore, SeveralBadValuesMakeOneLineAndGoodOnesNone) {
    MemoryPreferenceStore store;
    {
        SettingsLevel first(store);
        first.start();
        int lines = 0;
        // Adds 1 for each line with the prefix. The defaults that the menu writes itself must pass
        // its own range check without a word.
        for (const std::string& line : first.log.lines) lines += line.starts_with("Settings: ");
        EXPECT_EQ(lines, 0);
    }
    store.setInt("Vsync", 9);
    store.setFloat("volume", 4);
    SettingsLevel level(store);
    level.start();
    std::vector<std::string> lines;
    for (const std::string& line : level.log.lines)
        if (line.starts_with("Settings: ")) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    // The exact text pins the order of the keys, the old and the new value of each, and the number
    // format, where the float 4 is written without decimals.
    EXPECT_EQ(lines[0], "Settings: the stored Vsync 9 (now 2), volume 4 (now 1) out of range");
    EXPECT_EQ(level.graphics().vSyncCount, 2);
    EXPECT_EQ(level.world.audio().masterVolume(), 1.0f);
}

// ---- The menu's template, in a screen of its own and in a battle ground level -----------------------------------

TEST(SettingsTemplate, AnInstanceSetsItsOwnMultiplayerAndKeepsEveryControl) {
    MemoryPreferenceStore store;
    Assets assets(CROWN_SOURCE_ASSETS);
    World world(assets);
    registerGameComponents();
    world.setPreferenceStore(&store);
    std::vector<LoadIssue> issues;
    // The scene holds nothing but an instance of the template with a single field overridden.
    // Everything else checked below must therefore come from the template file itself.
    ASSERT_TRUE(loadSceneText(world,
                              R"({"entities": [{"template": "battleground/ui/settingsMenu", "components": [
                                  {"type": "Settings", "fields": {"multiplayer": true}}]}]})",
                              "duel.json", issues));
    // The message is evaluated only when the check fails, and then there is at least one issue, so
    // front() is never called on an empty list.
    EXPECT_TRUE(issues.empty()) << issues.front().text();
    Entity* root = world.findEvenHidden("Settings menu");
    ASSERT_NE(root, nullptr);
    ::Settings* s = root->get<::Settings>();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->multiplayer);
    EXPECT_FALSE(s->deleteSavedKeys);
    std::vector<std::string> levels;
    for (const QualityLevel& l : GraphicsSettings::levels()) levels.push_back(l.name);
    ASSERT_TRUE(s->qualityDropdown);
    EXPECT_EQ(s->qualityDropdown->get<UiDropdown>()->options, levels);
    ASSERT_TRUE(s->antiAliasingDropdown);
    EXPECT_EQ(s->antiAliasingDropdown->get<UiDropdown>()->options.size(), 4u);
    // Goes through pointers to the component's own references. Each one is tested before it is
    // followed, so an unwired control fails the check and does not crash the test.
    for (const Ref<Entity>* control :
         {&s->VsyncDropdown, &s->textureQualityDropdown, &s->blendWeightsDropdown, &s->anisotropicFilteringDropdown,
          &s->shadowCascadesDropdown, &s->shadowProjectionDropdown})
        EXPECT_TRUE(*control && (*control)->get<UiDropdown>());
    for (const Ref<Entity>* control :
         {&s->brightnessSlider, &s->volumeSlider, &s->shadowDistanceSlider, &s->camMoveSpeedSlider,
          &s->camZoomSpeedSlider, &s->camMouseSensitivitySlider, &s->camClampAngleSlider})
        EXPECT_TRUE(*control && (*control)->get<UiSlider>());
    // The menu hides itself on its first tick, so a frame must run before it can be checked as
    // closed.
    world.runFrame(frameSeconds);
    EXPECT_FALSE(::Settings::menuShown());
    s->openSettingsMenu();
    EXPECT_TRUE(::Settings::menuShown());
    // The time scale stays at 1 with the menu open, so the instance's multiplayer value is not
    // only stored but also obeyed.
    EXPECT_EQ(world.time.timeScale, 1.0f);
}

// The gear button that is on the screen now, on the start panel or on the game panel.
UiButton* shownGear(World& world) {
    // Both panels have a gear of the same name, so the name alone is not enough. The test on the
    // whole hierarchy passes over a gear whose panel is hidden, even if the gear itself is active.
    // Returns null when no gear is showing.
    for (auto& e : world.allEntities())
        if (!e->isDestroyed() && e->name() == "Settings button" && e->activeInHierarchy()) return e->get<UiButton>();
    return nullptr;
}

TEST(SettingsTemplate, ALevelsGearsOpenTheMenuBeforeAndDuringTheMatchAndClosingResumesWhatWasStopped) {
    MemoryPreferenceStore store;
    Assets assets(CROWN_SOURCE_ASSETS);
    World world(assets);
    registerGameComponents();
    world.setPreferenceStore(&store);
    std::string error;
    ASSERT_TRUE(world.loadSceneNow("scene1", error)) << error;
    // The first frame lets the menu read the store and hide itself; the checks below depend on it.
    world.runFrame(frameSeconds);
    ASSERT_TRUE(::Settings::settingsMenu);
    EXPECT_FALSE(::Settings::menuShown());
    EXPECT_EQ(store.getInt("settingsWritten"), 1);
    Entity* manager = world.find("Manager");
    ASSERT_NE(manager, nullptr);

    // On the start panel, time already stands still: closing the menu leaves it so.
    UiButton* gear = shownGear(world);
    ASSERT_NE(gear, nullptr);
    gear->click();
    EXPECT_TRUE(::Settings::menuShown());
    EXPECT_EQ(world.time.timeScale, 0.0f);
    world.find("Close button")->get<UiButton>()->click();
    EXPECT_FALSE(::Settings::menuShown());
    EXPECT_EQ(world.time.timeScale, 0.0f);

    // During the match the menu stops it and closing starts it again.
    world.find("Start button")->get<UiButton>()->click();
    for (int i = 0; i < 60; ++i) world.runFrame(frameSeconds);  // the start panel fades out
    ASSERT_NE(world.find("Game panel"), nullptr);
    ASSERT_EQ(world.time.timeScale, 1.0f);
    // The gear must be looked up again, because the one found earlier belongs to the start panel,
    // which has gone by now.
    gear = shownGear(world);
    ASSERT_NE(gear, nullptr);
    gear->click();
    EXPECT_TRUE(::Settings::menuShown());
    EXPECT_EQ(world.time.timeScale, 0.0f);
    world.find("Camera tab")->get<UiButton>()->click();
    // A plain find passes over hidden entities, so finding the camera page and not the general one
    // shows which page is open. The earlier test had to use findEvenHidden for lookups that must
    // not depend on this.
    EXPECT_TRUE(world.find("Camera panel") != nullptr);
    EXPECT_EQ(world.find("General panel"), nullptr);
    world.find("Close button")->get<UiButton>()->click();
    EXPECT_EQ(world.time.timeScale, 1.0f);
}

// ---- The scene checker --------------------------------------------------------------------------------------

TEST(SettingsCheck, DeleteSavedKeysIsReportedInABuiltSceneOnly) {
    test::TempFolder folder;
    // The folder has to exist before the first write, since a file stream does not create missing
    // directories.
    std::filesystem::create_directories(folder.file("scenes"));
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the checker opens the file.
    auto write = [&](const std::string& name, const std::string& text) { std::ofstream(folder.file(name)) << text; };
    // Only "shipped" is in the build list. "sandbox" is left out, which makes it the scene where
    // the switch is allowed.
    write("scenes/build.json", R"({"scenes": ["shipped"]})");
    const std::string withSwitch =
        R"({"entities": [{"name": "Settings menu", "components": [{"type": "Settings", "fields": {"deleteSavedKeys": true}}]}]})";
    const std::string withoutSwitch =
        R"({"entities": [{"name": "Settings menu", "components": [{"type": "Settings"}]}]})";
    struct Case {
        const char* scene;
        const std::string& text;
        bool reported;
    };
    // The first case has both the switch and a place in the build list, and each of the other two
    // lacks one of them, so the report must depend on both. The third case writes over the scene
    // file of the first.
    const Case cases[] = {
        {"shipped", withSwitch, true}, {"sandbox", withSwitch, false}, {"shipped", withoutSwitch, false}};
    registerGameComponents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene + std::string(c.reported ? " reported" : " quiet"));
        write("scenes/" + std::string(c.scene) + ".json", c.text);
        const std::vector<LoadIssue> issues =
            checkSceneFile(folder.file("scenes/" + std::string(c.scene) + ".json"), folder.path());
        int found = 0;
        for (const LoadIssue& issue : issues) {
            // The scenes are stripped to a bare component without controls, so any other issue the
            // checker raises about them is passed over and not counted.
            if (issue.field != "deleteSavedKeys") continue;
            ++found;
            EXPECT_EQ(issue.component, "Settings");
            EXPECT_NE(issue.reason.find("clear the player's whole preference store"), std::string::npos)
                << issue.reason;
        }
        EXPECT_EQ(found, c.reported ? 1 : 0);
    }
}

TEST(SettingsCheck, NoShippedSceneSetsDeleteSavedKeys) {
    Assets assets(CROWN_SOURCE_ASSETS);
    registerGameComponents();
    // Goes through the build list of the real assets, so a scene added to the list later is
    // covered without touching this test.
    for (const std::string& scene : assets.buildList()) {
        SCOPED_TRACE(scene);
        for (const LoadIssue& issue : checkSceneFile(assets.scenePath(scene), CROWN_SOURCE_ASSETS))
            EXPECT_NE(issue.field, "deleteSavedKeys") << issue.text();
    }
}

}  // namespace
}  // namespace crown
