#pragma once
// What the scene checker holds battle levels and soldier templates to.

namespace crown {
class CheckContext;
}
class EnemySpawner;

// A spawner needs enemy templates to choose from and spawn points in its level, and waves that ever hold a
// soldier. A level with waves and a match manager is held to the level rules as well (checkBattleLevel).
void checkEnemySpawner(EnemySpawner& spawner, crown::CheckContext& ctx);

// A battle level: one entity "Manager" carrying Manager and CharacterManager, walkable ground tagged "Battle
// ground", standing parts of both castles, a walk area; and when it has a match screen (a screen canvas),
// every panel, label, bar and button the two managers find by name, shown (as they find them) and each with
// the widget they use, and a "Castle gate" in each castle.
void checkBattleLevel(crown::CheckContext& ctx);

namespace crown {

// Adds the soldier rule (an entity with `Character` has a NavMeshAgent, "Health" with the slider "Healthbar",
// and "selected object") to the checker, for scenes and templates alike.
void registerBattleChecks();

}  // namespace crown
