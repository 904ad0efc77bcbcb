#include "menus/levelSelectReport.h"

#include <string>

#include "menus/MenuLevelLock.h"
#include "platform/run/runReport.h"

namespace crown {
namespace {

// The covers outlive their scene in the record, so a run that went on into a level still tells what the level
// selection showed before it.
void writeLevelSelect(World&, ReportWriter& out) {
    const MenuLevelLock::Shown& shown = MenuLevelLock::lastShown;
    if (shown.visits == 0) return;
    out.addInteger("visits", shown.visits);
    ReportWriter& covers = out.addObject("covers");
    for (int level = 2; level <= MenuLevelLock::levelCount; ++level)
        if (shown.coverSet[level]) covers.addBool(std::to_string(level), shown.cover[level]);
}

}  // namespace

void registerLevelSelectReport() {
    registerReportSection("levelselect", writeLevelSelect);
    registerRunStartHook("levelselect", [] { MenuLevelLock::lastShown = {}; });
}

}  // namespace crown
