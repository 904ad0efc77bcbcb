// The results panel: its slide-in, the money and experience of a match, best times, the gold badge, the next
// level, the career totals, the rank it shows, its buttons and its place in front of the camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "campaign/gameManager.h"
#include "crownBuildPaths.h"
#include "navigation/nowLoading.h"
#include "platform/audio/audio.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/prefs/sqlitePreferenceStore.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "progress/resultsAdverts.h"
#include "progress/winPlane.h"
#include "progress/xpBarScaler.h"
#include "progressTestSupport.h"

namespace crown {
namespace {

using test::MatchStatistics;
using test::ResultsScene;
using test::slideInFrames;

// The worked example: 10 destroyed, 2 lost, 3 bases captured, 1 lost, no retreat: base money 84.
constexpr MatchStatistics workedExample{10, 2, 3, 1, 0};

// Reads the number back from the label, so it is the amount as displayed, with its fraction. The
// slide-in has to be over first: std::stof throws on a label that doesn't start with a number.
float moneyShown(ResultsScene& s) {
    return std::stof(ResultsScene::text(s.panel().moneyCollectedText));
}
int experienceShown(ResultsScene& s) {
    return std::stoi(ResultsScene::text(s.panel().experienceGainedText));
}

float alphaOf(Entity& e) {
    return e.get<MeshRenderer>()->material.color.a;
}

// A level whose record already beats any result, so a win earns no best-time bonus.
void keepUnbeatableRecord(ResultsScene& s, int level = 3, int campaign = 1) {
    // The key must match the one recordKeyOf gives for the scene, here
    // userRecord_Level_3_Campaign_1 by default. A result at second 0 would still beat this record
    // of 1 s.
    s.prefs.setFloat("userRecord_Level_" + std::to_string(level) + "_Campaign_" + std::to_string(campaign), 1);
}

// Counts the panel's advert calls while alive.
class AdvertCalls {
public:
    AdvertCalls() {
        // The observer holds this object's address, so the destructor has to take it away again.
        // The name arrives as a string_view and is copied into a string, which stays valid after
        // the call.
        resultsAdverts::setObserver([this](std::string_view op) { calls.emplace_back(op); });
    }
    ~AdvertCalls() { resultsAdverts::setObserver({}); }
    std::vector<std::string> calls;
};

// ---- Slide-in ------------------------------------------------------------------------------------------

TEST(ResultsPanel, WaitsHiddenUntilTheMatchIsDecided) {
    ResultsScene s;
    s.load();
    winPlane& p = s.panel();
    // Run once straight after loading and again after 30 frames, so it covers both the starting
    // state and the panel's idle frames.
    auto check = [&] {
        const Vec3 at = s.panelEntity().position();
        EXPECT_NEAR(at.x, -25, 1e-3);
        EXPECT_NEAR(at.y, 5, 1e-3);
        EXPECT_NEAR(at.z, 0, 1e-3);
        EXPECT_EQ(p.holder->localPosition().y, -1000);
        EXPECT_FALSE(p.holder->activeSelf());
        // The children's own flags are checked because activeSelf doesn't take the parent into
        // account: a hidden holder alone would say nothing about them.
        for (Entity* child : p.holder->children()) EXPECT_FALSE(child->activeSelf()) << child->name();
        EXPECT_FALSE(p.xpBar->activeSelf());
        EXPECT_FALSE(s.panelEntity().get<BoxCollider>()->enabled());
        EXPECT_FALSE(p.goldBadge->activeSelf());
        // This is the badge's starting pose. The landing test follows it from here to a scale of
        // 0.2 by 0.4 and a turn of 180 degrees.
        EXPECT_EQ(p.goldBadge->localPosition().y, 1000);
        EXPECT_EQ(p.goldBadge->localScale(), (Vec3{0.7f, 0.001f, 0.7f}));
        EXPECT_NEAR(p.goldBadge->localEulerAngles().y, 315, 1e-2);
        EXPECT_FALSE(winPlane::isActiveToSlideIn);
        EXPECT_FALSE(gameManager::GameIsFinished);
    };
    check();
    s.runFrames(30);
    check();
}

TEST(ResultsPanel, FadesInOverAboutASecondThenShowsItsContents) {
    ResultsScene s;
    s.load();
    keepUnbeatableRecord(s);
    s.decide("WIN", 45, workedExample);
    s.runFrames(1);
    winPlane& p = s.panel();
    EXPECT_TRUE(winPlane::isActiveToSlideIn);
    EXPECT_TRUE(gameManager::GameIsFinished);
    const Vec3 at = s.panelEntity().position();
    EXPECT_NEAR(at.x, 0, 1e-3);
    EXPECT_NEAR(at.y, 5, 1e-3);
    EXPECT_NEAR(at.z, 0, 1e-3);
    EXPECT_TRUE(s.panelEntity().get<BoxCollider>()->enabled());
    // One frame of the fade: 0.9 of alpha a second for 1/60 s is 0.015.
    EXPECT_NEAR(alphaOf(s.panelEntity()), 0.9f / 60, 1e-4);
    int frames = 1;
    // The holder becoming active marks the end of the fade. The limit of 200 frames keeps a panel
    // that never opens from hanging the test.
    while (!p.holder->activeSelf() && frames < 200) {
        s.runFrames(1);
        ++frames;
    }
    // 0.9 of alpha a second: about 1.1 s.
    EXPECT_GE(frames, 66);
    EXPECT_LE(frames, 70);
    // Exactly 1, although 67 steps of 0.015 add up to 1.005: the alpha has to stop at full.
    EXPECT_EQ(alphaOf(s.panelEntity()), 1);
    EXPECT_EQ(p.holder->localPosition().y, 1000);
    // activeInHierarchy also needs every parent to be active, so these two checks cover the holder
    // as well as the objects themselves.
    EXPECT_TRUE(p.xpBar->activeInHierarchy());
    EXPECT_TRUE(p.nextButton->activeInHierarchy());
    EXPECT_EQ(ResultsScene::text(p.winLoseText), "You Win");
    EXPECT_EQ(ResultsScene::text(p.unitDestroyedText), "10");
    EXPECT_EQ(ResultsScene::text(p.unitLostText), "2");
    EXPECT_EQ(ResultsScene::text(p.baseConqueredText), "3");
    EXPECT_EQ(ResultsScene::text(p.baseLostText), "1");
    EXPECT_EQ(ResultsScene::text(p.successfullRetreatText), "0");
}

TEST(ResultsPanel, ShowsTheBattleDurationInMinutesAndSeconds) {
    struct DurationCase {
        float seconds;
        const char* shown;
    };
    // Part seconds round up before the split into minutes, so 59.5 becomes 60 and shows as 01 :
    // 00, and 0.01 shows as one second. Zero stays zero, and minutes run past 59 without turning
    // into hours.
    const DurationCase cases[] = {
        {125, "02 : 05"}, {95, "01 : 35"}, {59.5f, "01 : 00"}, {0.01f, "00 : 01"}, {0, "00 : 00"}, {3600, "60 : 00"},
    };
    for (const DurationCase& c : cases) {
        SCOPED_TRACE(c.seconds);
        ResultsScene s;
        s.load();
        s.decide("LOSE", c.seconds);
        s.runFrames(slideInFrames);
        EXPECT_EQ(ResultsScene::text(s.panel().battleDuration), c.shown);
    }
}

TEST(ResultsPanel, KeyWShowsTheResultsWithSavingAtAnyMomentAndEveryRunAddsAgain) {
    test::SettingsForTest settings(test::developmentKeysOn);
    ResultsScene s;
    s.load();
    s.runFrames(10);
    // The counter is set directly and decide is not called, so the key press alone must end the
    // match. With no verdict given, the panel shows the defeat text.
    gameManager::unitDestroyed = 4;
    s.pressKeyNextFrame(Key::W);
    s.runFrames(1);
    EXPECT_TRUE(gameManager::GameIsFinished);
    s.runFrames(slideInFrames);
    EXPECT_EQ(ResultsScene::text(s.panel().winLoseText), "You Have Been Defeated !!");
    EXPECT_EQ(s.prefs.getInt("totalUnitDestroyed"), 4);
    s.pressKeyNextFrame(Key::W);
    // The extra frame is the one that takes the key press; the slide-in follows it. The second run
    // adds the same 4 units again, which gives 8.
    s.runFrames(slideInFrames + 1);
    EXPECT_EQ(s.prefs.getInt("totalUnitDestroyed"), 8);
}

TEST(ResultsPanel, KeyWEndsTheMatchOnlyWhenTheSettingsTurnDevelopmentKeysOn) {
    struct KeyCase {
        const char* what;
        std::string defaults, user;
        bool ends;
    };
    // The match ends just where the merged settings hold a true boolean. The user's text wins over
    // the defaults, and a missing section or the string "yes" counts as off.
    const KeyCase cases[] = {
        {"the shipped settings", test::readBytes(std::string(CROWN_SOURCE_ASSETS) + "/settings.json"), "", false},
        {"settings without the development section", R"({"links": {}})", "", false},
        {"development keys off", R"({"development": {"keys": false}})", "", false},
        {"development keys on", test::developmentKeysOn, "", true},
        {"the user's file turns them on", R"({"development": {"keys": false}})", test::developmentKeysOn, true},
        {"a setting of the wrong kind", R"({"development": {"keys": "yes"}})", "", false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::SettingsForTest settings(c.defaults, c.user);
        ResultsScene s;
        s.load();
        s.runFrames(5);
        gameManager::unitDestroyed = 4;
        s.pressKeyNextFrame(Key::W);
        s.runFrames(slideInFrames + 1);
        EXPECT_EQ(gameManager::GameIsFinished, c.ends);
        EXPECT_EQ(s.panel().lastOutcome().saved, c.ends);
        // getInt gives 0 for an absent key, so the hasKey check below is what tells a match that
        // was never saved from one saved with nothing in it.
        EXPECT_EQ(s.prefs.getInt("totalUnitDestroyed"), c.ends ? 4 : 0);
        EXPECT_EQ(s.prefs.hasKey("userExperience"), c.ends);
    }
}

// ---- Money and experience ----------------------------------------------------------------------------

TEST(ResultsMoney, WinMoneyAndExperienceFollowTheDurationBands) {
    struct BandCase {
        float seconds;
        const char* money;
        int savedMoney;
        int fewestExperience, mostExperience;
    };
    // The base money of 84 gives 84 x 2 + 220 = 388 up to 60 s, 84 x 1.3 + 100 = 209.2 up to 150 s
    // and 84 x 1.05 = 88.2 beyond. The time is rounded up before the band is chosen: 59.2 counts
    // as 60 and stays in the first band, while 150.4 counts as 151 and falls into the last. The
    // saved money drops the fraction.
    const BandCase cases[] = {
        {45, "388", 388, 600, 799},     {60, "388", 388, 600, 799},  {61, "209.2", 209, 300, 599},
        {150, "209.2", 209, 300, 599},  {151, "88.2", 88, 100, 249}, {59.2f, "388", 388, 600, 799},
        {150.4f, "88.2", 88, 100, 249},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.seconds);
        ResultsScene s;
        s.load();
        keepUnbeatableRecord(s);
        s.decide("WIN", c.seconds, workedExample);
        s.runFrames(slideInFrames);
        EXPECT_EQ(ResultsScene::text(s.panel().moneyCollectedText), c.money);
        // Experience is drawn at random within its band, so the test can check just the range. The
        // upper bounds here are inclusive: a draw from 600 up to but not including 800 gives at
        // most 799.
        const int experience = experienceShown(s);
        EXPECT_GE(experience, c.fewestExperience);
        EXPECT_LE(experience, c.mostExperience);
        EXPECT_EQ(s.prefs.getInt("userMoney"), c.savedMoney);
        // The store started without any experience, so the saved total equals what this match
        // earned.
        EXPECT_EQ(s.prefs.getInt("userExperience"), experience);
    }
}

TEST(ResultsMoney, DrawsComeInTheGamesOrderFromTheSeededSource) {
    ResultsScene s;
    s.load();
    // Seeded after loading, so draws made during the load cannot matter. From here on the game and
    // the test's own generator must draw in step: one more draw, or two in another order, changes
    // every number after it.
    s.world.random.seed(99);
    Random expected(99);
    s.decide("WIN", 45, workedExample);
    s.runFrames(slideInFrames);
    // Band experience, then the first win's money and experience.
    const int experience = expected.range(600, 800);
    // No record was stored beforehand, so this win is the level's first and makes these two draws
    // on top of the band's.
    const int recordMoney = expected.range(100, 200);
    const int recordExperience = expected.range(50, 200);
    EXPECT_EQ(moneyShown(s), 388.0f + static_cast<float>(recordMoney));
    EXPECT_EQ(experienceShown(s), experience + recordExperience);
}

TEST(ResultsMoney, MoneyLimitsComeBeforeTheBonuses) {
    struct LimitCase {
        const char* what;
        MatchStatistics statistics;
        bool firstWin;
        float least, most;  // inclusive
    };
    // 500 units lost give -500 x 2 + 220 = -780, which is replaced by a draw from 10 to 69. 1000
    // destroyed give 1100 x 2 + 220 = 2420, which is cut to between 1126 and 1195. The first win's
    // 100 to 199 come after that cut, so the sum can reach 1394.
    const LimitCase cases[] = {
        {"negative money becomes a small draw", {0, 500, 0, 0, 0}, false, 10, 69},
        {"money above 1200 is cut below it", {1000, 0, 0, 0, 0}, false, 1126, 1195},
        {"a first win's bonus still goes above 1200", {1000, 0, 0, 0, 0}, true, 1226, 1394},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResultsScene s;
        s.load();
        if (!c.firstWin) keepUnbeatableRecord(s);
        s.decide("WIN", 45, c.statistics);
        s.runFrames(slideInFrames);
        const float money = moneyShown(s);
        EXPECT_GE(money, c.least);
        EXPECT_LE(money, c.most);
        // Both replacements and the bonus are whole numbers, so a fraction here would mean that
        // the computed amount had come through.
        EXPECT_EQ(money, std::floor(money));
    }
}

// ---- Best time and gold badge ----------------------------------------------------------------------------

TEST(ResultsRecord, FirstWinStoresTheTimeOpensTheNextLevelAndEarnsTheBonus) {
    LogCapture log;
    ResultsScene s("CampaignOne_Level_3");
    s.load();
    // 44.2 s is rounded up before it is stored, so the record below is 45.
    s.decide("WIN", 44.2f, workedExample);
    s.runFrames(slideInFrames);
    EXPECT_EQ(s.prefs.getFloat("userRecord_Level_3_Campaign_1"), 45);
    EXPECT_EQ(s.prefs.getInt("playerLevelForCampaign_1"), 4);
    const float money = moneyShown(s);
    // The 388 of the worked example plus a record bonus of 100 to 199. The experience below is
    // likewise 600 to 799 plus 50 to 199.
    EXPECT_GE(money, 488);
    EXPECT_LE(money, 587);
    const int experience = experienceShown(s);
    EXPECT_GE(experience, 650);
    EXPECT_LE(experience, 998);
    EXPECT_EQ(log.count("currentCampaignID is: 1"), 1);
    EXPECT_EQ(log.count("currentCampaignID is: 2"), 0);
    EXPECT_TRUE(s.panel().lastOutcome().newRecord);
}

TEST(ResultsRecord, OnlyAFasterWinReplacesTheRecordAndEarnsItsBonus) {
    struct RecordCase {
        float stored;
        float seconds;
        float kept;
        bool bonus;
    };
    // Level 7 of campaign 2; with no statistics the middle band pays exactly 100.
    const RecordCase cases[] = {
        {0, 95, 95, true}, {95, 120, 95, false}, {95, 80, 80, true}, {95, 95, 95, false}, {95, 94.5f, 95, false},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " then " + std::to_string(c.seconds));
        LogCapture log;
        ResultsScene s("CampaignTwo_Level_7");
        s.load();
        // For 0 the key is left out altogether, so that case tests an absent record rather than a
        // stored zero.
        if (c.stored > 0) s.prefs.setFloat("userRecord_Level_7_Campaign_2", c.stored);
        s.decide("WIN", c.seconds);
        s.runFrames(slideInFrames);
        EXPECT_EQ(s.prefs.getFloat("userRecord_Level_7_Campaign_2"), c.kept);
        const float money = moneyShown(s);
        if (c.bonus) {
            // 100 for the middle band plus a record bonus of 100 to 199.
            EXPECT_GE(money, 200);
            EXPECT_LE(money, 299);
        } else {
            EXPECT_EQ(money, 100);
        }
        EXPECT_EQ(log.count("currentCampaignID is: 2"), 1);
        // The next level opens after any win, so this holds for the slower cases too, where the
        // record stays.
        EXPECT_EQ(s.prefs.getInt("playerLevelForCampaign_2"), 8);
    }
}

TEST(ResultsGold, BadgeOnlyWithinTheGoldTime) {
    struct GoldCase {
        int goldTime;  // -1: the key is absent
        float seconds;
        bool badge;
    };
    // A gold time that is absent or 0 means no badge, even for a win at second 0, where a bare
    // comparison of 0 with 0 would grant one. Otherwise the rounded time may equal the limit: 44.5
    // counts as 45 and meets 45. The last case shows that the badge doesn't depend on the money
    // band, since 151 s is in the slowest one.
    const GoldCase cases[] = {
        {-1, 45, false}, {-1, 0, false},    {0, 0, false},   {50, 45, true},
        {45, 45, true},  {45, 44.5f, true}, {44, 45, false}, {200, 151, true},
    };
    for (const GoldCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.goldTime) + " s gold, win at " + std::to_string(c.seconds));
        ResultsScene s;
        s.load();
        keepUnbeatableRecord(s);
        if (c.goldTime >= 0) s.prefs.setInt("tmpLevelGoldTime", c.goldTime);
        s.decide("WIN", c.seconds);
        s.runFrames(slideInFrames);
        EXPECT_EQ(s.panel().goldBadge->activeSelf(), c.badge);
        EXPECT_EQ(s.panel().lastOutcome().goldBadge, c.badge);
        // A result at second 0 beats even the standing record and earns that bonus; it is not the badge's.
        const bool record = c.seconds == 0;
        EXPECT_EQ(s.panel().lastOutcome().newRecord, record);
        // With no statistics the base money is 0, so the panel shows the band's fixed part plus
        // bonuses. Taking that part away leaves the bonuses to check.
        const float bandMoney = c.seconds <= 60 ? 220.0f : c.seconds <= 150 ? 100.0f : 0.0f;
        const float bonus = moneyShown(s) - bandMoney;
        // The badge is worth 200 to 399 and a record 100 to 199. With neither, both bounds are 0
        // and the bonus must be exactly 0.
        const float least = (c.badge ? 200.0f : 0.0f) + (record ? 100.0f : 0.0f);
        const float most = (c.badge ? 399.0f : 0.0f) + (record ? 199.0f : 0.0f);
        EXPECT_GE(bonus, least);
        EXPECT_LE(bonus, most);
    }
}

TEST(ResultsGold, BadgeLandsTurningAndBurstsOnce) {
    ResultsScene s;
    s.load();
    s.prefs.setInt("tmpLevelGoldTime", 75);
    s.decide("WIN", 30);
    s.runFrames(slideInFrames);
    Entity& badge = *s.panel().goldBadge;
    ASSERT_TRUE(badge.activeSelf());
    // One second after the slide-in the badge must have come to rest: x has shrunk from 0.7 to 0.2
    // and z to 0.4, while the thickness y stays as it was.
    s.runSeconds(1);
    EXPECT_NEAR(badge.localScale().x, 0.2f, 1e-4);
    EXPECT_NEAR(badge.localScale().z, 0.4f, 1e-4);
    EXPECT_EQ(badge.localScale().y, 0.001f);
    EXPECT_NEAR(badge.localEulerAngles().y, 180, 0.05);
    // The badge stays active for many frames after it lands, so a burst tied to its state instead
    // of to the landing would be counted more than once here.
    int bursts = 0;
    for (const auto& e : s.world.allEntities())
        if (!e->isDestroyed() && e->name() == "BadgeBurst") ++bursts;
    EXPECT_EQ(bursts, 1);
    EXPECT_EQ(s.panelEntity().get<AudioSource>()->clip, "boom");
}

// ---- Next level and career ---------------------------------------------------------------------------

TEST(ResultsNextLevel, AWinOpensTheNextLevelOfItsCampaignUpToTen) {
    struct NextCase {
        const char* scene;
        int stored;  // -1: absent
        const char* key;
        int expected;
    };
    // The stored number is the highest open level, so it may rise but not fall: winning level 2
    // with 6 stored keeps 6. Winning level 5 with 5 stored gives 6, and level 10 stays at 10 as
    // there is no level 11. The expected 0 for the endless level is what getInt returns for an
    // absent key.
    const NextCase cases[] = {
        {"CampaignOne_Level_9", 4, "playerLevelForCampaign_1", 10},
        {"CampaignOne_Level_10", 10, "playerLevelForCampaign_1", 10},
        {"CampaignOne_Level_2", 6, "playerLevelForCampaign_1", 6},
        {"CampaignOne_Level_3", -1, "playerLevelForCampaign_1", 4},
        {"CampaignOne_Level_5", 5, "playerLevelForCampaign_1", 6},
        {"CampaignTwo_Level_1", -1, "playerLevelForCampaign_2", 2},
        // The endless level opens no campaign level.
        {"endless-01", -1, "playerLevelForCampaign_1", 0},
    };
    for (const NextCase& c : cases) {
        SCOPED_TRACE(c.scene);
        ResultsScene s(c.scene);
        s.load();
        if (c.stored >= 0) s.prefs.setInt(c.key, c.stored);
        s.decide("WIN", 100);
        s.runFrames(slideInFrames);
        EXPECT_EQ(s.prefs.getInt(c.key), c.expected);
    }
}

TEST(ResultsCareer, DefeatShowsItEarnsNoMoneyAndStillAddsTheMatchCounters) {
    ResultsScene s("CampaignOne_Level_2");
    s.load();
    s.prefs.setInt("userMoney", 50);
    s.prefs.setInt("userExperience", 200);
    s.prefs.setInt("totalUnitDestroyed", 100);
    s.prefs.setFloat("totalGameplayTime", 10.5f);
    // 69.3 s is rounded up to 70 before it is added, so the total time goes from 10.5 to 80.5.
    s.decide("LOSE", 69.3f, {5, 7, 1, 2, 3});
    s.runFrames(slideInFrames);
    winPlane& p = s.panel();
    EXPECT_EQ(ResultsScene::text(p.winLoseText), "You Have Been Defeated !!");
    EXPECT_FALSE(p.nextButton->activeSelf());
    // With the next button hidden, the reload button has to be at this place in the row.
    EXPECT_EQ(p.reloadButton->localPosition(), (Vec3{6.145f, 0, -4.35f}));
    EXPECT_EQ(ResultsScene::text(p.moneyCollectedText), "0");
    const int experience = experienceShown(s);
    // A defeat still earns a small draw of experience, from 10 to 99, which is added to the stored
    // 200.
    EXPECT_GE(experience, 10);
    EXPECT_LE(experience, 99);
    EXPECT_EQ(s.prefs.getInt("userMoney"), 50);
    EXPECT_EQ(s.prefs.getInt("userExperience"), 200 + experience);
    EXPECT_EQ(s.prefs.getInt("totalUnitDestroyed"), 105);
    EXPECT_EQ(s.prefs.getInt("totalUnitLost"), 7);
    EXPECT_EQ(s.prefs.getInt("totalCapturedBase"), 1);
    EXPECT_EQ(s.prefs.getInt("totalLostBase"), 2);
    EXPECT_EQ(s.prefs.getInt("totalRetreat"), 3);
    EXPECT_EQ(s.prefs.getFloat("totalGameplayTime"), 80.5f);
    // Neither key may even be created, because a stored record or level would later be taken for a
    // win.
    EXPECT_FALSE(s.prefs.hasKey("userRecord_Level_2_Campaign_1"));
    EXPECT_FALSE(s.prefs.hasKey("playerLevelForCampaign_1"));
}

TEST(ResultsCareer, WinAddsMoneyExperienceTimeAndCountersToTheTotals) {
    ResultsScene s;
    s.load();
    keepUnbeatableRecord(s);
    s.prefs.setInt("userMoney", 1000);
    s.prefs.setInt("totalCapturedBase", 9);
    s.prefs.setFloat("totalGameplayTime", 300);
    // 60.5 s rounds up to 61, just past the first band, so the 1.3 multiplier and the 100 apply.
    // The same 61 is added to the 300 s of total time.
    s.decide("WIN", 60.5f, {12, 3, 4, 0, 2});
    s.runFrames(slideInFrames);
    // 12 x 1.1 - 3 + 120 + 36 = 166.2, x 1.3 + 100 = 316.06.
    EXPECT_EQ(ResultsScene::text(s.panel().moneyCollectedText), "316.06");
    // 1000 + 316.06 is stored without its fraction, as userMoney is an integer.
    EXPECT_EQ(s.prefs.getInt("userMoney"), 1316);
    EXPECT_EQ(s.prefs.getInt("userExperience"), experienceShown(s));
    EXPECT_EQ(s.prefs.getFloat("totalGameplayTime"), 361);
    EXPECT_EQ(s.prefs.getInt("totalUnitDestroyed"), 12);
    EXPECT_EQ(s.prefs.getInt("totalUnitLost"), 3);
    EXPECT_EQ(s.prefs.getInt("totalCapturedBase"), 13);
    EXPECT_EQ(s.prefs.getInt("totalLostBase"), 0);
    EXPECT_EQ(s.prefs.getInt("totalRetreat"), 2);
}

// ---- The endless level ------------------------------------------------------------------------------

TEST(ResultsEndless, AWinKeepsItsOwnRecordAndLeavesBothCampaignsAsTheyWere) {
    LogCapture log;
    // The name yields level 1 and campaign 1, the same numbers as the first level of campaign 1.
    // The endless level therefore has to be recognised before keys are built from those numbers,
    // or its win would land in that campaign.
    ResultsScene s("endless-01");
    s.load();
    s.prefs.setInt("userMoney", 100);
    s.prefs.setInt("totalUnitDestroyed", 10);
    s.decide("WIN", 113.2f, workedExample);
    s.runFrames(slideInFrames);
    // 113.2 s rounded up, under a key that carries no campaign number.
    EXPECT_EQ(s.prefs.getFloat("userRecord_Level_1_Endless"), 114);
    EXPECT_TRUE(s.panel().lastOutcome().newRecord);
    for (const char* key : {"userRecord_Level_1_Campaign_1", "userRecord_Level_1_Campaign_2",
                            "playerLevelForCampaign_1", "playerLevelForCampaign_2"})
        EXPECT_FALSE(s.prefs.hasKey(key)) << key;
    EXPECT_EQ(log.count("currentCampaignID is: 1"), 0);
    // The career totals add up as for any match.
    EXPECT_EQ(s.prefs.getInt("userMoney"), 100 + static_cast<int>(moneyShown(s)));
    EXPECT_EQ(s.prefs.getInt("userExperience"), experienceShown(s));
    EXPECT_EQ(s.prefs.getInt("totalUnitDestroyed"), 20);
    EXPECT_EQ(s.prefs.getInt("totalCapturedBase"), 3);
    EXPECT_EQ(s.prefs.getFloat("totalGameplayTime"), 114);
}

TEST(ResultsEndless, AStoreWhereAnEarlierVersionSavedTheEndlessAsCampaignOneKeepsWorking) {
    ResultsScene s("endless-01");
    s.load();
    // What an earlier version wrote for an endless win of 114 s.
    s.prefs.setFloat("userRecord_Level_1_Campaign_1", 114);
    s.prefs.setInt("playerLevelForCampaign_1", 2);
    s.prefs.setInt("userExperience", 900);
    // 130 s is slower than the 114 stored under the campaign key. If the panel still compared with
    // that key, this win would not become a record.
    s.decide("WIN", 130, workedExample);
    s.runFrames(slideInFrames);
    EXPECT_EQ(s.prefs.getFloat("userRecord_Level_1_Campaign_1"), 114);
    EXPECT_EQ(s.prefs.getInt("playerLevelForCampaign_1"), 2);
    EXPECT_EQ(s.prefs.getFloat("userRecord_Level_1_Endless"), 130) << "the endless level's first record of its own";
    EXPECT_EQ(s.prefs.getInt("userExperience"), 900 + experienceShown(s));

    // A slower endless win keeps the endless record; a campaign level still reads its own.
    ResultsScene again("endless-01");
    again.load();
    // This second scene has a preference store of its own, so the record from the first one has to
    // be put in by hand.
    again.prefs.setFloat("userRecord_Level_1_Endless", 130);
    again.decide("WIN", 150, workedExample);
    again.runFrames(slideInFrames);
    EXPECT_EQ(again.prefs.getFloat("userRecord_Level_1_Endless"), 130);
    EXPECT_FALSE(again.panel().lastOutcome().newRecord);
}

TEST(ResultsEndless, EachLevelsRecordHasAKeyOfItsOwn) {
    // The first three scenes are all level 1 and must still get three different keys. The last one
    // checks that a level number of two digits goes into the key whole.
    const std::pair<const char*, const char*> cases[] = {
        {"endless-01", "userRecord_Level_1_Endless"},
        {"CampaignOne_Level_1", "userRecord_Level_1_Campaign_1"},
        {"CampaignTwo_Level_1", "userRecord_Level_1_Campaign_2"},
        {"CampaignTwo_Level_10", "userRecord_Level_10_Campaign_2"},
    };
    for (const auto& [scene, key] : cases) EXPECT_EQ(winPlane::recordKeyOf(scene).name, key) << scene;
}

// ---- Saving in one transaction -------------------------------------------------------------------------

TEST(ResultsSave, AResultThatCannotBeSavedLeavesTheWholeMatchUnsaved) {
    // A file store whose rank cannot be written: the rest of the match must not be saved without it.
    test::TempFolder folder;
    const std::string path = folder.file("prefs.sqlite");
    // The folder is declared before the store, so on leaving the test the store is destroyed first
    // and its file is no longer in use when the folder goes.
    auto store = SqlitePreferenceStore::open(path);
    // The trigger below works inside the database file, so the test means something only if open
    // really returned the SQLite store.
    ASSERT_NE(dynamic_cast<SqlitePreferenceStore*>(store.get()), nullptr);
    store->setInt("userMoney", 70);
    // The trigger refuses the insertion of the rankIndex row alone. In SQLite an ABORT undoes just
    // the failing statement and keeps what the transaction wrote before it, so leaving the match
    // unsaved takes a rollback of the whole set.
    test::runSql(path,
                 "CREATE TRIGGER refuseRank BEFORE INSERT ON prefs WHEN NEW.key = 'rankIndex' "
                 "BEGIN SELECT RAISE(ABORT, 'no room'); END");
    LogCapture log;
    ResultsScene s("CampaignOne_Level_3");
    s.world.setPreferenceStore(store.get());
    s.load();
    s.decide("WIN", 44.2f, workedExample);
    s.runFrames(slideInFrames);
    EXPECT_FALSE(s.panel().lastOutcome().saved);
    // The 70 was written before the match and must survive, with none of the win's money added.
    EXPECT_EQ(store->getInt("userMoney"), 70);
    // These keys cover the different parts of a saved match, so a write that escaped the
    // transaction shows up by its name.
    for (const char* key : {"userExperience", "currentRank", "totalGameplayTime", "totalUnitDestroyed",
                            "userRecord_Level_3_Campaign_1", "playerLevelForCampaign_1"})
        EXPECT_FALSE(store->hasKey(key)) << key;
    s.world.setPreferenceStore(&s.prefs);
}

// ---- Rank ----------------------------------------------------------------------------------------------

TEST(ResultsRank, PanelShowsTheRankAndTotalOfTheNewExperience) {
    ResultsScene s;
    s.load();
    keepUnbeatableRecord(s);
    // 3900 is 100 short of rank 1. The win adds 600 to 799, so the total lies between 4500 and
    // 4699 and the rank must come from the new total, not the old one.
    s.prefs.setInt("userExperience", 3900);
    s.decide("WIN", 45);
    s.runFrames(slideInFrames);
    winPlane& p = s.panel();
    const int total = 3900 + experienceShown(s);
    EXPECT_EQ(ResultsScene::text(p.experienceIntText), std::to_string(total));
    EXPECT_EQ(s.prefs.getInt("userExperience"), total);
    EXPECT_EQ(s.prefs.getInt("rankIndex"), 1);
    EXPECT_EQ(ResultsScene::text(p.currentRankText), "Private [lvl 1]");
    EXPECT_EQ(p.rankIcon->get<MeshRenderer>()->material.texture, "rank_1");
    // The bar's first tick comes after the saving, so it shows the new total.
    s.runFrames(1);
    EXPECT_EQ(p.xpBar->getInChildren<xpBarScaler>()->xp, static_cast<float>(total));
}

TEST(ResultsRank, StoredRankOutsideTheSixIsClampedAndReportedOnce) {
    struct ClampCase {
        int stored;
        const char* picture;
        const char* line;
    };
    // The clamp goes to the nearer end: anything above 5 shows rank 5 and anything below 0 shows
    // rank 0. The values cover the first one past the end, a negative one and the largest int.
    const ClampCase cases[] = {
        {9, "rank_5", "Preference \"rankIndex\" holds 9, outside the ranks 0 to 5; showing rank 5"},
        {6, "rank_5", "Preference \"rankIndex\" holds 6, outside the ranks 0 to 5; showing rank 5"},
        {-3, "rank_0", "Preference \"rankIndex\" holds -3, outside the ranks 0 to 5; showing rank 0"},
        {std::numeric_limits<int>::max(), "rank_5",
         "Preference \"rankIndex\" holds 2147483647, outside the ranks 0 to 5; showing rank 5"},
    };
    test::SettingsForTest settings(test::developmentKeysOn);
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(c.stored);
        LogCapture log;
        ResultsScene s;
        s.load();
        // A damaged total below zero matches no rank, so the damaged index stays in the store.
        s.prefs.setInt("userExperience", -100000);
        s.prefs.setInt("rankIndex", c.stored);
        // A defeat adds at most 99 experience, so the total stays far below zero and the rank
        // update leaves the damaged index alone.
        s.decide("LOSE", 30);
        s.runFrames(slideInFrames);
        EXPECT_EQ(s.panel().rankIcon->get<MeshRenderer>()->material.texture, c.picture);
        EXPECT_EQ(log.count(c.line), 1);
        // The W key runs the whole result again on the same scene. The damaged value is read a
        // second time, but the line must not be logged again.
        s.pressKeyNextFrame(Key::W);
        s.runFrames(slideInFrames + 1);
        EXPECT_EQ(log.count(c.line), 1);
        EXPECT_EQ(s.prefs.getInt("rankIndex"), c.stored);
        int faultLines = 0;
        // The search result counts as 0 or 1, so this adds up the lines that mention rankIndex in
        // any wording, and a second message phrased differently would be found too.
        for (const std::string& line : log.lines) faultLines += line.find("rankIndex") != std::string::npos;
        EXPECT_EQ(faultLines, 1);
    }
}

TEST(ResultsRank, StoredRankInsideTheSixIsShownWithoutAFault) {
    LogCapture log;
    ResultsScene s;
    s.load();
    // The defeat adds 10 to 99, so the total stays within 16000 to 19999 and the saving itself
    // stores rank 4. The test doesn't set rankIndex.
    s.prefs.setInt("userExperience", 16500);
    s.decide("LOSE", 30);
    s.runFrames(slideInFrames);
    EXPECT_EQ(s.panel().rankIcon->get<MeshRenderer>()->material.texture, "rank_4");
    for (const std::string& line : log.lines) EXPECT_EQ(line.find("rankIndex"), std::string::npos) << line;
}

// ---- Buttons -------------------------------------------------------------------------------------------

TEST(ResultsButtons, NextAndBackLoadTheCampaignMenuAndReloadLoadsTheLevel) {
    struct ButtonCase {
        const char* button;
        const char* scene;
    };
    const ButtonCase cases[] = {
        {winPlane::nextLevelButton, "campaign_demo"},
        {winPlane::backToMenuButton, "campaign_demo"},
        {winPlane::reloadLevelButton, "CampaignOne_Level_3"},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.button);
        // Made anew for each button so the calls start from none, and declared before the scene so
        // that it is destroyed after it.
        AdvertCalls adverts;
        ResultsScene s("CampaignOne_Level_3", "campaign_demo");
        s.load();
        s.decide("WIN", 50);
        s.runFrames(slideInFrames);
        Entity& button = s.entityNamed(c.button);
        s.tapNextFrame(s.screenPointOf(button));
        s.runFrames(1);
        EXPECT_TRUE(s.panel().loadTapFlag);
        EXPECT_EQ(button.localScale(), (Vec3{3.75f, 0.001f, 1.55f}));
        EXPECT_TRUE(nowLoading::canFade);
        EXPECT_EQ(s.panelEntity().get<AudioSource>()->clip, "tap");
        // Loading the level may already have recorded changes, so the test compares with the count
        // at this point instead of with zero.
        const size_t changes = s.world.sceneChanges().size();
        // With the tap's own frame this makes 89 frames, about 1.48 s, and nothing may have
        // happened yet. The three frames after it reach about 1.53 s, so the advert call and the
        // scene change must come around 1.5 s after the tap.
        s.runFrames(88);
        EXPECT_TRUE(adverts.calls.empty());
        EXPECT_EQ(s.world.sceneChanges().size(), changes);
        s.runFrames(3);
        EXPECT_EQ(adverts.calls, std::vector<std::string>{"InsterstitialGoster"});
        ASSERT_EQ(s.world.sceneChanges().size(), changes + 1);
        EXPECT_EQ(s.world.activeSceneName(), c.scene);
        // The flag is shared by all scenes, so it is lowered by hand; otherwise the next button's
        // check that a tap raises it would prove nothing.
        nowLoading::canFade = false;
    }
}

TEST(ResultsButtons, ASceneMissingFromTheBuildKeepsTheLevelAndThePanelTappable) {
    LogCapture log;
    AdvertCalls adverts;
    ResultsScene s("CampaignOne_Level_3", "NoSuchMenu");
    s.load();
    s.decide("WIN", 50);
    s.runFrames(slideInFrames);
    Entity& next = s.entityNamed(winPlane::nextLevelButton);
    // Kept to check that the button returns from its pressed size once the load has been refused.
    const Vec3 resting = next.localScale();
    s.tapNextFrame(s.screenPointOf(next));
    // Long enough to pass the wait of about 1.5 s between a tap and the load.
    s.runSeconds(1.6f);
    const std::string refused = "Scene \"NoSuchMenu\" is not in the build; staying in \"CampaignOne_Level_3\"";
    EXPECT_EQ(log.count(refused), 1);
    EXPECT_EQ(s.world.activeSceneName(), "CampaignOne_Level_3");
    EXPECT_FALSE(nowLoading::canFade);
    EXPECT_FALSE(s.panel().loadTapFlag);
    EXPECT_EQ(next.localScale(), resting);
    // The advert call comes even though the scene turns out to be missing, so a refused load still
    // counts one.
    EXPECT_EQ(adverts.calls.size(), 1u);
    // A second tap, on the other button that leads to the same missing scene. It can get through
    // only if the refusal cleared loadTapFlag, and the second log line and advert call show that
    // it did.
    s.tapNextFrame(s.screenPointOf(s.entityNamed(winPlane::backToMenuButton)));
    s.runSeconds(1.6f);
    EXPECT_EQ(log.count(refused), 2);
    EXPECT_EQ(adverts.calls.size(), 2u);
}

TEST(ResultsButtons, TapsDoNothingWhileThePanelIsHidden) {
    AdvertCalls adverts;
    ResultsScene s;
    s.load();
    s.runFrames(2);
    // Points across one row of the screen, given as fractions so that they don't depend on its
    // size.
    for (float x : {0.2f, 0.5f, 0.8f}) {
        s.tapNextFrame(
            {x * static_cast<float>(s.world.screen.width), 0.15f * static_cast<float>(s.world.screen.height)});
        s.runFrames(2);
    }
    EXPECT_FALSE(s.panel().loadTapFlag);
    // Longer than the wait between a tap and its load, so a tap that was wrongly accepted would
    // have made its advert call by now.
    s.runSeconds(2);
    EXPECT_TRUE(adverts.calls.empty());
}

// ---- Names -------------------------------------------------------------------------------------------

TEST(ResultsPanel, LevelAndCampaignNumbersComeFromTheSceneName) {
    struct NameCase {
        const char* name;
        int level;
        int campaign;
    };
    // All digits in the name are joined into one number, so a1b2 gives 12 and 01 gives 1. A name
    // without digits gives 1, and a number too large for an int stops at the largest int. The
    // campaign is 2 for the CampaignTwo name and 1 for the rest, the endless level included.
    const NameCase cases[] = {
        {"CampaignOne_Level_3", 3, 1},
        {"CampaignOne_Level_10", 10, 1},
        {"CampaignTwo_Level_7", 7, 2},
        {"endless-01", 1, 1},
        {"menu", 1, 1},
        {"a1b2", 12, 1},
        {"Level_99999999999999", std::numeric_limits<int>::max(), 1},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(winPlane::convertToInt(c.name), c.level);
        EXPECT_EQ(winPlane::campaignNumberOf(c.name), c.campaign);
    }
}

// ---- In front of the camera -----------------------------------------------------------------------------

TEST(ResultsLayout, PanelFillsTheViewAndCentresItsContentsForEachLevelCamera) {
    // The cameras differ in position and pitch, and the last one also in yaw and field of view, so
    // a panel placed for one fixed camera would fail in another.
    const test::CameraPlacement cameras[] = {
        {{-0.25f, 10.06f, -6.41f}, {62, 0, 0}, 45},
        {{0, 13.49f, -8.25f}, {62, 0, 0}, 45},
        {{2, 9, -4}, {70, 10, 0}, 60},
    };
    for (const test::CameraPlacement& camera : cameras) {
        SCOPED_TRACE(camera.position.y);
        ResultsScene s("CampaignOne_Level_3", "campaign_demo", camera);
        s.load();
        s.decide("WIN", 50);
        s.runFrames(slideInFrames);
        const Camera& view = *s.world.mainCamera();
        const Vec2 size{static_cast<float>(s.world.screen.width), static_cast<float>(s.world.screen.height)};
        const Vec3 centre = view.worldToScreenPoint(s.panel().holder->position());
        EXPECT_NEAR(centre.x, size.x / 2, size.x * 0.01f);
        EXPECT_NEAR(centre.y, size.y / 2, size.y * 0.01f);
        // The returned point isn't needed: screenPointOf itself fails the test when a button's
        // centre is off the screen.
        for (const char* name : {winPlane::nextLevelButton, winPlane::reloadLevelButton, winPlane::backToMenuButton})
            s.screenPointOf(s.entityNamed(name));
        // The framed contents fit the screen and fill most of its height.
        const Mat4 frame = s.entityNamed("Frame").localToWorld();
        // The frame is a unit square in its own x and z, so its corners are at plus and minus 0.5.
        // Both extremes start at the opposite edge of the screen, so the first corner replaces
        // them.
        float lowest = size.y, highest = 0;
        for (float x : {-0.5f, 0.5f})
            for (float z : {-0.5f, 0.5f}) {
                const Vec3 corner = view.worldToScreenPoint(frame.transformPoint({x, 0, z}));
                EXPECT_GE(corner.x, 0);
                EXPECT_LE(corner.x, size.x);
                lowest = std::min(lowest, corner.y);
                highest = std::max(highest, corner.y);
            }
        EXPECT_GE(lowest, 0);
        EXPECT_LE(highest, size.y);
        EXPECT_GT(highest - lowest, 0.85f * size.y);
        // Every corner of the screen looks at the panel: the battlefield is covered.
        for (Vec2 corner : {Vec2{2, 2}, Vec2{size.x - 2, 2}, Vec2{2, size.y - 2}, Vec2{size.x - 2, size.y - 2}}) {
            RaycastHit hit;
            // ASSERT stops the test when a ray meets nothing, since hit would then hold no entity
            // to compare.
            ASSERT_TRUE(s.world.raycast(view.screenPointToRay(corner), 1000, hit));
            EXPECT_EQ(hit.entity, &s.panelEntity());
        }
    }
}

// ---- With the match monitor ---------------------------------------------------------------------------

TEST(ResultsPanel, TheMatchMonitorRaisesThePanelWhichSavesTheWin) {
    ResultsScene s("CampaignOne_Level_3");
    // A single captured base and no other is a won match, so the monitor reaches the verdict by
    // itself and the test never calls decide.
    s.load(R"({"id": "graph", "name": "___SceneGraph", "components": [{"type": "sceneGraph"}]},
  {"id": "b1", "template": "campaign/base", "position": [0, 0, 0],
   "components": [{"type": "baseManager", "fields": {"baseAlliance": "captured", "nodeID": 1}}]},
  {"id": "monitor", "name": "GameManager", "components": [{"type": "gameManager", "fields": {"checkPeriod": 1}}]})");
    // The verdict has to be there after the first frame, although checkPeriod is 1: the first
    // check doesn't wait for a whole period.
    s.runFrames(1);
    EXPECT_TRUE(gameManager::GameIsFinished);
    EXPECT_EQ(gameManager::winOrLose, "WIN");
    // The panel may take up the verdict one frame after the monitor gives it, hence a second frame
    // before the flag is checked.
    s.runFrames(1);
    EXPECT_TRUE(winPlane::isActiveToSlideIn);
    s.runFrames(slideInFrames);
    // The clock runs on after the decision, so the slide-in's end sets the time: just over a second.
    EXPECT_EQ(s.prefs.getFloat("userRecord_Level_3_Campaign_1"), 2);
    EXPECT_EQ(s.prefs.getInt("playerLevelForCampaign_1"), 4);
    // The match counts as 2 s long, so it falls in the fastest band with at least 600 experience,
    // and the level's first record adds at least 50.
    EXPECT_GE(s.prefs.getInt("userExperience"), 650);
    EXPECT_EQ(ResultsScene::text(s.panel().battleDuration), "00 : 02");
}

}  // namespace
}  // namespace crown
