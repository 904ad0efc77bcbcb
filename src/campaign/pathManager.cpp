#include "campaign/pathManager.h"

// The level-wide path rules live with the registry, which sees every base and path at once.
void pathManager::declare(crown::ClassBuilder<pathManager>& b) {
    b.field("fromNodeID", &pathManager::fromNodeID)
        .field("toNodeID", &pathManager::toNodeID)
        .field("waypoints", &pathManager::waypoints)
        .field("reverseMode", &pathManager::reverseMode);
}
