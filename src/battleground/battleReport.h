#pragma once
// What happened in the battle of the newest battle level of a run, and the report section that shows it.
#include <cstdint>
#include <string>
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

class Manager;

// The newest match a battle-ground manager ran in this run, copied as it goes: the report is written after the
// level has made way for the next scene.
struct battlegroundRecord {
    static bool played;
    static std::string scene;
    static bool destroyCastle;
    static int32_t killEnemies;
    static int32_t timeSeconds;
    static std::string mission;
    static bool victory;
    static bool gameOver;
    static float time;
    static int32_t enemiesKilled;
    static float playerCastleStrengthStart;
    static float playerCastleStrength;
    static float enemyCastleStrengthStart;
    static float enemyCastleStrength;
    static int32_t gold;

    // Copies where the match of `manager` stands now.
    static void note(const Manager& manager);
    static void reset();
};

namespace crown {

// Adds "battle" to the run's report for runs that played a battle level, and "battleground" for runs in which
// a match manager ran.
void registerBattleReport();

}  // namespace crown
