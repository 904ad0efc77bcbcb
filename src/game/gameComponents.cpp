#include "game/gameComponents.h"

#include "campaign/campaignComponents.h"
#include "platform/core/platformComponents.h"

namespace crown {

void registerGameComponents() {
    registerPlatformComponents();
    registerCampaignComponents();
}

}  // namespace crown
