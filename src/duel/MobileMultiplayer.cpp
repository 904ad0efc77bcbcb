/*
 * Turns the duel's on-screen buttons into camera movement and into the shared flags for deploying
 * and selecting. A press or release only records which directions are held; the per-frame update
 * then moves the camera, passes the duel's camera flag on to the battle ground's and decides
 * whether the panel is visible. The flags are static and outlive the component, while the battle
 * ground's own flag is saved in awake and restored in onDestroy.
 */
#include "duel/MobileMultiplayer.h"

#include "battleground/CamController.h"
#include "battleground/Mobile.h"
#include "battleground/Settings.h"
#include "duel/CastleMultiplayer.h"
#include "duel/GameUI.h"
#include "duel/InitializeGame.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/ui/uiComponents.h"

bool MobileMultiplayer::camEnabled = true;
bool MobileMultiplayer::deployMode = true;
bool MobileMultiplayer::selectionModeMove = false;

namespace {

constexpr std::string_view deployButtonName = "Deploy units button";
constexpr std::string_view switchButtonName = "Switch selection mode button";
constexpr std::string_view buttonsName = "Buttons";

// A null entity or one without a UiImage is left alone.
void setImage(crown::Entity* e, const std::string& sprite) {
    if (auto* image = e ? e->get<crown::UiImage>() : nullptr) image->sprite = sprite;
}

}  // namespace

void MobileMultiplayer::declare(crown::ClassBuilder<MobileMultiplayer>& b) {
    b.field("moveUnits", &MobileMultiplayer::moveUnits)
        .field("selectUnits", &MobileMultiplayer::selectUnits)
        .method("MoveCameraButtonDown", &MobileMultiplayer::MoveCameraButtonDown)
        .method("MoveCameraButtonUp", &MobileMultiplayer::MoveCameraButtonUp)
        .method("ToggleDeployMode", &MobileMultiplayer::ToggleDeployMode)
        .method("SwitchSelectionMode", &MobileMultiplayer::SwitchSelectionMode);
}

// These values repeat the initialisers at the top, so a change to one set belongs in the other
// too.
void MobileMultiplayer::resetSharedFlags() {
    camEnabled = true;
    deployMode = true;
    selectionModeMove = false;
}

// Saved here because the first update overwrites the flag; read any later, it would hold the
// duel's value and onDestroy would restore the wrong one.
void MobileMultiplayer::awake() {
    battleGroundCamEnabled = Mobile::camEnabled;
}

void MobileMultiplayer::start() {
    // The lookup includes hidden entities because showButtons may have the panel switched off.
    switchSelectionModeButton = world().findEvenHidden(switchButtonName);
    buttons = world().findEvenHidden(buttonsName);
    if (crown::Entity* castle = CastleMultiplayer::LocalCastle.get()) localCastle = castle->get<CastleMultiplayer>();
    gameInitializer = world().findComponent<InitializeGame>();
    gameUI = world().findComponent<GameUI>();
}

void MobileMultiplayer::onDestroy() {
    Mobile::camEnabled = battleGroundCamEnabled;
}

void MobileMultiplayer::update() {
    // Written every frame, so a change to the duel's flag takes effect at the next update, and a
    // value set directly on Mobile lasts no longer than that.
    Mobile::camEnabled = camEnabled;
    moveCamera();
    showButtons();
}

// Opposite buttons held together cancel out; two neighbours move the camera diagonally.
void MobileMultiplayer::moveCamera() {
    crown::Camera* camera = world().mainCamera();
    if (!camera) return;
    crown::Entity& eye = camera->entity();
    // Scaling by the frame time keeps the speed independent of the frame rate: at a movespeed of
    // 10, a frame of 0.02 s gives a step of 0.2.
    const float step = CamController::movespeed * world().time.deltaTime;
    crown::Vec3 offset{};
    if (moveLeft) offset = offset - eye.right() * step;
    if (moveRight) offset = offset + eye.right() * step;
    if (moveUp) offset = offset + eye.up() * step;
    if (moveDown) offset = offset - eye.up() * step;
    if (offset.x != 0 || offset.y != 0 || offset.z != 0) eye.translate(offset);
}

// The controls stand over the play only: not under the start banner, the settings menu or the results panel.
void MobileMultiplayer::showButtons() {
    if (!buttons) return;
    const crown::Entity* banner = gameInitializer ? gameInitializer->startUI.get() : nullptr;
    const crown::Entity* panel = gameUI ? gameUI->gamePanel.get() : nullptr;
    // A missing banner does not hold the controls back, but a missing game panel keeps them
    // hidden.
    const bool show =
        !Settings::menuShown() && !(banner && banner->activeInHierarchy()) && panel && panel->activeInHierarchy();
    if (buttons->activeSelf() != show) buttons->setActive(show);
}

// Gives press and release one shared mapping from word to flag. An unknown word yields null, which
// both callers ignore; isHeld repeats the same four words and has to stay in step.
bool* MobileMultiplayer::heldFlag(const std::string& direction) {
    if (direction == "right") return &moveRight;
    if (direction == "left") return &moveLeft;
    if (direction == "up") return &moveUp;
    if (direction == "down") return &moveDown;
    return nullptr;
}

bool MobileMultiplayer::isHeld(const std::string& direction) const {
    if (direction == "right") return moveRight;
    if (direction == "left") return moveLeft;
    if (direction == "up") return moveUp;
    if (direction == "down") return moveDown;
    return false;
}

void MobileMultiplayer::MoveCameraButtonDown(std::string direction) {
    if (bool* held = heldFlag(direction)) *held = true;
}

void MobileMultiplayer::MoveCameraButtonUp(std::string direction) {
    if (bool* held = heldFlag(direction)) *held = false;
}

// The button is red while deploying is on and white while it is off. Switching deploying on ends a
// running selection mode; switching it off leaves selection as it is.
void MobileMultiplayer::ToggleDeployMode() {
    deployMode = !deployMode;
    crown::Entity* deployButton = world().findEvenHidden(deployButtonName);
    if (auto* image = deployButton ? deployButton->get<crown::UiImage>() : nullptr)
        image->color = deployMode ? crown::Color::red() : crown::Color::white();
    // Deploying and selecting exclude each other on a phone.
    if (deployMode && localCastle && localCastle->selectionMode) localCastle->ChangeSelectionMode();
}

// The sprite shows the mode now in force: the first tap after a reset turns move mode on and shows
// moveUnits.
void MobileMultiplayer::SwitchSelectionMode() {
    selectionModeMove = !selectionModeMove;
    setImage(switchSelectionModeButton.get(), selectionModeMove ? moveUnits : selectUnits);
}
