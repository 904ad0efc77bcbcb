/*
 * Forwards a soldier's requests to a CastleMultiplayer controller, found on the part's parent, the
 * given castle or the local castle; without a controller a call does nothing.
 */
#include "duel/castleCalls.h"

#include "duel/CastleMultiplayer.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"

namespace duelCastle {

void attackCastle(crown::Entity& part, float damage) {
    if (crown::Entity* castle = part.parent())
        if (auto* controller = castle->get<CastleMultiplayer>()) controller->AttackCastle(&part, damage);
}

void destroyUnit(crown::Entity& castle, crown::Entity& unit, const std::string& unitType,
                 const crown::TemplateRef& dieEffect) {
    if (auto* controller = castle.get<CastleMultiplayer>()) controller->DestroyUnit(&unit, unitType, dieEffect);
}

void spawnSkeleton(crown::World& world, crown::Vec3 point, bool local) {
    (void)world;
    // Null when this device has no castle. The -1 is the same index as skeletonTroop in Unit.cpp.
    if (crown::Entity* own = CastleMultiplayer::LocalCastle.get())
        if (auto* controller = own->get<CastleMultiplayer>()) controller->SpawnUnit(point, local, -1);
}

}  // namespace duelCastle
