#include "campaign/troopMover.h"

void troopMover::declare(crown::ClassBuilder<troopMover>& b) {
    b.field("destination", &troopMover::destination)
        .field("startPoint", &troopMover::startPoint)
        .field("pathToFollow", &troopMover::pathToFollow)
        .field("waypoints", &troopMover::waypoints)
        .field("speed", &troopMover::speed)
        .field("troopPower", &troopMover::troopPower)
        .field("troopAlliance", &troopMover::troopAlliance, {"player", "enemy", "outlander"})
        .field("troopAppliance", &troopMover::troopAppliance, {"ground", "aerial"})
        .field("troopNumberIndicator", &troopMover::troopNumberIndicator)
        .field("troopBody", &troopMover::troopBody)
        .field("rotationDummy", &troopMover::rotationDummy)
        .field("smokeFX", &troopMover::smokeFX)
        .field("trailFX_L", &troopMover::trailFX_L)
        .field("trailFX_R", &troopMover::trailFX_R)
        .field("baseCaptureFx", &troopMover::baseCaptureFx)
        .field("retreatFX", &troopMover::retreatFX)
        .field("troopMaterials", &troopMover::troopMaterials);
}
