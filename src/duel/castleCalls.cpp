#include "duel/castleCalls.h"

#include "platform/core/entity.h"
#include "platform/core/world.h"

namespace duelCastle {

// The castle controller is not part of the game yet: until it is, a soldier's calls reach no castle.
void attackCastle(crown::Entity& part, float damage) {
    (void)part;
    (void)damage;
}

void destroyUnit(crown::Entity& castle, crown::Entity& unit, const std::string& unitType,
                 const crown::TemplateRef& dieEffect) {
    (void)castle;
    (void)unit;
    (void)unitType;
    (void)dieEffect;
}

void spawnSkeleton(crown::World& world, crown::Vec3 point, bool local) {
    (void)world;
    (void)point;
    (void)local;
}

}  // namespace duelCastle
