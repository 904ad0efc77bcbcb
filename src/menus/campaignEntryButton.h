#pragma once
// The way into the campaign: a button of the main menu that opens the first campaign's level menu, pressed
// flat and faded like the menu's other buttons.
#include <string>

#include "platform/core/component.h"
#include "platform/math/vec.h"
#include "platform/physics/physics.h"

class campaignEntryButton : public crown::Component {
    CROWN_COMPONENT(campaignEntryButton)
public:
    std::string campaignMenu = "CampaignOne_Menu";
    std::string menuTapSfx;
    // As long as the menu's other buttons take, so every way out of the menu feels the same.
    float loadSeconds = 2.5f;

    void update() override;

    crown::Routine openCampaign();

private:
    bool opening = false;
    crown::Vec3 authoredScale{};
    crown::RaycastHit hitInfo;
    crown::Ray ray;
};
