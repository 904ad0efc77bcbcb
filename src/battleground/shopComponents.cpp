/*
 * Registers the shop's two component classes by calling classOf for each.
 */
#include "battleground/shopComponents.h"

#include "battleground/Shop.h"
#include "battleground/buttonStats.h"

namespace crown {

void registerShopComponents() {
    classOf<Shop>();
    classOf<buttonStats>();
}

}  // namespace crown
