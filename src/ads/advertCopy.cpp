/*
 * Passes the engine one fixed set of texts for the adverts it simulates; nothing here depends on
 * settings or a world.
 */
#include "ads/advertCopy.h"

#include "platform/ads/simulatedAdServices.h"

namespace crown {

void registerAdvertCopy() {
    registerAdCopy({
        .bannerText = "Crownmarch: take every base of the realm",
        .cardTitle = "Crownmarch",
        .interstitialText = "Two campaigns of ten levels: can you hold them all?",
        .videoText = "Seventeen castle battles wait on the battle ground",
        .testBadge = "Test advert",
    });
}

}  // namespace crown
