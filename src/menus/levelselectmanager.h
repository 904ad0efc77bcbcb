#pragma once
// The level selection ("levelselect"): a tap on a level button loads its level half a second later, with the
// banner hidden and a video advert; "multiplayer" goes to the online duel; the back key returns to the main
// menu. A locked level's cover lies in front of its button and takes the tap; the menu refuses a locked level
// by itself as well.
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/math/vec.h"
#include "platform/physics/physics.h"

namespace crown {
class Entity;
}

class levelselectmanager : public crown::Component {
    CROWN_COMPONENT(levelselectmanager)
public:
    std::string menuTapSfx;

    void awake() override;
    void start() override;
    void update() override;

    void inputManager();
    crown::Routine loadLevel(std::string level);
    crown::Routine quitLevel(std::string level);
    void playSfx(std::string sfx);
    // The back button's operation: the same return to the main menu as the back key.
    void backToMenu();

    // The level (1 to 17) of a level button's name ("MenuButton_05" is 5), or 0 for any other name.
    static int levelOfButton(std::string_view name);
    // The scene of a level: "scene" and its number, without a leading zero.
    static std::string sceneOfLevel(int level);

private:
    void buttonTapped(const std::string& name);
    void startLoad(std::string level);

    crown::Ref<crown::Entity> objectTapped;
    crown::RaycastHit hitInfo;
    crown::Ray ray;
    // A load is under way: further taps wait for it, so one tap, however repeated, is one load.
    bool loading = false;
    // The tapped button's own scale, put back when its scene turns out not to be in the build.
    crown::Ref<crown::Entity> pressedButton;
    crown::Vec3 pressedFrom{};
};
