#pragma once
// Freezes the game while its entity is active: levels use it for panels that must stop the battle.
#include "platform/core/component.h"

class Timestop : public crown::Component {
    CROWN_COMPONENT(Timestop)
public:
    void update() override;
};
