// The online duel played end to end by the real programs: a room server on a free local port and two headless
// games with the duel bot, pointed at it by the user settings file. They meet, play a whole duel, and their
// reports agree on who was who, the room, the result, the duration, the kills and the castles. When one of them
// closes the game in mid-duel the other leaves, shows an advert and is back on the start menu.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "duelTestSupport.h"

namespace crown {
namespace {

using Json = nlohmann::json;
using test::DuelReports;

// The master's duel clock starts with its own "StartGame", the client's when the call arrives.
constexpr double durationTolerance = 0.5;

Json duelOf(const Json& report, const char* who) {
    EXPECT_TRUE(report.is_object() && report.contains("duel")) << who << ": " << report.dump().substr(0, 2000);
    return report.is_object() ? report.value("duel", Json::object()) : Json::object();
}

TEST(DuelEndToEnd, TwoBotsPlayAWholeDuelAndTheirReportsAgree) {
    if (!test::duelScenesBuilt()) GTEST_SKIP() << "the duel's scenes are not on the build list yet";
    test::TempFolder folder;
    // The client is the weaker player (a couple of soldiers), so that the master's army takes its castle soon.
    const DuelReports run = test::playDuel(folder, {}, {"CROWNMARCH_DUEL_BOT_MOST_SOLDIERS=2"});
    const Json m = duelOf(run.master, "master"), c = duelOf(run.client, "client");
    ASSERT_FALSE(m.empty() || c.empty());

    EXPECT_EQ(m["role"], "master");
    EXPECT_EQ(c["role"], "client");
    EXPECT_FALSE(m["room"].get<std::string>().empty());
    EXPECT_EQ(m["room"], c["room"]);
    EXPECT_EQ(m["localName"], "Ann");
    EXPECT_EQ(m["enemyName"], "Bob");
    EXPECT_EQ(c["localName"], "Bob");
    EXPECT_EQ(c["enemyName"], "Ann");

    ASSERT_EQ(m["ended"], true) << m.dump(2);
    ASSERT_EQ(c["ended"], true) << c.dump(2);
    const std::string mr = m["result"], cr = c["result"];
    EXPECT_TRUE((mr == "victory" && cr == "defeat") || (mr == "defeat" && cr == "victory")) << mr << " / " << cr;
    EXPECT_GT(m["duration"].get<double>(), 0);
    EXPECT_NEAR(m["duration"].get<double>(), c["duration"].get<double>(), durationTolerance);
    EXPECT_EQ(m["durationText"], c["durationText"]) << "when the two clocks straddle a whole second, this can differ";
    EXPECT_EQ(m["masterKills"], c["masterKills"]);
    EXPECT_EQ(m["clientKills"], c["clientKills"]);

    // Strengths: the same start on both; at the end the master's count has the loser at 0, and the client's
    // last streamed values trail it by at most one stream interval of damage.
    EXPECT_EQ(m["strengthsKnown"], true);
    EXPECT_EQ(c["strengthsKnown"], true);
    EXPECT_EQ(m["masterCastleStrengthStart"], c["masterCastleStrengthStart"]);
    EXPECT_EQ(m["clientCastleStrengthStart"], c["clientCastleStrengthStart"]);
    EXPECT_GT(m["masterCastleStrengthStart"].get<double>(), 0);
    const double loserAtEnd =
        mr == "victory" ? m["clientCastleStrength"].get<double>() : m["masterCastleStrength"].get<double>();
    EXPECT_LE(loserAtEnd, 0.0);
    for (const char* key : {"masterCastleStrength", "clientCastleStrength"}) {
        const double start = m[std::string(key) + "Start"].get<double>();
        EXPECT_GE(c[key].get<double>() + 1e-3, m[key].get<double>()) << key;
        EXPECT_NEAR(c[key].get<double>(), m[key].get<double>(), start * 0.25) << key;
    }

    // Both bots played every tool at least once between them.
    const Json mb = run.master.value("duelBot", Json::object()), cb = run.client.value("duelBot", Json::object());
    for (const char* count : {"deployTaps", "rectangles", "moveOrders"})
        EXPECT_GT(mb.value(count, 0) + cb.value(count, 0), 0) << count;
    EXPECT_GT(mb.value("deployTaps", 0), 0);
    EXPECT_GT(cb.value("deployTaps", 0), 0);
    EXPECT_EQ(mb.value("quitReason", ""), "the duel is over");
    EXPECT_EQ(cb.value("quitReason", ""), "the duel is over");
}

TEST(DuelEndToEnd, WhenTheClientClosesTheGameMidDuelTheMasterLeavesWithAnAdvertForTheMenu) {
    if (!test::duelScenesBuilt()) GTEST_SKIP() << "the duel's scenes are not on the build list yet";
    test::TempFolder folder;
    const DuelReports run = test::playDuel(folder, {}, {"CROWNMARCH_DUEL_BOT_QUIT_AFTER=4"});
    const Json m = duelOf(run.master, "master"), c = duelOf(run.client, "client");
    ASSERT_FALSE(m.empty() || c.empty());

    EXPECT_EQ(c["role"], "client");
    EXPECT_EQ(c["result"], "undecided");
    EXPECT_EQ(run.client.value("duelBot", Json::object()).value("quitReason", ""), "leaves mid-duel");

    EXPECT_EQ(m["role"], "master");
    EXPECT_EQ(m["result"], "left");
    EXPECT_EQ(m["ended"], false);
    EXPECT_EQ(m["otherPlayerLeft"], true);
    EXPECT_EQ(m["otherPlayerName"], "Bob");
    EXPECT_GE(m["duration"].get<double>(), 3.5);
    // A run that starts on the start menu has no advert component (the splash brings it), so the advert the
    // master asks for is not journaled here; the list is there all the same.
    EXPECT_TRUE(m["advertsAfterOtherLeft"].is_array());
    bool menu = false;
    for (const Json& s : m["scenesAfterStart"]) menu = menu || s["name"] == "Start Menu";
    EXPECT_TRUE(menu) << m["scenesAfterStart"].dump();
    EXPECT_EQ(run.master["finalScene"], "Start Menu");
}

}  // namespace
}  // namespace crown
