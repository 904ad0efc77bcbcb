#pragma once
// The mode selection ("onoffselect"): the online duel or the numbered levels. The back key returns to the
// main menu.
#include <string>

#include "menus/MenuScreen.h"

class ONOFFSELECT : public MenuScreen {
    CROWN_COMPONENT(ONOFFSELECT)
public:
    void update() override;

protected:
    float loadLevelSeconds() const override { return 2.5f; }
    void buttonTapped(const std::string& name) override;
};
