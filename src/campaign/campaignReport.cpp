#include "campaign/campaignReport.h"

#include "campaign/gameManager.h"
#include "platform/run/runReport.h"

namespace crown {
namespace {

// The statistics are shared values that outlive their level: they belong to the newest match of the run,
// also when the run has moved on to a menu.
void writeMatch(World&, ReportWriter& out) {
    if (gameManager::matchScene.empty()) return;
    out.addString("scene", gameManager::matchScene);
    out.addString("winOrLose", gameManager::winOrLose);
    out.addBool("GameIsFinished", gameManager::GameIsFinished);
    out.addNumber("gameFinishTime", gameManager::gameFinishTime);
    out.addBool("enemyLost", gameManager::enemyLost);
    out.addBool("outlanderLost", gameManager::outlanderLost);
    out.addInteger("unitLost", gameManager::unitLost);
    out.addInteger("unitDestroyed", gameManager::unitDestroyed);
    out.addInteger("baseCaptured", gameManager::baseCaptured);
    out.addInteger("baseLost", gameManager::baseLost);
    out.addInteger("successfullRetreat", gameManager::successfullRetreat);
}

}  // namespace

void registerCampaignReport() {
    registerReportSection("campaign", writeMatch);
    registerRunStartHook("campaign", [] { gameManager::matchScene.clear(); });
}

}  // namespace crown
