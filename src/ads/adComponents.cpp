#include "ads/adComponents.h"

#include "ads/ReelAdsInitializer.h"
#include "ads/ReklamScript.h"

namespace crown {

void registerAdComponents() {
    classOf<ReklamScript>();
    classOf<ReelAdsInitializer>();
}

}  // namespace crown
