#include "game/gameComponents.h"

#include "campaign/campaignBot.h"
#include "campaign/campaignComponents.h"
#include "campaign/campaignReport.h"
#include "platform/core/platformComponents.h"

namespace crown {

void registerGameComponents() {
    registerPlatformComponents();
    registerCampaignComponents();
    registerCampaignBot();
    registerCampaignReport();
}

}  // namespace crown
