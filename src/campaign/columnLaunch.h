#pragma once
// Every troop column leaves the same way, whoever sends it: spawned from its template, told where it goes,
// whose it is, how strong and how fast it is, and named with a number so that entities can be told apart.
#include <cstdint>

#include "campaign/troopMover.h"
#include "platform/core/values.h"
#include "platform/math/vec.h"

namespace crown {
class Entity;
class World;
}  // namespace crown

class baseManager;

struct columnOrder {
    crown::Entity* destination = nullptr;
    crown::Entity* startPoint = nullptr;
    troopMover::troopSide side = troopMover::troopSide::player;
    int32_t power = 0;
    troopMover::troopType type = troopMover::troopType::ground;
    float speed = 0;
    crown::Entity* path = nullptr;  // none: the column flies straight
    const char* name = "";          // a number from 1 to 10000 follows it
};

// The column names of one side, by the type of the base it leaves.
struct columnNames {
    const char* ground;
    const char* aerial;
};

// A column leaving `from`: along its road to `destination` from a ground base, flying from an aerial one.
columnOrder baseColumn(const baseManager& from, crown::Entity* destination, crown::Entity* startPoint,
                       troopMover::troopSide side, int32_t power, columnNames names);

// Spawns `troops` at `at` with zero rotation and hands it the order. Null when the template did not spawn (the
// spawn logged why) or carries no troopMover (the spawned entity is destroyed again): the units stay home.
crown::Entity* launchColumn(crown::World& world, const crown::TemplateRef& troops, crown::Vec3 at,
                            const columnOrder& order);
