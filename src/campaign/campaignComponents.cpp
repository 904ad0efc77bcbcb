#include "campaign/campaignComponents.h"

#include "campaign/baseManager.h"
#include "campaign/gameManager.h"
#include "campaign/globalTouchManager.h"
#include "campaign/pathManager.h"
#include "campaign/sceneGraph.h"
#include "campaign/troopMover.h"

namespace crown {

void registerCampaignComponents() {
    classOf<sceneGraph>();
    classOf<pathManager>();
    classOf<baseManager>();
    classOf<troopMover>();
    classOf<globalTouchManager>();
    classOf<gameManager>();
}

}  // namespace crown
