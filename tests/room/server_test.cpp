// The room server over real ENet sockets on loopback: players of one game version meet in rooms of two, the
// late joiner gets the room's cache, calls and streams are relayed with the owner checks, the master role moves
// on, leaves and drops remove the leaver's entities and tell the other player, and hostile or greedy clients are
// refused and then disconnected with a reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "serverTestClient.h"

namespace crown::room::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Joins byte strings, so the malformed batches below can be written piece by piece. The left side
// is a copy, so neither operand changes.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Two players in one room: `a` created it (master, actor 1), `b` joined (actor 2).
struct Pair {
    // Declared before the clients and so destroyed after them: the server still runs while they
    // close.
    LoopbackServer server;
    TestClient a, b;
    explicit Pair(ServerSettings settings = LoopbackServer::quickSettings()) : server(settings) {}
    // Kept out of the constructor because the ASSERT macros return, which a constructor does not
    // allow. The order matters: `a` must be in its room before `b` asks, so that `b` finds it and
    // does not create one.
    void meet() {
        ASSERT_TRUE(a.hello(server.port(), "1", "Ann"));
        ASSERT_TRUE(b.hello(server.port(), "1", "Bob"));
        auto ja = a.joinOrCreate();
        ASSERT_TRUE(ja);
        auto jb = b.joinOrCreate();
        ASSERT_TRUE(jb);
        ASSERT_EQ(ja->room, jb->room);
        // Once `a` has this, the server has told both sides, and the message no longer sits in the
        // queue of a test that looks at what comes next.
        ASSERT_TRUE(a.take<PlayerEntered>());
    }
};

// `b` connects only after `a` has loaded a scene, spawned two entities and destroyed one. What
// follows Joined then shows what the room's cache keeps and in which order.
TEST(RoomServer, TwoPlayersMeetAndTheLateJoinerGetsTheCacheInOrder) {
    LoopbackServer server;
    TestClient a, b;
    ASSERT_TRUE(a.hello(server.port(), "1", "Ann"));
    a.send(JoinRandom{});
    // The steps of joinOrCreate() are done by hand here, to show that a server without rooms
    // answers JoinRandom with a failure.
    ASSERT_TRUE(a.take<JoinRandomFailed>());
    a.send(CreateRoom{2});
    auto ja = a.take<Joined>();
    ASSERT_TRUE(ja);
    EXPECT_EQ(ja->actor, 1);
    EXPECT_EQ(ja->masterActor, 1);
    EXPECT_EQ(ja->players, (std::vector<RoomPlayer>{{1, "Ann"}}));
    EXPECT_FALSE(ja->room.empty()) << "the server names the room";

    a.send(LoadScene{"WaitingRoom"});
    // View ids are tied to the actor that spawns: 100001 and 100002 lie in the range of actor 1.
    a.send(Spawn{100001, "DuelCastle", {10, 0, 2}, {0, 1, 0, 0}, 0});
    a.send(Spawn{100002, "Banner", {1, 0, 0}, {}, 0});
    a.send(Destroy{100002});

    ASSERT_TRUE(b.hello(server.port(), "1", "Bob"));
    b.send(JoinRandom{});
    auto jb = b.take<Joined>();
    ASSERT_TRUE(jb);
    EXPECT_EQ(jb->room, ja->room);
    EXPECT_EQ(jb->actor, 2);
    EXPECT_EQ(jb->masterActor, 1);
    EXPECT_EQ(jb->players, (std::vector<RoomPlayer>{{1, "Ann"}, {2, "Bob"}}));
    // The cache follows at once: the scene load, then the spawn still alive (the destroyed one is gone).
    auto first = b.next();
    ASSERT_TRUE(first);
    // next() takes whatever comes first, where take() would skip ahead, so an extra or misplaced
    // message fails the test here.
    ASSERT_TRUE(std::holds_alternative<SceneLoaded>(*first)) << messageKindName(kindOf(*first));
    EXPECT_EQ(std::get<SceneLoaded>(*first).scene, "WaitingRoom");
    auto second = b.next();
    ASSERT_TRUE(second);
    ASSERT_TRUE(std::holds_alternative<Spawned>(*second)) << messageKindName(kindOf(*second));
    auto& castle = std::get<Spawned>(*second);
    EXPECT_EQ(castle.owner, 1);
    EXPECT_EQ(castle.viewId, 100001);
    EXPECT_EQ(castle.templateName, "DuelCastle");
    EXPECT_EQ(castle.position, (Vec3{10, 0, 2}));
    EXPECT_EQ(castle.rotation, (Quat{0, 1, 0, 0}));
    // The destroyed banner would show up as a second Spawned. Absence can only be shown by
    // waiting, hence the 100 ms.
    EXPECT_FALSE(b.got(MessageKind::Spawned, 100ms));

    auto entered = a.take<PlayerEntered>();
    ASSERT_TRUE(entered);
    EXPECT_EQ(entered->player, (RoomPlayer{2, "Bob"}));
    EXPECT_TRUE(server.waitForLog("created by client #1"));
    EXPECT_TRUE(server.waitForLog("client #2 joined as actor 2 (2/2)"));
}

TEST(RoomServer, ARoomOfTwoTakesNoThirdAndVersionsNeverMeet) {
    LoopbackServer server;
    TestClient a, b, c, other;
    ASSERT_TRUE(a.hello(server.port(), "1"));
    ASSERT_TRUE(other.hello(server.port(), "2"));
    auto ja = a.joinOrCreate();
    ASSERT_TRUE(ja);
    // `a` sits in a room with a free seat, so only the game version can make this fail.
    other.send(JoinRandom{});
    EXPECT_TRUE(other.take<JoinRandomFailed>()) << "a player of game version 2 found a room of version 1";
    // Asks once more, is refused again and creates a room for version 2.
    auto jo = other.joinOrCreate();
    ASSERT_TRUE(jo);
    EXPECT_NE(jo->room, ja->room);

    ASSERT_TRUE(b.hello(server.port(), "1"));
    auto jb = b.joinOrCreate();
    ASSERT_TRUE(jb);
    // Two open rooms exist by now, one for each version, so landing in the room of `a` shows that
    // the version was compared.
    EXPECT_EQ(jb->room, ja->room) << "version 1 joins version 1's open room, not version 2's";
    ASSERT_TRUE(c.hello(server.port(), "1"));
    c.send(JoinRandom{});
    EXPECT_TRUE(c.take<JoinRandomFailed>()) << "a full room was offered";
}

// Each case names the sender, the call and who must get it. `b` has no special role and uses its
// own view; `a` is the master and may also speak through the other player's view and through scene
// view 7, which nobody spawned.
TEST(RoomServer, CallsReachTheirTargetsOnlyThroughViewsTheSenderMayUse) {
    Pair p;
    p.meet();
    p.a.send(Spawn{100001, "DuelCastle", {}, {}, 0});
    p.b.send(Spawn{200001, "DuelCastle", {}, {}, 0});
    // Each side waits for the other's spawn, so both views exist on the server before the first
    // call. Order is kept within one connection, not between two.
    ASSERT_TRUE(p.b.take<Spawned>());
    ASSERT_TRUE(p.a.take<Spawned>());

    struct Case {
        const char* name;
        TestClient* sender;
        Call call;
        bool toA, toB;  // who receives it (never the sender)
    };
    std::vector<Case> cases = {
        {"client to master through its castle", &p.b,
         Call{200001, CallTarget::Master, "ClientSpawn", {Vec3{1, 0.25f, 2}, int32_t{1}}}, true, false},
        {"master to all through its castle", &p.a, Call{100001, CallTarget::All, "Disconnect", {}}, false, true},
        {"master to others", &p.a, Call{100001, CallTarget::Others, "ClientKillNotification", {std::string("Archer")}},
         false, true},
        {"master to master runs locally", &p.a, Call{100001, CallTarget::Master, "Nothing", {}}, false, false},
        {"master through the client's castle", &p.a, Call{200001, CallTarget::All, "DestroyCastlePart", {int32_t{3}}},
         false, true},
        {"master through a scene view", &p.a, Call{7, CallTarget::All, "StartGame", {}}, false, true},
        {"client to all", &p.b, Call{200001, CallTarget::All, "Wave", {true}}, true, false},
    };
    for (auto& c : cases) {
        c.sender->send(c.call);
        for (auto [client, wanted] : {std::pair{&p.a, c.toA}, std::pair{&p.b, c.toB}}) {
            // A wanted call has 3 s to arrive. An unwanted one gets 150 ms, because proving
            // absence uses up the whole wait on each run.
            auto called = client->take<Called>(wanted ? 3s : 150ms);
            EXPECT_EQ(called.has_value(), wanted) << c.name;
            if (!called) continue;
            // The server tells the receiver who called, by actor number: 1 for `a`, 2 for `b`.
            EXPECT_EQ(called->sender, c.sender == &p.a ? 1 : 2) << c.name;
            EXPECT_EQ(called->viewId, c.call.viewId) << c.name;
            EXPECT_EQ(called->method, c.call.method) << c.name;
            EXPECT_TRUE(called->args == c.call.args) << c.name;
        }
    }

    // The client may not speak through the master's views or the scene's.
    for (int32_t view : {100001, 5}) {
        p.b.send(Call{view, CallTarget::All, "EndBattleClient", {1.0f, true, int32_t{1}, int32_t{0}}});
        auto refused = p.b.take<Refused>();
        ASSERT_TRUE(refused) << view;
        // The master's call through scene view 7 was relayed above, while the client's through
        // view 5 is refused: the sender's role decides.
        EXPECT_EQ(refused->code, Reason::NotOwner) << view;
        EXPECT_FALSE(p.a.got(MessageKind::Called, 100ms)) << "a forged call through view " << view << " was relayed";
    }
    // A view the room does not hold is refused as unknown.
    p.a.send(Call{100999, CallTarget::All, "Nowhere", {}});
    auto unknown = p.a.take<Refused>();
    ASSERT_TRUE(unknown);
    // 100999 lies in the range of `a` but was never spawned. The answer is therefore that the view
    // is unknown, and not that it belongs to someone else.
    EXPECT_EQ(unknown->code, Reason::UnknownView);
}

TEST(RoomServer, StreamsAreRelayedFromTheOwnerOnly) {
    Pair p;
    p.meet();
    p.a.send(Spawn{100001, "Soldier", {}, {}, 0});
    // This wait is needed: the stream goes out on another channel, and ENet keeps order only
    // within a channel, so it could overtake the spawn and reach a server that does not know the
    // view.
    ASSERT_TRUE(p.b.take<Spawned>());
    // A number, a position, a rotation and a flag, so that four kinds of value make the trip and
    // must come back equal.
    WireValues state = {80.0f, Vec3{1, 0, 2}, Quat{0, 0.5f, 0, 0.866f}, true};
    p.a.send(Stream{100001, state}, streamChannel);
    auto streamed = p.b.take<Streamed>();
    ASSERT_TRUE(streamed);
    EXPECT_EQ(streamed->sender, 1);
    EXPECT_EQ(streamed->viewId, 100001);
    EXPECT_TRUE(streamed->fields == state);

    p.b.send(Stream{100001, {0.0f}}, streamChannel);
    auto refused = p.b.take<Refused>();
    // The refusal arrives although the stream itself was sent unreliably, and `a`, whose view it
    // was, must hear nothing of it.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, Reason::NotOwner);
    EXPECT_FALSE(p.a.got(MessageKind::Streamed, 100ms));
}

// Packs the messages into the bytes of a single batch packet. A message the batch does not accept
// fails an expectation, so a test cannot quietly send less than it lists.
Bytes batchOf(std::initializer_list<Message> messages, size_t limit = maxMessageBytes) {
    Batcher batch(limit);
    for (const Message& m : messages) EXPECT_TRUE(batch.add(encode(m)));
    auto packet = batch.packet();
    // Copied out because the batch ends with this function.
    return {packet.begin(), packet.end()};
}

TEST(RoomServer, ABatchIsHandledInOrderAndWhatATurnRelaysLeavesAsOneBatch) {
    Pair p;
    p.meet();
    // The spawn first, then calls through it: in one packet the order still holds.
    p.a.sendRaw(batchOf({Spawn{100001, "DuelCastle", {}, {}, 0}, Call{100001, CallTarget::Others, "First", {}},
                         Call{100001, CallTarget::Others, "Second", {int32_t{2}}}}));
    // take() finds the spawn, and next() then has to give the two calls directly behind it. A call
    // handled before its spawn would have been refused and not relayed.
    auto spawned = p.b.take<Spawned>();
    ASSERT_TRUE(spawned);
    EXPECT_EQ(spawned->viewId, 100001);
    for (const char* method : {"First", "Second"}) {
        auto called = p.b.next();
        ASSERT_TRUE(called && std::holds_alternative<Called>(*called)) << method;
        EXPECT_EQ(std::get<Called>(*called).method, method);
    }
    // Three messages relayed in one turn went out as one packet.
    EXPECT_GE(p.b.batches(), 1);

    // Streams come as a batch on their own channel, within one datagram.
    WireValues state = {80.0f, Vec3{1, 0, 2}};
    p.a.sendRaw(batchOf({Stream{100001, state}, Stream{100001, {81.0f, Vec3{1, 0, 3}}}}, streamBatchBytes),
                streamChannel);
    // The first stream is told from the second by its values, 80 against 81, so its content is
    // compared before the second is taken.
    auto first = p.b.take<Streamed>();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->fields == state);
    EXPECT_TRUE(p.b.take<Streamed>());

    // Each message of a batch meets the checks alone: the forged call in the middle is refused, the others pass.
    p.b.send(Spawn{200001, "DuelCastle", {}, {}, 0});
    ASSERT_TRUE(p.a.take<Spawned>());
    p.b.sendRaw(batchOf({Call{200001, CallTarget::Others, "Mine", {}}, Call{100001, CallTarget::Others, "Forged", {}},
                         Call{200001, CallTarget::Others, "MineAgain", {}}}));
    auto refused = p.b.take<Refused>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, Reason::NotOwner);
    // The refusal names the kind of the message inside, a Call, and not the batch around it. A
    // batch that cannot be split is answered with the batch's own kind instead.
    EXPECT_EQ(refused->kind, static_cast<uint8_t>(MessageKind::Call));
    // Collects what reaches `a`: up to 3 s for each of the two wanted calls, then 150 ms in which
    // a third, the forged one, must not come.
    std::vector<std::string> relayed;
    while (auto called = p.a.take<Called>(relayed.size() < 2 ? 3s : 150ms)) relayed.push_back(called->method);
    EXPECT_EQ(relayed, (std::vector<std::string>{"Mine", "MineAgain"}));
}

TEST(RoomServer, TheMessageSizeLimitHoldsForEachMessageOfABatchNotForTheBatch) {
    ServerSettings settings = LoopbackServer::quickSettings();
    settings.maxMessageBytes = 256;
    Pair p(settings);
    p.meet();
    p.a.send(Spawn{100001, "DuelCastle", {}, {}, 0});
    ASSERT_TRUE(p.b.take<Spawned>());
    // Twenty small calls, together well over the limit, are one send's worth and pass.
    Batcher batch;
    // Each call carries its index, so the receiving loop can tell a lost or swapped one from the
    // expected.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(batch.add(encode(Call{100001, CallTarget::Others, "Tick", {int32_t{i}, std::string(20, 'x')}})));
    // Guards the test itself: a batch of 256 bytes or less would pass under either reading of the
    // limit and prove nothing.
    ASSERT_GT(batch.packet().size(), settings.maxMessageBytes);
    p.a.sendRaw({batch.packet().begin(), batch.packet().end()});
    for (int i = 0; i < 20; ++i) {
        auto called = p.b.take<Called>();
        ASSERT_TRUE(called) << i;
        EXPECT_TRUE(called->args[0] == WireValue{int32_t{i}});
    }
    EXPECT_FALSE(p.a.got(MessageKind::Refused));
    // One message over the limit inside a batch is refused alone; its neighbour passes.
    p.a.sendRaw(batchOf({Call{100001, CallTarget::Others, "Big", {std::string(300, 'x')}},
                         Call{100001, CallTarget::Others, "Small", {}}}));
    auto refused = p.a.take<Refused>();
    ASSERT_TRUE(refused);
    // The 300-character text of "Big" exceeds the 256 bytes by itself, while "Small" is far below
    // them.
    EXPECT_EQ(refused->code, Reason::Oversize);
    auto small = p.b.take<Called>();
    ASSERT_TRUE(small);
    EXPECT_EQ(small->method, "Small");
}

// The cases break the batch format itself, so the packet is refused as a whole with the place
// where reading failed. They share one connection and each counts as a fault, so a default
// `maxFaults` of four or less would close it before the last refusal.
TEST(RoomServer, AMalformedBatchIsAFaultNamingWhereItBroke) {
    Pair p;
    p.meet();
    Bytes call = encode(Call{100001, CallTarget::Others, "Lost", {}});
    // Puts the length in front of a message as a batch stores it: two bytes, the low one first. A
    // message of 300 bytes would get 0x2C, 0x01.
    auto withLength = [](Bytes message) {
        // Grown in place: inserting into a two-byte list draws a false out-of-bounds warning from g++ 12.
        Bytes out(message.size() + 2);
        out[0] = static_cast<uint8_t>(message.size());
        out[1] = static_cast<uint8_t>(message.size() >> 8);
        std::copy(message.begin(), message.end(), out.begin() + 2);
        return out;
    };
    struct Case {
        const char* name;
        Bytes packet;
        const char* reason;
    };
    // A well-formed batch of two calls, so the only thing wrong with it is that it sits inside
    // another batch.
    Bytes nested = {batchKind, 2};
    for (int i = 0; i < 2; ++i) {
        Bytes part = withLength(call);
        nested.insert(nested.end(), part.begin(), part.end());
    }
    // The byte after batchKind is the message count. "cut short" promises 2 messages and holds
    // one, so reading fails at the length of message 1, counted from 0, where two bytes are
    // missing. "empty message" has that length, but it is 0.
    std::vector<Case> cases = {
        {"one message", Bytes{batchKind, 1} + withLength(call), "Batch.count: a batch holds 2 to 255 messages, not 1"},
        {"cut short", Bytes{batchKind, 2} + withLength(call), "Batch.messages[1].length: needs 2 more bytes"},
        {"nested", Bytes{batchKind, 2} + withLength(call) + withLength(nested), "Batch.messages[1]: a batch inside"},
        {"empty message", Bytes{batchKind, 2} + withLength(call) + Bytes{0, 0}, "Batch.messages[1].length: a message"},
    };
    for (auto& c : cases) {
        p.a.sendRaw(c.packet);
        auto refused = p.a.take<Refused>();
        ASSERT_TRUE(refused) << c.name;
        EXPECT_EQ(refused->code, Reason::Malformed) << c.name;
        EXPECT_EQ(refused->kind, batchKind) << c.name;
        // Only the start is compared: the place and the rule are fixed, the rest of the wording
        // may change.
        EXPECT_TRUE(refused->reason.starts_with(c.reason)) << c.name << ": " << refused->reason;
    }
    // Nothing of a refused batch was relayed.
    EXPECT_FALSE(p.b.got(MessageKind::Called, 150ms));
}

TEST(RoomServer, OnlyTheMasterLoadsScenesAndSpawnIdsStayInTheSendersRange) {
    Pair p;
    p.meet();
    p.b.send(LoadScene{"Battlefield"});
    auto notMaster = p.b.take<Refused>();
    ASSERT_TRUE(notMaster);
    EXPECT_EQ(notMaster->code, Reason::NotMaster);
    p.a.send(LoadScene{"Battlefield"});
    auto loaded = p.b.take<SceneLoaded>();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->scene, "Battlefield");
    EXPECT_FALSE(p.a.got(MessageKind::SceneLoaded, 100ms)) << "the master's own load came back to it";

    struct Case {
        const char* name;
        int32_t viewId;
    };
    // A valid spawn first, so that 200005 is in the right range below and can be refused only
    // because it is taken.
    p.b.send(Spawn{200005, "Soldier", {}, {}, 0});
    ASSERT_TRUE(p.a.take<Spawned>());
    // Each id breaks one rule for actor 2: 100001 belongs to actor 1, 12 to the scene, -200001 is
    // below zero and 200005 is in use. All four get the same code.
    for (auto c : {Case{"the master's range", 100001}, Case{"a scene view", 12}, Case{"negative", -200001},
                   Case{"already in use", 200005}}) {
        p.b.send(Spawn{c.viewId, "Soldier", {}, {}, 0});
        auto refused = p.b.take<Refused>();
        ASSERT_TRUE(refused) << c.name;
        EXPECT_EQ(refused->code, Reason::BadView) << c.name;
    }
    // The master may call through the client's view, as the test of calls shows, but it may not
    // destroy that view.
    p.a.send(Destroy{200005});
    auto notOwner = p.a.take<Refused>();
    ASSERT_TRUE(notOwner);
    EXPECT_EQ(notOwner->code, Reason::NotOwner);
    // The one valid spawn was taken above, so another Spawned here would come from a refused one.
    EXPECT_FALSE(p.a.got(MessageKind::Spawned, 100ms));
    EXPECT_FALSE(p.b.got(MessageKind::Destroyed));
}

TEST(RoomServer, TheMasterLeavingHandsTheRoleOnAndTakesItsEntitiesAlong) {
    Pair p;
    p.meet();
    p.a.send(Spawn{100001, "DuelCastle", {}, {}, 0});
    p.b.send(Spawn{200001, "DuelCastle", {}, {}, 0});
    // Both castles must be in the room before the master leaves, or the test could not tell which
    // of them the leave removed.
    ASSERT_TRUE(p.a.take<Spawned>());
    ASSERT_TRUE(p.b.take<Spawned>());

    p.a.send(LeaveRoom{});
    EXPECT_TRUE(p.a.take<Left>());
    auto left = p.b.take<PlayerLeft>();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->player, (RoomPlayer{1, "Ann"}));
    EXPECT_EQ(left->masterActor, 2) << "the remaining player becomes master";
    // A leave by request carries no reason; the tests of drops and of the message rate expect one
    // here.
    EXPECT_EQ(left->why, Reason::None);

    // The new master may load scenes; the room is open again, and a newcomer gets only the stayer's castle.
    p.b.send(LoadScene{"WaitingRoom"});
    TestClient c;
    ASSERT_TRUE(c.hello(p.server.port(), "1", "Cid"));
    auto jc = c.joinOrCreate();
    ASSERT_TRUE(jc);
    // Also shows that `c` joined the existing room: in a room it had created, it would be actor 1
    // and the master itself.
    EXPECT_EQ(jc->masterActor, 2);
    EXPECT_EQ(jc->actor, 3) << "actor numbers are not reused";
    // The cache in the order of events: the stayer's castle, then its scene load.
    auto first = c.next();
    ASSERT_TRUE(first && std::holds_alternative<Spawned>(*first));
    EXPECT_EQ(std::get<Spawned>(*first).viewId, 200001);
    auto second = c.next();
    ASSERT_TRUE(second && std::holds_alternative<SceneLoaded>(*second));
    EXPECT_FALSE(c.got(MessageKind::Spawned, 150ms)) << "the leaver's castle is still in the cache";

    // The old master's view is gone: a call through it is unknown.
    p.b.send(Call{100001, CallTarget::All, "Hello", {}});
    auto refused = p.b.take<Refused>();
    ASSERT_TRUE(refused);
    // `b` is the master now, so its role does not stand in the way; the call fails because the
    // leaver's view no longer exists.
    EXPECT_EQ(refused->code, Reason::UnknownView);
}

TEST(RoomServer, ADroppedClientTimesOutIntoPlayerLeft) {
    ServerSettings settings = LoopbackServer::quickSettings();
    // Shortened so that the test does not sit through the default timeout.
    settings.dropTimeoutSeconds = 0.5;
    Pair p(settings);
    p.meet();
    p.b.vanish();
    // ENet notices a dead peer only after its reliable packets have gone unanswered for a while,
    // so the wait is far longer than the 0.5 s that is set.
    auto left = p.a.take<PlayerLeft>(8s);
    ASSERT_TRUE(left) << "the drop was never noticed";
    EXPECT_EQ(left->player.actor, 2);
    EXPECT_EQ(left->why, Reason::Dropped);
    EXPECT_TRUE(p.server.waitForLog("(actor 2) left: connection lost"));

    TestClient c;
    // The counterpart to the drop: the third client to connect says goodbye properly, and the log
    // must give a different cause.
    ASSERT_TRUE(c.hello(p.server.port()));
    c.disconnect();
    EXPECT_TRUE(p.server.waitForLog("client #3: gone: disconnected"));
}

TEST(RoomServer, HostileMessagesAreRefusedWithAReasonAndRepeatedFaultsDisconnect) {
    ServerSettings settings = LoopbackServer::quickSettings();
    // The five cases below stay one short of this limit. The single bad byte sent after them is
    // the sixth fault and must bring the Goodbye.
    settings.maxFaults = 6;
    settings.maxMessageBytes = 256;
    LoopbackServer server(settings);
    TestClient t;
    ASSERT_TRUE(t.connect(server.port()));

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        Reason code;
    };
    // 300 bytes against a limit of 256. The first byte is a valid kind, so the size is the only
    // thing to refuse.
    std::vector<uint8_t> big(300, 0);
    big[0] = static_cast<uint8_t>(MessageKind::Stream);
    // Written byte by byte, ending in a float that is not a number, to test that the decoder turns
    // it down.
    std::vector<uint8_t> nanStream = {static_cast<uint8_t>(MessageKind::Stream), 1, 0, 0, 0, 1, 2, 0, 0, 0xC0, 0x7F};
    const std::vector<Case> cases = {
        {"before Hello", encode(JoinRandom{}), Reason::NoHello},
        {"garbage", {0xEE, 1, 2, 3}, Reason::UnknownKind},
        {"a server message", encode(Welcome{1, 1}), Reason::UnknownKind},
        {"oversize", big, Reason::Oversize},
        {"non-finite float", nanStream, Reason::Malformed},
    };
    bool saidHello = false;
    for (auto& c : cases) {
        // The first case has to run before Hello. Hello then goes out once, ahead of the second
        // case, or the remaining ones would be refused as NoHello and their own faults would stay
        // hidden.
        if (std::string_view(c.name) != "before Hello" && !saidHello) {
            t.send(Hello{protocolVersion, "1", "Eve"});
            ASSERT_TRUE(t.take<Welcome>());
            saidHello = true;
        }
        t.sendRaw(c.bytes);
        auto refused = t.take<Refused>();
        ASSERT_TRUE(refused) << c.name;
        EXPECT_EQ(refused->code, c.code) << c.name << ": " << refused->reason;
        // The refusal returns the first byte of the packet as its kind, even when no message has
        // that kind, as with 0xEE.
        EXPECT_EQ(refused->kind, c.bytes[0]) << c.name;
        EXPECT_FALSE(refused->reason.empty()) << c.name;
    }
    EXPECT_TRUE(t.isConnected()) << "closed before the limit of faults";
    t.sendRaw({0xEE});
    auto goodbye = t.take<Goodbye>();
    ASSERT_TRUE(goodbye);
    EXPECT_EQ(goodbye->code, Reason::TooManyFaults);
    EXPECT_NE(goodbye->reason.find("too many faults (6)"), std::string::npos) << goodbye->reason;
    EXPECT_TRUE(t.waitForDisconnect());
    // The close carries the reason as a number too, so a client can learn it without the Goodbye.
    EXPECT_EQ(t.disconnectData(), static_cast<uint32_t>(Reason::TooManyFaults));
}

TEST(RoomServer, AClientOverTheMessageRateIsDisconnectedWithTheReason) {
    ServerSettings settings = LoopbackServer::quickSettings();
    // The quiet part below sends 20 messages, under this rate; the burst sends 200 at once, four
    // times a full second's worth.
    settings.messagesPerSecond = 50;
    Pair p(settings);
    p.meet();
    // Within the rate nothing happens.
    for (int i = 0; i < 20; ++i) p.b.send(Stream{200001, {1.0f}}, streamChannel);
    EXPECT_FALSE(p.b.got(MessageKind::Goodbye, 200ms));
    // Harmless and sent reliably: none is lost on the way, and only their number can be the
    // offence.
    for (int i = 0; i < 200; ++i) p.b.send(SetNickname{"Bob"});
    auto goodbye = p.b.take<Goodbye>();
    ASSERT_TRUE(goodbye);
    EXPECT_EQ(goodbye->code, Reason::RateLimit);
    EXPECT_EQ(goodbye->reason, "too many messages: over 50 per second");
    EXPECT_TRUE(p.b.waitForDisconnect());
    auto left = p.a.take<PlayerLeft>();
    ASSERT_TRUE(left);
    // The other player is told the real reason, not that the connection was lost.
    EXPECT_EQ(left->why, Reason::RateLimit);
}

TEST(RoomServer, NicknamesAreCheckedForLengthAndControlCharacters) {
    ServerSettings settings = LoopbackServer::quickSettings();
    // Counted in bytes, not letters: "Zoë" takes four in UTF-8, and the nine digits are one over.
    settings.maxNicknameBytes = 8;
    Pair p(settings);
    p.meet();
    struct Case {
        std::string nickname;
        bool accepted;
    };
    // The refused names are one that is too long and three with control characters: a newline, a
    // bell and one beyond ASCII that takes two bytes. "Zoë" passes, so bytes above 127 are not
    // forbidden as such. An empty name is allowed.
    for (auto& c : std::vector<Case>{{"Zoë", true},
                                     {"123456789", false},
                                     {"a\nb", false},
                                     {"bell\x07", false},
                                     {"c1\xC2\x9B", false},
                                     {"", true}}) {
        p.b.send(SetNickname{c.nickname});
        if (c.accepted) {
            // An accepted name is reported to both players, the one who asked included.
            for (auto* client : {&p.a, &p.b}) {
                auto changed = client->take<NicknameChanged>();
                ASSERT_TRUE(changed) << c.nickname;
                EXPECT_EQ(changed->player, (RoomPlayer{2, c.nickname}));
            }
        } else {
            auto refused = p.b.take<Refused>();
            ASSERT_TRUE(refused) << c.nickname;
            EXPECT_EQ(refused->code, Reason::BadNickname) << c.nickname;
            // The refusal has already arrived, so a change sent to `a` by mistake would be close
            // behind; 50 ms is enough to look for it.
            EXPECT_FALSE(p.a.got(MessageKind::NicknameChanged, 50ms)) << c.nickname;
        }
    }
}

TEST(RoomServer, ManyClientsJoiningAtOnceNeverPutAThirdPlayerIntoARoom) {
    ServerSettings settings = LoopbackServer::quickSettings();
    LoopbackServer server(settings);
    constexpr int clientCount = 40;
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < clientCount; ++i) {
        clients.push_back(std::make_unique<TestClient>());
        ASSERT_TRUE(clients.back()->hello(server.port(), "1", "p" + std::to_string(i)));
    }
    // Everybody asks at once; whoever finds nothing creates a room and the rest keep trying.
    for (auto& c : clients) c->send(JoinRandom{});
    // Collects the actor numbers seen in each room. Nobody leaves during the test, so a set of
    // three would mean a third player was let in.
    std::map<std::string, std::set<int32_t>> actorsByRoom;
    std::vector<bool> placed(clientCount, false);
    int placedCount = 0;
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (placedCount < clientCount && std::chrono::steady_clock::now() < deadline) {
        for (int i = 0; i < clientCount; ++i) {
            if (placed[i]) continue;
            auto& c = *clients[i];
            // All clients share this one thread, so each gets a short turn to take in its
            // messages. The takes below use a limit of 0 ms and only search what the turn brought.
            c.pump(1ms);
            if (c.take<JoinRandomFailed>(0ms)) {
                // Half of the unlucky ones create at once, half try again: creates and joins interleave.
                if (i % 2 == 0)
                    c.send(CreateRoom{2});
                else
                    c.send(JoinRandom{});
            }
            if (auto joined = c.take<Joined>(0ms)) {
                placed[i] = true;
                ++placedCount;
                EXPECT_LE(joined->players.size(), 2u);
                actorsByRoom[joined->room].insert(joined->actor);
            }
        }
    }
    EXPECT_EQ(placedCount, clientCount);
    for (auto& [room, actors] : actorsByRoom) EXPECT_LE(actors.size(), 2u) << room;
    // Asks the server's own count as well, since the sets above rest on what the clients were
    // told.
    EXPECT_LE(server.stats().largestRoom, 2);
    int pairs = 0;
    for (auto& [room, actors] : actorsByRoom) pairs += actors.size() == 2;
    // Without this the test would also pass if each player ended up alone in a room.
    EXPECT_GE(pairs, 1) << "nobody met";
}

// Three clients stop at different stages: `mute` never says Hello, `idle` says it but joins
// nothing, `waiting` sits alone in a room. The first two must be closed, each with its own reason.
TEST(RoomServer, TimeoutsCloseSilentConnections) {
    ServerSettings settings = LoopbackServer::quickSettings();
    settings.joinTimeoutSeconds = 0.3;
    settings.idleTimeoutSeconds = 0.5;
    LoopbackServer server(settings);
    TestClient mute, idle, waiting;
    ASSERT_TRUE(mute.connect(server.port()));
    ASSERT_TRUE(idle.hello(server.port()));
    ASSERT_TRUE(waiting.hello(server.port()));
    ASSERT_TRUE(waiting.joinOrCreate());

    auto noHello = mute.take<Goodbye>();
    ASSERT_TRUE(noHello);
    EXPECT_EQ(noHello->code, Reason::JoinTimeout);
    auto silent = idle.take<Goodbye>();
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->code, Reason::IdleTimeout);
    // The extra 300 ms carry `waiting` past the 0.5 s of silence that closed `idle`, so being in a
    // room is what keeps it connected.
    EXPECT_FALSE(waiting.got(MessageKind::Goodbye, 300ms)) << "a player waiting in a room for an opponent was closed";
}

TEST(RoomServer, AProtocolVersionMismatchIsToldAndClosed) {
    LoopbackServer server;
    TestClient t;
    // connect() and not hello(), which would send the current protocol version and wait for a
    // Welcome.
    ASSERT_TRUE(t.connect(server.port()));
    // A client of the first protocol, which sent one message per packet.
    t.send(Hello{1, "1", ""});
    auto goodbye = t.take<Goodbye>();
    ASSERT_TRUE(goodbye);
    EXPECT_EQ(goodbye->code, Reason::VersionMismatch);
    // The 2 is written out, so this text has to change together with `protocolVersion`.
    EXPECT_EQ(goodbye->reason, "protocol version 1, this server speaks 2");
    EXPECT_TRUE(t.waitForDisconnect());
}

TEST(RoomServer, ShuttingDownTellsEveryClientWhy) {
    auto server = std::make_unique<LoopbackServer>();
    TestClient a, b;
    ASSERT_TRUE(a.hello(server->port()));
    ASSERT_TRUE(b.hello(server->port()));
    ASSERT_TRUE(a.joinOrCreate());
    ASSERT_TRUE(b.joinOrCreate());
    // stop() runs on a second thread so that this one can go on servicing the clients, which take
    // in nothing by themselves.
    std::thread stopper([&] { server->stop(); });
    for (auto* c : {&a, &b}) {
        auto goodbye = c->take<Goodbye>();
        ASSERT_TRUE(goodbye);
        EXPECT_EQ(goodbye->code, Reason::ServerClosing);
        EXPECT_EQ(goodbye->reason, "server shutting down");
        // Closing the clients one after another could look like one player leaving the other. Each
        // must get the server's goodbye without such a message before it.
        EXPECT_FALSE(c->got(MessageKind::PlayerLeft)) << "the other player was reported leaving first";
    }
    stopper.join();
    // The lines belong to LoopbackServer and not to the stopped thread, so they can still be read.
    EXPECT_TRUE(server->waitForLog(": closed: server shutting down"));
    EXPECT_TRUE(server->waitForLog("roomd: stopped"));
}

TEST(RoomServer, AStatusLineComesEveryPeriod) {
    ServerSettings settings = LoopbackServer::quickSettings();
    // quickSettings() turns status lines off with 0; this turns them on, five a second.
    settings.statusSeconds = 0.2;
    Pair p(settings);
    p.meet();
    // Lines from before the two had met show other counts and are passed over.
    EXPECT_TRUE(p.server.waitForLog("roomd: status: 1 rooms, 2 clients, "));
}

TEST(RoomServer, TheLimitsOfClientsRoomsAndEntitiesHold) {
    ServerSettings settings = LoopbackServer::quickSettings();
    settings.maxClients = 3;
    settings.maxRooms = 1;
    settings.maxViewsPerRoom = 2;
    LoopbackServer server(settings);
    TestClient a, b, c, d;
    ASSERT_TRUE(a.hello(server.port()));
    ASSERT_TRUE(b.hello(server.port()));
    ASSERT_TRUE(c.hello(server.port()));
    // Only connect(), since the server closes this fourth client without a Hello. connect()
    // reports true even when the connection opens and ends in one service call.
    ASSERT_TRUE(d.connect(server.port()));
    auto full = d.take<Goodbye>();
    ASSERT_TRUE(full);
    EXPECT_EQ(full->code, Reason::ServerFull);
    EXPECT_TRUE(d.waitForDisconnect());

    ASSERT_TRUE(a.joinOrCreate());
    // Asks to create directly: JoinRandom would find the free seat beside `a` and never touch the
    // limit of one room.
    b.send(CreateRoom{2});
    auto refused = b.take<CreateFailed>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, Reason::RoomLimit);

    a.send(Spawn{100001, "A", {}, {}, 0});
    a.send(Spawn{100002, "B", {}, {}, 0});
    // The first two spawns fill the room's limit of 2, so the third is the one refused.
    a.send(Spawn{100003, "C", {}, {}, 0});
    auto tooMany = a.take<Refused>();
    ASSERT_TRUE(tooMany);
    EXPECT_EQ(tooMany->code, Reason::BadView);
    EXPECT_NE(tooMany->reason.find("maximum of 2"), std::string::npos) << tooMany->reason;
    // A destroy makes room again.
    a.send(Destroy{100001});
    // The same id that was just refused must now be accepted, which shows that the refused spawn
    // left nothing behind and the destroy gave its place back.
    a.send(Spawn{100003, "C", {}, {}, 0});
    EXPECT_FALSE(a.got(MessageKind::Refused, 200ms));
}

// Valid messages with bytes flipped, cut or added, in a room and out of it: the server refuses what it must and
// goes on serving everyone else.
TEST(RoomServer, MutatedPacketsNeverStopTheServer) {
    ServerSettings settings = LoopbackServer::quickSettings();
    // Raised far above what 3000 packets can reach, so that neither the fault limit nor the rate
    // ends the connections and the mutated packets keep being handled.
    settings.maxFaults = 1000000;
    settings.messagesPerSecond = 100000;
    Pair p(settings);
    p.meet();
    p.a.send(Spawn{100001, "DuelCastle", {}, {}, 0});
    // One valid example of each message to mutate. Some act on the room; others, such as LeaveRoom
    // and CreateRoom, move the players in and out, so packets meet the server in changing states.
    const std::vector<Message> seeds = {
        Spawn{100002, "Soldier", {1, 2, 3}, {}, 0},
        Destroy{100001},
        Call{100001, CallTarget::Master, "ClientSpawn", {Vec3{1, 0.25f, 2}, int32_t{1}}},
        Call{7, CallTarget::All, "StartGame", {}},
        Stream{100001, {80.0f, Vec3{1, 0, 2}, Quat{}, true, std::vector<int32_t>{1, 2}}},
        LoadScene{"Battlefield"},
        SetNickname{"Ann"},
        JoinRandom{},
        CreateRoom{2},
        LeaveRoom{},
        Hello{protocolVersion, "1", "Ann"},
    };
    // A fixed seed: std::mt19937 gives the same sequence on each run, so a failing packet can be
    // produced again.
    std::mt19937 random(20261225);
    for (int i = 0; i < 3000; ++i) {
        std::vector<uint8_t> bytes = encode(seeds[random() % seeds.size()]);
        switch (random() % 4) {
            case 0:
                // The value is 1 to 255 and never 0, because XOR with 0 would leave the byte as it
                // was.
                bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1 + random() % 255);
                break;
            case 1:
                // The new length runs from 1 to the full size, so the packet is never empty and is
                // sometimes left whole.
                bytes.resize(random() % bytes.size() + 1);
                break;
            case 2:
                bytes.push_back(static_cast<uint8_t>(random()));
                break;
            // About a quarter of the packets go out untouched, so valid messages keep changing the
            // rooms between the broken ones.
            default:
                break;
        }
        (i % 2 ? p.a : p.b).sendRaw(bytes, random() % 2 ? streamChannel : reliableChannel);
        // Takes in the answers and lets ENet handle acknowledgements, which happens only while a
        // client is serviced.
        if (i % 100 == 0) {
            p.a.pump(1ms);
            p.b.pump(1ms);
        }
    }
    // Everyone else is served as before: two newcomers meet and relay a call.
    TestClient c, d;
    // Version "9" keeps these two apart from `a` and `b`, which said "1", so they cannot be put
    // into a room the mutated packets left behind.
    ASSERT_TRUE(c.hello(p.server.port(), "9", "Cid"));
    ASSERT_TRUE(d.hello(p.server.port(), "9", "Dot"));
    auto jc = c.joinOrCreate();
    ASSERT_TRUE(jc);
    ASSERT_TRUE(d.joinOrCreate());
    // Built from the actor number the server gave: the first id after the start of the sender's
    // own range.
    c.send(Spawn{jc->actor * viewIdsPerActor + 1, "DuelCastle", {}, {}, 0});
    // Sent without waiting for the spawn to be confirmed: both go over the same reliable channel,
    // which keeps their order.
    c.send(Call{jc->actor * viewIdsPerActor + 1, CallTarget::Others, "Ping", {int32_t{42}}});
    auto called = d.take<Called>(5s);
    ASSERT_TRUE(called);
    EXPECT_EQ(called->method, "Ping");
    EXPECT_LE(p.server.stats().largestRoom, 2);
}

}  // namespace
}  // namespace crown::room::test
