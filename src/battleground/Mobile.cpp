/*
 * Turns the phone's on-screen buttons into camera movement and tap modes. The direction buttons'
 * press and release events set and clear held flags, and each tick reads these flags to move the
 * camera, then shows or hides the controls by the state of the match and the menus. The mode
 * switches are static and outlast a level, so creation paints the buttons from them instead of
 * resetting them.
 */
#include "battleground/Mobile.h"

#include "battleground/CamController.h"
#include "battleground/CharacterManager.h"
#include "battleground/Manager.h"
#include "battleground/Settings.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/ui/uiComponents.h"

bool Mobile::camEnabled = true;
bool Mobile::deployMode = true;
bool Mobile::selectionModeMove = false;

namespace {

constexpr std::string_view deployButtonName = "Deploy units button";

// Asks for the whole chain of parents, so a panel inside a hidden parent does not count as shown.
bool shown(const crown::Ref<crown::Entity>& e) {
    return e && e->activeInHierarchy();
}

void setSprite(crown::Entity* e, const std::string& sprite) {
    if (auto* image = e ? e->get<crown::UiImage>() : nullptr) image->sprite = sprite;
}

}  // namespace

void Mobile::declare(crown::ClassBuilder<Mobile>& b) {
    b.field("moveUnits", &Mobile::moveUnits)
        .field("selectUnits", &Mobile::selectUnits)
        .method("moveCameraButtonDown", &Mobile::moveCameraButtonDown)
        .method("moveCameraButtonUp", &Mobile::moveCameraButtonUp)
        .method("toggleDeployMode", &Mobile::toggleDeployMode)
        .method("switchSelectionMode", &Mobile::switchSelectionMode);
}

void Mobile::awake() {
    // Must be found before the sprite is set below; setSprite does nothing on an empty reference.
    switchSelectionModeButton = world().findEvenHidden("Switch selection mode button");
    buttons = world().findEvenHidden("Buttons");
    // The modes outlive the level before; the switches show them as they are.
    tintDeployButton();
    setSprite(switchSelectionModeButton.get(), selectionModeMove ? moveUnits : selectUnits);
}

void Mobile::tintDeployButton() {
    crown::Entity* deployButton = world().findEvenHidden(deployButtonName);
    if (auto* image = deployButton ? deployButton->get<crown::UiImage>() : nullptr)
        image->color = deployMode ? crown::Color::red() : crown::Color::white();
}

void Mobile::update() {
    moveCamera();
    showButtons();
}

// Opposite buttons held together cancel out.
void Mobile::moveCamera() {
    crown::Camera* camera = world().mainCamera();
    if (!camera) return;
    crown::Entity& eye = camera->entity();
    // At a movespeed of 10, a tick of 0.02 seconds moves the camera 0.2 units. While the time
    // scale is 0 the step is 0 too, so held buttons do nothing.
    const float step = world().time.deltaTime * CamController::movespeed;
    // Steps along the camera's own right and up axes are summed first and applied as one move, so
    // two neighbouring buttons give a diagonal.
    crown::Vec3 offset{};
    if (moveLeft) offset = offset - eye.right() * step;
    if (moveRight) offset = offset + eye.right() * step;
    if (moveUp) offset = offset + eye.up() * step;
    if (moveDown) offset = offset - eye.up() * step;
    if (offset.x != 0 || offset.y != 0 || offset.z != 0) eye.translate(offset);
}

// The controls stand over the match only: not over the start panel, the result panels or the settings menu.
void Mobile::showButtons() {
    if (!buttons) return;
    const bool show = !shown(Manager::StartMenu) && !Manager::victory && !Manager::gameOver && !Settings::menuShown();
    // Switches the panel only on a change, not on every tick.
    if (buttons->activeSelf() != show) buttons->setActive(show);
}

// Gives null for an unknown direction, and both button handlers then ignore the event.
bool* Mobile::heldFlag(const std::string& direction) {
    if (direction == "right") return &moveRight;
    if (direction == "left") return &moveLeft;
    if (direction == "up") return &moveUp;
    if (direction == "down") return &moveDown;
    return nullptr;
}

void Mobile::moveCameraButtonDown(std::string direction) {
    if (bool* held = heldFlag(direction)) *held = true;
}

void Mobile::moveCameraButtonUp(std::string direction) {
    if (bool* held = heldFlag(direction)) *held = false;
}

void Mobile::toggleDeployMode() {
    deployMode = !deployMode;
    tintDeployButton();
    // selectCharacters is called only while selection mode is on, since the aim here is to leave
    // that mode, not to enter it.
    if (deployMode) {
        // Deploying and selecting exclude each other on a phone.
        if (CharacterManager::selectionMode)
            if (crown::Entity* manager = world().find("Manager"))
                if (auto* characters = manager->get<CharacterManager>()) characters->selectCharacters();
    } else {
        camEnabled = true;
    }
}

void Mobile::switchSelectionMode() {
    selectionModeMove = !selectionModeMove;
    // The sprite is chosen after the flip, so the button shows the mode now in force.
    setSprite(switchSelectionModeButton.get(), selectionModeMove ? moveUnits : selectUnits);
}
