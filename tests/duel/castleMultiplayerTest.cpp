// The duel's castle controller on one device, with the other device played over the wire: who owns what, gold
// and the troop buttons, deploying on the own half, castle parts that break only when told to, the client's
// strength bars between two stream updates, kill notices, and the end with its results panel.
#include <gtest/gtest.h>

#include <cmath>

#include "duelTableSupport.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/room/networkView.h"
#include "platform/ui/uiComponents.h"

namespace crown::test {
namespace {

using namespace std::chrono_literals;

Color imageColour(const Ref<Entity>& e) {
    const UiImage* image = e ? e->get<UiImage>() : nullptr;
    return image ? image->color : Color{-1, -1, -1, -1};
}

float fillOf(const Ref<Entity>& e) {
    const UiImage* image = e ? e->get<UiImage>() : nullptr;
    return image ? image->fillAmount : -1;
}

int countNamed(World& w, std::string_view name) {
    int n = 0;
    for (auto& e : w.allEntities())
        if (!e->isDestroyed() && e->name() == name) ++n;
    return n;
}

// ---- Creation and start -----------------------------------------------------------------------------------

TEST(DuelCastle, EachDeviceKnowsItsOwnCastleAndTagsBothCastlesPartsBySide) {
    for (bool deviceIsMaster : {true, false}) {
        SCOPED_TRACE(deviceIsMaster ? "master" : "client");
        DuelTable t(deviceIsMaster);
        EXPECT_EQ(CastleMultiplayer::LocalCastle.get(), t.ownCastle);
        EXPECT_EQ(t.own().master, deviceIsMaster);
        EXPECT_EQ(t.other().master, deviceIsMaster);
        for (Entity* castle : {t.ownCastle, t.otherCastle}) {
            const bool masters = (castle == t.ownCastle) == deviceIsMaster;
            const std::string want = masters ? "Master castle" : "Client castle";
            const auto& c = *castle->get<CastleMultiplayer>();
            ASSERT_EQ(c.castleParts.size(), 6u);
            for (const CastlePart& part : c.castleParts) EXPECT_EQ(part.castlePart->tag(), want);
            // Only the own castle's camera works.
            const Camera* camera = castle->getInChildren<Camera>(true);
            ASSERT_NE(camera, nullptr);
            EXPECT_EQ(camera->entity().activeSelf(), castle == t.ownCastle);
            EXPECT_TRUE(castle->survivesSceneLoad());
        }
        // The flags of each half take the colour of the castle on it: red for the master's, blue for the client's.
        for (Entity* flag : t.flags) {
            const Color want = flag->position().x < 0 ? Color{1, 0, 0, 1} : Color{0, 0, 1, 1};
            EXPECT_EQ(flag->get<MeshRenderer>()->material.color, want) << flag->position().x;
        }
        // The own side's colour on the left bar.
        const CastleMultiplayer& c = t.own();
        EXPECT_EQ(imageColour(t.ui().leftCastleStrengthBar), deviceIsMaster ? c.masterClientColor : c.clientColor);
        EXPECT_EQ(imageColour(t.ui().rightCastleStrengthBar), deviceIsMaster ? c.clientColor : c.masterClientColor);
    }
}

TEST(DuelCastle, TheOwnCastleBuildsOneButtonPerTroopWithItsPriceDamageAndHealth) {
    DuelTable t;
    const CastleMultiplayer& c = t.own();
    ASSERT_EQ(c.troops.size(), 4u);
    Entity* list = t.ui().characterList.get();
    ASSERT_EQ(list->childCount(), 4);
    // The other castle builds none.
    for (const Troop& troop : t.other().troops) EXPECT_FALSE(troop.button);
    for (size_t i = 0; i < c.troops.size(); ++i) {
        Entity* b = c.troops[i].button.get();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->parent(), list);
        EXPECT_EQ(b->name(), std::to_string(i));
        EXPECT_EQ(b->get<UiOutline>()->enabled(), i == 0);
        EXPECT_EQ(b->get<UiImage>()->sprite, c.troops[i].buttonImage);
    }
    // The swordsman's own values, whole numbers without a point.
    EXPECT_EQ(textOf(c.troops[0].button), "Price: 100\n Damage: 20\n Health: 100");
    // A click on the third button chooses the third troop and moves the outline there.
    c.troops[2].button->get<UiButton>()->click();
    EXPECT_EQ(t.own().selectedUnit, 2);
    for (size_t i = 0; i < c.troops.size(); ++i) EXPECT_EQ(c.troops[i].button->get<UiOutline>()->enabled(), i == 2);
    // The display hides what is not shown at the start.
    EXPECT_FALSE(isShown(t.ui().goldWarning));
    EXPECT_FALSE(isShown(t.ui().battleResultPanel));
    EXPECT_FALSE(isShown(t.ui().bombRange));
    EXPECT_FALSE(isShown(t.ui().boxSelectTarget));
    for (const auto& w : t.ui().wrongSideWarnings) EXPECT_FALSE(isShown(w));
}

// ---- Gold ---------------------------------------------------------------------------------------------------

TEST(DuelCastle, GoldStartsAtNothingIsFirstPaidAfterOneSecondAndNeverPassesTheCap) {
    DuelTable t({true, [](CastleMultiplayer& c) {
                     c.maxGold = 60;
                     c.goldAmount = 25;
                     c.goldDelay = 0.5f;
                 }});
    EXPECT_EQ(t.own().gold, 0);
    t.runSeconds(0.95f);
    EXPECT_EQ(t.own().gold, 0);
    t.runSeconds(0.1f);
    EXPECT_EQ(t.own().gold, 25);
    t.runSeconds(0.5f);
    EXPECT_EQ(t.own().gold, 50);
    // The third payment is cut to what the cap leaves; later ones add nothing.
    t.runSeconds(0.5f);
    EXPECT_EQ(t.own().gold, 60);
    t.runSeconds(2);
    EXPECT_EQ(t.own().gold, 60);
    EXPECT_EQ(textOf(t.ui().goldText), "60");
    EXPECT_FLOAT_EQ(fillOf(t.ui().goldBar), 1);
    // The other castle on this device keeps no gold of its own.
    EXPECT_EQ(t.other().gold, 0);
}

TEST(DuelCastle, UnaffordableTroopsAreGreyAndATapWithoutGoldOnlyWarns) {
    DuelTable t;
    t.runSeconds(1.05f);
    ASSERT_EQ(t.own().gold, 25);
    const Color grey{0.7f, 0.7f, 0.7f, 1};
    for (const Troop& troop : t.own().troops) EXPECT_EQ(imageColour(troop.button), grey);
    const size_t before = t.soldiers().size();
    t.tapAt({-12, 0, 0});
    EXPECT_TRUE(isShown(t.ui().goldWarning));
    EXPECT_EQ(t.soldiers().size(), before);
    EXPECT_EQ(t.own().gold, 25);
    EXPECT_EQ(countNamed(t.world, "Spawn circle"), 0);
    // The warning stays its two seconds, a second tap meanwhile does not restart it.
    t.runSeconds(1.5f);
    t.tapAt({-12, 0, 0});
    t.runSeconds(0.6f);
    EXPECT_FALSE(isShown(t.ui().goldWarning));

    // With enough gold for the swordsman alone, only its button turns white.
    t.own().gold = 100;
    t.own().UpdateUnitButtons();
    EXPECT_EQ(imageColour(t.own().troops[0].button), Color::white());
    for (size_t i = 1; i < t.own().troops.size(); ++i) EXPECT_EQ(imageColour(t.own().troops[i].button), grey);
}

// ---- Deploying ----------------------------------------------------------------------------------------------

struct SideCase {
    const char* name;
    bool deviceIsMaster;
    float x;
    int warning;  // the wrong-side warning shown, -1 for a deployment
};

void PrintTo(const SideCase& c, std::ostream* os) {
    *os << c.name;
}

class DuelDeploySide : public ::testing::TestWithParam<SideCase> {};

TEST_P(DuelDeploySide, OnlyTheOwnHalfBeyondTheMiddleStripTakesSoldiers) {
    const SideCase& c = GetParam();
    DuelTable t(c.deviceIsMaster);
    t.own().gold = 1000;
    const size_t before = t.soldiers().size();
    t.tapAt({c.x, 0, 3});
    for (int w = 0; w < 2; ++w) EXPECT_EQ(isShown(t.ui().wrongSideWarnings[w]), w == c.warning) << w;
    if (c.warning >= 0) {
        EXPECT_EQ(t.own().gold, 1000);
        // Shown for one second.
        t.runSeconds(0.9f);
        EXPECT_TRUE(isShown(t.ui().wrongSideWarnings[c.warning]));
        t.runSeconds(0.2f);
        EXPECT_FALSE(isShown(t.ui().wrongSideWarnings[c.warning]));
        if (!c.deviceIsMaster) {
            EXPECT_FALSE(t.peerReceives("ClientSpawn", 200ms));
        }
    } else {
        EXPECT_EQ(t.own().gold, 900);
        EXPECT_EQ(countNamed(t.world, "Spawn circle"), 1);
        if (c.deviceIsMaster) {
            ASSERT_EQ(t.soldiers().size(), before + 1);
            Unit* s = t.soldiers().back();
            EXPECT_NEAR(s->entity().position().x, c.x, 1e-3);
            EXPECT_NEAR(s->entity().position().y, 0.25f, 1e-3);
            EXPECT_TRUE(s->local);
            // The master's soldiers face the client's castle, at +x.
            EXPECT_GT(s->entity().forward().x, 0.99f);
        } else {
            auto call = t.peerReceives("ClientSpawn");
            ASSERT_TRUE(call);
            ASSERT_EQ(call->args.size(), 2u);
            const Vec3 at = std::get<Vec3>(call->args[0]);
            EXPECT_NEAR(at.x, c.x, 1e-3);
            EXPECT_NEAR(at.y, 0.25f, 1e-3);
            EXPECT_EQ(std::get<int32_t>(call->args[1]), 0);
            EXPECT_TRUE(t.soldiers().empty()) << "the client spawns nothing itself";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DuelDeploySide,
                         ::testing::Values(SideCase{"MasterAtMinusOneAndAHalf", true, -1.5f, 1},
                                           SideCase{"MasterOnTheClientsHalf", true, 6, 1},
                                           SideCase{"MasterAtTheStripsEdge", true, -2.05f, -1},
                                           SideCase{"MasterDeepInItsHalf", true, -14, -1},
                                           SideCase{"ClientAtOneAndAHalf", false, 1.5f, 0},
                                           SideCase{"ClientOnTheMastersHalf", false, -8, 0},
                                           SideCase{"ClientInItsHalf", false, 12, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DuelCastle, TheMasterSpawnsTheClientsSoldiersFacingTheMastersCastle) {
    DuelTable t({true, [](CastleMultiplayer& c) { c.goldAmount = 500; }});
    t.runSeconds(1.05f);
    t.peerCall("ClientSpawn", room::CallTarget::Master, {Vec3{10, 0.25f, 4}, int32_t{1}});
    ASSERT_TRUE(t.runUntil([&] { return t.soldiers().size() == 1; }));
    Unit* s = t.soldiers().front();
    EXPECT_EQ(s->entity().name(), "Archer");
    EXPECT_FALSE(s->local);
    EXPECT_LT(s->entity().forward().x, -0.99f);
    // With every soldier its networked spawn effect.
    EXPECT_EQ(countNamed(t.world, "Spawn effect"), 1);
}

// ---- Castle parts -------------------------------------------------------------------------------------------

TEST(DuelCastle, APartBreaksWhenItsStrengthReachesExactlyNothingAndNeverGoesBelow) {
    DuelTable t;
    CastleMultiplayer& theirs = t.clientCastle();
    CastlePart& gate = theirs.castleParts[0];
    const float damage = 90;
    // One tick's damage takes exactly what is left.
    t.runFrames(1);
    gate.strength = t.world.time.deltaTime * damage;
    Entity* intact = gate.castlePart.get();
    theirs.AttackCastle(intact, damage);
    EXPECT_EQ(gate.strength, 0);
    EXPECT_TRUE(gate.destroyed);
    EXPECT_TRUE(intact->isDestroyed());
    EXPECT_EQ(countNamed(t.world, "Castle gate rubble"), 1);
    // The client hears of it through the castle the part belongs to.
    auto call = t.peerReceives("DestroyCastlePart");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->viewId, 200001);
    EXPECT_EQ(std::get<int32_t>(call->args.at(0)), 0);

    // Far more damage than a wall has leaves it at nothing, not below.
    CastlePart& wall = theirs.castleParts[1];
    theirs.AttackCastle(wall.castlePart.get(), 1e7f);
    EXPECT_EQ(wall.strength, 0);
    // A part already broken is not broken again.
    theirs.DestroyCastlePart(0);
    EXPECT_EQ(countNamed(t.world, "Castle gate rubble"), 1);
    EXPECT_FLOAT_EQ(theirs.TotalStrength(), 3000 - 540 - 420);
}

TEST(DuelCastle, OnTheClientPartsBreakOnlyWhenTheMasterSaysSo) {
    DuelTable t(false);
    CastleMultiplayer& mine = t.own();
    // The client's own count is nothing to go by: a part it thinks is gone stands until the master's call.
    mine.castleParts[3].strength = 0;
    t.runFrames(10);
    EXPECT_FALSE(mine.castleParts[3].destroyed);
    ASSERT_TRUE(mine.castleParts[3].castlePart);
    t.peerCall("DestroyCastlePart", room::CallTarget::All, {int32_t{3}}, 200001);
    ASSERT_TRUE(t.runUntil([&] { return mine.castleParts[3].destroyed; }));
    EXPECT_FALSE(mine.castleParts[3].castlePart);
    EXPECT_EQ(countNamed(t.world, "Castle tower rubble"), 1);
    // Repeated sends during the frames before the part is gone are harmless.
    t.peerCall("DestroyCastlePart", room::CallTarget::All, {int32_t{3}}, 200001);
    t.runSeconds(0.2f);
    EXPECT_EQ(countNamed(t.world, "Castle tower rubble"), 1);
}

// ---- Strengths ----------------------------------------------------------------------------------------------

TEST(DuelCastle, TheMastersBarsShowBothCastlesAndItStreamsThemToTheClient) {
    DuelTable t;
    EXPECT_EQ(t.own().masterCastleStrengthStart, 3000);
    EXPECT_EQ(t.own().clientCastleStrengthStart, 3000);
    t.other().castleParts[5].strength = 0;  // the client's keep (900)
    t.runFrames(1);
    EXPECT_EQ(textOf(t.ui().leftCastleStrengthText), "3000");
    EXPECT_EQ(textOf(t.ui().rightCastleStrengthText), "2100");
    EXPECT_FLOAT_EQ(fillOf(t.ui().rightCastleStrengthBar), 0.7f);
    // The peer reads what the master's castle streams: the master's strength, then the client's.
    bool heard = false;
    for (int i = 0; i < 600 && !heard; ++i) {
        t.runFrames(1);
        while (auto s = t.peer.take<room::Streamed>(0ms))
            if (s->viewId == 100001 && s->fields.size() == 2 && std::get<float>(s->fields[1]) == 2100) {
                EXPECT_EQ(std::get<float>(s->fields[0]), 3000);
                heard = true;
            }
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(heard);
}

TEST(DuelCastle, TheClientsBarsStartFromTheFirstStreamAndThenFallSmoothlyWithoutJumping) {
    DuelTable t(false);
    CastleMultiplayer& m = t.masterCastle();
    t.peerStream({3000.0f, 2000.0f});
    ASSERT_TRUE(t.runUntil([&] { return m.masterCastleStrengthStart != 0; }));
    t.runFrames(1);
    // Own castle left, the master's right.
    EXPECT_EQ(textOf(t.ui().leftCastleStrengthText), "2000");
    EXPECT_EQ(textOf(t.ui().rightCastleStrengthText), "3000");
    EXPECT_FLOAT_EQ(fillOf(t.ui().leftCastleStrengthBar), 1);
    const float firstAt = m.lastSerializeTime;
    ASSERT_GT(firstAt, 0);

    t.runSeconds(0.33f);
    t.peerStream({2900.0f, 2000.0f});
    ASSERT_TRUE(t.runUntil([&] { return m.lastMasterCastleStrength == 2900; }));
    const float elapsed = m.lastSerializeTime - firstAt;
    ASSERT_GT(elapsed, 0);
    EXPECT_NEAR(m.strengthbarSpeedMaster, 100 / elapsed, 1e-2);
    EXPECT_EQ(m.strengthbarSpeedClient, 0);
    // The display did not jump to 2900: it falls from where it was at the estimated speed, frame by frame.
    EXPECT_GT(m.masterCastleStrength, 2990);
    float last = m.masterCastleStrength;
    for (int i = 0; i < 20; ++i) {
        t.runFrames(1);
        EXPECT_NEAR(last - m.masterCastleStrength, m.strengthbarSpeedMaster / 60, 1e-2);
        last = m.masterCastleStrength;
    }
    EXPECT_EQ(textOf(t.ui().rightCastleStrengthText), std::to_string(static_cast<int>(last)));
    EXPECT_NEAR(fillOf(t.ui().rightCastleStrengthBar), last / 3000, 1e-4);
    EXPECT_EQ(m.clientCastleStrength, 2000);
}

// ---- Kills --------------------------------------------------------------------------------------------------

TEST(DuelCastle, TheMasterCountsKillsOnItsCastleAndEachKillerSeesItsNotice) {
    DuelTable t;
    // A client soldier dies: the master's kill, shown on the master.
    Unit& theirs = t.soldier({10, 0.25f, 0}, false);
    ASSERT_EQ(theirs.entity().tag(), "Client unit");
    theirs.Die();
    t.runFrames(1);
    EXPECT_EQ(t.own().masterKills, 1);
    EXPECT_TRUE(t.soldiers().empty());
    EXPECT_EQ(countNamed(t.world, "Death effect"), 1);
    Entity* list = t.ui().killList.get();
    ASSERT_EQ(list->childCount(), 1);
    EXPECT_EQ(textOf(list->child(0)), "ENEMY SWORDSMAN KILLED");

    // A master soldier dies: the client's kill, counted on the master's castle and told to the client only.
    Unit& mine = t.soldier({-10, 0.25f, 0}, true, 1);
    mine.Die();
    t.runFrames(1);
    EXPECT_EQ(t.own().clientKills, 1);
    EXPECT_EQ(t.own().masterKills, 1);
    EXPECT_EQ(list->childCount(), 1);
    auto call = t.peerReceives("ClientKillNotification");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->viewId, 100001);
    EXPECT_EQ(std::get<std::string>(call->args.at(0)), "Archer");
}

TEST(DuelCastle, TheClientShowsTheNoticeOfAKillTheMasterTellsIt) {
    DuelTable t(false);
    t.peerCall("ClientKillNotification", room::CallTarget::Others, {std::string("Heavy")});
    Entity* list = t.ui().killList.get();
    ASSERT_TRUE(t.runUntil([&] { return list->childCount() == 1; }));
    EXPECT_EQ(textOf(list->child(0)), "ENEMY HEAVY KILLED");
    // A second notice lies below the first.
    t.peerCall("ClientKillNotification", room::CallTarget::Others, {std::string("wizard")});
    ASSERT_TRUE(t.runUntil([&] { return list->childCount() == 2; }));
    EXPECT_EQ(textOf(list->child(1)), "ENEMY WIZARD KILLED");
    EXPECT_LT(list->child(1)->get<UiRect>()->screenRect().y, list->child(0)->get<UiRect>()->screenRect().y);
}

// ---- The end ------------------------------------------------------------------------------------------------

struct EndCase {
    const char* name;
    bool deviceIsMaster;
    float duration;
    bool masterWon;
    const char* title;
    const char* shown;
    const char* enemies;
    const char* allies;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class DuelEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(DuelEnd, TheResultsPanelShowsTheOutcomeTheDurationAndBothKillCounts) {
    const EndCase& c = GetParam();
    DuelTable t(c.deviceIsMaster);
    t.own().EndBattleLocally(c.duration, c.masterWon, 7, 3);
    EXPECT_EQ(textOf(t.ui().battleResultTitle), c.title);
    EXPECT_EQ(textOf(t.ui().battleResultDuration), c.shown);
    EXPECT_EQ(textOf(t.ui().battleResultKilledEnemies), c.enemies);
    EXPECT_EQ(textOf(t.ui().battleResultKilledAllies), c.allies);
    const bool lost = std::string(c.title) == "DEFEAT";
    EXPECT_EQ(imageColour(t.ui().battleResultPanel), lost ? t.own().loseColor : t.own().victoryColor);
    EXPECT_TRUE(isShown(t.ui().battleResultPanel));
    EXPECT_FALSE(isShown(t.ui().gamePanel));
    // Both controllers freeze.
    EXPECT_TRUE(t.own().battleEnded);
    EXPECT_TRUE(t.other().battleEnded);
    // A frozen controller's clock stops.
    const float duration = t.own().battleDuration;
    t.runSeconds(1);
    EXPECT_EQ(t.own().battleDuration, duration);
}

INSTANTIATE_TEST_SUITE_P(Cases, DuelEnd,
                         ::testing::Values(EndCase{"NineAndAHalfSecondsWon", true, 9.5f, true, "VICTORY", "00:09", "7",
                                                   "3"},
                                           EndCase{"MasterLost", true, 65.4f, false, "DEFEAT", "01:05", "7", "3"},
                                           EndCase{"ClientLost", false, 754, true, "DEFEAT", "12:34", "3", "7"},
                                           EndCase{"ClientWonLong", false, 6001, false, "VICTORY", "100:01", "3", "7"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DuelCastle, AFallenCastleEndsTheDuelOnTheMasterAndTellsTheClientThenLeaves) {
    DuelTable t;
    t.runSeconds(1);
    t.own().masterKills = 4;
    t.own().clientKills = 2;
    for (CastlePart& part : t.other().castleParts) part.strength = 0;
    t.runFrames(1);
    EXPECT_TRUE(t.own().battleEnded);
    EXPECT_EQ(textOf(t.ui().battleResultTitle), "VICTORY");
    const float duration = t.own().battleDuration;
    // Leaving the room takes the castles away: nothing of them is read from here on.
    auto end = t.peerReceives("EndBattleClient");
    ASSERT_TRUE(end);
    EXPECT_EQ(end->viewId, 100001);
    ASSERT_EQ(end->args.size(), 4u);
    EXPECT_NEAR(std::get<float>(end->args[0]), duration, 1e-4);
    EXPECT_EQ(std::get<bool>(end->args[1]), true);
    EXPECT_EQ(std::get<int32_t>(end->args[2]), 4);
    EXPECT_EQ(std::get<int32_t>(end->args[3]), 2);
    EXPECT_TRUE(t.peerReceives("Disconnect"));
    ASSERT_TRUE(t.runUntil([&] { return !t.client->inRoom(); }));
}

TEST(DuelCastle, TheClientShowsTheResultTheMasterSends) {
    DuelTable t(false);
    t.peerCall("EndBattleClient", room::CallTarget::Others, {9.5f, true, int32_t{5}, int32_t{1}});
    ASSERT_TRUE(t.runUntil([&] { return t.own().battleEnded; }));
    EXPECT_EQ(textOf(t.ui().battleResultTitle), "DEFEAT");
    EXPECT_EQ(textOf(t.ui().battleResultDuration), "00:09");
    EXPECT_EQ(textOf(t.ui().battleResultKilledEnemies), "1");
    EXPECT_EQ(textOf(t.ui().battleResultKilledAllies), "5");
    t.peerCall("Disconnect", room::CallTarget::All, {});
    ASSERT_TRUE(t.runUntil([&] { return !t.client->inRoom(); }));
    // The display is the scene's: it stays with the result.
    EXPECT_TRUE(isShown(t.ui().battleResultPanel));
}

}  // namespace
}  // namespace crown::test
