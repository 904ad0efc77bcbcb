// The duel's waiting room: each device spawns its own castle once, at its side's place, the master takes both to
// the battlefield when the second player arrives, and leaving (or having no connection) goes back to the menu.
#include <gtest/gtest.h>

#include "duel/CastleMultiplayer.h"
#include "duel/Lobby.h"
#include "duel/MainMenu.h"
#include "meetingTestSupport.h"
#include "platform/room/networkView.h"
#include "platform/ui/uiComponents.h"

namespace crown::test {
namespace {

// Where the castle template stands: the master's castle there, the other's mirrored in x.
const Vec3 templatePlace{-40, 0, 6};

class WaitingRoom : public MeetingTest {
protected:
    LoopbackRoomServer server;

    // The device under test presses start from the menu; it finds no room and waits in its own.
    void enterAsMaster(MeetingDevice& d) {
        d.world.prefs().setString("Username", d.room().nickname());
        d.frames(2);
        d.find<MainMenu>()->Battle();
        ASSERT_TRUE(pumpMeeting({&d}, [&] { return d.scene() == "Waiting Room"; }));
        d.frames(2);
    }
    // The peer waits in its room in the waiting room; the device under test joins it and follows.
    void enterAsClient(MeetingDevice& d, MeetingDevice& peer) {
        peer.room().setAutomaticallySyncScene(true);
        peer.room().connect("1");
        ASSERT_TRUE(pumpMeeting({&peer}, [&] { return peer.room().isConnectedAndReady(); }));
        peer.room().createRoom(2);
        ASSERT_TRUE(pumpMeeting({&peer}, [&] { return peer.room().inRoom(); }));
        ASSERT_TRUE(peer.room().loadScene("Waiting Room"));
        peer.frames(2);
        d.world.prefs().setString("Username", d.room().nickname());
        d.frames(2);
        d.find<MainMenu>()->Battle();
        ASSERT_TRUE(pumpMeeting({&d, &peer}, [&] { return d.scene() == "Waiting Room"; }));
        d.frames(2);
    }
    static std::vector<Entity*> ownCastles(MeetingDevice& d) {
        std::vector<Entity*> out;
        for (auto& [id, view] : d.world.networkViews())
            if (!view->isSceneView() && !view->entity().isDestroyed() && d.room().isMine(*view))
                out.push_back(&view->entity());
        return out;
    }
};

TEST_F(WaitingRoom, TheMastersCastleStandsAtTheTemplatesPlaceTurnedRound) {
    MeetingDevice d(server.port(), meetingDeviceRoot(), "Ann", "Start Menu");
    enterAsMaster(d);
    ASSERT_TRUE(d.find<Lobby>()->isMaster());
    const auto castles = ownCastles(d);
    ASSERT_EQ(castles.size(), 1u);
    EXPECT_EQ(castles[0]->position(), templatePlace);
    EXPECT_NEAR(castles[0]->eulerAngles().y, 180, 1e-3);
    EXPECT_EQ(CastleMultiplayer::LocalCastle.get(), castles[0]);
    EXPECT_EQ(d.byName("Room name").get<UiText>()->text, "Room " + d.room().roomName());
}

TEST_F(WaitingRoom, TheSecondPlayersCastleStandsMirroredAndFacesTheOtherWay) {
    MeetingDevice peer(server.port(), meetingPeerRoot(), "Bob", "Start Menu");
    MeetingDevice d(server.port(), meetingDeviceRoot(), "Ann", "Start Menu");
    enterAsClient(d, peer);
    ASSERT_FALSE(d.find<Lobby>()->isMaster());
    const auto castles = ownCastles(d);
    ASSERT_EQ(castles.size(), 1u);
    EXPECT_EQ(castles[0]->position(), (Vec3{-templatePlace.x, templatePlace.y, templatePlace.z}));
    EXPECT_NEAR(castles[0]->eulerAngles().y, 0, 1e-3);
    // The peer sees it too, owned by its spawner.
    ASSERT_TRUE(pumpMeeting({&d, &peer}, [&] { return peer.networked().size() == 1; }));
    EXPECT_EQ(peer.networked(), d.networked());
}

TEST_F(WaitingRoom, TheSecondPlayerEnteringTakesBothToTheBattlefield) {
    MeetingDevice d(server.port(), meetingDeviceRoot(), "Ann", "Start Menu");
    MeetingDevice peer(server.port(), meetingPeerRoot(), "Bob", "Start Menu");
    enterAsMaster(d);
    peer.room().setAutomaticallySyncScene(true);
    peer.room().connect("1");
    ASSERT_TRUE(pumpMeeting({&d, &peer}, [&] { return peer.room().isConnectedAndReady(); }));
    peer.room().joinRandomRoom();
    ASSERT_TRUE(pumpMeeting({&d, &peer}, [&] { return d.scene() == "Battlefield" && peer.scene() == "Battlefield"; }));
    EXPECT_EQ(log.count("Second player entered (Bob)"), 1);
}

// The castle outlives the waiting room's scene: a second visit in the same room spawns no second one, and a new
// room brings a new one.
TEST_F(WaitingRoom, OneCastlePerRoomAndANewOneAfterLeaving) {
    MeetingDevice d(server.port(), meetingDeviceRoot(), "Ann", "Start Menu");
    enterAsMaster(d);
    ASSERT_EQ(ownCastles(d).size(), 1u);
    Entity* first = ownCastles(d)[0];
    ASSERT_TRUE(d.world.loadScene("Waiting Room"));
    d.frames(3);
    ASSERT_EQ(ownCastles(d).size(), 1u) << "no second castle while this device's one exists";
    EXPECT_EQ(ownCastles(d)[0], first);

    d.find<Lobby>()->LeaveRoom();
    ASSERT_TRUE(pumpMeeting({&d}, [&] { return d.scene() == "Start Menu"; }));
    d.frames(2);
    EXPECT_TRUE(ownCastles(d).empty()) << "leaving the room removes the castle";
    EXPECT_FALSE(CastleMultiplayer::LocalCastle);

    d.find<MainMenu>()->Battle();
    ASSERT_TRUE(pumpMeeting({&d}, [&] { return d.scene() == "Waiting Room"; }));
    d.frames(2);
    EXPECT_EQ(ownCastles(d).size(), 1u) << "the next room spawns a new castle";
}

TEST_F(WaitingRoom, WithoutAConnectionTheMenuComesBack) {
    MeetingDevice d(0, meetingDeviceRoot(), "Ann", "Waiting Room");
    d.frames(2);
    EXPECT_EQ(d.scene(), "Start Menu");
    EXPECT_TRUE(ownCastles(d).empty());
}

}  // namespace
}  // namespace crown::test
