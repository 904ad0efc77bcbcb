// A duel-like exchange over a bad line (5% of the datagrams lost each way, 100 ms each way): every spawn, call,
// destroy and the last streamed state arrive, in order, and both devices end with the same entities and values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "clientLossyShim.h"
#include "clientTestSupport.h"

namespace crown::test {
namespace {

// Two devices play through a relay that loses and delays datagrams, then must agree on every
// entity, call and value. The master spawns, streams and destroys while the client sends requests
// the other way, so both directions carry traffic at once. Nothing is compared until a wait sees
// the journals full and the soldiers equal. This helper makes that comparison possible: it turns
// each soldier not yet destroyed into a line of view id, health, attack flag and position, and
// sorts the lines so that map order does not matter.
std::vector<std::string> soldierStates(Device& d) {
    std::vector<std::string> out;
    for (auto& [id, view] : d.world.networkViews())
        if (auto* s = view->entity().get<RoomSoldierProbe>(); s && !view->entity().isDestroyed())
            out.push_back(std::to_string(id) + " " + describeValue(s->health) + " " + describeValue(s->attacking) +
                          " " + describeValue(view->entity().position()));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(RoomClientLossyLine, ADuelLikeExchangeEndsTheSameOnBothDevices) {
    LoopbackRoomServer server;
    LossyShim shim(server.port(), 0.05, 100, 7);
    // Both devices get the shim's port, not the server's, so their traffic has to cross the bad
    // line.
    Device a{shim.port(), "Ann"};
    Device b{shim.port(), "Bob"};
    ASSERT_TRUE(meet(a, b));
    for (Device* d : {&a, &b}) {
        d->room().setSerializationRate(3);
        d->room().setSendRate(30);
    }
    Entity* masterCastle = a.room().instantiate("duel/castle", {10, 0, 0}, Quat::euler(0, 180, 0));
    Entity* clientCastle = b.room().instantiate("duel/castle", {-10, 0, 0}, Quat{});

    // The client asks for soldiers; the master spawns them, tells the client they are its own, and plays.
    std::vector<Entity*> soldiers;
    // The master spawns without waiting for the request, and each round lasts 50 ms against a 100
    // ms delay, so several rounds are under way at once.
    for (int i = 0; i < 12; ++i) {
        const std::vector<CallValue> ask{Vec3{-5.0f + i, 0.25f, 2}, int32_t{i % 3}};
        b.room().rpc(*clientCastle->get<NetworkView>(), "ClientSpawn", RpcTarget::MasterClient, ask);
        Entity* s = a.room().instantiate("duel/soldier", {5.0f - i, 0.25f, -2}, Quat::euler(0, -90, 0));
        a.room().rpc(*s->get<NetworkView>(), "SetLocalState", RpcTarget::Others, std::vector<CallValue>{i % 2 == 0});
        soldiers.push_back(s);
        pumpFor({&a, &b}, 0.05);
    }
    for (int step = 0; step < 20; ++step) {
        for (size_t i = 0; i < soldiers.size(); ++i) {
            if (!soldiers[i] || soldiers[i]->isDestroyed()) continue;
            auto* probe = soldiers[i]->get<RoomSoldierProbe>();
            // Soldier i loses i + 1 a step, so each ends on a different health: soldier 0 on 100 -
            // 20 = 80, soldier 11 on 100 - 240 = -140. Nothing clamps it at zero.
            probe->health -= static_cast<float>(i + 1);
            probe->attacking = step % 2 == 0;
            soldiers[i]->translate({0.1f, 0, 0});
        }
        if (step == 10) {
            a.room().destroy(soldiers[3]);
            a.room().destroy(soldiers[8]);
            // The emptied slots make later steps skip these two; the null test has to come before
            // isDestroyed.
            soldiers[3] = soldiers[8] = nullptr;
        }
        // The last step is 19, which leaves 1000 - 190 = 810 and 800 - 475 = 325, the values
        // expected on the client below.
        masterCastle->get<RoomCastleProbe>()->masterCastleStrength = 1000.0f - 10 * step;
        masterCastle->get<RoomCastleProbe>()->clientCastleStrength = 800.0f - 25 * step;
        pumpFor({&a, &b}, 0.03);
    }
    a.room().rpc(*masterCastle->get<NetworkView>(), "EndBattle", RpcTarget::Others,
                 std::vector<CallValue>{63.5f, true, int32_t{10}, int32_t{2}});

    // Every call arrives once and in order; the streams settle on the owner's last values.
    auto settled = [&] {
        // The client hears 12 SetLocalState calls and one EndBattle, the master 12 ClientSpawn
        // calls. The journal sizes are tested first: EndBattle goes through view 100001, so that
        // view is known before it is dereferenced.
        return b.journal().size() == 13 && a.journal().size() == 12 && soldierStates(a) == soldierStates(b) &&
               b.world.networkView(100001)->entity().get<RoomCastleProbe>()->clientCastleStrength == 325;
    };
    ASSERT_TRUE(pumpUntil({&a, &b}, settled, 20))
        << "client journal " << b.journal().size() << ", master journal " << a.journal().size();
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(a.journal()[i],
                  "ClientSpawn " + describeValue(Vec3{-5.0f + i, 0.25f, 2}) + " " + std::to_string(i % 3) + " in menu");
        EXPECT_EQ(b.journal()[i], std::string("SetLocalState ") + (i % 2 == 0 ? "true" : "false") + " in menu");
    }
    EXPECT_EQ(b.journal().back(), "EndBattle 63.5 true 10 2 in menu");
    EXPECT_EQ(a.networkedEntities(), b.networkedEntities());
    // Two castles, and twelve soldiers less the two destroyed at step 10.
    EXPECT_EQ(a.networkedEntities().size(), 2u + 10u);
    EXPECT_EQ(b.world.networkView(100001)->entity().get<RoomCastleProbe>()->masterCastleStrength, 810);
    const ShimFigures line = shim.figures();
    EXPECT_GT(line.dropped, 0u) << "the line lost nothing: the test proved nothing about loss";
    std::printf("lossy line: %llu datagrams relayed, %llu dropped\n", static_cast<unsigned long long>(line.relayed),
                static_cast<unsigned long long>(line.dropped));
}

}  // namespace
}  // namespace crown::test
