// The duel's report section: written only once the device entered a room, with every field then; the end's
// values stay what the results panel showed; a new room forgets the duel before it.
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "ads/advertJournal.h"
#include "crownBuildPaths.h"
#include "duel/duelReport.h"
#include "platform/core/world.h"
#include "platform/run/runReport.h"
#include "platform/scene/assets.h"

namespace crown {
namespace {

// Lets a report section be written into a JSON value that the caller owns. Nested writers hold
// references into that same tree, so the root object has to outlive the writer and nothing is
// copied back at the end.
class JsonWriter final : public ReportWriter {
public:
    explicit JsonWriter(nlohmann::json& into) : out(into) {}
    void addNumber(std::string_view key, double value) override { out[std::string(key)] = value; }
    void addInteger(std::string_view key, int64_t value) override { out[std::string(key)] = value; }
    void addString(std::string_view key, std::string_view value) override { out[std::string(key)] = value; }
    void addBool(std::string_view key, bool value) override { out[std::string(key)] = value; }
    ReportWriter& addObject(std::string_view key) override {
        // The assignment gives back the stored node itself, which the nested writer then fills in
        // place. An object already under this key is replaced by an empty one.
        return *children.emplace_back(std::make_unique<JsonWriter>(out[std::string(key)] = nlohmann::json::object()));
    }
    ReportWriter& appendObject(std::string_view key) override {
        nlohmann::json& list = out[std::string(key)];
        // Pushing onto a key that does not exist yet turns its null value into an array, so a list
        // works without startList.
        list.push_back(nlohmann::json::object());
        return *children.emplace_back(std::make_unique<JsonWriter>(list.back()));
    }
    void startList(std::string_view key) override {
        // Keeps a list that already has entries. For a new key it leaves an empty array, so a list
        // with no entries still appears in the report.
        if (!out.contains(std::string(key))) out[std::string(key)] = nlohmann::json::array();
    }

private:
    nlohmann::json& out;
    // Owns the nested writers whose references were handed out. They sit behind pointers because
    // the vector may move its elements as it grows.
    std::vector<std::unique_ptr<JsonWriter>> children;
};

struct DuelReportFixture : ::testing::Test {
    DuelReportFixture() {
        registerDuelReport();
        // The duel and advert records outlive a single test, so their start hooks are run here to
        // begin each case as a fresh run.
        for (auto& [name, hook] : runStartHooks())
            if (name == "duel" || name == "adverts") hook();
        advertJournal::attach(world);
    }
    // The body runs before the members are destroyed, so the world still exists when the journal
    // is detached from it.
    ~DuelReportFixture() override {
        advertJournal::detach(world);
        duelReport::reset();
        advertJournal::clear();
    }

    // Starts from an empty object on each call, so an empty result means that the section wrote
    // nothing at all. The lookup throws if the section was not registered.
    nlohmann::json section() {
        nlohmann::json out = nlohmann::json::object();
        JsonWriter writer(out);
        reportSections().at("duel")(world, writer);
        return out;
    }

    Assets assets{CROWN_SOURCE_ASSETS};
    World world{assets};
};

TEST(DuelReportDuration, IsWrittenAsTheResultsPanelShowsIt) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Seconds are cut, not rounded: 59.99 stays 00:59. Minutes do not roll over into hours: 6001.5
    // seconds are 100 minutes and 1 second. Negative and infinite times fall back to zero.
    const Case cases[] = {{0, "00:00"},     {9.5, "00:09"},
                          {59.99, "00:59"}, {60, "01:00"},
                          {65.4, "01:05"},  {600, "10:00"},
                          {754, "12:34"},   {6001.5, "100:01"},
                          {-3, "00:00"},    {std::numeric_limits<double>::infinity(), "00:00"}};
    for (const Case& c : cases) EXPECT_EQ(duelReport::durationText(c.seconds), c.text) << c.seconds;
}

TEST_F(DuelReportFixture, NothingIsWrittenUntilTheDeviceEntersARoom) {
    EXPECT_TRUE(section().empty());
    duelReport::noteStrengths(100, 90, 100, 80);  // a castle in a test scene, no room
    duelReport::notePlayers("Ann", "Bob");
    EXPECT_TRUE(section().empty());
}

TEST_F(DuelReportFixture, AWholeDuelOnTheMasterKeepsTheValuesOfItsEnd) {
    world.time.time = 3;
    duelReport::noteRoom(world, "room-7", true);
    duelReport::notePlayers("Ann", "Bob");
    world.time.time = 5;
    duelReport::noteStart(world);
    // Started but not ended: the section can be read in mid-duel and already carries a result.
    EXPECT_EQ(section()["result"], "undecided");
    duelReport::noteStrengths(900, 900, 850, 850);
    duelReport::noteKills(1, 0);
    // The last strengths before the end. The first call gave the start values 900 and 850, this
    // one gives the 700 and 0 expected below.
    duelReport::noteStrengths(900, 700, 850, 0);
    world.time.time = 25.5;
    // The duration is passed in and agrees with the clock, 25.5 - 5 = 20.5. The kills 3 and 2
    // replace the earlier 1 and 0.
    duelReport::noteEnd(world, true, 20.5, 3, 2);
    // What comes after the end does not change what the panel showed.
    duelReport::noteStrengths(900, 650, 850, 0);
    duelReport::noteKills(4, 4);
    duelReport::noteOtherPlayerLeft(world, "Bob");
    duelReport::noteLeftRoom(world);

    const nlohmann::json s = section();
    EXPECT_EQ(s["role"], "master");
    EXPECT_EQ(s["room"], "room-7");
    EXPECT_EQ(s["localName"], "Ann");
    EXPECT_EQ(s["enemyName"], "Bob");
    EXPECT_EQ(s["started"], true);
    EXPECT_EQ(s["startTime"], 5.0);
    EXPECT_EQ(s["ended"], true);
    EXPECT_EQ(s["endTime"], 25.5);
    EXPECT_EQ(s["result"], "victory");
    EXPECT_EQ(s["duration"], 20.5);
    EXPECT_EQ(s["durationText"], "00:20");
    EXPECT_EQ(s["masterKills"], 3);
    EXPECT_EQ(s["clientKills"], 2);
    EXPECT_EQ(s["strengthsKnown"], true);
    EXPECT_EQ(s["masterCastleStrengthStart"], 900.0);
    EXPECT_EQ(s["masterCastleStrength"], 700.0);
    EXPECT_EQ(s["clientCastleStrengthStart"], 850.0);
    EXPECT_EQ(s["clientCastleStrength"], 0.0);
    // Leaving is still recorded after the end, though the result stays a victory.
    EXPECT_EQ(s["otherPlayerLeft"], true);
    EXPECT_EQ(s["otherPlayerName"], "Bob");
    EXPECT_EQ(s["leftRoom"], true);
    EXPECT_TRUE(s["scenesAfterStart"].is_array());
    EXPECT_TRUE(s["advertsAfterOtherLeft"].is_array());
}

TEST_F(DuelReportFixture, TheOtherPlayerLeavingMidDuelEndsItAsLeftWithTheAdvertsShownAfter) {
    duelReport::noteRoom(world, "room-9", false);
    world.time.time = 10;
    duelReport::noteStart(world);
    advertJournal::note("BannerGoster");  // before the leave: not one of the leave's adverts
    world.time.time = 14.25;
    duelReport::noteOtherPlayerLeft(world, "Ann");
    advertJournal::note("ShowReelAd");
    duelReport::noteLeftRoom(world);

    const nlohmann::json s = section();
    EXPECT_EQ(s["role"], "client");
    EXPECT_EQ(s["result"], "left");
    EXPECT_EQ(s["ended"], false);
    // No end was noted, so the duration runs from the start to the other player's leaving: 14.25 -
    // 10 = 4.25.
    EXPECT_DOUBLE_EQ(s["duration"].get<double>(), 4.25);
    EXPECT_EQ(s["strengthsKnown"], false);
    ASSERT_EQ(s["advertsAfterOtherLeft"].size(), 1u) << s.dump();
    EXPECT_EQ(s["advertsAfterOtherLeft"][0]["event"], "ShowReelAd");
    EXPECT_EQ(s["advertsAfterOtherLeft"][0]["time"], 14.25);
}

TEST_F(DuelReportFixture, ANewRoomAfterLeavingForgetsTheDuelBefore) {
    duelReport::noteRoom(world, "first", true);
    duelReport::noteStart(world);
    duelReport::noteEnd(world, false, 9.5, 0, 5);
    duelReport::noteLeftRoom(world);
    duelReport::noteRoom(world, "second", false);

    const nlohmann::json s = section();
    EXPECT_EQ(s["room"], "second");
    EXPECT_EQ(s["role"], "client");
    // The new room has no start yet, so its result is "none" and not the "undecided" of a running
    // duel.
    EXPECT_EQ(s["result"], "none");
    EXPECT_EQ(s["started"], false);
    EXPECT_EQ(s["clientKills"], 0);
}

TEST_F(DuelReportFixture, TheRunStartHookForgetsAnEarlierRun) {
    duelReport::noteRoom(world, "old", true);
    // Makes sure there is something to forget, otherwise the last check would pass without the
    // hook doing anything.
    ASSERT_FALSE(section().empty());
    runStartHooks().at("duel")();
    EXPECT_TRUE(section().empty());
}

}  // namespace
}  // namespace crown
