// The results panel's gold time, best time and new-record note: the texts for each case, what a level's panel
// shows once its results are up (the record as saved by this very win), a second slide-in, and every campaign
// level carrying the rows under its own panel.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/prefs/memoryPreferenceStore.h"
#include "platform/render/renderers.h"
#include "platform/scene/assets.h"
#include "progress/bestTimeText.h"
#include "progress/winPlane.h"
#include "progressTestSupport.h"

namespace crown {
namespace {

using test::ResultsScene;
using test::slideInFrames;

// These rows go through textsFor alone, with no scene or store, so a failure here lies in the
// texts and not in the panel. A time reads as minutes and seconds of at least two digits each, and
// hours are not split off: 3725 s is 62 * 60 + 5 and reads "62 : 05".
TEST(BestTimeText, TextsForTheRecordTheGoldTimeAndANewRecord) {
    struct Case {
        const char* what;
        // Zero, a negative number and NaN must all read "--", never a time.
        float record;
        int32_t gold;
        bool newRecord;
        const char* best;
        const char* goldTime;
        const char* note;
    };
    // The NaN row needs its own case because NaN compares false with everything: a plain check for
    // "zero or less" would let it through to the formatting.
    const Case cases[] = {
        {"no record yet", 0, 75, false, "--", "01 : 15", ""},
        {"a standing record", 41, 60, false, "00 : 41", "01 : 00", ""},
        {"a record set by this win", 41, 60, true, "00 : 41", "01 : 00", "New record!"},
        {"a level without a gold time", 95, 0, false, "01 : 35", "--", ""},
        {"a damaged store", -3, -20, false, "--", "--", ""},
        {"not a number in the store", std::nanf(""), 60, false, "--", "01 : 00", ""},
        {"an hour and more", 3725, 3600, false, "62 : 05", "60 : 00", ""},
    };
    for (const Case& c : cases) {
        const bestTimeText::Texts texts = bestTimeText::textsFor(c.record, c.gold, c.newRecord);
        EXPECT_EQ(texts.bestTime, c.best) << c.what;
        EXPECT_EQ(texts.goldTime, c.goldTime) << c.what;
        EXPECT_EQ(texts.newRecord, c.note) << c.what;
    }
}

// The rows as the level generator writes them into a campaign level, under the panel's holder.
std::string resultsRowsOf(const std::string& level) {
    // The rows come from the real level file, so a change to the levels reaches these tests
    // without a copy to keep in step.
    const std::string text = test::readBytes(std::string(CROWN_SOURCE_ASSETS) + "/scenes/" + level + ".json");
    const nlohmann::json scene = nlohmann::json::parse(text);
    std::string rows;
    // Entities are picked by their parent id and joined with commas but without a leading one,
    // because ResultsScene::load puts its own comma before them. Its panel has the id "results",
    // so the parent "results/holder" still resolves there.
    for (const auto& e : scene["entities"])
        if (e.value("parent", "") == "results/holder") rows += (rows.empty() ? "" : ",\n  ") + e.dump();
    // An EXPECT, since the ASSERT macros can only return from a void function.
    EXPECT_FALSE(rows.empty()) << level << " has no rows under the results panel";
    return rows;
}

// The case table below fills this by position, so the order gold, best, note matters.
struct ShownRows {
    std::string gold, best, note;
};

ShownRows shownRows(ResultsScene& s) {
    auto textOf = [&](const char* name) { return s.entityNamed(name).get<TextMesh>()->text; };
    return {textOf("GoldTimeText"), textOf("BestTimeText"), textOf("NewRecordText")};
}

// Each case runs the whole path: a stored record, a decided match, the slide-in, then the texts on
// the labels. A part of a second counts as a whole one, so 44.2 s shows as "00 : 45"; the gold
// time of 85 s is 60 + 25 and shows as "01 : 25".
TEST(BestTimeText, TheLevelsPanelShowsTheRecordAsThisMatchLeftIt) {
    struct Case {
        const char* what;
        float stored;  // the level's record before the match; 0 for none
        const char* result;
        float seconds;
        ShownRows shown;
    };
    // Level 3 of the first campaign, with its gold time of 85 s.
    const Case cases[] = {
        {"a first win sets the record", 0, "WIN", 44.2f, {"01 : 25", "00 : 45", "New record!"}},
        {"a faster win replaces it", 60, "WIN", 44.2f, {"01 : 25", "00 : 45", "New record!"}},
        {"a slower win leaves it", 30, "WIN", 44.2f, {"01 : 25", "00 : 30", ""}},
        {"a defeat without a record", 0, "LOSE", 44.2f, {"01 : 25", "--", ""}},
        {"a defeat under a record", 30, "LOSE", 20, {"01 : 25", "00 : 30", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scene for each case brings an empty store, so a record saved by one win cannot
        // reach the next case.
        ResultsScene s("CampaignOne_Level_3");
        s.load(resultsRowsOf("CampaignOne_Level_3"));
        s.prefs.setInt("tmpLevelGoldTime", 85);
        // With 0 the key stays absent, which tests a level never won instead of a stored zero.
        if (c.stored > 0) s.prefs.setFloat("userRecord_Level_3_Campaign_1", c.stored);
        // These frames run while the match is still undecided, so the check below sees the panel
        // before anything has raised it.
        s.runFrames(2);
        EXPECT_FALSE(s.entityNamed("BestTimeText").activeInHierarchy()) << "hidden with the panel's contents";
        s.decide(c.result, c.seconds);
        s.runFrames(slideInFrames);
        const ShownRows shown = shownRows(s);
        EXPECT_EQ(shown.gold, c.shown.gold);
        EXPECT_EQ(shown.best, c.shown.best);
        EXPECT_EQ(shown.note, c.shown.note);
    }
}

TEST(BestTimeText, ASecondSlideInShowsItsOwnResults) {
    // Declared before the scene and so destroyed after it: the development keys stay on for as
    // long as the scene lives.
    test::SettingsForTest settings(test::developmentKeysOn);
    LogCapture log;
    ResultsScene s("CampaignTwo_Level_7");
    s.load(resultsRowsOf("CampaignTwo_Level_7"));
    s.decide("WIN", 95);
    s.runFrames(slideInFrames);
    EXPECT_EQ(log.count("currentCampaignID is: 2"), 1) << "the panel says the campaign; the rows do not again";
    EXPECT_EQ(shownRows(s).best, "01 : 35") << "the record of level 7 of the second campaign";
    EXPECT_EQ(shownRows(s).note, "New record!");
    EXPECT_EQ(shownRows(s).gold, "--") << "no gold time was set for this level";
    // The W key shows the results again: the same time no longer beats the record just set.
    s.pressKeyNextFrame(Key::W);
    s.runFrames(slideInFrames);
    // The replay brings 95 s against a stored 95 s, and a tie is no new record. The note below
    // must then be emptied, not left over from the first slide-in.
    ASSERT_FALSE(s.panel().lastOutcome().newRecord);
    EXPECT_EQ(shownRows(s).best, "01 : 35");
    EXPECT_EQ(shownRows(s).note, "");
}

// Both stored keys are for a level 1, and the numbers tell them apart. Compared with the
// campaign's 41 s, a win in 180 s would be no record; compared with the endless 200 s it is one,
// and shows as "03 : 00".
TEST(BestTimeText, TheEndlessLevelShowsItsOwnRecordNotTheFirstCampaignsLevelOne) {
    ResultsScene s("endless-01");
    s.load(resultsRowsOf("endless-01"));
    s.prefs.setFloat("userRecord_Level_1_Campaign_1", 41);
    s.prefs.setFloat("userRecord_Level_1_Endless", 200);
    s.decide("WIN", 180);
    s.runFrames(slideInFrames);
    EXPECT_EQ(shownRows(s).best, "03 : 00");
    EXPECT_EQ(shownRows(s).note, "New record!");
}

TEST(BestTimeText, EveryCampaignLevelShowsTheRowsOnItsOwnPanel) {
    registerGameComponents();
    Assets assets(CROWN_SOURCE_ASSETS);
    // The world keeps a pointer to this store, so the store is declared first and outlives it.
    MemoryPreferenceStore prefs;
    World world(assets);
    world.setPreferenceStore(&prefs);
    // With two campaigns of ten levels each this makes 21 scenes.
    std::vector<std::string> levels{"endless-01"};
    for (const char* campaign : {"CampaignOne", "CampaignTwo"})
        for (int level = 1; level <= 10; ++level)
            levels.push_back(std::string(campaign) + "_Level_" + std::to_string(level));
    for (const std::string& level : levels) {
        std::string error;
        ASSERT_TRUE(world.loadSceneNow(level, error)) << error;
        // The rows wait hidden with the rest of the panel's contents.
        const bestTimeText* rows = nullptr;
        // One world loads the levels in turn, so entities marked destroyed are passed over, and
        // the first live one with the component is kept.
        for (const auto& e : world.allEntities())
            if (!e->isDestroyed() && !rows) rows = e->get<bestTimeText>();
        ASSERT_NE(rows, nullptr) << level;
        const winPlane* panel = world.findComponent<winPlane>();
        ASSERT_NE(panel, nullptr) << level;
        // Comparing addresses shows that the reference leads to the panel in this very scene, not
        // just to some panel.
        EXPECT_EQ(rows->panel.get(), &panel->entity()) << level;
        EXPECT_EQ(rows->entity().parent(), panel->holder.get()) << level;
        // Stops here if a label is missing, as the next two checks follow both references.
        ASSERT_TRUE(rows->goldTimeText && rows->newRecordText) << level;
        EXPECT_EQ(rows->goldTimeText->parent(), panel->holder.get()) << level;
        EXPECT_EQ(rows->newRecordText->parent(), panel->holder.get()) << level;
    }
}

}  // namespace
}  // namespace crown
