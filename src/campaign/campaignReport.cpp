#include "campaign/campaignReport.h"

#include "campaign/gameManager.h"
#include "platform/backend/headless/headlessRunner.h"

namespace crown {
namespace {

bool hasMonitor(const World& world) {
    for (const auto& e : world.allEntities())
        if (!e->isDestroyed() && e->get<gameManager>()) return true;
    return false;
}

// The statistics are shared values that outlive their level; without a monitor they belong to no match here.
void writeMatch(World& world, ReportWriter& out) {
    if (!hasMonitor(world)) return;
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
}

}  // namespace crown
