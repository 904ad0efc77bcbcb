/*
 * Registers both advert component classes, the journal's run hook and report section, and the
 * simulated adverts' texts.
 */
#include "ads/adComponents.h"

#include "ads/ReelAdsInitializer.h"
#include "ads/ReklamScript.h"
#include "ads/advertCopy.h"
#include "ads/advertJournal.h"

namespace crown {

void registerAdComponents() {
    classOf<ReklamScript>();
    classOf<ReelAdsInitializer>();
    advertJournal::registerReport();
    registerAdvertCopy();
}

}  // namespace crown
