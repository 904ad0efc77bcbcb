#include "battleground/battleReport.h"

#include "battleground/Castle.h"
#include "battleground/Character.h"
#include "platform/core/entity.h"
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

constexpr const char* sides[] = {"Knight", "Enemy"};
constexpr const char* castleSides[] = {"Player Castle", "Enemy Castle"};

// Soldiers of the level as it stands at the end of the run, the ones dying in that frame left out.
int64_t aliveOf(World& world, const char* tag) {
    int64_t alive = 0;
    for (Entity* e : world.findAllWithTag(tag))
        if (const Character* c = e->get<Character>(); c && c->lives >= 1) ++alive;
    return alive;
}

// The lives left in the standing parts of one side's castle.
double castleLivesOf(World& world, const char* tag) {
    double lives = 0;
    for (Entity* e : world.findAllWithTag(tag))
        if (const Castle* c = e->get<Castle>()) lives += c->lives;
    return lives;
}

void writeBattle(World& world, ReportWriter& out) {
    // A battle where nobody has died and no wave has come yet still counts; its counts start from here.
    if (world.findComponent<Character>() || world.findComponent<Castle>()) battleTally::noteLevel(world);
    if (!battleTally::tookPart()) return;
    out.addString("scene", world.activeSceneName());
    ReportWriter& alive = out.addObject("alive");
    for (const char* side : sides) alive.addInteger(side, aliveOf(world, side));
    ReportWriter& deaths = out.addObject("deaths");
    deaths.addInteger("Knight", battleTally::knightDeaths);
    deaths.addInteger("Enemy", battleTally::enemyDeaths);
    out.addInteger("arrowsShot", battleTally::arrowsShot);
    out.addInteger("skeletonsSummoned", battleTally::skeletonsSummoned);
    out.addInteger("wavesSpawned", battleTally::wavesSpawned);
    ReportWriter& castles = out.addObject("castleLives");
    for (const char* side : castleSides) castles.addNumber(side, castleLivesOf(world, side));
}

}  // namespace

void registerBattleReport() {
    registerReportSection("battle", writeBattle);
    registerRunStartHook("battle", [] { battleTally::reset(); });
}

}  // namespace crown
