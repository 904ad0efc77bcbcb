#include "battleground/battleReport.h"

#include "platform/core/world.h"
#include "platform/run/runReport.h"

int32_t battleTally::knightDeaths = 0;
int32_t battleTally::enemyDeaths = 0;
int32_t battleTally::arrowsShot = 0;
int32_t battleTally::skeletonsSummoned = 0;
int32_t battleTally::wavesSpawned = 0;
uint64_t battleTally::levelLoad = 0;

namespace {

// Scene loads of the world so far, plus one so that a world that never loaded a scene file still marks.
uint64_t loadNumberOf(const crown::World& world) {
    return world.sceneChanges().size() + 1;
}

}  // namespace

void battleTally::reset() {
    knightDeaths = enemyDeaths = arrowsShot = skeletonsSummoned = wavesSpawned = 0;
    levelLoad = 0;
}

void battleTally::noteLevel(const crown::World& world) {
    uint64_t load = loadNumberOf(world);
    if (load == levelLoad) return;
    reset();
    levelLoad = load;
}

void battleTally::countDeath(const crown::World& world, std::string_view tag) {
    noteLevel(world);
    if (tag == "Knight") ++knightDeaths;
    if (tag == "Enemy") ++enemyDeaths;
}

void battleTally::countArrow(const crown::World& world) {
    noteLevel(world);
    ++arrowsShot;
}

void battleTally::countSkeleton(const crown::World& world) {
    noteLevel(world);
    ++skeletonsSummoned;
}

void battleTally::countWave(const crown::World& world) {
    noteLevel(world);
    ++wavesSpawned;
}

namespace crown {
namespace {

void writeBattle(World&, ReportWriter& out) {
    if (!battleTally::tookPart()) return;
    ReportWriter& deaths = out.addObject("deaths");
    deaths.addInteger("Knight", battleTally::knightDeaths);
    deaths.addInteger("Enemy", battleTally::enemyDeaths);
    out.addInteger("arrowsShot", battleTally::arrowsShot);
    out.addInteger("skeletonsSummoned", battleTally::skeletonsSummoned);
    out.addInteger("wavesSpawned", battleTally::wavesSpawned);
}

}  // namespace

void registerBattleReport() {
    registerReportSection("battle", writeBattle);
    registerRunStartHook("battle", [] { battleTally::reset(); });
}

}  // namespace crown
