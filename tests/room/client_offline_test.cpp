// The room service every world starts with: a room of one on this device. It answers as a server with no other
// player would, runs calls to all and to the master here, and hands its events out in the frame step after the
// late ticks.
#include <gtest/gtest.h>

#include "clientTestSupport.h"
#include "platform/log/log.h"

namespace crown::test {
namespace {

// The tests drive a world's built-in room service by hand-run frames and read its answers from an
// event log, a journal and the captured log. Requests such as connecting or creating a room are
// answered in later frames, so each is followed by a few frames before the next; spawns, calls and
// destroys act at once and are checked without one. This probe is both component and room
// listener, and writes ticks and events to one list, which shows their order within a frame.
class FrameOrderProbe : public Component, public RoomListener {
    CROWN_COMPONENT(FrameOrderProbe)
public:
    // Null until a test sets it, and callbacks before then leave no trace. It points at a vector
    // of the test's own, which is gone before the world is; onDestroy therefore must not record.
    std::vector<std::string>* order = nullptr;
    void awake() override { world().room().addListener(this); }
    // Pairs with awake, so that the service keeps no pointer to a destroyed probe.
    void onDestroy() override { world().room().removeListener(this); }
    void update() override { record("tick"); }
    void lateUpdate() override { record("late tick"); }
    void onGUI() override { record("gui"); }
    void onConnectedToMaster() override { record("connected"); }
    void onJoinedRoom() override { record("joined"); }

private:
    void record(const char* what) {
        if (order) order->push_back(what);
    }
};

void FrameOrderProbe::declare(ClassBuilder<FrameOrderProbe>&) {}

class OfflineRoom : public ::testing::Test {
protected:
    // Runs once, before the first fixture and its world are built, so the probe classes are
    // registered ahead of any scene load.
    static void SetUpTestSuite() {
        registerRoomProbes();
        classOf<FrameOrderProbe>();
    }
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(world.loadSceneNow("menu", error)) << error;
        world.room().addListener(&events);
        events.world = &world;
    }
    // The log is declared after the world and so is destroyed before it; it has to leave the
    // service's listeners first.
    void TearDown() override { world.room().removeListener(&events); }
    void frames(int n) {
        // Game time only: the loop does not wait for the clock.
        for (int i = 0; i < n; ++i) world.runFrame(1.0f / 60);
    }

    Assets assets{roomFixtureRoot()};
    World world{assets};
    EventLog events;
    LogCapture log;
};

TEST_F(OfflineRoom, ConnectsFindsNoRoomAndMakesOneOfItsOwn) {
    RoomService& room = world.room();
    EXPECT_FALSE(room.isConnected());
    room.setNickname("Ann");
    ASSERT_TRUE(room.connect("1"));
    // A second connect is refused while the first is still pending, and the event list below shows
    // a single "connected".
    EXPECT_FALSE(room.connect("1"));
    frames(4);
    EXPECT_TRUE(room.isConnectedAndReady());
    room.joinRandomRoom();
    frames(4);
    room.createRoom(2);
    frames(4);
    EXPECT_EQ(events.lines, (std::vector<std::string>{"connected", "join random failed", "joined"}));
    EXPECT_TRUE(room.inRoom());
    EXPECT_TRUE(room.isMasterClient());
    EXPECT_EQ(room.players(), (std::vector<RoomPlayer>{{1, "Ann"}}));
    // With one player, the next player is the player itself.
    EXPECT_EQ(room.nextPlayer(), (RoomPlayer{1, "Ann"}));
}

TEST_F(OfflineRoom, CallsToAllAndToTheMasterRunHereAndToTheOthersNowhere) {
    ASSERT_TRUE(world.room().connect("1"));
    frames(4);
    world.room().createRoom(2);
    frames(4);
    Entity* castle = world.room().instantiate("duel/castle", {}, Quat{});
    ASSERT_NE(castle, nullptr);
    NetworkView& view = *castle->get<NetworkView>();
    EXPECT_TRUE(world.room().isMine(view));
    auto& journal = world.systemState<RoomJournal>().lines;
    // No frame runs between the calls and the check, so both calls that run here do so inside rpc.
    for (auto [target, text] : {std::pair{RpcTarget::All, "all"}, std::pair{RpcTarget::Others, "others"},
                                std::pair{RpcTarget::MasterClient, "master"}})
        world.room().rpc(view, "Note", target, std::vector<CallValue>{std::string(text)});
    EXPECT_EQ(journal, (std::vector<std::string>{"Note all in menu", "Note master in menu"}));
    // A call whose arguments do not fit runs nothing and says so.
    world.room().rpc(view, "Note", RpcTarget::All, std::vector<CallValue>{int32_t{3}});
    // Still the two lines from before: the argument types are checked before the operation is
    // entered.
    EXPECT_EQ(journal.size(), 2u);
    EXPECT_EQ(log.lines.back(),
              "Room service: call Note on \"Castle\" not run: RoomCastleProbe: operation Note takes string, not int");
}

TEST_F(OfflineRoom, OutsideARoomNothingNetworkedHappens) {
    EXPECT_EQ(world.room().instantiate("duel/castle", {}, Quat{}), nullptr);
    EXPECT_EQ(log.lines.back(), "Cannot spawn \"duel/castle\" through the room service: not in a room");
    world.room().joinRandomRoom();
    EXPECT_EQ(log.lines.back(), "Room service: cannot join a room before connecting");
    // The one entity came with the menu scene; the refused spawn left nothing behind.
    EXPECT_EQ(world.entityCount(), 1u);
}

TEST_F(OfflineRoom, LeavingRemovesTheNetworkedEntitiesAfterTheHandlersRan) {
    ASSERT_TRUE(world.room().connect("1"));
    frames(4);
    world.room().createRoom(2);
    frames(4);
    world.room().instantiate("duel/castle", {}, Quat{});
    world.room().instantiate("duel/soldier", {}, Quat{});
    world.room().leaveRoom();
    frames(4);
    // The handler still counted the castle and the soldier, and the views were gone only
    // afterwards.
    EXPECT_EQ(events.entitiesAtLeftRoom, 2);
    EXPECT_EQ(world.networkViewCount(), 0u);
    // Leaving a room does not end the connection: the service reports itself connected again,
    // ready for another room.
    EXPECT_EQ(events.lines.back(), "connected");
    EXPECT_FALSE(world.room().inRoom());
}

TEST_F(OfflineRoom, EventsAreHandedOutAfterTheLateTicksAndBeforeTheInterface) {
    std::vector<std::string> order;
    Entity* e = world.createEntity("Order");
    e->add<FrameOrderProbe>()->order = &order;
    frames(1);
    ASSERT_TRUE(world.room().connect("1"));
    // The link is up in this frame; the server's welcome is read in the next one.
    frames(1);
    // Drops the ticks of the two earlier frames, so the list holds exactly one frame.
    order.clear();
    frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"tick", "late tick", "connected", "gui"}));
}

TEST_F(OfflineRoom, ANetworkedEntityIsRemovedHereWhenItsOwnerDestroysIt) {
    ASSERT_TRUE(world.room().connect("1"));
    frames(4);
    world.room().createRoom(2);
    frames(4);
    Entity* effect = world.room().instantiate("duel/effect", {}, Quat{});
    ASSERT_NE(effect, nullptr);
    world.room().destroy(effect);
    // No frame has run since destroy, so the view leaves the world's table at once.
    EXPECT_EQ(world.networkViewCount(), 0u);
}

}  // namespace
}  // namespace crown::test
