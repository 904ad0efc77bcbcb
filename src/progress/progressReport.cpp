/*
 * Registers a writer that copies the outcome winPlane keeps for the whole run into the report, and
 * writes nothing while no panel has finished its results. A run-start hook clears that outcome, so
 * a run never reports the match of an earlier one.
 */
#include "progress/progressReport.h"

#include "platform/run/runReport.h"
#include "progress/winPlane.h"

namespace crown {
namespace {

void writeResults(World&, ReportWriter& out) {
    const winPlane::Outcome& o = winPlane::lastOutcomeOfRun();
    if (!o.shown) return;
    out.addString("scene", o.scene);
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
    registerRunStartHook("results", [] { winPlane::forgetRunOutcome(); });
}

}  // namespace crown
