#pragma once
// The settings menu of a level: the player's graphics, sound and camera choices, kept in the preference store,
// applied to the engine when the level starts and whenever a control changes; a single-player level stands
// still while the menu is open.
#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "progress/progressKeys.h"

class Settings : public crown::Component {
    CROWN_COMPONENT(Settings)
public:
    // The online duel cannot pause: opening and closing the menu leave the time scale alone.
    bool multiplayer = false;
    // A development switch: clears the whole preference store when the level starts.
    bool deleteSavedKeys = false;

    // The menu's dropdowns (entities carrying a UiDropdown).
    crown::Ref<crown::Entity> qualityDropdown;
    crown::Ref<crown::Entity> antiAliasingDropdown;
    crown::Ref<crown::Entity> VsyncDropdown;
    crown::Ref<crown::Entity> textureQualityDropdown;
    crown::Ref<crown::Entity> blendWeightsDropdown;
    crown::Ref<crown::Entity> anisotropicFilteringDropdown;
    crown::Ref<crown::Entity> shadowCascadesDropdown;
    crown::Ref<crown::Entity> shadowProjectionDropdown;

    // The menu's sliders (entities carrying a UiSlider); their values as placed in the scene are the defaults.
    crown::Ref<crown::Entity> brightnessSlider;
    crown::Ref<crown::Entity> volumeSlider;
    crown::Ref<crown::Entity> shadowDistanceSlider;
    crown::Ref<crown::Entity> camMoveSpeedSlider;
    crown::Ref<crown::Entity> camZoomSpeedSlider;
    crown::Ref<crown::Entity> camMouseSensitivitySlider;
    crown::Ref<crown::Entity> camClampAngleSlider;

    // The four pages of the menu, found by name on the first tick.
    crown::Ref<crown::Entity> generalPanel;
    crown::Ref<crown::Entity> musicPanel;
    crown::Ref<crown::Entity> lightingPanel;
    crown::Ref<crown::Entity> cameraPanel;

    // Shared by the whole game: the entity "Settings menu content", the menu itself.
    static crown::Ref<crown::Entity> settingsMenu;
    // The menu exists and is shown: the match screen and the phone panel give way to it.
    static bool menuShown();

    void start() override;

    // Bound to the menu's controls.
    void openSettingsMenu();
    void closeSettingsMenu();
    void GeneralPanelActive();
    void MusicPanelActive();
    void LightningPanelActive();
    void CameraPanelActive();
    void SetQuality(int level);
    void AntiAliasing(int option);
    void VSync(int count);
    void TextureQuality(int mipsDropped);
    void SetBlendWeights(int index);
    void SetAnisotropicFiltering(int mode);
    void SetShadowCascades(int index);
    void SetShadowProjection(int projection);
    void SetAmbientLight();
    void SetVolume();
    void Mute();
    void SetShadowDistance();
    void SetCamMoveSpeed();
    void SetCamZoomSpeed();
    void SetCamMouseSensitivity();
    void SetCamClampAngle();
    // Writes the current settings (the engine's and the sliders' as placed) as the stored ones.
    void DeleteSavedKeys();

private:
    void resetStore();
    void clampStored();
    void loadCamera();
    void applyStored();
    void applyIndividualChoices();
    void applyBlendWeights(int index);
    void findPanels();
    void showOnly(const crown::Ref<crown::Entity>& panel);
    void writeCameraDefaults();
    void storeCamera(const progressKeys::FloatKey& key, const crown::Ref<crown::Entity>& slider);
    void applyCamera(const progressKeys::FloatKey& key, float value);

    // What the menu stopped when it opened, given back when it closes.
    float timeScaleBeforeMenu = 1;
};
