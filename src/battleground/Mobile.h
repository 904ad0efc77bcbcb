#pragma once
// The phone control panel, on the entity "Mobile"; a level that holds it uses the phone scheme. Four direction
// buttons move the camera while they are held, and two switches tell a tap on the field whether it deploys,
// draws a selection rectangle or orders the selected soldiers to move.
#include <string>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"

class Mobile : public crown::Component {
    CROWN_COMPONENT(Mobile)
public:
    // Shared by the whole game and kept from level to level.
    // Camera gestures are allowed.
    static bool camEnabled;
    // A tap on the ground deploys a unit.
    static bool deployMode;
    // In selection mode a tap orders the selected soldiers to move instead of starting a selection rectangle.
    static bool selectionModeMove;

    // A direction button is held.
    bool moveRight = false;
    bool moveLeft = false;
    bool moveUp = false;
    bool moveDown = false;
    // The panel of phone controls ("Buttons") and the switch of the selection mode, found when created.
    crown::Ref<crown::Entity> buttons;
    crown::Ref<crown::Entity> switchSelectionModeButton;
    // What the switch shows: ordering a move, or drawing a selection rectangle. Set in the scene.
    std::string moveUnits;
    std::string selectUnits;

    void awake() override;
    void update() override;

    // Bound to the direction buttons' press and release: "right", "left", "up" or "down".
    void moveCameraButtonDown(std::string direction);
    void moveCameraButtonUp(std::string direction);
    // Flips deploy mode; turning it on ends selection mode, turning it off gives the camera back its gestures.
    void toggleDeployMode();
    // Flips what a tap does in selection mode: order a move or draw a rectangle.
    void switchSelectionMode();

private:
    bool* heldFlag(const std::string& direction);
    void moveCamera();
    void showButtons();
    // Red while deploy mode is on.
    void tintDeployButton();
};
