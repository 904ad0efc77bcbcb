#pragma once
// What happened in the battle of the newest battle level of a run, and the report section that shows it.
#include <cstdint>
#include <string_view>

namespace crown {
class World;
}

// Counts kept by the soldiers, archers, wizards and wave spawners as the battle goes. They belong to one load
// of one level: the first count after another level loaded starts them again from zero.
struct battleTally {
    static int32_t knightDeaths;
    static int32_t enemyDeaths;
    static int32_t arrowsShot;
    static int32_t skeletonsSummoned;
    static int32_t wavesSpawned;

    // Marks the running level as a battle; a level load since the last mark clears every count first.
    static void noteLevel(const crown::World& world);
    static bool tookPart() { return levelLoad != 0; }
    static void reset();

    // A soldier of `tag` ("Knight" or "Enemy") died; other tags are not counted.
    static void countDeath(const crown::World& world, std::string_view tag);
    static void countArrow(const crown::World& world);
    static void countSkeleton(const crown::World& world);
    static void countWave(const crown::World& world);

private:
    static uint64_t levelLoad;  // 0 until a battle level is marked: which load of the run the counts belong to
};

namespace crown {

// Adds "battle" to the run's report for runs that played a battle level.
void registerBattleReport();

}  // namespace crown
