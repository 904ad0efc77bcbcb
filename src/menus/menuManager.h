#pragma once
// The main menu ("menu"): mode selection, the store, the maker's and the privacy pages, and sharing the game.
// The back key goes to the quit menu.
#include <string>

#include "menus/MenuScreen.h"

class menuManager : public MenuScreen {
    CROWN_COMPONENT(menuManager)
public:
    void awake() override;
    void update() override;

    crown::Routine ShareAndroidText();
    void OnAndroidTextSharingClick();

protected:
    float loadLevelSeconds() const override { return 2.5f; }
    void buttonTapped(const std::string& name) override;

private:
    std::string subject = "Subject text";
    std::string body;
};
