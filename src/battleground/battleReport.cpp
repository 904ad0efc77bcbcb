/*
 * Keeps the numbers of a battle while it runs and writes them into the run's report. battleTally
 * counts single events and ties them to one scene load, starting again from zero when an event
 * comes from a later load. battlegroundRecord instead copies the whole state of a match each time
 * note is called, so the last call decides what is reported. Both live in static members that
 * outlast any world, so the run start hooks must clear them before another run in the same
 * process.
 */
#include "battleground/battleReport.h"

#include "battleground/Castle.h"
#include "battleground/Character.h"
#include "battleground/CharacterManager.h"
#include "battleground/Manager.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/run/runReport.h"

int32_t battleTally::knightDeaths = 0;
int32_t battleTally::enemyDeaths = 0;
int32_t battleTally::arrowsShot = 0;
int32_t battleTally::skeletonsSummoned = 0;
int32_t battleTally::wavesSpawned = 0;
uint64_t battleTally::levelLoad = 0;

bool battlegroundRecord::played = false;
std::string battlegroundRecord::scene;
bool battlegroundRecord::destroyCastle = false;
int32_t battlegroundRecord::killEnemies = 0;
int32_t battlegroundRecord::timeSeconds = 0;
std::string battlegroundRecord::mission;
bool battlegroundRecord::victory = false;
bool battlegroundRecord::gameOver = false;
float battlegroundRecord::time = 0;
int32_t battlegroundRecord::enemiesKilled = 0;
float battlegroundRecord::playerCastleStrengthStart = 0;
float battlegroundRecord::playerCastleStrength = 0;
float battlegroundRecord::enemyCastleStrengthStart = 0;
float battlegroundRecord::enemyCastleStrength = 0;
int32_t battlegroundRecord::gold = 0;

namespace {

// Scene loads of the world so far, plus one so that a world that never loaded a scene file still marks.
uint64_t loadNumberOf(const crown::World& world) {
    return world.sceneChanges().size() + 1;
}

}  // namespace

// Setting levelLoad to 0 also makes tookPart false, so the "battle" section stays empty until a
// level is marked again.
void battleTally::reset() {
    knightDeaths = enemyDeaths = arrowsShot = skeletonsSummoned = wavesSpawned = 0;
    levelLoad = 0;
}

// After two scene changes the number is 3. If the counts are marked 3 they go on; if they are
// marked 2 they belong to the level before and are cleared. The mark is set after reset, which
// would otherwise wipe it.
void battleTally::noteLevel(const crown::World& world) {
    uint64_t load = loadNumberOf(world);
    if (load == levelLoad) return;
    reset();
    levelLoad = load;
}

// The level is marked before anything is counted; the other way round, the first death of a new
// level would be cleared along with the old counts. A death with another tag still marks the level
// as a battle.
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

void battlegroundRecord::note(const Manager& manager) {
    // The mission text is made again only when the mission changes, so that a tick allocates nothing.
    if (!played || mission.empty() || destroyCastle != manager.destroyCastle || killEnemies != manager.killEnemies ||
        timeSeconds != manager.timeSeconds)
        mission = manager.missionText();
    // The test above compares with the copies of the last call, so played and the mission fields
    // may be overwritten only after it. Moved up, they would match at once and a changed mission
    // would keep its old text.
    played = true;
    // Compared first, so the name is copied only when the scene has changed.
    if (scene != manager.world().activeSceneName()) scene = manager.world().activeSceneName();
    destroyCastle = manager.destroyCastle;
    killEnemies = manager.killEnemies;
    timeSeconds = manager.timeSeconds;
    // These two, the kills and the gold are static in their classes and shared by all instances;
    // the other values come from the manager passed in.
    victory = Manager::victory;
    gameOver = Manager::gameOver;
    time = manager.time;
    enemiesKilled = Manager::enemiesKilled;
    playerCastleStrengthStart = manager.playerCastleStrengthStart;
    playerCastleStrength = manager.playerCastleStrength;
    enemyCastleStrengthStart = manager.enemyCastleStrengthStart;
    enemyCastleStrength = manager.enemyCastleStrength;
    gold = CharacterManager::gold;
}

void battlegroundRecord::reset() {
    played = false;
    scene.clear();
    mission.clear();
    destroyCastle = victory = gameOver = false;
    killEnemies = timeSeconds = enemiesKilled = gold = 0;
    time = playerCastleStrengthStart = playerCastleStrength = enemyCastleStrengthStart = enemyCastleStrength = 0;
}

namespace crown {
namespace {

// These are the tags searched for as well as the keys written, so renaming one changes both the
// lookup and the report.
constexpr const char* sides[] = {"Knight", "Enemy"};
constexpr const char* castleSides[] = {"Player Castle", "Enemy Castle"};

// Soldiers of the level as it stands at the end of the run, the ones dying in that frame left out.
int64_t aliveOf(World& world, const char* tag) {
    int64_t alive = 0;
    // Entities with the tag but no Character are passed over, and a soldier counts only from one
    // life upwards.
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
    // Asked after the marking above, so a quiet battle is reported with zeros rather than left
    // out. A run without any battle writes nothing.
    if (!battleTally::tookPart()) return;
    // The scene, the living soldiers and the castle lives are read from the world as it is now,
    // while the deaths, arrows, skeletons and waves come from the tally of the last level marked.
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

// Leaves the world unused: all it writes was copied by note, so the match can be reported after
// its level is gone.
void writeBattleground(World&, ReportWriter& out) {
    using record = battlegroundRecord;
    if (!record::played) return;
    out.addString("scene", record::scene);
    ReportWriter& mission = out.addObject("mission");
    mission.addString("text", record::mission);
    mission.addBool("destroyCastle", record::destroyCastle);
    mission.addInteger("killEnemies", record::killEnemies);
    mission.addInteger("timeSeconds", record::timeSeconds);
    out.addBool("victory", record::victory);
    out.addBool("gameOver", record::gameOver);
    out.addNumber("time", record::time);
    out.addInteger("enemiesKilled", record::enemiesKilled);
    ReportWriter& strengths = out.addObject("strengths");
    ReportWriter& player = strengths.addObject("player");
    player.addNumber("start", record::playerCastleStrengthStart);
    player.addNumber("now", record::playerCastleStrength);
    ReportWriter& enemy = strengths.addObject("enemy");
    enemy.addNumber("start", record::enemyCastleStrengthStart);
    enemy.addNumber("now", record::enemyCastleStrength);
    out.addInteger("gold", record::gold);
}

}  // namespace

// Each section is paired with a start hook that clears the statics it reads. A new section with
// static counts needs the same, or a second run would start with the numbers of the first.
void registerBattleReport() {
    registerReportSection("battle", writeBattle);
    registerRunStartHook("battle", [] { battleTally::reset(); });
    registerReportSection("battleground", writeBattleground);
    registerRunStartHook("battleground", [] { battlegroundRecord::reset(); });
}

}  // namespace crown
