#include "progress/progressReport.h"

#include "platform/backend/headless/headlessRunner.h"
#include "progress/winPlane.h"

namespace crown {
namespace {

void writeResults(World& world, ReportWriter& out) {
    const winPlane* panel = world.findComponent<winPlane>();
    if (!panel || !panel->lastOutcome().shown) return;
    const winPlane::Outcome& o = panel->lastOutcome();
    out.addString("scene", world.activeSceneName());
    out.addString("result", o.win ? "WIN" : "LOSE");
    out.addBool("saved", o.saved);
    out.addInteger("durationSeconds", o.durationSeconds);
    out.addNumber("moneyCollected", o.money);
    out.addInteger("experienceGained", o.experience);
    out.addBool("newRecord", o.newRecord);
    out.addBool("goldBadge", o.goldBadge);
}

}  // namespace

void registerProgressReport() {
    registerReportSection("results", writeResults);
}

}  // namespace crown
