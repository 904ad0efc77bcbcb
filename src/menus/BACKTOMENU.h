#pragma once
// The back key returns to the main menu from the scene that holds this component.
#include <string>

#include "platform/core/component.h"

class BACKTOMENU : public crown::Component {
    CROWN_COMPONENT(BACKTOMENU)
public:
    std::string menuTapSfx;

    void update() override;

    crown::Routine quitLevel(std::string level);
    void playSfx(std::string sfx);
};
