#pragma once
// The pause menu of a level: the back key pauses the game and shows the panel, whose buttons resume, replay,
// go to the level selection or go home.
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace crown {
class Entity;
}

class levelmenu : public crown::Component {
    CROWN_COMPONENT(levelmenu)
public:
    crown::Ref<crown::Entity> pausemenu;

    void update() override;

    // Bound to the pause panel's buttons. None resets the time scale: the scene a load brings starts running.
    void home();
    void replay();
    void nextlevel();
    void gameContinue();
};
