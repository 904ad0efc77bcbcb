// The battlefield's start-up: the network rates, "StartGame" from the master 0.7 s in and run on both devices, the
// start banner with both names, and what happens when the other player leaves before and after the end.
#include <gtest/gtest.h>

#include "duel/CastleMultiplayer.h"
#include "duel/GameUI.h"
#include "duel/InitializeGame.h"
#include "duel/MainMenu.h"
#include "duel/duelReport.h"
#include "meetingTestSupport.h"
#include "platform/anim/animator.h"
#include "platform/room/networkView.h"
#include "platform/ui/uiComponents.h"

namespace crown::test {
namespace {

// Brings two devices in this process to the battlefield, with the one under test as master or as
// client. The server belongs to the fixture, so it outlives the devices that a test creates as
// locals.
class Battlefield : public MeetingTest {
protected:
    LoopbackRoomServer server;

    // The named entity has to exist and carry a UiText.
    static std::string text(MeetingDevice& d, std::string_view name) { return d.byName(name).get<UiText>()->text; }
    // The time of the latest scene change, so it means the battlefield's start only while that is
    // the last scene loaded.
    static double sceneStart(MeetingDevice& d) { return d.world.sceneChanges().back().time; }

    // Ann (the device under test) waits in her room; Bob joins and the master takes both to the battlefield.
    void meetAsMaster(MeetingDevice& d, MeetingDevice& peer) {
        d.world.prefs().setString("Username", "Ann");
        d.frames(2);
        d.find<MainMenu>()->Battle();
        // The peer is not connected yet, so this device finds no room to join and becomes master
        // of its own.
        ASSERT_TRUE(pumpMeeting({&d}, [&] { return d.scene() == "Waiting Room"; }));
        // Set before joining, so that the peer follows the master's scene changes; nothing here
        // loads a scene on the peer directly.
        peer.room().setAutomaticallySyncScene(true);
        peer.room().connect("1");
        ASSERT_TRUE(pumpMeeting({&d, &peer}, [&] { return peer.room().isConnectedAndReady(); }));
        peer.room().joinRandomRoom();
        ASSERT_TRUE(
            pumpMeeting({&d, &peer}, [&] { return d.scene() == "Battlefield" && peer.scene() == "Battlefield"; }));
    }
    // Bob waits in his room; Ann joins it and follows him to the battlefield.
    void meetAsClient(MeetingDevice& d, MeetingDevice& peer) {
        // The roles are swapped by order: the peer has its room before this device presses start,
        // so this device joins as the second player.
        peer.room().setAutomaticallySyncScene(true);
        peer.room().connect("1");
        ASSERT_TRUE(pumpMeeting({&peer}, [&] { return peer.room().isConnectedAndReady(); }));
        peer.room().createRoom(2);
        ASSERT_TRUE(pumpMeeting({&peer}, [&] { return peer.room().inRoom(); }));
        ASSERT_TRUE(peer.room().loadScene("Waiting Room"));
        d.world.prefs().setString("Username", "Ann");
        d.frames(2);
        d.find<MainMenu>()->Battle();
        ASSERT_TRUE(pumpMeeting({&d, &peer}, [&] { return d.scene() == "Waiting Room"; }));
        // In this direction the peer's scene is changed by an explicit call, and the device under
        // test has to follow without one.
        ASSERT_TRUE(peer.room().loadScene("Battlefield"));
        ASSERT_TRUE(pumpMeeting({&d, &peer}, [&] { return d.scene() == "Battlefield"; }));
    }
};

TEST_F(Battlefield, TheMasterStartsTheDuelOnBothDevicesAfterSevenTenthsOfASecond) {
    MeetingDevice d(server.port(), meetingDeviceRoot(), "Ann", "Start Menu");
    MeetingDevice peer(server.port(), meetingPeerRoot(), "Bob", "Start Menu");
    meetAsMaster(d, peer);
    // One frame in the new scene before the rates are read.
    d.frames(1);
    EXPECT_EQ(d.room().serializationRate(), InitializeGame::streamRate);
    EXPECT_EQ(d.room().sendRate(), InitializeGame::sendRate);
    // The comparisons above would still pass if the constants changed, so their values are pinned
    // here.
    EXPECT_EQ(InitializeGame::streamRate, 3);
    EXPECT_EQ(InitializeGame::sendRate, 30);

    // The peer's journal stays empty until the master's call arrives.
    ASSERT_TRUE(pumpMeeting({&d, &peer}, [&] { return !peer.journal().empty(); }));
    EXPECT_EQ(peer.journal(), std::vector<std::string>{"StartGame in Battlefield"});
    const duelReport::Record& r = duelReport::record();
    ASSERT_TRUE(r.started) << "the call to all runs on the master too";
    // Allows two and a half frames, about 0.042 s: with a delay of 0.7 s the start may fall up to
    // about 0.742 s after the scene change.
    EXPECT_NEAR(r.startTime - sceneStart(d), InitializeGame::startDelay, 2.5 / 60);
    // The lower bound is tight; 1e-6 only absorbs rounding.
    EXPECT_GE(r.startTime - sceneStart(d), InitializeGame::startDelay - 1e-6) << "never before the delay";
}

TEST_F(Battlefield, TheBannerShowsBothNamesInEveryEntryThenGoes) {
    MeetingDevice d(server.port(), meetingDeviceRoot(), "Ann", "Start Menu");
    MeetingDevice peer(server.port(), meetingPeerRoot(), "Bob", "Start Menu");
    meetAsMaster(d, peer);
    Entity& banner = d.byName("Start banner");
    EXPECT_TRUE(banner.activeSelf()) << "shown when the scene opens";
    ASSERT_TRUE(pumpMeeting({&d, &peer}, [&] { return duelReport::record().started; }));
    d.frames(1);
    EXPECT_EQ(text(d, "Local name"), "Ann");
    EXPECT_EQ(text(d, "Local name 2"), "Ann");
    EXPECT_EQ(text(d, "Enemy name"), "Bob");
    EXPECT_EQ(text(d, "Enemy name 2"), "Bob");
    EXPECT_TRUE(banner.get<Animator>()->isInState("Started")) << "the \"start\" trigger plays the banner in";
    // With a banner time of 3 s this runs 170 frames, 171 with the one above, which is still short
    // of 180. The 12 frames that follow make 183, just past it.
    d.frames(static_cast<int>(InitializeGame::bannerSeconds * 60) - 10);
    EXPECT_TRUE(banner.activeSelf());
    d.frames(12);
    EXPECT_FALSE(banner.activeSelf()) << "three seconds later the banner goes";
}

// The client never sends "StartGame": it runs the master's, which waits for its load if it arrives meanwhile.
TEST_F(Battlefield, TheClientRunsTheMastersStartGameAndSendsNone) {
    // The peer is the master here, so the duel must not start until the peer makes the call.
    MeetingDevice peer(server.port(), meetingPeerRoot(), "Bob", "Start Menu");
    MeetingDevice d(server.port(), meetingDeviceRoot(), "Ann", "Start Menu");
    meetAsClient(d, peer);
    // Longer than the 0.7 s after which a master sends its call, so one sent wrongly by the client
    // would have arrived by now.
    pumpMeetingFor({&d, &peer}, 1.2);
    EXPECT_TRUE(peer.journal().empty()) << "the client sent a StartGame of its own";
    EXPECT_FALSE(duelReport::record().started);

    // A call to all also runs on its sender, which is how the peer's own journal gets its entry.
    peer.room().rpc(*peer.room().findView(1), "StartGame", RpcTarget::All);
    ASSERT_TRUE(pumpMeeting({&d, &peer}, [&] { return duelReport::record().started; }));
    // Exactly one entry: a second would mean that the client had answered with a call of its own.
    EXPECT_EQ(peer.journal(), std::vector<std::string>{"StartGame in Battlefield"});
    d.frames(1);
    EXPECT_EQ(text(d, "Local name"), "Ann");
    EXPECT_EQ(text(d, "Enemy name"), "Bob");
}

TEST_F(Battlefield, TheOtherLeavingBeforeTheEndTakesThisDeviceBackToTheMenuWithAnAdvert) {
    MeetingDevice d(server.port(), meetingDeviceRoot(), "Ann", "Start Menu");
    MeetingDevice peer(server.port(), meetingPeerRoot(), "Bob", "Start Menu");
    meetAsMaster(d, peer);
    // During the banner.
    ASSERT_TRUE(pumpMeeting({&d, &peer}, [&] { return duelReport::record().started; }));
    // Watching starts before the peer leaves, so that the advert shown on the way out is counted.
    watchAdverts(d);
    peer.room().leaveRoom();
    ASSERT_TRUE(pumpMeeting({&d, &peer}, [&] { return d.scene() == "Start Menu"; }));
    EXPECT_EQ(log.count("OnPlayerLeftRoom() Bob"), 1);
    // The device must leave the room itself, not just change scene.
    EXPECT_FALSE(d.room().inRoom());
    EXPECT_EQ(advertCalls("ShowReelAd"), 1);
    EXPECT_TRUE(duelReport::record().otherPlayerLeft);
}

// After the end the results panel stays: leaving the room does not leave the scene.
TEST_F(Battlefield, TheOtherLeavingAfterTheEndKeepsTheResults) {
    MeetingDevice d(server.port(), meetingDeviceRoot(), "Ann", "Start Menu");
    MeetingDevice peer(server.port(), meetingPeerRoot(), "Bob", "Start Menu");
    meetAsMaster(d, peer);
    ASSERT_TRUE(pumpMeeting({&d, &peer}, [&] { return duelReport::record().started; }));
    Entity* own = CastleMultiplayer::LocalCastle.get();
    ASSERT_NE(own, nullptr) << "the castle came along from the waiting room";
    // Set by hand in place of playing a duel to its end; this flag is what makes the outcome
    // differ from the test before.
    own->get<CastleMultiplayer>()->battleEnded = true;
    EXPECT_TRUE(d.find<InitializeGame>()->BattleEnded());
    watchAdverts(d);
    peer.room().leaveRoom();
    ASSERT_TRUE(pumpMeeting({&d, &peer}, [&] { return !d.room().inRoom(); }));
    // Extra frames after leaving the room, so that a wrongly requested scene change would have
    // time to show.
    d.frames(5);
    EXPECT_EQ(d.scene(), "Battlefield");
    EXPECT_EQ(advertCalls("ShowReelAd"), 0);
    EXPECT_EQ(log.count("OnPlayerLeftRoom() Bob"), 1);
}

// The results panel's menu button is the way out after the end: out of the room, an advert, the start menu.
TEST_F(Battlefield, TheResultsPanelsMenuButtonLeavesTheRoomForTheStartMenu) {
    MeetingDevice d(server.port(), meetingDeviceRoot(), "Ann", "Start Menu");
    MeetingDevice peer(server.port(), meetingPeerRoot(), "Bob", "Start Menu");
    meetAsMaster(d, peer);
    ASSERT_TRUE(pumpMeeting({&d, &peer}, [&] { return duelReport::record().started; }));
    Entity* own = CastleMultiplayer::LocalCastle.get();
    ASSERT_NE(own, nullptr);
    own->get<CastleMultiplayer>()->battleEnded = true;
    GameUI* ui = nullptr;
    // Goes through all entities, as the display is still inactive at this point.
    for (const auto& e : d.world.allEntities())
        if (auto* found = e->get<GameUI>()) ui = found;
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(ui->menuButton) << "the results panel has a way out";
    auto* button = ui->menuButton->get<UiButton>();
    ASSERT_NE(button, nullptr);
    // Shown as the end shows it (kept hidden until now so that the fixture's castles never play).
    ui->entity().setActive(true);
    watchAdverts(d);
    button->click();
    // Both conditions are awaited together, since the scene change and leaving the room need not
    // finish in the same frame.
    EXPECT_TRUE(pumpMeeting({&d, &peer}, [&] { return d.scene() == "Start Menu" && !d.room().inRoom(); }));
    // One player left in the peer's list is the peer itself.
    EXPECT_TRUE(pumpMeeting({&d, &peer}, [&] { return peer.room().players().size() == 1; }))
        << "the other player sees this one go";
    EXPECT_EQ(advertCalls("ShowReelAd"), 1);
}

TEST_F(Battlefield, WithoutAConnectionTheMenuComesBack) {
    // Port 0 gives the device no server to reach, and it opens straight in the battlefield without
    // passing through the menu.
    MeetingDevice d(0, meetingDeviceRoot(), "Ann", "Battlefield");
    d.frames(2);
    EXPECT_EQ(d.scene(), "Start Menu");
}

TEST_F(Battlefield, WithoutACastleTheDuelHasNotEnded) {
    MeetingDevice d(0, meetingDeviceRoot(), "Ann", "Battlefield");
    // Asked before any frame runs, because two frames would already have taken the device back to
    // the menu. With no local castle the answer has to be false rather than a failed lookup.
    EXPECT_FALSE(d.find<InitializeGame>()->BattleEnded());
}

}  // namespace
}  // namespace crown::test
