/*
 * Follows a match and publishes its state through static members. Each tick starts a check if the
 * period has passed and the match is still on, then refreshes the clock and starts the routine
 * that records play time. A check rebuilds the side lists from the bases gathered in awake and the
 * columns found at that moment, then judges which sides are gone. The statics outlive a level, so
 * awake must reset them before anything reads them. Checks and time records are each paced by a
 * flag that a waiting routine sets again.
 */
#include "campaign/gameManager.h"

#include <cmath>
#include <string>

#include "campaign/baseManager.h"
#include "campaign/troopMover.h"
#include "platform/core/world.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/render/renderers.h"
#include "platform/scene/checker.h"
#include "platform/text/numberText.h"

using crown::Entity;
using crown::Ref;

std::vector<Ref<Entity>> gameManager::totalEnemyBase, gameManager::totalOutlanderBase, gameManager::totalPlayerBase;
std::vector<Ref<Entity>> gameManager::enemyTroopsInMove, gameManager::outlanderTroopsInMove,
    gameManager::playerTroopsInMove;
bool gameManager::GameIsFinished = false;
std::string gameManager::winOrLose = "LOSE";
bool gameManager::enemyLost = false;
bool gameManager::outlanderLost = false;
float gameManager::gameFinishTime = 0;
int32_t gameManager::unitLost = 0;
int32_t gameManager::unitDestroyed = 0;
int32_t gameManager::baseCaptured = 0;
int32_t gameManager::baseLost = 0;
int32_t gameManager::successfullRetreat = 0;
std::string gameManager::matchScene;

namespace {

constexpr int secondsPerMinute = 60;

// The results panel arrives with the progress screens; until then a level without one simply ends.
constexpr const char* resultsPanelClass = "winPlane";
constexpr const char* slideInFlag = "isActiveToSlideIn";

void checkMonitor(gameManager& m, crown::CheckContext& ctx) {
    // Written as a negated comparison so that a value that is not a number fails too. A missing
    // clock text is allowed, but one that is set must have a TextMesh.
    if (!(m.checkPeriod > 0))
        ctx.fail("checkPeriod", "is " + crown::floatText(m.checkPeriod) + "; it must be more than 0 seconds");
    if (m.GUIClockText && !m.GUIClockText->get<crown::TextMesh>())
        ctx.fail("GUIClockText", crown::describeEntity(m.GUIClockText.get()) + " has no TextMesh to show the clock");
}

}  // namespace

void gameManager::declare(crown::ClassBuilder<gameManager>& b) {
    b.field("checkPeriod", &gameManager::checkPeriod)
        .field("GUIClockText", &gameManager::GUIClockText)
        .check(checkMonitor);
}

void gameManager::awake() {
    matchScene = world().activeSceneName();
    GameIsFinished = false;
    canMonitor = true;
    winOrLose = "LOSE";
    enemyLost = outlanderLost = false;
    gameFinishTime = 0;
    unitLost = unitDestroyed = baseCaptured = baseLost = successfullRetreat = 0;
    // These lists still hold entries from the previous level, as they belong to the class and not
    // to this instance.
    for (auto* list : {&totalEnemyBase, &totalOutlanderBase, &totalPlayerBase, &enemyTroopsInMove,
                       &outlanderTroopsInMove, &playerTroopsInMove})
        list->clear();
    basesInTheScene.clear();
    // Bases are gathered once, so one created later is not counted; columns come and go and are
    // searched for at every check.
    for (Entity* base : world().findAllWithTag("Base")) basesInTheScene.emplace_back(base);
}

void gameManager::update() {
    if (!GameIsFinished) {
        if (canMonitor) {
            // Lowered before the check, so the following ticks skip it until the routine has
            // waited checkPeriod seconds.
            canMonitor = false;
            startRoutine(allowNextCheck());
            monitorGameStatus();
        }
    } else {
        gameFinishTime = world().time.timeSinceLevelLoad();
    }
    runGameClock();
    startRoutine(keepTimeTrack());
}

crown::Routine gameManager::allowNextCheck() {
    co_await crown::waitSeconds(checkPeriod);
    canMonitor = true;
}

void gameManager::monitorGameStatus() {
    for (auto* list : {&totalEnemyBase, &totalOutlanderBase, &totalPlayerBase, &enemyTroopsInMove,
                       &outlanderTroopsInMove, &playerTroopsInMove})
        list->clear();

    // This class keeps no list of neutral bases, so none is passed; they have no part in the
    // verdict.
    baseManager::sortBySide(basesInTheScene, nullptr, &totalPlayerBase, &totalEnemyBase, &totalOutlanderBase);
    world().findAllWithTag("Troop", columnsFound);
    for (Entity* column : columnsFound) {
        const troopMover* t = column->get<troopMover>();
        // The tag alone does not promise a troopMover, so an entity without one is left out.
        if (!t) continue;
        switch (t->troopAlliance) {
            case troopMover::troopSide::player:
                playerTroopsInMove.emplace_back(column);
                break;
            case troopMover::troopSide::enemy:
                enemyTroopsInMove.emplace_back(column);
                break;
            case troopMover::troopSide::outlander:
                outlanderTroopsInMove.emplace_back(column);
                break;
        }
    }

    // A side that has lost its last base is still in the match while one of its columns marches,
    // since that column may yet take a base.
    const bool enemyGone = totalEnemyBase.empty() && enemyTroopsInMove.empty();
    const bool outlanderGone = totalOutlanderBase.empty() && outlanderTroopsInMove.empty();
    const bool playerGone = totalPlayerBase.empty() && playerTroopsInMove.empty();
    // The order decides ties: if all three sides are gone at the same check, the player wins. The
    // two flags below are set only while the match goes on, and in a level that never had
    // outlanders outlanderLost is raised at the first check that ends nothing.
    if (enemyGone && outlanderGone)
        endMatch("WIN");
    else if (playerGone)
        endMatch("LOSE");
    else if (enemyGone)
        enemyLost = true;
    else if (outlanderGone)
        outlanderLost = true;
}

void gameManager::endMatch(const char* result) {
    GameIsFinished = true;
    gameFinishTime = world().time.timeSinceLevelLoad();
    winOrLose = result;
    raiseResultsPanel();
}

// Finds the panel and its flag by name, so this code needs no panel type. Without a panel in the
// scene nothing happens.
void gameManager::raiseResultsPanel() {
    for (const auto& e : world().allEntities()) {
        if (e->isDestroyed()) continue;
        crown::Component* panel = e->getByClassName(resultsPanelClass);
        if (!panel) continue;
        const crown::FieldInfo* flag = panel->componentClass().field(slideInFlag);
        // The field gives an untyped address, so its type is tested before the cast to bool.
        if (flag && flag->type == crown::FieldType::Bool) *static_cast<bool*>(flag->in(panel)) = true;
    }
}

void gameManager::runGameClock() {
    _restSeconds = GameIsFinished ? gameFinishTime : world().time.timeSinceLevelLoad();
    // Rounded up before the split into minutes and seconds, so the seconds never read 60: 59.5
    // becomes 60 and shows 1 minute 0 seconds, and 61.2 becomes 62 and shows 1 minute 2 seconds.
    roundedRestSeconds = std::ceil(_restSeconds);
    displaySeconds = std::fmod(roundedRestSeconds, static_cast<float>(secondsPerMinute));
    displayMinutes = std::floor(roundedRestSeconds / secondsPerMinute);
    finalTimeOut = crown::twoDigits(displayMinutes) + " : " + crown::twoDigits(displaySeconds);
    if (GUIClockText)
        if (crown::TextMesh* label = GUIClockText->get<crown::TextMesh>()) label->text = finalTimeOut;
}

// Started every tick; only the run that finds `save` set adds time, so time is added once per period.
crown::Routine gameManager::keepTimeTrack() {
    if (!save) co_return;
    save = false;
    const float now = world().time.timeSinceLevelLoad();
    crown::PreferenceStore& prefs = world().prefs();
    // Adds only the time since the last record, so nothing is counted twice: records at 10.5 and
    // 20.75 seconds add 10.25 for the second one. lastSaveTime must move on only after this line.
    prefs.setFloat(totalGameplayTimeKey, prefs.getFloat(totalGameplayTimeKey) + (now - lastSaveTime));
    lastSaveTime = now;
    co_await crown::waitSeconds(timeTrackPeriod);
    save = true;
}
