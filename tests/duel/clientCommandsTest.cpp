// The master carries out the client's commands only when an honest client could have sent them: a deployment of a
// troop on the list, at a real point of the client's half, that the client could pay for by the master's own count
// of its gold (one payment of slack for the delay on the wire); move orders only for the client's soldiers; a bomb
// only once the client's bomb could have charged. Each refused kind is logged once per duel.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "duelTableSupport.h"
#include "platform/room/networkView.h"

namespace crown::test {
namespace {

using namespace std::chrono_literals;

int linesWith(const LogCapture& log, std::string_view text) {
    int n = 0;
    for (const std::string& line : log.lines)
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

int countNamed(World& w, std::string_view name) {
    int n = 0;
    for (auto& e : w.allEntities())
        if (!e->isDestroyed() && e->name() == name) ++n;
    return n;
}

struct ForgedSpawn {
    const char* name;
    int32_t troop;
    Vec3 at;
};

void PrintTo(const ForgedSpawn& c, std::ostream* os) {
    *os << c.name;
}

class DuelForgedSpawn : public ::testing::TestWithParam<ForgedSpawn> {};

TEST_P(DuelForgedSpawn, IsRefusedWithOneLogLineWhileHonestSpawnsGoOn) {
    const ForgedSpawn& c = GetParam();
    // Plenty of gold: only the forgery itself can be the reason.
    DuelTable t({true, [](CastleMultiplayer& castle) { castle.goldAmount = 1000; }});
    t.runSeconds(1.05f);
    for (int i = 0; i < 2; ++i) t.peerCall("ClientSpawn", room::CallTarget::Master, {c.at, c.troop});
    t.peerCall("ClientSpawn", room::CallTarget::Master, {Vec3{12, 0.25f, 0}, int32_t{0}});
    ASSERT_TRUE(t.runUntil([&] { return !t.soldiers().empty(); }));
    t.runSeconds(0.2f);
    ASSERT_EQ(t.soldiers().size(), 1u);
    EXPECT_EQ(t.soldiers()[0]->entity().name(), "Swordsman");
    EXPECT_NEAR(t.soldiers()[0]->entity().position().x, 12, 1e-4);
    EXPECT_EQ(countNamed(t.world, "Skeleton"), 0);
    EXPECT_EQ(linesWith(t.log, "Duel: refused the client's ClientSpawn"), 1) << ::testing::PrintToString(t.log.lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, DuelForgedSpawn,
                         ::testing::Values(ForgedSpawn{"TroopPastTheList", 4, {12, 0.25f, 0}},
                                           ForgedSpawn{"SkeletonByIndexMinusOne", -1, {12, 0.25f, 0}},
                                           ForgedSpawn{"FarNegativeIndex", -70000, {12, 0.25f, 0}},
                                           ForgedSpawn{"OnTheMastersHalf", 0, {-12, 0.25f, 0}},
                                           ForgedSpawn{"InTheMiddleStrip", 1, {1.5f, 0.25f, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DuelClientCommands, ASpawnAtAPointThatIsNoPointIsRefused) {
    // The wire carries finite numbers only; what reaches the master by other ways is checked all the same.
    DuelTable t({true, [](CastleMultiplayer& castle) { castle.goldAmount = 1000; }});
    t.runSeconds(1.05f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    t.other().ClientSpawn({nan, 0.25f, 0}, 0);
    t.other().ClientSpawn({12, 0.25f, inf}, 0);
    t.runFrames(2);
    EXPECT_TRUE(t.soldiers().empty());
    EXPECT_EQ(linesWith(t.log, "not a finite position"), 1);
}

TEST(DuelClientCommands, TheMasterCountsTheClientsGoldAndAllowsOnePaymentOfSlack) {
    // 25 gold a second from the first second on; a swordsman costs 100.
    DuelTable t({true, [](CastleMultiplayer& castle) {
                     castle.goldAmount = 25;
                     castle.goldDelay = 1;
                 }});
    const room::WireValues swordsman{Vec3{12, 0.25f, 0}, int32_t{0}};
    t.runSeconds(1.05f);
    t.peerCall("ClientSpawn", room::CallTarget::Master, swordsman);
    t.runSeconds(0.3f);
    EXPECT_TRUE(t.soldiers().empty()) << "25 gold and one payment of slack do not make 100";
    EXPECT_EQ(linesWith(t.log, "Duel: refused the client's ClientSpawn"), 1);

    // At 75 gold the next payment is allowed for: the client may have had it before this device did.
    t.runSeconds(1.75f);
    t.peerCall("ClientSpawn", room::CallTarget::Master, swordsman);
    ASSERT_TRUE(t.runUntil([&] { return t.soldiers().size() == 1; }));
    // That spent all of it and the slack: another at once is refused, and logged no more.
    t.peerCall("ClientSpawn", room::CallTarget::Master, swordsman);
    t.runSeconds(0.3f);
    EXPECT_EQ(t.soldiers().size(), 1u);
    EXPECT_EQ(linesWith(t.log, "Duel: refused the client's ClientSpawn"), 1);
}

TEST(DuelClientCommands, MoveOrdersForSoldiersThatAreNotTheClientsAreRefused) {
    DuelTable t;
    Unit& theirs = t.soldier({10, 0.25f, 0}, false);
    Unit& mine = t.soldier({-10, 0.25f, 0}, true);
    const int32_t theirId = theirs.entity().get<NetworkView>()->viewId;
    const int32_t myId = mine.entity().get<NetworkView>()->viewId;
    const int32_t castleId = 100001;
    for (int i = 0; i < 2; ++i)
        t.peerCall("MoveSelectedRPC", room::CallTarget::Master,
                   {Vec3{4, 0, 4}, std::vector<int32_t>{myId, castleId, theirId}});
    ASSERT_TRUE(t.runUntil([&] { return theirs.clickedPosition != Vec3{}; }));
    t.runSeconds(0.2f);
    EXPECT_EQ(theirs.clickedPosition, (Vec3{4, 0, 4}));
    EXPECT_EQ(mine.clickedPosition, Vec3{}) << "the master's own soldier took the client's order";
    EXPECT_EQ(linesWith(t.log, "Duel: refused the client's MoveSelectedRPC"), 1);
}

TEST(DuelClientCommands, ABombBeforeTheClientsBombCouldHaveChargedIsRefused) {
    // Full after one second.
    DuelTable t({true, [](CastleMultiplayer& castle) { castle.bombLoadingSpeed = 1; }});
    Ref<Entity> mine = &t.soldier({-6, 0.25f, 0}, true).entity();
    const room::WireValues bomb{Vec3{-6, 0, 0}};
    t.peerCall("BombRPC", room::CallTarget::Master, bomb);
    t.runSeconds(0.3f);
    EXPECT_TRUE(mine);
    EXPECT_EQ(countNamed(t.world, "Bomb explosion"), 0);
    EXPECT_EQ(linesWith(t.log, "Duel: refused the client's BombRPC"), 1);

    t.runSeconds(1);
    t.peerCall("BombRPC", room::CallTarget::Master, bomb);
    ASSERT_TRUE(t.runUntil([&] { return !mine; }));
    EXPECT_EQ(t.own().clientKills, 1);
    // The drop used the charge up: a second one at once is refused again, without another line.
    Ref<Entity> next = &t.soldier({-6, 0.25f, 0}, true).entity();
    t.peerCall("BombRPC", room::CallTarget::Master, bomb);
    t.runSeconds(0.3f);
    EXPECT_TRUE(next);
    EXPECT_EQ(linesWith(t.log, "Duel: refused the client's BombRPC"), 1);
}

}  // namespace
}  // namespace crown::test
