#pragma once
// The duel's phone controls, on the entity "Mobile multiplayer": four buttons move the camera while held, one
// switches deploying on and off, one switches what a tap does in selection mode. The panel shows only while the
// duel is being played.
#include <string>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"

class CastleMultiplayer;
class GameUI;
class InitializeGame;

class MobileMultiplayer : public crown::Component {
    CROWN_COMPONENT(MobileMultiplayer)
public:
    // Shared by the whole game for the life of the process; a scene load never resets them.
    static bool camEnabled;         // camera gestures are allowed
    static bool deployMode;         // a tap on the field deploys a soldier
    static bool selectionModeMove;  // in selection mode a tap orders a move instead of starting a rectangle

    // The sprites of the selection switch in move mode and in select mode; set in the template.
    std::string moveUnits;
    std::string selectUnits;

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    // Bound to the camera buttons' press and release: "right", "left", "up" or "down".
    void MoveCameraButtonDown(std::string direction);
    void MoveCameraButtonUp(std::string direction);
    void ToggleDeployMode();
    void SwitchSelectionMode();

    // Back to how the game starts: deploying, no move mode, camera gestures on.
    static void resetSharedFlags();

    bool isHeld(const std::string& direction) const;

private:
    bool moveRight = false;
    bool moveLeft = false;
    bool moveUp = false;
    bool moveDown = false;
    crown::Ref<crown::Entity> buttons;
    crown::Ref<crown::Entity> switchSelectionModeButton;
    crown::Ref<CastleMultiplayer> localCastle;
    crown::Ref<InitializeGame> gameInitializer;
    crown::Ref<GameUI> gameUI;
    // The battle ground's camera flag as the duel found it: the camera controller reads that flag, so the duel's
    // drives it while the panel lives and gives it back afterwards.
    bool battleGroundCamEnabled = true;

    bool* heldFlag(const std::string& direction);
    void moveCamera();
    void showButtons();
};
