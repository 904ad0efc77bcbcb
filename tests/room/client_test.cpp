// Two devices in one process meet through a room server on loopback and share a duel's traffic: spawns with their
// view ids, calls to all, the others and the master, state streams, a scene load with what arrives meanwhile held
// for the new scene, leaving (the leaver's entities go everywhere), the master role moving on, and the cache a
// late joiner gets.
#include <gtest/gtest.h>

#include "clientTestSupport.h"

namespace crown::test {
namespace {

// Devices with worlds of their own exchange traffic through a real server, and each test compares
// what both sides hold. The pair fixture has them meet first, Ann creating the room as player 1
// and master, Bob joining as player 2. Tests then act on one device and pump frames on both until
// the effect shows on the other, or for a fixed time where the point is that nothing happens.
// Tests that need another order of entry build their devices themselves, and the last one replaces
// the server with a scripted link.
class RoomClientPair : public ::testing::Test {
protected:
    // Declared before the devices, which need its port, and so destroyed after them.
    LoopbackRoomServer server;
    Device a{server.port(), "Ann"};
    Device b{server.port(), "Bob"};

    void SetUp() override { ASSERT_TRUE(meet(a, b)); }

    // The entity must be non-null and carry a NetworkView; neither is checked.
    NetworkView& viewOf(Entity* e) { return *e->get<NetworkView>(); }
};

TEST_F(RoomClientPair, TwoPlayersMeetTheCreatorAsMaster) {
    EXPECT_EQ(a.events.lines, (std::vector<std::string>{"connected", "join random failed", "joined", "entered Bob"}));
    // Bob's random join succeeds, so he logs no failure, and he gets no "entered" line for Ann,
    // who was there already; he finds her in the player list.
    EXPECT_EQ(b.events.lines, (std::vector<std::string>{"connected", "joined"}));
    EXPECT_TRUE(a.room().isMasterClient());
    EXPECT_FALSE(b.room().isMasterClient());
    EXPECT_EQ(a.room().roomName(), b.room().roomName());
    EXPECT_FALSE(a.room().roomName().empty());
    EXPECT_EQ(a.room().maxPlayers(), 2);
    const std::vector<RoomPlayer> both{{1, "Ann"}, {2, "Bob"}};
    EXPECT_EQ(a.room().players(), both);
    EXPECT_EQ(b.room().players(), both);
    EXPECT_EQ(a.room().nextPlayer().nickname, "Bob");
    // The order wraps round: after player 2 comes player 1.
    EXPECT_EQ(b.room().nextPlayer().nickname, "Ann");
    EXPECT_EQ(b.room().localPlayer(), (RoomPlayer{2, "Bob"}));
}

TEST_F(RoomClientPair, ASpawnReachesTheOtherDeviceWithItsViewIdAndOwner) {
    Entity* castle = a.room().instantiate("duel/castle", {10, 0, 2}, Quat::euler(0, 180, 0));
    ASSERT_NE(castle, nullptr);
    // View ids are the player number times 100000 plus a count kept for each player: 1 * 100000 +
    // 1 here, 2 * 100000 + 1 for Bob's castle. The id is there before any frame runs, so the
    // spawning device does not wait for the server.
    EXPECT_EQ(viewOf(castle).viewId, 100001);
    EXPECT_TRUE(a.room().isMine(viewOf(castle)));
    Entity* theirs = b.room().instantiate("duel/castle", {-10, 0, 2}, Quat{});
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(viewOf(theirs).viewId, 200001);

    // Both lists are sorted, so they match although each device made its own castle first.
    const std::vector<std::string> expected{"100001 Castle 1", "200001 Castle 2"};
    ASSERT_TRUE(
        pumpUntil({&a, &b}, [&] { return b.networkedEntities() == expected && a.networkedEntities() == expected; }));
    NetworkView* copy = b.room().findView(100001);
    EXPECT_FALSE(b.room().isMine(*copy));
    EXPECT_NEAR(copy->entity().position().x, 10, 1e-5);
    EXPECT_NEAR(copy->entity().eulerAngles().y, 180, 1e-3);

    // Destroyed by its owner, it goes on both devices.
    Entity* effect = a.room().instantiate("duel/effect", {}, Quat{});
    // The effect is Ann's second spawn, hence 100002; Bob's castle did not use up one of her
    // numbers.
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return b.room().findView(100002) != nullptr; }));
    a.room().destroy(effect);
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return b.room().findView(100002) == nullptr; }));
    // The other device may not destroy what is not its own.
    b.room().destroy(&copy->entity());
    // Checked without a frame in between: the refusal happens on Bob's own device.
    EXPECT_NE(b.room().findView(100001), nullptr);
}

TEST_F(RoomClientPair, CallsReachAllTheOthersOrTheMaster) {
    Entity* masterCastle = a.room().instantiate("duel/castle", {}, Quat{});
    Entity* clientCastle = b.room().instantiate("duel/castle", {}, Quat{});
    ASSERT_TRUE(
        pumpUntil({&a, &b}, [&] { return a.networkedEntities().size() == 2 && b.networkedEntities().size() == 2; }));
    // One call and where it must be heard. The view it goes through belongs to the sender, and
    // Ann, on device a, is the master throughout.
    struct Case {
        Device* sender;
        Entity* through;
        RpcTarget target;
        bool runsOnA, runsOnB;
    };
    const std::vector<Case> cases = {
        {&a, masterCastle, RpcTarget::All, true, true},
        {&a, masterCastle, RpcTarget::Others, false, true},
        {&a, masterCastle, RpcTarget::MasterClient, true, false},
        {&b, clientCastle, RpcTarget::All, true, true},
        {&b, clientCastle, RpcTarget::Others, true, false},
        {&b, clientCastle, RpcTarget::MasterClient, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case sends its own number, so a late line from an earlier case would show as a
        // wrong text.
        const std::string text = std::to_string(++n);
        SCOPED_TRACE(text);
        a.journal().clear();
        b.journal().clear();
        const std::vector<CallValue> args{std::string(text)};
        c.sender->room().rpc(viewOf(c.through), "Note", c.target, args);
        // A call to all runs on the sender at once, before anything is sent.
        if (c.sender == &a && c.runsOnA) {
            // Two of Ann's cases come here: the call to all, and the call to the master, which is
            // Ann herself.
            EXPECT_EQ(a.journal().size(), 1u);
        }
        if (c.sender == &b && c.runsOnB) {
            EXPECT_EQ(b.journal().size(), 1u);
        }
        // A fixed time and not a wait for a result, because half the cases must also show that a
        // device heard nothing.
        pumpFor({&a, &b}, 0.15);
        const std::vector<std::string> heard{"Note " + text + " in menu"};
        EXPECT_EQ(a.journal(), c.runsOnA ? heard : std::vector<std::string>{});
        EXPECT_EQ(b.journal(), c.runsOnB ? heard : std::vector<std::string>{});
    }
}

TEST_F(RoomClientPair, TypedArgumentsArriveAsTheyWereSentAndInOrder) {
    Entity* clientCastle = b.room().instantiate("duel/castle", {}, Quat{});
    // The integers are spelled int32_t so that each argument takes the intended CallValue type;
    // the receiver matches types, and an int is not accepted where a string is declared.
    const std::vector<CallValue> spawn{Vec3{3.5f, 0.25f, -2}, int32_t{2}};
    const std::vector<CallValue> move{Vec3{1, 0, 1}, std::vector<int32_t>{100004, 100007}};
    const std::vector<CallValue> end{81.25f, true, int32_t{9}, int32_t{4}};
    // Nothing waits for the castle to reach the master: its spawn was sent first and has to arrive
    // ahead of these three calls.
    b.room().rpc(viewOf(clientCastle), "ClientSpawn", RpcTarget::MasterClient, spawn);
    b.room().rpc(viewOf(clientCastle), "MoveSelected", RpcTarget::MasterClient, move);
    b.room().rpc(viewOf(clientCastle), "EndBattle", RpcTarget::MasterClient, end);
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return a.journal().size() == 3; }));
    EXPECT_EQ(a.journal(), (std::vector<std::string>{"ClientSpawn (3.5, 0.25, -2) 2 in menu",
                                                     "MoveSelected (1, 0, 1) [100004, 100007] in menu",
                                                     "EndBattle 81.25 true 9 4 in menu"}));
}

TEST_F(RoomClientPair, ASpawnComesBeforeTheCallsAndStreamsOfItsEntity) {
    // Spawned and called in the same frame: the other device must know the soldier when the call arrives.
    Entity* soldier = a.room().instantiate("duel/soldier", {4, 0, 4}, Quat{});
    a.room().rpc(viewOf(soldier), "SetLocalState", RpcTarget::Others, std::vector<CallValue>{true});
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return !b.journal().empty(); }));
    EXPECT_EQ(b.journal(), std::vector<std::string>{"SetLocalState true in menu"});
    EXPECT_TRUE(b.room().findView(100001)->entity().get<RoomSoldierProbe>()->local);
    // A call that overtook its spawn would find no view to run on; the counter shows that none was
    // dropped.
    EXPECT_EQ(b.room().stats().callsDropped, 0u);
}

TEST_F(RoomClientPair, TheOwnerStreamsItsStateAtTheStreamRate) {
    a.room().setSerializationRate(3);
    b.room().setSerializationRate(3);
    Entity* soldier = a.room().instantiate("duel/soldier", {0, 0, 0}, Quat{});
    auto* probe = soldier->get<RoomSoldierProbe>();
    // Changed after the spawn, so these values can reach the other device through the stream
    // alone, not with the spawn itself.
    probe->health = 42;
    probe->attacking = true;
    soldier->setPosition({7, 0, -3});
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] {
        NetworkView* v = b.room().findView(100001);
        // The view is null until the spawn has arrived, so it is tested before use.
        return v && v->entity().get<RoomSoldierProbe>()->health == 42;
    }));
    Entity& copy = b.room().findView(100001)->entity();
    EXPECT_TRUE(copy.get<RoomSoldierProbe>()->attacking);
    EXPECT_NEAR(copy.position().x, 7, 1e-5);
    // The copy's own changes are not the owner's: nothing goes back.
    copy.get<RoomSoldierProbe>()->health = 1;
    pumpFor({&a, &b}, 0.3);
    EXPECT_EQ(probe->health, 42);
    // Counted since the device was made: Bob owns no entity, so he has had nothing to stream.
    EXPECT_EQ(b.room().stats().streamsSent, 0u);

    // Three a second, counted in the game's unscaled seconds: 60 frames give 3 (or 4 with the first at once).
    const uint64_t before = a.room().stats().streamsSent;
    // Only Ann's world runs, and without waiting for the clock: 60 frames of 1/60 s make one game
    // second, a stream about every 20 frames.
    for (int i = 0; i < 60; ++i) a.world.runFrame(1.0f / 60);
    const uint64_t sent = a.room().stats().streamsSent - before;
    EXPECT_GE(sent, 3u);
    EXPECT_LE(sent, 4u);
}

TEST_F(RoomClientPair, ASceneLoadThroughTheServiceIsRepeatedAndHoldsWhatArrivesMeanwhile) {
    a.room().setAutomaticallySyncScene(true);
    // The device that follows needs this as well; without it a load elsewhere leaves its scene
    // alone, as the next test shows.
    b.room().setAutomaticallySyncScene(true);
    Entity* castle = a.room().instantiate("duel/castle", {}, Quat{});
    // The castle has to be on both devices before the load, so that it can be seen to survive
    // there.
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return b.room().findView(100001) != nullptr; }));
    // The load and a call in one send: the call must run in the new scene on the other device too.
    ASSERT_TRUE(a.room().loadScene("battle"));
    a.room().rpc(viewOf(castle), "Note", RpcTarget::Others, std::vector<CallValue>{std::string("after the load")});
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return !b.journal().empty(); }));
    EXPECT_EQ(b.world.activeSceneName(), "battle");
    EXPECT_EQ(b.journal(), std::vector<std::string>{"Note after the load in battle"});

    // The battle scene's own view takes the master's call to all on both devices.
    pumpFor({&a, &b}, 0.05);
    a.room().rpc(*a.room().findView(1), "StartGame", RpcTarget::All);
    // The second line; the first is the Note from before.
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return b.journal().size() == 2; }));
    EXPECT_EQ(b.journal().back(), "StartGame in battle");
    EXPECT_EQ(a.journal().back(), "StartGame in battle");
    // The castle survived the load on both devices.
    EXPECT_EQ(a.networkedEntities(), b.networkedEntities());
}

TEST_F(RoomClientPair, WithoutSceneSynchronisationTheOtherStays) {
    ASSERT_TRUE(a.room().loadScene("lobby"));
    // A fixed time, since there is no event to wait for when the other device rightly does
    // nothing.
    pumpFor({&a, &b}, 0.2);
    EXPECT_EQ(a.world.activeSceneName(), "lobby");
    EXPECT_EQ(b.world.activeSceneName(), "menu");
}

TEST_F(RoomClientPair, LeavingRemovesTheLeaversEntitiesEverywhereAfterTheHandlers) {
    a.room().instantiate("duel/castle", {}, Quat{});
    b.room().instantiate("duel/castle", {}, Quat{});
    b.room().instantiate("duel/soldier", {}, Quat{});
    // All three must be on both devices first, or the counts after leaving would prove nothing.
    ASSERT_TRUE(
        pumpUntil({&a, &b}, [&] { return a.networkedEntities().size() == 3 && b.networkedEntities().size() == 3; }));
    b.room().leaveRoom();
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return a.events.has("left Bob") && b.events.has("left room"); }));
    // Bob's castle and soldier are gone from Ann's device, while her own castle stays.
    EXPECT_EQ(a.networkedEntities(), std::vector<std::string>{"100001 Castle 1"});
    EXPECT_EQ(a.room().players(), (std::vector<RoomPlayer>{{1, "Ann"}}));
    // The leaver's handler still saw every entity; then all of them went.
    EXPECT_EQ(b.events.entitiesAtLeftRoom, 3);
    EXPECT_TRUE(b.networkedEntities().empty());
    EXPECT_FALSE(b.room().inRoom());
    EXPECT_TRUE(b.room().isConnectedAndReady());
    // Leaving goes back to the connected state, which is announced a second time.
    EXPECT_EQ(b.events.lines.back(), "connected");
}

TEST_F(RoomClientPair, TheMasterLeavingHandsTheRoleOn) {
    a.room().instantiate("duel/castle", {}, Quat{});
    b.room().instantiate("duel/castle", {}, Quat{});
    // Bob has to hold Ann's castle before she leaves, so that its removal can be seen.
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return b.networkedEntities().size() == 2; }));
    a.room().leaveRoom();
    // The 2 is Bob's player number.
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return b.events.has("master 2"); }));
    EXPECT_TRUE(b.room().isMasterClient());
    EXPECT_EQ(b.networkedEntities(), std::vector<std::string>{"200001 Castle 2"});
    // Scene views are now the new master's.
    ASSERT_TRUE(b.room().loadScene("battle"));
    pumpFor({&b}, 0.05);
    EXPECT_TRUE(b.room().isMine(*b.room().findView(1)));
}

TEST_F(RoomClientPair, ADisconnectIsALeaveForTheOther) {
    b.room().instantiate("duel/castle", {}, Quat{});
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return a.networkedEntities().size() == 1; }));
    b.room().disconnect();
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return a.events.has("left Bob"); }));
    EXPECT_TRUE(a.networkedEntities().empty());
    // A disconnect inside a room reports the leave first and the disconnect last.
    EXPECT_EQ(b.events.lines[b.events.lines.size() - 2], "left room");
    // The first "disconnected" is the log's own prefix, the rest is the reason.
    EXPECT_EQ(b.events.lines.back(), "disconnected disconnected by the client");
    EXPECT_FALSE(b.room().isConnected());
}

// The pair fixture does not serve here, because the second device must stay out until the room has
// a history.
TEST(RoomClientLateJoiner, GetsTheScenesAndSpawnsMadeBeforeIt) {
    LoopbackRoomServer server;
    Device a{server.port(), "Ann"};
    Device b{server.port(), "Bob"};
    a.room().setAutomaticallySyncScene(true);
    b.room().setAutomaticallySyncScene(true);
    ASSERT_TRUE(enterRoom(a, true));
    ASSERT_TRUE(a.room().loadScene("lobby"));
    // Lets the lobby load finish before anything is spawned in it.
    pumpFor({&a}, 0.05);
    a.room().instantiate("duel/castle", {10, 0, 0}, Quat::euler(0, 180, 0));
    Entity* gone = a.room().instantiate("duel/effect", {}, Quat{});
    a.room().instantiate("duel/soldier", {1, 0, 1}, Quat{});
    // Created and destroyed before the joiner arrives, so the joiner must not end up with it.
    a.room().destroy(gone);
    pumpFor({&a}, 0.1);

    ASSERT_TRUE(enterRoom(b, false));
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return b.networkedEntities().size() == 2; }));
    EXPECT_EQ(b.world.activeSceneName(), "lobby");
    // The soldier keeps 100003: the number 100002 of the destroyed effect is not given out again,
    // and the joiner sees the same gap as the creator.
    EXPECT_EQ(b.networkedEntities(), (std::vector<std::string>{"100001 Castle 1", "100003 Soldier 1"}));
    EXPECT_EQ(b.networkedEntities(), a.networkedEntities());
}

TEST(RoomClientVersions, ClientsOfOtherVersionsNeverMeet) {
    LoopbackRoomServer server;
    Device a{server.port(), "Ann"};
    Device b{server.port(), "Bob"};
    // This device enters with game version "1", the other connects with "2".
    ASSERT_TRUE(enterRoom(a, true));
    ASSERT_TRUE(b.room().connect("2"));
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return b.room().isConnectedAndReady(); }));
    b.room().joinRandomRoom();
    // Ann's room has a free place, so the version alone keeps Bob out of it.
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return b.events.has("join random failed"); }));
    EXPECT_EQ(a.room().players().size(), 1u);
}

TEST(RoomClientConnection, NothingAnsweringEndsInDisconnected) {
    // A port nobody listens on (the server that had it is gone), and no embedded server.
    uint16_t port;
    {
        LoopbackRoomServer gone;
        // The port is read while the server still runs; the end of the block then stops it.
        port = gone.port();
    }
    Device d{port, "Ann", std::make_unique<EnetLink>(RoomAddress{"127.0.0.1", port, false, 1500})};
    ASSERT_TRUE(d.room().connect("1"));
    ASSERT_TRUE(pumpUntil(
        {&d}, [&] { return !d.events.lines.empty(); }, 6));
    // The whole list is compared, so a "connected" before the failure would be caught too.
    EXPECT_EQ(d.events.lines,
              std::vector<std::string>{"disconnected no server answers at 127.0.0.1:" + std::to_string(port)});
    EXPECT_FALSE(d.room().isConnected());
}

// A link that plays the server from a script: what the test puts in arrives at the next frame.
class ScriptedLink : public RoomLink {
public:
    // Events wait here until the client polls, so the script can be filled between frames.
    std::vector<LinkEvent> pending;
    std::vector<std::vector<uint8_t>> sent;
    bool open() override {
        // Opening succeeds at once, but the client learns of the connection only from its next
        // poll.
        pending.push_back({LinkEvent::Kind::Connected, room::reliableChannel, {}, {}});
        return true;
    }
    void close() override { pending.clear(); }
    void send(std::vector<uint8_t> packet, uint8_t, bool) override { sent.push_back(std::move(packet)); }
    void flush() override {}
    void poll(std::vector<LinkEvent>& out) override {
        // Appends to what the caller already has. The moved-from events are cleared right after,
        // so each is delivered once.
        for (auto& e : pending) out.push_back(std::move(e));
        pending.clear();
    }
    // Packs the messages into one packet, so the client receives them together and in the order
    // given. A message the batch does not take fails the test.
    void arrive(std::initializer_list<room::Message> messages) {
        room::Batcher batch;
        for (const auto& m : messages) EXPECT_TRUE(batch.add(room::encode(m)));
        auto packet = batch.packet();
        // Copies the bytes into a vector of the event's own, as the batch ends with this function.
        pending.push_back({LinkEvent::Kind::Received, room::reliableChannel, {packet.begin(), packet.end()}, {}});
    }
};

TEST(RoomClientStray, RoomEventsOutsideARoomAndUnaskedWelcomesOrRoomsAreDropped) {
    auto owned = std::make_unique<ScriptedLink>();
    // Taken before ownership moves into the device; it can be used for as long as the device
    // lives.
    ScriptedLink& link = *owned;
    Device d(0, "Bob", std::move(owned));
    ASSERT_TRUE(d.room().connect("1"));
    // Lets the client see the link come up before the welcome arrives.
    pumpFor({&d}, 0.05);
    link.arrive({room::Welcome{room::protocolVersion, 3}});
    pumpFor({&d}, 0.05);
    ASSERT_TRUE(d.room().isConnectedAndReady());
    // Nothing a server sends only to players in a room may act on a client outside one.
    link.arrive({room::Spawned{1, 100001, "duel/castle", {}, {}, 0},
                 room::Called{1, 100001, "Note", {std::string("stray")}}, room::PlayerEntered{{1, "Ann"}},
                 room::PlayerLeft{{1, "Ann"}, 2, room::Reason::None}, room::SceneLoaded{1, "battle"}});
    pumpFor({&d}, 0.05);
    EXPECT_TRUE(d.networkedEntities().empty());
    EXPECT_TRUE(d.journal().empty());
    EXPECT_TRUE(d.room().players().empty());
    EXPECT_EQ(d.world.activeSceneName(), "menu");
    // Neither Ann's entering nor her leaving was passed on to the listeners.
    EXPECT_EQ(d.events.lines, std::vector<std::string>{"connected"});

    // In a room the same batch acts, and a disconnect takes what it made along.
    d.room().createRoom(2);
    link.arrive({room::Joined{"room-1", 2, 1, 2, {{1, "Ann"}, {2, "Bob"}}},
                 room::Spawned{1, 100001, "duel/castle", {}, {}, 0},
                 room::Called{1, 100001, "Note", {std::string("in the room")}}});
    pumpFor({&d}, 0.05);
    // Owned by player 1 although it lives on Bob's device, since the owner is taken from the
    // message.
    EXPECT_EQ(d.networkedEntities(), std::vector<std::string>{"100001 Castle 1"});
    EXPECT_EQ(d.journal(), std::vector<std::string>{"Note in the room in menu"});
    // A second welcome or a room nobody asked for changes nothing.
    link.arrive({room::Welcome{room::protocolVersion, 3}, room::Joined{"room-9", 1, 1, 2, {{1, "Bob"}}}});
    pumpFor({&d}, 0.05);
    EXPECT_TRUE(d.room().inRoom());
    EXPECT_EQ(d.room().roomName(), "room-1");
    // Had the second room been accepted, Bob would now be player 1 in "room-9".
    EXPECT_EQ(d.room().localPlayer(), (RoomPlayer{2, "Bob"}));
    EXPECT_EQ(d.events.lines, (std::vector<std::string>{"connected", "joined"}));
    d.room().disconnect();
    pumpFor({&d}, 0.05);
    // The castle was Ann's, yet it goes: a disconnect clears other players' entities as well.
    EXPECT_TRUE(d.networkedEntities().empty());
}

}  // namespace
}  // namespace crown::test
