#pragma once
// What a soldier asks of the castle controllers: damage to a part, its own removal at death, a summoned skeleton.
#include <string>

#include "platform/core/values.h"
#include "platform/math/vec.h"

namespace crown {
class Entity;
class World;
}  // namespace crown

namespace duelCastle {

// Damages `part` through the controller of the castle it belongs to (its parent).
void attackCastle(crown::Entity& part, float damage);
// Hands a dead soldier to the controller on `castle` for removal and the kill count.
void destroyUnit(crown::Entity& castle, crown::Entity& unit, const std::string& unitType,
                 const crown::TemplateRef& dieEffect);
// Spawns a skeleton at `point` for the side given by `local`, through this device's own castle.
void spawnSkeleton(crown::World& world, crown::Vec3 point, bool local);

}  // namespace duelCastle
