/*
 * Keeps the player's graphics, sound and camera choices in the preference store and puts them in
 * force, with the menu's controls showing them. The first tick fills a store that was never
 * written, brings stored values into range, applies them and hides the menu, each step relying on
 * what the one before left in the store. After that a control's handler applies its choice and
 * stores it, for most graphics choices as the engine reports it back. The open menu also stops
 * time, except in multiplayer, and returns the earlier time scale on closing.
 */
#include "battleground/Settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>

#include "battleground/CamController.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/render/graphicsSettings.h"
#include "platform/scene/assets.h"
#include "platform/scene/checker.h"
#include "platform/ui/uiComponents.h"
#include "progress/progressKeys.h"

// Static, so that the match manager and the phone controls can ask menuShown without holding a
// Settings component.
crown::Ref<crown::Entity> Settings::settingsMenu;

namespace {

namespace keys = progressKeys;

constexpr std::string_view menuContentName = "Settings menu content";
constexpr std::string_view generalPanelName = "General panel";
constexpr std::string_view musicPanelName = "Music panel";
constexpr std::string_view lightingPanelName = "Lighting panel";
constexpr std::string_view cameraPanelName = "Camera panel";

// The anti-aliasing dropdown's entries, in order, as multisample counts.
constexpr std::array<int, 4> antiAliasingCounts{0, 2, 4, 8};
// The bone-weights dropdown's entries, in order, as weights per vertex.
constexpr std::array<int, 3> blendWeightCounts{1, 2, 4};
// Highest stored index of the dropdowns whose index is the engine's own number.
constexpr int maxVsyncCount = 2;
constexpr int maxTextureLimit = 3;
constexpr int maxAnisotropicMode = 2;
// The stored cascades are half the engine's count.
constexpr int maxHalfCascades = 2;
constexpr int maxShadowProjection = 1;

crown::UiDropdown* dropdownOf(const crown::Ref<crown::Entity>& e) {
    return e ? e->get<crown::UiDropdown>() : nullptr;
}

crown::UiSlider* sliderOf(const crown::Ref<crown::Entity>& e) {
    return e ? e->get<crown::UiSlider>() : nullptr;
}

// Sets the value without notifying, so that showing a stored choice does not set off the control's
// handler and write the store again. showSlider does the same.
void showDropdown(const crown::Ref<crown::Entity>& e, int index) {
    if (crown::UiDropdown* d = dropdownOf(e)) d->setValueWithoutNotify(index);
}

void showSlider(const crown::Ref<crown::Entity>& e, float value) {
    if (crown::UiSlider* s = sliderOf(e)) s->setValueWithoutNotify(value);
}

void show(const crown::Ref<crown::Entity>& e, bool on) {
    if (e) e->setActive(on);
}

// A count missing from the list gives 0, the first entry: among the bone weights, 4 gives index 2
// and 3 gives 0.
int indexOf(std::span<const int> counts, int count) {
    auto it = std::find(counts.begin(), counts.end(), count);
    return it == counts.end() ? 0 : static_cast<int>(it - counts.begin());
}

// std::to_string writes six decimals, so 0.5 arrives as "0.500000" and leaves as "0.5", and 100
// goes from "100.000000" through "100." to "100". The point stops the stripping before it reaches
// zeros of the whole part.
std::string numberText(float value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// Takes the stored values that no control of the menu can show back into range, writing the corrected value
// so that the store holds what is in force, and names them all on one log line.
class StoreClamp {
public:
    explicit StoreClamp(crown::PreferenceStore& store) : store(store) {}
    // The line is written when the object goes out of scope, after all the checks, and not at all
    // if nothing was corrected.
    ~StoreClamp() {
        if (!corrections.empty()) crown::Log::write("Settings: the stored " + corrections + " out of range");
    }

    // `highest` is the engine's limit; a dropdown with fewer entries lowers it, so with 2 options
    // and a limit of 3 the highest index kept is 1. An empty dropdown is passed over, since it
    // would lower the limit to -1, below the 0 that std::clamp is given as its lower end.
    void index(const keys::IntKey& key, int highest, const crown::Ref<crown::Entity>& dropdown) {
        if (crown::UiDropdown* d = dropdownOf(dropdown); d && !d->options.empty())
            highest = std::min(highest, static_cast<int>(d->options.size()) - 1);
        // A key that was never stored stays that way; clamping must not create one, because
        // applyStored treats the lack of some keys as "leave the engine's value alone".
        if (!store.hasKey(key.name)) return;
        const int stored = keys::read(store, key);
        const int kept = std::clamp(stored, 0, highest);
        if (kept != stored) correct(key, stored, kept);
    }

    // A count that must be one of `allowed`: anything else is taken to the nearest allowed one at or below it.
    void count(const keys::IntKey& key, std::span<const int> allowed) {
        if (!store.hasKey(key.name)) return;
        const int stored = keys::read(store, key);
        if (std::find(allowed.begin(), allowed.end(), stored) != allowed.end()) return;
        // `allowed` must be ascending and not empty, as the last entry not above the stored value
        // wins. Among 0, 2, 4 and 8, a stored 5 becomes 4 and 16 becomes 8; -1 lies below them all
        // and takes the first, 0.
        int kept = allowed.front();
        for (int a : allowed)
            if (a <= stored) kept = a;
        correct(key, stored, kept);
    }

    void sliderValue(const keys::FloatKey& key, const crown::Ref<crown::Entity>& slider) {
        crown::UiSlider* s = sliderOf(slider);
        if (!s || !store.hasKey(key.name)) return;
        const float stored = keys::read(store, key);
        // A slider may run from high to low, while std::clamp needs its lower bound first, hence
        // the min and max of both ends.
        const float kept = std::clamp(stored, std::min(s->minValue, s->maxValue), std::max(s->minValue, s->maxValue));
        if (kept == stored) return;
        keys::write(store, key, kept);
        note(key.name + " " + numberText(stored) + " (now " + numberText(kept) + ")");
    }

    // For whole-number keys the range shrinks inwards to whole numbers: a slider from 0.5 to 9.5
    // allows 1 to 9. One from 0.2 to 0.8 holds no whole number, giving low 1 and high 0, and the
    // stored value is then left as it is.
    void sliderValue(const keys::IntKey& key, const crown::Ref<crown::Entity>& slider) {
        crown::UiSlider* s = sliderOf(slider);
        if (!s || !store.hasKey(key.name)) return;
        const int stored = keys::read(store, key);
        const int low = static_cast<int>(std::ceil(std::min(s->minValue, s->maxValue)));
        const int high = static_cast<int>(std::floor(std::max(s->minValue, s->maxValue)));
        if (low > high) return;
        const int kept = std::clamp(stored, low, high);
        if (kept != stored) correct(key, stored, kept);
    }

private:
    // Writes first and notes afterwards, so each correction named in the log line is one already
    // handed to the store.
    void correct(const keys::IntKey& key, int stored, int kept) {
        keys::write(store, key, kept);
        note(key.name + " " + std::to_string(stored) + " (now " + std::to_string(kept) + ")");
    }
    void note(const std::string& text) {
        if (!corrections.empty()) corrections += ", ";
        corrections += text;
    }

    // Held by reference, so the store must outlive this object; clampStored uses it as a local for
    // that one pass.
    crown::PreferenceStore& store;
    std::string corrections;
};

}  // namespace

// The names are strings independent of the members, so renaming a member does not rename what is
// registered here.
void Settings::declare(crown::ClassBuilder<Settings>& b) {
    b.field("multiplayer", &Settings::multiplayer)
        .field("deleteSavedKeys", &Settings::deleteSavedKeys)
        .field("qualityDropdown", &Settings::qualityDropdown)
        .field("antiAliasingDropdown", &Settings::antiAliasingDropdown)
        .field("VsyncDropdown", &Settings::VsyncDropdown)
        .field("textureQualityDropdown", &Settings::textureQualityDropdown)
        .field("blendWeightsDropdown", &Settings::blendWeightsDropdown)
        .field("anisotropicFilteringDropdown", &Settings::anisotropicFilteringDropdown)
        .field("shadowCascadesDropdown", &Settings::shadowCascadesDropdown)
        .field("shadowProjectionDropdown", &Settings::shadowProjectionDropdown)
        .field("brightnessSlider", &Settings::brightnessSlider)
        .field("volumeSlider", &Settings::volumeSlider)
        .field("shadowDistanceSlider", &Settings::shadowDistanceSlider)
        .field("camMoveSpeedSlider", &Settings::camMoveSpeedSlider)
        .field("camZoomSpeedSlider", &Settings::camZoomSpeedSlider)
        .field("camMouseSensitivitySlider", &Settings::camMouseSensitivitySlider)
        .field("camClampAngleSlider", &Settings::camClampAngleSlider)
        .method("openSettingsMenu", &Settings::openSettingsMenu)
        .method("closeSettingsMenu", &Settings::closeSettingsMenu)
        .method("GeneralPanelActive", &Settings::GeneralPanelActive)
        .method("MusicPanelActive", &Settings::MusicPanelActive)
        .method("LightningPanelActive", &Settings::LightningPanelActive)
        .method("CameraPanelActive", &Settings::CameraPanelActive)
        .method("SetQuality", &Settings::SetQuality)
        .method("AntiAliasing", &Settings::AntiAliasing)
        .method("VSync", &Settings::VSync)
        .method("TextureQuality", &Settings::TextureQuality)
        .method("SetBlendWeights", &Settings::SetBlendWeights)
        .method("SetAnisotropicFiltering", &Settings::SetAnisotropicFiltering)
        .method("SetShadowCascades", &Settings::SetShadowCascades)
        .method("SetShadowProjection", &Settings::SetShadowProjection)
        .method("SetAmbientLight", &Settings::SetAmbientLight)
        .method("SetVolume", &Settings::SetVolume)
        .method("Mute", &Settings::Mute)
        .method("SetShadowDistance", &Settings::SetShadowDistance)
        .method("SetCamMoveSpeed", &Settings::SetCamMoveSpeed)
        .method("SetCamZoomSpeed", &Settings::SetCamZoomSpeed)
        .method("SetCamMouseSensitivity", &Settings::SetCamMouseSensitivity)
        .method("SetCamClampAngle", &Settings::SetCamClampAngle)
        .method("DeleteSavedKeys", &Settings::DeleteSavedKeys)
        .check([](Settings& s, crown::CheckContext& ctx) {
            // A development switch: a level the player can reach must never wipe the player's progress.
            if (!s.deleteSavedKeys) return;
            // The scene is known by its file name without folder and extension. A negative build
            // index means that the scene is not part of the build, and there the switch may stay
            // on.
            const std::string scene = std::filesystem::path(ctx.file).stem().string();
            if (ctx.world.assets().buildIndexOf(scene) >= 0)
                ctx.fail("deleteSavedKeys",
                         "is on in the built scene \"" + scene +
                             "\": the level would clear the player's whole preference store when it starts");
        });
}

// Before findPanels has run in the first level the reference is empty, which counts as closed.
bool Settings::menuShown() {
    const crown::Entity* menu = settingsMenu.get();
    return menu && menu->activeInHierarchy();
}

// ---- The first tick -----------------------------------------------------------------------------------------

void Settings::start() {
    // Comes before everything else because the values in force are the defaults for an unwritten
    // store; once applyStored has run, they would no longer be the scene's own.
    resetStore();
    // Correcting the store before anything reads it for use spares the camera values, which are
    // applied as read, a range check of their own.
    clampStored();
    loadCamera();
    applyStored();
    findPanels();
}

void Settings::resetStore() {
    crown::PreferenceStore& store = world().prefs();
    if (deleteSavedKeys) {
        // Clears everything in the store, the won levels included, and not just the settings. The
        // defaults are written straight afterwards so that the steps after this one find values to
        // read.
        store.deleteAll();
        DeleteSavedKeys();
        return;
    }
    // A store whose camera speed reads 0 has never been written, unless the marker says the player chose 0.
    const bool written = keys::read(store, keys::camMoveSpeed) != 0 || keys::read(store, keys::settingsWritten) == 1;
    if (!written) DeleteSavedKeys();
}

// Deletes nothing itself: it overwrites each setting with a default, taken from the slider where
// the scene has one and otherwise from the value in force. Won levels keep their keys.
void Settings::DeleteSavedKeys() {
    crown::PreferenceStore& store = world().prefs();
    const crown::GraphicsSettings& graphics = world().graphics();
    const crown::QualityLevel& now = graphics.current();
    // The writes below belong to one transaction that ends with the commit, so a new setting's
    // default has to be written between the two.
    crown::PreferenceTransaction writes(store);
    keys::write(store, keys::qualityLevel, graphics.qualityLevel());
    keys::write(store, keys::antiAliasing, now.antiAliasing);
    keys::write(store, keys::vsync, now.vSyncCount);
    keys::write(store, keys::textureQuality, now.textureLimit);
    // The store holds the dropdown's index here, not the count: 4 weights per vertex are stored as
    // 2. Cascades are stored halved, so 4 of them become 2 as well, while anti-aliasing keeps its
    // sample count.
    keys::write(store, keys::blendWeights, indexOf(blendWeightCounts, now.blendWeights));
    keys::write(store, keys::anisotropicFiltering, static_cast<int>(now.anisotropicFiltering));
    keys::write(store, keys::shadowCascades, now.shadowCascades / 2);
    keys::write(store, keys::shadowProjection, static_cast<int>(now.shadowProjection));
    // A level without a slider keeps what is in force, and a slider-less ambient light stays the renderer's own.
    if (crown::UiSlider* s = sliderOf(brightnessSlider)) keys::write(store, keys::ambientLight, s->value);
    const crown::UiSlider* volume = sliderOf(volumeSlider);
    keys::write(store, keys::volume, volume ? volume->value : world().audio().masterVolume());
    const crown::UiSlider* distance = sliderOf(shadowDistanceSlider);
    // The key holds a whole number, so a distance of 62.5 is stored as 62.
    keys::write(store, keys::shadowDistance, static_cast<int>(distance ? distance->value : now.shadowDistance));
    writeCameraDefaults();
    // Marks the store as filled, so that a camera speed of 0 chosen later is not taken for a store
    // that was never written.
    keys::write(store, keys::settingsWritten, 1);
    writes.commit();
}

// Each key is checked in the form it is stored in: most dropdown settings by index, anti-aliasing
// by its list of counts, the rest against their slider's range. A setting whose slider is absent
// from this level is left unchecked.
void Settings::clampStored() {
    crown::PreferenceStore& store = world().prefs();
    const int levels = static_cast<int>(crown::GraphicsSettings::levels().size());
    StoreClamp clamp(store);
    clamp.index(keys::qualityLevel, levels - 1, qualityDropdown);
    clamp.count(keys::antiAliasing, antiAliasingCounts);
    clamp.index(keys::vsync, maxVsyncCount, VsyncDropdown);
    clamp.index(keys::textureQuality, maxTextureLimit, textureQualityDropdown);
    clamp.index(keys::blendWeights, static_cast<int>(blendWeightCounts.size()) - 1, blendWeightsDropdown);
    clamp.index(keys::anisotropicFiltering, maxAnisotropicMode, anisotropicFilteringDropdown);
    clamp.index(keys::shadowCascades, maxHalfCascades, shadowCascadesDropdown);
    clamp.index(keys::shadowProjection, maxShadowProjection, shadowProjectionDropdown);
    clamp.sliderValue(keys::ambientLight, brightnessSlider);
    clamp.sliderValue(keys::volume, volumeSlider);
    clamp.sliderValue(keys::shadowDistance, shadowDistanceSlider);
    clamp.sliderValue(keys::camMoveSpeed, camMoveSpeedSlider);
    clamp.sliderValue(keys::camZoomSpeed, camZoomSpeedSlider);
    clamp.sliderValue(keys::camMouseSensitivity, camMouseSensitivitySlider);
    clamp.sliderValue(keys::camClampAngle, camClampAngleSlider);
}

void Settings::applyStored() {
    crown::PreferenceStore& store = world().prefs();
    crown::GraphicsSettings& graphics = world().graphics();
    // The quality level goes first because setting it resets the individual choices; applied after
    // them, it would undo what applyIndividualChoices puts in force.
    graphics.setQualityLevel(keys::read(store, keys::qualityLevel));
    showDropdown(qualityDropdown, graphics.qualityLevel());
    applyIndividualChoices();
    // The key can be missing, since a level without a brightness slider writes no default for it;
    // the renderer then keeps its own ambient light.
    if (store.hasKey(keys::ambientLight.name)) {
        const float grey = keys::read(store, keys::ambientLight);
        graphics.setAmbientLight({grey, grey, grey, 1});
        showSlider(brightnessSlider, grey);
    }
    if (store.hasKey(keys::volume.name)) {
        const float volume = keys::read(store, keys::volume);
        world().audio().setMasterVolume(volume);
        showSlider(volumeSlider, volume);
    }
}

// Everything a quality level resets in the engine, taken again from the store, each control showing it.
void Settings::applyIndividualChoices() {
    crown::PreferenceStore& store = world().prefs();
    crown::GraphicsSettings& graphics = world().graphics();
    // The number is brought into range before the cast, so that a stray value never becomes a mode
    // outside the enumeration; SetQuality gets here too, without a new pass of clampStored.
    const int anisotropic = keys::read(store, keys::anisotropicFiltering);
    graphics.setAnisotropicFiltering(
        static_cast<crown::AnisotropicMode>(std::clamp(anisotropic, 0, maxAnisotropicMode)));
    // The control shows what the engine reports and not what the store asked for, so the two agree
    // even if the engine settled on another value. The dropdowns below follow the same rule.
    showDropdown(anisotropicFilteringDropdown, static_cast<int>(graphics.current().anisotropicFiltering));
    applyBlendWeights(keys::read(store, keys::blendWeights));
    const int samples = keys::read(store, keys::antiAliasing);
    graphics.setAntiAliasing(samples);
    showDropdown(antiAliasingDropdown, indexOf(antiAliasingCounts, graphics.current().antiAliasing));
    graphics.setVSyncCount(keys::read(store, keys::vsync));
    showDropdown(VsyncDropdown, graphics.current().vSyncCount);
    graphics.setTextureLimit(keys::read(store, keys::textureQuality));
    showDropdown(textureQualityDropdown, graphics.current().textureLimit);
    if (store.hasKey(keys::shadowDistance.name)) {
        const int distance = keys::read(store, keys::shadowDistance);
        graphics.setShadowDistance(static_cast<float>(distance));
        showSlider(shadowDistanceSlider, static_cast<float>(distance));
    }
    // Stored values of 0, 1 and 2 ask for 0, 2 and 4 cascades, and the dropdown gets the engine's
    // count halved again.
    graphics.setShadowCascades(2 * keys::read(store, keys::shadowCascades));
    showDropdown(shadowCascadesDropdown, graphics.current().shadowCascades / 2);
    const int projection = std::clamp(keys::read(store, keys::shadowProjection), 0, maxShadowProjection);
    graphics.setShadowProjection(static_cast<crown::ShadowProjection>(projection));
    showDropdown(shadowProjectionDropdown, static_cast<int>(graphics.current().shadowProjection));
}

// Clamps the index before it reaches the array: 5 becomes 2 and asks for 4 weights, -1 becomes 0
// and asks for 1. Writing the store is left to SetBlendWeights, so that loading can use this
// without storing anything.
void Settings::applyBlendWeights(int index) {
    const int clamped = std::clamp(index, 0, static_cast<int>(blendWeightCounts.size()) - 1);
    world().graphics().setBlendWeights(blendWeightCounts[static_cast<size_t>(clamped)]);
    showDropdown(blendWeightsDropdown, indexOf(blendWeightCounts, world().graphics().current().blendWeights));
}

// Finds pages and menu by name even while hidden, then hides the menu and each page but the
// general one, which keeps the state the scene gave it.
void Settings::findPanels() {
    crown::World& w = world();
    generalPanel = w.findEvenHidden(generalPanelName);
    musicPanel = w.findEvenHidden(musicPanelName);
    lightingPanel = w.findEvenHidden(lightingPanelName);
    cameraPanel = w.findEvenHidden(cameraPanelName);
    show(musicPanel, false);
    show(lightingPanel, false);
    show(cameraPanel, false);
    // Replaces the reference the level before left in the static.
    settingsMenu = w.findEvenHidden(menuContentName);
    show(settingsMenu, false);
}

// ---- Opening, closing and the pages -------------------------------------------------------------------------

void Settings::openSettingsMenu() {
    // The test for an open menu protects the remembered time scale: a second call while the menu
    // is open would remember the 0 set by the first, and closing would leave the game standing
    // still.
    if (!multiplayer && !menuShown()) {
        // The start panel holds time still too: closing the menu there must not start the match under it.
        timeScaleBeforeMenu = world().time.timeScale;
        world().time.timeScale = 0;
    }
    show(settingsMenu, true);
}

void Settings::closeSettingsMenu() {
    // Must run before the menu is hidden, since it asks whether the menu is shown. Closing a menu
    // that is already closed then leaves the time scale alone instead of bringing back an old one.
    if (!multiplayer && menuShown()) world().time.timeScale = timeScaleBeforeMenu;
    show(settingsMenu, false);
}

// Compares the entities themselves, so exactly the given page is switched on; a page missing from
// the scene is passed over by show.
void Settings::showOnly(const crown::Ref<crown::Entity>& panel) {
    for (const crown::Ref<crown::Entity>* p : {&generalPanel, &musicPanel, &lightingPanel, &cameraPanel})
        show(*p, p->get() == panel.get());
}

void Settings::GeneralPanelActive() {
    showOnly(generalPanel);
}

void Settings::MusicPanelActive() {
    showOnly(musicPanel);
}

void Settings::LightningPanelActive() {
    showOnly(lightingPanel);
}

void Settings::CameraPanelActive() {
    showOnly(cameraPanel);
}

// ---- The graphics choices -----------------------------------------------------------------------------------

void Settings::SetQuality(int level) {
    crown::GraphicsSettings& graphics = world().graphics();
    // The level is stored as the engine reports it after the change. The individual choices must
    // follow, or the new level's presets would replace what the player picked while the store and
    // the controls still held the old values.
    graphics.setQualityLevel(level);
    keys::write(world().prefs(), keys::qualityLevel, graphics.qualityLevel());
    applyIndividualChoices();
}

void Settings::AntiAliasing(int option) {
    // Option 3 stores 8 samples. An option outside the list writes nothing, and the line after it
    // puts the stored count in force again.
    if (option >= 0 && option < static_cast<int>(antiAliasingCounts.size()))
        keys::write(world().prefs(), keys::antiAliasing, antiAliasingCounts[static_cast<size_t>(option)]);
    world().graphics().setAntiAliasing(keys::read(world().prefs(), keys::antiAliasing));
}

void Settings::VSync(int count) {
    crown::GraphicsSettings& graphics = world().graphics();
    // Set first, then stored from the engine's answer, so the store never holds a count the engine
    // did not take. The texture, anisotropic and shadow handlers keep the same order.
    graphics.setVSyncCount(count);
    keys::write(world().prefs(), keys::vsync, graphics.current().vSyncCount);
}

void Settings::TextureQuality(int mipsDropped) {
    crown::GraphicsSettings& graphics = world().graphics();
    graphics.setTextureLimit(mipsDropped);
    keys::write(world().prefs(), keys::textureQuality, graphics.current().textureLimit);
}

void Settings::SetBlendWeights(int index) {
    // Must come before the write, which turns the weights now in force back into an index.
    applyBlendWeights(index);
    keys::write(world().prefs(), keys::blendWeights,
                indexOf(blendWeightCounts, world().graphics().current().blendWeights));
}

void Settings::SetAnisotropicFiltering(int mode) {
    crown::GraphicsSettings& graphics = world().graphics();
    graphics.setAnisotropicFiltering(static_cast<crown::AnisotropicMode>(std::clamp(mode, 0, maxAnisotropicMode)));
    keys::write(world().prefs(), keys::anisotropicFiltering, static_cast<int>(graphics.current().anisotropicFiltering));
}

void Settings::SetShadowCascades(int index) {
    crown::GraphicsSettings& graphics = world().graphics();
    // Index 1 asks for 2 cascades and index 2 for 4; a negative index counts as 0. The store then
    // gets half of what the engine reports.
    graphics.setShadowCascades(2 * std::max(index, 0));
    keys::write(world().prefs(), keys::shadowCascades, graphics.current().shadowCascades / 2);
}

void Settings::SetShadowProjection(int projection) {
    crown::GraphicsSettings& graphics = world().graphics();
    graphics.setShadowProjection(static_cast<crown::ShadowProjection>(std::clamp(projection, 0, maxShadowProjection)));
    keys::write(world().prefs(), keys::shadowProjection, static_cast<int>(graphics.current().shadowProjection));
}

// ---- The sliders --------------------------------------------------------------------------------------------

void Settings::SetAmbientLight() {
    // The handler gets no argument and reads the slider itself, so without a slider there is
    // nothing to apply or store. The one value serves as red, green and blue, giving a neutral
    // grey.
    const crown::UiSlider* s = sliderOf(brightnessSlider);
    if (!s) return;
    const float grey = s->value;
    world().graphics().setAmbientLight({grey, grey, grey, 1});
    keys::write(world().prefs(), keys::ambientLight, grey);
}

void Settings::SetVolume() {
    const crown::UiSlider* s = sliderOf(volumeSlider);
    if (!s) return;
    world().audio().setMasterVolume(s->value);
    keys::write(world().prefs(), keys::volume, s->value);
}

// Overwrites the stored volume, so the earlier one is not remembered and silence lasts into the
// next level. The slider moves to 0 without notifying, which keeps SetVolume from running a second
// time.
void Settings::Mute() {
    world().audio().setMasterVolume(0);
    keys::write(world().prefs(), keys::volume, 0.0f);
    showSlider(volumeSlider, 0);
}

void Settings::SetShadowDistance() {
    const crown::UiSlider* s = sliderOf(shadowDistanceSlider);
    if (!s) return;
    // The engine gets the slider's exact value and the store its whole part: 45.7 is in force now,
    // and 45 is what a later start reads.
    world().graphics().setShadowDistance(s->value);
    keys::write(world().prefs(), keys::shadowDistance, static_cast<int>(s->value));
}

// ---- The camera ---------------------------------------------------------------------------------------------

namespace {

// Each camera value: its key, its slider and the camera's shared value it sets.
struct CameraSetting {
    // Rows are matched by the address of the key, not by its text.
    const keys::FloatKey* key;
    // A pointer to a member, so that one table serves whichever Settings component is at work.
    crown::Ref<crown::Entity> Settings::*slider;
    // Points at a static of CamController, so writing through it changes the camera's speed for
    // every user of that value, the phone's direction buttons among them.
    float* value;
};

// The one place that ties key, slider and value together: writeCameraDefaults and loadCamera walk
// it, so a new row gets its default and its loading from here, but still needs a line in
// clampStored and a handler.
const std::array<CameraSetting, 4> cameraSettings{{
    {&keys::camMoveSpeed, &Settings::camMoveSpeedSlider, &CamController::movespeed},
    {&keys::camZoomSpeed, &Settings::camZoomSpeedSlider, &CamController::zoomSpeed},
    {&keys::camMouseSensitivity, &Settings::camMouseSensitivitySlider, &CamController::mouseSensitivity},
    {&keys::camClampAngle, &Settings::camClampAngleSlider, &CamController::clampAngle},
}};

// Pass the key object from progressKeys itself; a copy has another address and would not be found.
// The callers here use keys listed in the table.
const CameraSetting& cameraSettingOf(const keys::FloatKey& key) {
    for (const CameraSetting& c : cameraSettings)
        if (c.key == &key) return c;
    return cameraSettings.front();
}

}  // namespace

// A level without a camera slider keeps the camera's value in force.
void Settings::writeCameraDefaults() {
    for (const CameraSetting& c : cameraSettings) {
        const crown::UiSlider* s = sliderOf(this->*c.slider);
        keys::write(world().prefs(), *c.key, s ? s->value : *c.value);
    }
}

// Needs resetStore and clampStored to have run, because each value goes into the camera as it is
// read.
void Settings::loadCamera() {
    for (const CameraSetting& c : cameraSettings) {
        const float value = keys::read(world().prefs(), *c.key);
        applyCamera(*c.key, value);
        showSlider(this->*c.slider, value);
    }
}

// Shared by the four camera handlers below. The value takes effect at once and is stored
// unchanged; without a slider neither happens.
void Settings::storeCamera(const keys::FloatKey& key, const crown::Ref<crown::Entity>& slider) {
    const crown::UiSlider* s = sliderOf(slider);
    if (!s) return;
    applyCamera(key, s->value);
    keys::write(world().prefs(), key, s->value);
}

void Settings::applyCamera(const keys::FloatKey& key, float value) {
    *cameraSettingOf(key).value = value;
}

// This and the next three handlers differ in the key and slider they pass, and the two must belong
// to the same table row, or one control would change another's setting.
void Settings::SetCamMoveSpeed() {
    storeCamera(keys::camMoveSpeed, camMoveSpeedSlider);
}

void Settings::SetCamZoomSpeed() {
    storeCamera(keys::camZoomSpeed, camZoomSpeedSlider);
}

void Settings::SetCamMouseSensitivity() {
    storeCamera(keys::camMouseSensitivity, camMouseSensitivitySlider);
}

void Settings::SetCamClampAngle() {
    storeCamera(keys::camClampAngle, camClampAngleSlider);
}
