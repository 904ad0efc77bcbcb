/*
 * Calls classOf for each progress component and then adds the report section; a new component in
 * this folder needs its own line here to be registered with them.
 */
#include "progress/progressComponents.h"

#include "progress/bestTimeText.h"
#include "progress/progressReport.h"
#include "progress/rankManager.h"
#include "progress/winPlane.h"
#include "progress/winPlaneLayout.h"
#include "progress/xpBarScaler.h"

namespace crown {

void registerProgressComponents() {
    classOf<rankManager>();
    classOf<xpBarScaler>();
    classOf<winPlane>();
    classOf<winPlaneLayout>();
    classOf<bestTimeText>();
    registerProgressReport();
}

}  // namespace crown
