#pragma once
// The quit menu ("quit"): quit, back to the main menu, or the store pages of the game and the maker's other
// products. The back key does nothing here.
#include <string>

#include "menus/MenuScreen.h"

class quitmenu : public MenuScreen {
    CROWN_COMPONENT(quitmenu)
public:
    void update() override;

protected:
    float loadLevelSeconds() const override { return 0.5f; }
    void buttonTapped(const std::string& name) override;
};
