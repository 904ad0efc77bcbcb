#pragma once
// What the scene checker holds battle levels and soldier templates to.

namespace crown {
class CheckContext;
}
class EnemySpawner;

// A spawner needs enemy templates to choose from and spawn points in its level, and waves that ever hold a
// soldier.
void checkEnemySpawner(EnemySpawner& spawner, crown::CheckContext& ctx);

namespace crown {

// Adds the soldier rule (an entity with `Character` has a NavMeshAgent, "Health" with the slider "Healthbar",
// and "selected object") to the checker, for scenes and templates alike.
void registerBattleChecks();

}  // namespace crown
