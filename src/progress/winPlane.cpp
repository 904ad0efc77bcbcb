/*
 * Drives the results panel from update(): once the slide-in flag is up, a coroutine fades the
 * panel in, works out the rewards from gameManager's match counters and, when asked to save,
 * writes them to the preference store. The reward steps share moneyCollected and experienceGained,
 * so they must run in order: base reward, record and gold bonuses, then the career totals. Facts
 * about the match gather in pending and are published when the slide-in ends. A tap on a button
 * runs a second coroutine that waits, asks for an advert and changes the scene.
 */
#include "progress/winPlane.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "campaign/gameManager.h"
#include "navigation/nowLoading.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/input/tapFinder.h"
#include "platform/log/log.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/render/renderers.h"
#include "platform/scene/checker.h"
#include "platform/settings/settings.h"
#include "platform/text/numberText.h"
#include "progress/progressKeys.h"
#include "progress/rankManager.h"
#include "progress/resultsAdverts.h"

using crown::Entity;
using crown::Ref;
using crown::Vec3;

bool winPlane::isActiveToSlideIn = false;

namespace {

// The holder sits this far behind the panel while hidden and as far in front of it once shown.
constexpr float holderDepth = 1000;
constexpr float badgeStartHeight = 1000;
constexpr float badgeStartYaw = -45;
constexpr Vec3 badgeStartScale{0.7f, 0.001f, 0.7f};
constexpr Vec3 pressedButtonScale{3.75f, 0.001f, 1.55f};
// On a defeat the reload button takes the place of the hidden next button.
constexpr Vec3 defeatReloadPosition{6.145f, 0, -4.35f};

// A full fade takes 1 / 0.9, or about 1.1 seconds.
constexpr float fadeInPerSecond = 0.9f;
constexpr float scanLinePerSecond = 0.15f;
constexpr float scanLineEnd = 0.7f;
constexpr float secondsBeforeLeaving = 1.5f;

// The badge lands from the panel's own size to its place, turning from 330 to 180 degrees; the burst goes
// off as it comes to rest.
constexpr float badgeLandingPerSecond = 1.25f;
constexpr float badgeEndWidth = 0.2f;
constexpr float badgeEndDepth = 0.4f;
constexpr float badgeStartTurn = 330;
constexpr float badgeEndTurn = 180;
constexpr float badgeBurstTurn = 200;

constexpr int32_t lastCampaignLevel = 10;
constexpr int32_t secondsPerMinute = 60;

// Money and experience by the battle's duration in whole seconds.
constexpr int32_t fastestBandSeconds = 60;
constexpr int32_t middleBandSeconds = 150;
constexpr float moneyCap = 1200;

// The W key ends the match and saves its results again each time it is pressed: a development aid that
// the shipped settings leave off.
constexpr const char* developmentKeysSetting = "development.keys";

constexpr const char* winText = "You Win";
constexpr const char* defeatText = "You Have Been Defeated !!";

// Eases in and out between the two values. Clamping t makes a step past 1 land exactly on `to`.
// From 330 to 180, t = 0.25 gives a weight of 0.15625 and so about 306.6, while t = 0.5 gives 255.
float smoothStep(float from, float to, float t) {
    const float u = std::clamp(t, 0.0f, 1.0f);
    return from + (to - from) * (u * u * (3 - 2 * u));
}

// An unset label passes, because showText skips it; a label that is set but can't show text is
// reported.
void checkText(const Ref<Entity>& label, const char* field, crown::CheckContext& ctx) {
    if (label && !label->get<crown::TextMesh>())
        ctx.fail(field, crown::describeEntity(label.get()) + " has no TextMesh to show the result");
}

void checkPanel(winPlane& p, crown::CheckContext& ctx) {
    if (p.campaignMenuToLoad.empty())
        ctx.fail("campaignMenuToLoad", "is empty; the next and back buttons need a scene");
    // shownRankIndex copes with a shorter list, but the higher ranks would then share the last
    // picture.
    if (p.rankTextures.size() != static_cast<size_t>(rankManager::rankCount))
        ctx.fail("rankTextures", "has " + std::to_string(p.rankTextures.size()) + " pictures; the panel needs " +
                                     std::to_string(rankManager::rankCount) + ", one per rank");
    if (p.rankIcon && !p.rankIcon->get<crown::MeshRenderer>())
        ctx.fail("rankIcon", crown::describeEntity(p.rankIcon.get()) + " has no MeshRenderer to show the rank");
    const std::pair<const Ref<Entity>*, const char*> texts[] = {
        {&p.winLoseText, "winLoseText"},
        {&p.unitDestroyedText, "unitDestroyedText"},
        {&p.unitLostText, "unitLostText"},
        {&p.baseConqueredText, "baseConqueredText"},
        {&p.baseLostText, "baseLostText"},
        {&p.successfullRetreatText, "successfullRetreatText"},
        {&p.moneyCollectedText, "moneyCollectedText"},
        {&p.experienceGainedText, "experienceGainedText"},
        {&p.battleDuration, "battleDuration"},
        {&p.currentRankText, "currentRankText"},
        {&p.experienceIntText, "experienceIntText"},
    };
    for (const auto& [label, field] : texts) checkText(*label, field, ctx);
}

}  // namespace

winPlane::Outcome winPlane::runOutcome;

void winPlane::declare(crown::ClassBuilder<winPlane>& b) {
    // The declared name is bound to the instance field slideInRaised, not to the static flag of
    // the same name; update() carries the value across.
    b.field("isActiveToSlideIn", &winPlane::slideInRaised)
        .field("campaignMenuToLoad", &winPlane::campaignMenuToLoad)
        .field("tapOpen", &winPlane::tapOpen)
        .field("loadTapFlag", &winPlane::loadTapFlag)
        .field("scanLine", &winPlane::scanLine)
        .field("holder", &winPlane::holder)
        .field("xpBar", &winPlane::xpBar)
        .field("winLoseText", &winPlane::winLoseText)
        .field("unitDestroyedText", &winPlane::unitDestroyedText)
        .field("unitLostText", &winPlane::unitLostText)
        .field("baseConqueredText", &winPlane::baseConqueredText)
        .field("baseLostText", &winPlane::baseLostText)
        .field("successfullRetreatText", &winPlane::successfullRetreatText)
        .field("moneyCollectedText", &winPlane::moneyCollectedText)
        .field("experienceGainedText", &winPlane::experienceGainedText)
        .field("battleDuration", &winPlane::battleDuration)
        .field("currentRankText", &winPlane::currentRankText)
        .field("experienceIntText", &winPlane::experienceIntText)
        .field("goldBadge", &winPlane::goldBadge)
        .field("particleFx", &winPlane::particleFx)
        .field("boomFx", &winPlane::boomFx)
        .field("rankIcon", &winPlane::rankIcon)
        .field("rankTextures", &winPlane::rankTextures)
        .field("nextButton", &winPlane::nextButton)
        .field("reloadButton", &winPlane::reloadButton)
        .check(checkPanel);
}

// ---- Creation and tick ----------------------------------------------------------------------------------

void winPlane::awake() {
    // The flag is static and outlives the panel that saw it raised. Left up, it would make the
    // panel of a replayed level slide in on its first tick.
    isActiveToSlideIn = false;
    slideInRaised = false;
    slideFlag = true;
    loadTapFlag = false;
    hideAtStart();
    experienceGained = 0;
    moneyCollected = 0;
    saveFlag = true;
}

// Moves the panel's own entity away instead of switching it off, since its update() still has to
// notice the slide-in flag. The holder, the experience bar and the badge are switched off, and the
// collider is disabled.
void winPlane::hideAtStart() {
    entity().setPosition(hiddenPosition);
    if (holder) {
        Vec3 p = holder->localPosition();
        p.y = -holderDepth;
        holder->setLocalPosition(p);
    }
    activateAllChildrens(holder.get(), false);
    activateAllChildrens(xpBar.get(), false);
    setPanelCollider(false);
    if (goldBadge) {
        goldBadge->setActive(false);
        Vec3 p = goldBadge->localPosition();
        p.y = badgeStartHeight;
        goldBadge->setLocalPosition(p);
        // Turned within the panel's plane, so the landing spins the badge on the panel's face.
        Vec3 angles = goldBadge->localEulerAngles();
        angles.y = badgeStartYaw;
        goldBadge->setLocalEulerAngles(angles);
        goldBadge->setLocalScale(badgeStartScale);
    }
}

void winPlane::update() {
    if (slideInRaised) isActiveToSlideIn = true;
    // The shared flag stays up after the slide-in, which keeps the scan line moving; slideFlag is
    // what limits this start to one per panel.
    if (isActiveToSlideIn && slideFlag) startRoutine(animateWinPlane(saveFlag ? 1 : 0));
    crown::Vec2 tap;
    // One tap check per tick; frames without a tap have nothing to check.
    if (!loadTapFlag && tappedThisFrame(tap)) startRoutine(tapManager());
    if (isActiveToSlideIn) moveScanLine();
    if (developmentKeysOn() && world().input.getKeyDown(crown::Key::W)) startRoutine(animateWinPlane(1));
}

void winPlane::moveScanLine() {
    if (!scanLine) return;
    Vec3 p = scanLine->localPosition();
    // Moves at the same speed at any frame rate. A sweep from -0.7 to 0.7 at 0.15 per second takes
    // a little over nine seconds, then starts again from the far side.
    p.z += scanLinePerSecond * world().time.deltaTime;
    if (p.z > scanLineEnd) p.z = -scanLineEnd;
    scanLine->setLocalPosition(p);
}

// ---- Slide-in, results and saving -----------------------------------------------------------------------

crown::Routine winPlane::animateWinPlane(int _saveProgress) {
    // Lowered before the first wait, so the following ticks don't start another slide-in while
    // this one is still fading.
    slideFlag = false;
    gameManager::GameIsFinished = true;
    entity().setPosition(shownPosition);
    setPanelAlpha(0);
    setPanelCollider(true);
    float t = 0;
    while (t < 1) {
        t += fadeInPerSecond * world().time.deltaTime;
        setPanelAlpha(t);
        co_await crown::nextFrame();
    }
    // The last step can pass 1, for example 0.99 + 0.015 = 1.005, so the alpha is set to exactly
    // 1.
    setPanelAlpha(1);
    if (holder) {
        Vec3 p = holder->localPosition();
        p.y = holderDepth;
        holder->setLocalPosition(p);
    }
    // Switched on after the fade, because setPanelAlpha reaches just the panel's own material and
    // the contents would otherwise stand at full strength over a faint panel.
    activateAllChildrens(holder.get(), true);
    activateAllChildrens(xpBar.get(), true);

    const int32_t m = durationSeconds();
    showStatistics(m);
    // The base amount before any bonus. With 10 units destroyed, 4 lost, 2 bases captured, 1 lost
    // and 3 retreats it is 11 - 4 + 60 - 15 + 54 = 106. It can be negative; applyWinRewards deals
    // with that on a win, and showDefeat replaces it with 0.
    moneyCollected = static_cast<float>(gameManager::unitDestroyed) * 1.1f - static_cast<float>(gameManager::unitLost) +
                     30.0f * static_cast<float>(gameManager::baseCaptured) -
                     15.0f * static_cast<float>(gameManager::baseLost) +
                     18.0f * static_cast<float>(gameManager::successfullRetreat);

    // Starts from a blank outcome, so the record and badge marks of an earlier slide-in of this
    // panel don't carry over.
    pending = Outcome{};
    pending.durationSeconds = m;
    // Any value other than "WIN", an empty one included, is treated as a defeat.
    pending.win = gameManager::winOrLose == "WIN";
    if (pending.win) {
        showText(winLoseText, winText);
        applyWinRewards(m);
        // Without saving a win shows nothing more.
        if (_saveProgress != 1) {
            finishOutcome(false);
            co_return;
        }
    } else {
        showDefeat();
    }
    // saveResults runs before the body of finishOutcome, so the bonuses and marks it adds are part
    // of the published outcome. With saving off it isn't called at all and the outcome says not
    // saved.
    finishOutcome(_saveProgress == 1 && saveResults(m));
}

// Copies the finished outcome to the panel and to the run in one go; until then readers see the
// previous one, never a half-filled one. It must run after the last change to moneyCollected and
// experienceGained.
void winPlane::finishOutcome(bool saved) {
    pending.shown = true;
    pending.saved = saved;
    pending.money = moneyCollected;
    pending.experience = experienceGained;
    pending.scene = world().activeSceneName();
    outcome = pending;
    runOutcome = outcome;
}

int32_t winPlane::durationSeconds() const {
    // A damaged clock must not overflow the conversion.
    const float limit = static_cast<float>(std::numeric_limits<int32_t>::max() / 2);
    // A started second counts in full: 59.2 becomes 60 and 60.1 becomes 61, which already misses
    // the fastest reward band.
    const float seconds = std::ceil(gameManager::gameFinishTime);
    // The negated comparison also catches NaN, which fails every ordering test, and returns 0 for
    // it.
    if (!(seconds > 0)) return 0;
    return static_cast<int32_t>(std::min(seconds, limit));
}

void winPlane::showStatistics(int32_t m) {
    // For 125 seconds the two parts are 2 and 5.
    showText(battleDuration, crown::twoDigits(m / secondsPerMinute) + " : " + crown::twoDigits(m % secondsPerMinute));
    showText(unitDestroyedText, std::to_string(gameManager::unitDestroyed));
    showText(unitLostText, std::to_string(gameManager::unitLost));
    showText(baseConqueredText, std::to_string(gameManager::baseCaptured));
    showText(baseLostText, std::to_string(gameManager::baseLost));
    showText(successfullRetreatText, std::to_string(gameManager::successfullRetreat));
}

// Scales the base amount from animateWinPlane by how quickly the match was won. Both band limits
// are inclusive. A base of 106 becomes 432 after 45 seconds, 237.8 after 100 and 111.3 after 200.
void winPlane::applyWinRewards(int32_t m) {
    crown::Random& random = world().random;
    if (m <= fastestBandSeconds) {
        experienceGained = random.range(600, 800);
        moneyCollected = moneyCollected * 2 + 220;
    } else if (m <= middleBandSeconds) {
        experienceGained = random.range(300, 600);
        moneyCollected = moneyCollected * 1.3f + 100;
    } else {
        experienceGained = random.range(100, 250);
        moneyCollected = moneyCollected * 1.05f;
    }
    // A win never costs money: heavy losses can leave the amount below zero, and a small random
    // sum takes its place. In the slowest band a base of -75 comes to -78.75 and is replaced,
    // while in the fastest it comes to 70 and stays.
    if (moneyCollected < 0) moneyCollected = static_cast<float>(random.range(10, 70));
    // An amount over the cap ends a random 5 to 75 below it, not at exactly 1200. This limits the
    // base reward alone; the record and gold bonuses are added later and can lift the sum above
    // the cap.
    if (moneyCollected > moneyCap) moneyCollected = moneyCap - static_cast<float>(random.range(5, 75));
}

int winPlane::campaignOf(const std::string& sceneName) {
    return sceneName.find("Two") != std::string::npos ? 2 : 1;
}

// A name with neither "One" nor "Two" counts as campaign 1 without a log line.
int winPlane::campaignNumberOf(const std::string& sceneName) {
    if (sceneName.find("One") != std::string::npos) crown::Log::write("currentCampaignID is: 1");
    const int campaign = campaignOf(sceneName);
    if (campaign == 2) crown::Log::write("currentCampaignID is: 2");
    return campaign;
}

bool winPlane::isEndlessLevel(const std::string& sceneName) {
    return sceneName == endlessLevelScene;
}

// The endless level is tested first, since campaignOf would count it as campaign 1 and mix its
// time with that campaign's. "endless-01" leads to the endless record 1, and a name such as
// "Two-07" to the record of level 7 in campaign 2.
progressKeys::FloatKey winPlane::recordKeyOf(const std::string& sceneName) {
    if (isEndlessLevel(sceneName)) return progressKeys::endlessRecord(convertToInt(sceneName));
    return progressKeys::userRecord(convertToInt(sceneName), campaignOf(sceneName));
}

// One transaction: a kill or a failed write at any moment leaves all of the match's results saved or none,
// never money without the experience or a record without the bonus it earned.
bool winPlane::saveResults(int32_t m) {
    crown::PreferenceTransaction transaction(world().prefs());
    // Must come before saveProgress: the record and gold bonuses raise the very amounts that
    // saveProgress adds to the stored totals.
    if (pending.win) saveWinRecords(m);
    saveProgress(m);
    return transaction.commit();
}

// The endless level keeps its own record and opens no campaign level.
void winPlane::saveWinRecords(int32_t m) {
    const std::string& scene = world().activeSceneName();
    const bool endless = isEndlessLevel(scene);
    // The 0 is never used as a campaign, because openNextLevel is skipped for the endless level.
    const int campaign = endless ? 0 : campaignNumberOf(scene);
    const int level = convertToInt(scene);
    keepBestTime(recordKeyOf(scene), m);
    awardGoldTime(m);
    // Shown after both bonus steps, so the player sees the amounts with the bonuses included.
    showText(experienceGainedText, std::to_string(experienceGained));
    showText(moneyCollectedText, crown::floatText(moneyCollected));
    if (!endless) openNextLevel(campaign, level);
}

void winPlane::keepBestTime(const progressKeys::FloatKey& record, int32_t m) {
    crown::PreferenceStore& prefs = world().prefs();
    const float best = progressKeys::read(prefs, record);
    // A stored 0 means there is no record yet. Otherwise the new time must be strictly shorter:
    // against a record of 90, a win in 90 seconds changes nothing and one in 89 replaces it.
    if (best != 0 && !(best > static_cast<float>(m))) return;
    progressKeys::write(prefs, record, static_cast<float>(m));
    pending.newRecord = true;
    moneyCollected += static_cast<float>(world().random.range(100, 200));
    experienceGained += world().random.range(50, 200);
}

void winPlane::awardGoldTime(int32_t m) {
    const int32_t goldTime = progressKeys::read(world().prefs(), progressKeys::tmpLevelGoldTime);
    // A level without a gold time (the key reads 0) awards no badge, not even for a result at second 0.
    if (goldTime <= 0 || m > goldTime) return;
    moneyCollected += static_cast<float>(world().random.range(200, 400));
    experienceGained += world().random.range(150, 300);
    pending.goldBadge = true;
    // Started without being awaited, so the landing plays over the coming frames while the saving
    // goes on. The panel's scale is the size the badge shrinks from.
    startRoutine(animateGoldBadge(entity().position(), 0, entity().localScale()));
}

void winPlane::openNextLevel(int campaign, int level) {
    crown::PreferenceStore& prefs = world().prefs();
    const progressKeys::IntKey furthest = progressKeys::playerLevelForCampaign(campaign);
    // Progress never moves backwards. With 3 stored, winning level 3 stores 4 and replaying level
    // 2 changes nothing; winning level 10 stores 10 again, as there is no level 11 to open.
    if (level >= progressKeys::read(prefs, furthest))
        progressKeys::write(prefs, furthest, std::min(level + 1, lastCampaignLevel));
}

// Runs after the slide-in has switched on everything below the holder, so hiding the next button
// isn't undone by it. It shows the amounts itself because saveWinRecords, which does so for a win,
// is not called on a defeat.
void winPlane::showDefeat() {
    showText(winLoseText, defeatText);
    if (nextButton) nextButton->setActive(false);
    if (reloadButton) reloadButton->setLocalPosition(defeatReloadPosition);
    moneyCollected = 0;
    // A defeat still earns a little experience, which saveProgress adds to the total like that of
    // a win.
    experienceGained = world().random.range(10, 100);
    showText(experienceGainedText, std::to_string(experienceGained));
    showText(moneyCollectedText, crown::floatText(moneyCollected));
}

void winPlane::saveProgress(int32_t m) {
    crown::PreferenceStore& prefs = world().prefs();
    // Added in 64 bits and then clamped, because a stored total near the int32_t limit would
    // overflow in a plain int addition.
    const int64_t total =
        static_cast<int64_t>(progressKeys::read(prefs, progressKeys::userExperience)) + experienceGained;
    const int32_t experience = static_cast<int32_t>(
        std::clamp<int64_t>(total, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    showText(experienceIntText, std::to_string(experience));
    // The rank is worked out from the experience saved with it, so the two can never disagree.
    progressKeys::write(prefs, progressKeys::userExperience, experience);
    rankManager::updateRankState(prefs, experience);
    // Read back from the store, so this has to follow updateRankState. If the total is negative,
    // that call writes nothing and the earlier rank is shown.
    showText(currentRankText, progressKeys::read(prefs, progressKeys::currentRank));
    const int32_t rank = shownRankIndex();
    if (rankIcon && rank >= 0)
        if (auto* renderer = rankIcon->get<crown::MeshRenderer>())
            renderer->material.texture = rankTextures[static_cast<size_t>(rank)];

    // The cast drops the fraction: 237.8 adds 237 to the stored money, while the panel's text is
    // made from the full value.
    progressKeys::add(prefs, progressKeys::userMoney, static_cast<int32_t>(moneyCollected));
    // The career totals grow after wins and defeats alike, since saveResults calls this method for
    // both.
    progressKeys::add(prefs, progressKeys::totalGameplayTime, static_cast<float>(m));
    progressKeys::add(prefs, progressKeys::totalUnitDestroyed, gameManager::unitDestroyed);
    progressKeys::add(prefs, progressKeys::totalUnitLost, gameManager::unitLost);
    progressKeys::add(prefs, progressKeys::totalCapturedBase, gameManager::baseCaptured);
    progressKeys::add(prefs, progressKeys::totalLostBase, gameManager::baseLost);
    progressKeys::add(prefs, progressKeys::totalRetreat, gameManager::successfullRetreat);
}

bool winPlane::developmentKeysOn() {
    return crown::Settings::global().getBool(developmentKeysSetting);
}

// The picture to show for the stored rank, or -1 when the panel has no pictures. A stored index outside the
// six ranks (a hand-edited or damaged store) is clamped, and said once.
int32_t winPlane::shownRankIndex() {
    const int32_t stored = progressKeys::read(world().prefs(), progressKeys::rankIndex);
    int32_t rank = std::clamp(stored, 0, rankManager::rankCount - 1);
    // The flag belongs to the panel, so the next panel to meet the same bad index logs it again.
    if (rank != stored && !rankIndexFaultLogged) {
        rankIndexFaultLogged = true;
        crown::Log::write("Preference \"" + progressKeys::rankIndex.name + "\" holds " + std::to_string(stored) +
                          ", outside the ranks 0 to 5; showing rank " + std::to_string(rank));
    }
    if (rankTextures.empty()) return -1;
    // With fewer pictures than ranks the last one stands for the rest: rank 5 with four pictures
    // gives index 3. The caller can therefore index rankTextures with any result that isn't
    // negative.
    return std::min(rank, static_cast<int32_t>(rankTextures.size()) - 1);
}

// ---- Gold badge -----------------------------------------------------------------------------------------

crown::Routine winPlane::animateGoldBadge(Vec3 _pos, float _rot, Vec3 _scale) {
    (void)_pos;
    (void)_rot;
    if (!goldBadge) co_return;
    goldBadge->setActive(true);
    float t = 0;
    do {
        // At 1.25 per second the landing takes 0.8 seconds. The final pass has t at 1 or more,
        // which smoothStep clamps, so the badge ends exactly on its end size and angle.
        t += badgeLandingPerSecond * world().time.deltaTime;
        // Tested on each pass, as the badge may have gone during the wait for the next frame.
        if (!goldBadge) co_return;
        // Width and depth change; the height keeps the thin value that hideAtStart gave it.
        Vec3 scale = goldBadge->localScale();
        scale.x = smoothStep(_scale.x, badgeEndWidth, t);
        scale.z = smoothStep(_scale.z, badgeEndDepth, t);
        goldBadge->setLocalScale(scale);
        const float turn = smoothStep(badgeStartTurn, badgeEndTurn, t);
        Vec3 angles = goldBadge->localEulerAngles();
        angles.y = turn;
        goldBadge->setLocalEulerAngles(angles);
        // The turn falls to 200 at t of about 0.77, roughly 0.6 seconds in. animateOnce is never
        // lowered again, so a panel sets off one burst even if the landing is run twice.
        if (turn <= badgeBurstTurn && !animateOnce) {
            playSfx(boomFx);
            if (!particleFx.empty()) world().spawn(particleFx, goldBadge->position(), entity().rotation());
            animateOnce = true;
        }
        co_await crown::nextFrame();
    } while (t < 1);
}

// ---- Buttons --------------------------------------------------------------------------------------------

bool winPlane::tappedThisFrame(crown::Vec2& point) const {
    return crown::findTap(world().input, point);
}

// Handles one tap from ray to scene change. A tap that hits nothing, or an entity with another
// name, ends here without touching loadTapFlag, so the next tap is still taken.
crown::Routine winPlane::tapManager() {
    crown::Entity* tapped = crown::tappedEntity(world(), ray, hitInfo);
    if (!tapped) co_return;
    objectHit = tapped;
    enum class Action { next, reload, back };
    Action action;
    const std::string& name = objectHit->name();
    if (name == nextLevelButton)
        action = Action::next;
    else if (name == reloadLevelButton)
        action = Action::reload;
    else if (name == backToMenuButton)
        action = Action::back;
    else
        co_return;

    // Held as a Ref across the wait, so that the test before restoring the scale can tell whether
    // the button still exists.
    Ref<Entity> button = objectHit;
    const Vec3 restingScale = button->localScale();
    // Raised before the wait, because update() starts no tap check while it is up. A second tap in
    // that time would take the pressed scale for the resting one and request another load.
    loadTapFlag = true;
    button->setLocalScale(pressedButtonScale);
    nowLoading::canFade = true;
    playSfx(tapOpen);
    co_await crown::waitSeconds(secondsBeforeLeaving);

    resultsAdverts::InsterstitialGoster();
    // Next and back lead to the same menu scene; next doesn't load the following level itself.
    const std::string scene = action == Action::reload ? world().activeSceneName() : campaignMenuToLoad;
    // When the load goes ahead loadTapFlag stays up, so the panel takes no more taps while the
    // level is being left.
    if (nowLoading::loadOrCallOff(world(), scene)) co_return;
    // The scene is not in the build and the level goes on: the panel takes taps again.
    if (button) button->setLocalScale(restingScale);
    loadTapFlag = false;
}

// ---- Helpers --------------------------------------------------------------------------------------------

int winPlane::convertToInt(const std::string& stringContainingNumber) {
    bool anyDigit = false;
    int64_t value = 0;
    constexpr int64_t largest = std::numeric_limits<int>::max();
    for (char c : stringContainingNumber) {
        if (c < '0' || c > '9') continue;
        anyDigit = true;
        // Saturates instead of overflowing on a name with very many digits.
        value = std::min(value * 10 + (c - '0'), largest);
    }
    return anyDigit ? static_cast<int>(value) : 1;
}

// Accepts null, which lets callers pass an unset holder or bar. It sets each descendant's own
// state as well, so a child that was switched off separately comes back on with the rest.
void winPlane::activateAllChildrens(Entity* _Parent, bool _Status) {
    if (!_Parent) return;
    _Parent->setActive(_Status);
    for (Entity* child : _Parent->children()) activateAllChildrens(child, _Status);
}

void winPlane::playSfx(const std::string& _sfx) {
    auto* source = entity().get<crown::AudioSource>();
    // A panel without an AudioSource on its own entity stays silent.
    if (!source) return;
    source->clip = _sfx;
    if (!source->isPlaying()) source->play();
}

void winPlane::setPanelAlpha(float alpha) {
    if (auto* renderer = entity().get<crown::MeshRenderer>()) renderer->material.color.a = alpha;
}

void winPlane::setPanelCollider(bool on) {
    if (auto* collider = entity().get<crown::BoxCollider>()) collider->setEnabled(on);
}

// Labels are optional: one that is unset or has no TextMesh is skipped, and the results are worked
// out and saved all the same.
void winPlane::showText(const Ref<Entity>& label, const std::string& text) {
    if (!label) return;
    if (auto* mesh = label->get<crown::TextMesh>()) mesh->text = text;
}
