/*
 * Registers the spawner and ground classes through classOf, then calls the registration functions
 * for battle checks and report.
 */
#include "battleground/wavesComponents.h"

#include "battleground/GroundMesh.h"
#include "battleground/battleChecks.h"
#include "battleground/battleReport.h"
#include "battleground/enemySpawner.h"

namespace crown {

void registerWavesComponents() {
    classOf<EnemySpawner>();
    classOf<GroundMesh>();
    registerBattleChecks();
    registerBattleReport();
}

}  // namespace crown
