/*
 * Splits sending a column into two steps: baseColumn builds a plain order whose type, speed, path
 * and name follow from the type of the base, and launchColumn spawns the template and copies the
 * order into its troopMover. Neither step takes the units off the base's garrison; that is left to
 * the caller, once it has a column back.
 */
#include "campaign/columnLaunch.h"

#include <string>

#include "campaign/baseManager.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"

namespace {

constexpr int lastColumnNumber = 10000;
constexpr float groundColumnSpeed = 1;
constexpr float aerialColumnSpeed = 2;

}  // namespace

columnOrder baseColumn(const baseManager& from, crown::Entity* destination, crown::Entity* startPoint,
                       troopMover::troopSide side, int32_t power, columnNames names) {
    columnOrder order{destination, startPoint, side, power};
    if (from.baseAppliance == baseManager::baseType::aerial) {
        order.type = troopMover::troopType::aerial;
        order.speed = aerialColumnSpeed;
        order.name = names.aerial;
    } else {
        order.type = troopMover::troopType::ground;
        order.speed = groundColumnSpeed;
        order.path = from.getPath(destination, startPoint);
        order.name = names.ground;
    }
    return order;
}

crown::Entity* launchColumn(crown::World& world, const crown::TemplateRef& troops, crown::Vec3 at,
                            const columnOrder& order) {
    crown::Entity* column = world.spawn(troops, at, crown::Quat::identity());
    if (!column) return nullptr;
    troopMover* mover = column->get<troopMover>();
    if (!mover) {
        world.destroy(column);
        return nullptr;
    }
    mover->destination = order.destination;
    mover->startPoint = order.startPoint;
    mover->troopAlliance = order.side;
    mover->troopPower = order.power;
    mover->troopAppliance = order.type;
    mover->speed = order.speed;
    mover->pathToFollow = order.path;
    // The upper end of the range is exclusive, hence the + 1. Two columns can draw the same
    // number, so a name is no unique key.
    column->setName(order.name + std::to_string(world.random.range(1, lastColumnNumber + 1)));
    return column;
}
