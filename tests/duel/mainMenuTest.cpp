// The duel's start menu: the name panel, the reset behind its confirmation, connecting and finding a room through
// a room server on loopback, the second player following the master, a room that cannot be created, and the way
// back to the mode selection.
#include <gtest/gtest.h>

#include "duel/MainMenu.h"
#include "meetingTestSupport.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/room/server/roomServer.h"
#include "platform/ui/uiComponents.h"
#include "platform/ui/uiSystem.h"

namespace crown::test {
namespace {

// The helpers reach the menu's parts by entity name, and byName throws for an unknown name, so a
// renamed scene entity stops the test with that name in the message. menuOf needs a live MainMenu
// in the current scene, so use it only while the start menu is loaded.
class StartMenu : public MeetingTest {
protected:
    static MainMenu& menuOf(MeetingDevice& d) { return *d.find<MainMenu>(); }
    // Reads the entity's own flag; byName finds hidden entities too, which is what lets a closed
    // panel be asked about.
    static bool shown(MeetingDevice& d, std::string_view name) { return d.byName(name).activeSelf(); }
    static std::string label(MeetingDevice& d) { return d.byName("Name").get<UiText>()->text; }
    // Puts the text straight into the field, without focus or key presses; nothing is submitted
    // until SubmitName is called.
    static void type(MeetingDevice& d, const std::string& text) {
        d.byName("Name field").get<UiInputField>()->text = text;
    }
};

struct NameCase {
    const char* what;
    // Null and "" are different inputs: null writes no key, "" writes a key with empty text. Both
    // are expected to open the panel.
    const char* stored;  // null: no key at all
    bool panelShown;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would show the struct's raw bytes.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.what;
}

class StartMenuStoredName : public StartMenu, public ::testing::WithParamInterface<NameCase> {};

TEST_P(StartMenuStoredName, ShowsTheNamePanelOnlyWithoutAName) {
    const NameCase& c = GetParam();
    MeetingDevice d(0, meetingDeviceRoot(), "Nobody", "Start Menu");
    // The constructor has already loaded the scene, so this relies on the menu reading the name no
    // earlier than its first frame.
    if (c.stored) d.world.prefs().setString("Username", c.stored);
    d.frames(2);
    EXPECT_EQ(shown(d, "Name panel"), c.panelShown);
    if (!c.panelShown) {
        // A case with panelShown false must carry a non-null text, because it is compared with a
        // std::string here and below.
        EXPECT_EQ(label(d), c.stored);
        EXPECT_EQ(d.room().nickname(), c.stored);
    } else {
        EXPECT_EQ(d.room().nickname(), "Nobody") << "no name yet: the nickname is left alone";
    }
}

INSTANTIATE_TEST_SUITE_P(Names, StartMenuStoredName,
                         ::testing::Values(NameCase{"absent", nullptr, true}, NameCase{"empty", "", true},
                                           NameCase{"spaces", "   ", false}, NameCase{"name", "Ann", false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(StartMenu, SubmittingRefusesOnlyTheEmptyText) {
    MeetingDevice d(0, meetingDeviceRoot(), "Nobody", "Start Menu");
    d.frames(2);
    ASSERT_TRUE(shown(d, "Name panel"));

    // The empty text goes first, while the panel is still open and no key exists; the accepted
    // name further down changes both.
    type(d, "");
    menuOf(d).SubmitName();
    EXPECT_TRUE(shown(d, "Name panel")) << "an empty name leaves the panel open";
    EXPECT_FALSE(d.world.prefs().hasKey("Username"));

    // The text is not trimmed: the same two spaces must arrive in the store, on the label and in
    // the nickname.
    type(d, "  ");
    menuOf(d).SubmitName();
    EXPECT_FALSE(shown(d, "Name panel")) << "spaces are a name";
    EXPECT_EQ(d.world.prefs().getString("Username"), "  ");
    EXPECT_EQ(label(d), "  ");
    EXPECT_EQ(d.room().nickname(), "  ");
}

// The reset of the whole store: only behind its panel, and never while a text field takes the keys.
TEST_F(StartMenu, PAsksBeforeClearingTheStoreAndNeverWhileTyping) {
    MeetingDevice d(0, meetingDeviceRoot(), "Nobody", "Start Menu");
    PreferenceStore& store = d.world.prefs();
    store.setString("Username", "Ann");
    // A key that has nothing to do with the name, so the test can tell clearing the whole store
    // from removing the name alone.
    store.setInt("SavedLevel", 7);
    d.frames(2);

    // Typing a name with a "p" in it.
    auto* field = d.byName("Name field").get<UiInputField>();
    // With "Ann" stored the panel is closed, so it is opened by hand to give the field a place to
    // take focus.
    d.byName("Name panel").setActive(true);
    d.world.ui().focus(field);
    d.frames(1);
    // Without focus the next check would say nothing about typing, hence the assertion.
    ASSERT_TRUE(field->isFocused());
    d.input.press(Key::P);
    d.frames(2);
    EXPECT_EQ(store.getInt("SavedLevel"), 7) << "a P typed into a field deletes nothing";
    EXPECT_FALSE(shown(d, "Reset panel"));
    // Focus has to go before the next press, or that P would count as typing again and the reset
    // panel would stay closed.
    d.world.ui().focus(nullptr);
    d.byName("Name panel").setActive(false);

    d.input.press(Key::P);
    d.frames(2);
    EXPECT_TRUE(shown(d, "Reset panel"));
    EXPECT_EQ(store.getInt("SavedLevel"), 7) << "the key alone deletes nothing";
    // Cancelling must leave both keys and also allow a second request, which is why P is pressed
    // again below.
    menuOf(d).CancelReset();
    EXPECT_FALSE(shown(d, "Reset panel"));
    EXPECT_EQ(store.getInt("SavedLevel"), 7);
    EXPECT_EQ(store.getString("Username"), "Ann");

    d.input.press(Key::P);
    d.frames(2);
    ASSERT_TRUE(shown(d, "Reset panel"));
    menuOf(d).ConfirmReset();
    EXPECT_FALSE(store.hasKey("SavedLevel")) << "confirmed, everything goes, campaign progress included";
    EXPECT_FALSE(store.hasKey("Username"));
    EXPECT_FALSE(shown(d, "Reset panel"));
    EXPECT_TRUE(shown(d, "Name panel")) << "the name went too: the menu asks for one again";
    EXPECT_EQ(label(d), "");
}

TEST_F(StartMenu, TheMenuTurnsSceneSynchronisationOn) {
    // No frame is run, so the flag has to be on as soon as the scene load in the constructor is
    // done.
    MeetingDevice d(0, meetingDeviceRoot(), "Ann", "Start Menu");
    EXPECT_TRUE(d.room().automaticallySyncScene());
}

TEST_F(StartMenu, BattleConnectsFindsNoRoomCreatesOneForTwoAndLoadsTheWaitingRoom) {
    LoopbackRoomServer server;
    MeetingDevice d(server.port(), meetingDeviceRoot(), "Ann", "Start Menu");
    d.world.prefs().setString("Username", "Ann");
    d.frames(2);
    ASSERT_FALSE(d.room().isConnected());

    menuOf(d).Battle();
    // Checked before any frame runs: Battle itself sets the state and swaps the panels, without
    // waiting for the server.
    EXPECT_TRUE(menuOf(d).connecting());
    EXPECT_FALSE(shown(d, "Main panel"));
    EXPECT_TRUE(shown(d, "Connecting panel"));
    EXPECT_EQ(d.room().gameVersion(), "1");
    ASSERT_TRUE(pumpMeeting({&d}, [&] { return d.scene() == "Waiting Room"; }));
    // The whole path in order: the connection stands, the random join fails because the new server
    // has no room, and the room Ann then creates reports "joined". Being its creator makes her the
    // master.
    EXPECT_EQ(d.events.lines, (std::vector<std::string>{"connected", "join random failed", "joined"}));
    EXPECT_TRUE(d.room().isMasterClient());
    EXPECT_EQ(d.room().maxPlayers(), 2);
}

TEST_F(StartMenu, BattleWhileConnectedJoinsARoomWithoutConnectingAgain) {
    LoopbackRoomServer server;
    MeetingDevice peer(server.port(), meetingPeerRoot(), "Bob", "Start Menu");
    MeetingDevice d(server.port(), meetingDeviceRoot(), "Ann", "Start Menu");
    // Bob waits in a room; Ann is connected already (back from an earlier duel, say).
    peer.room().connect("1");
    // Bob must be in his room before Ann searches; otherwise her random join would fail and she
    // would create a room of her own.
    ASSERT_TRUE(pumpMeeting({&peer}, [&] { return peer.room().isConnectedAndReady(); }));
    peer.room().createRoom(2);
    ASSERT_TRUE(pumpMeeting({&peer}, [&] { return peer.room().inRoom(); }));
    // Connects through the room service, not the menu, so exactly one "connected" is on record
    // before Battle. A second one afterwards would mean the menu had connected again.
    d.room().connect("1");
    ASSERT_TRUE(pumpMeeting({&d}, [&] { return d.room().isConnectedAndReady(); }));
    ASSERT_EQ(d.events.lines, std::vector<std::string>{"connected"});

    menuOf(d).Battle();
    ASSERT_TRUE(pumpMeeting({&d, &peer}, [&] { return d.room().inRoom(); }));
    EXPECT_EQ(d.events.lines, (std::vector<std::string>{"connected", "joined"})) << "one connection, then the room";
    EXPECT_EQ(d.room().players().size(), 2u);
}

// The second player never loads the waiting room itself: it goes where the master's scene goes.
TEST_F(StartMenu, TheSecondPlayerFollowsTheMastersScene) {
    LoopbackRoomServer server;
    MeetingDevice peer(server.port(), meetingPeerRoot(), "Bob", "Start Menu");
    MeetingDevice d(server.port(), meetingDeviceRoot(), "Ann", "Start Menu");
    peer.room().setAutomaticallySyncScene(true);
    peer.room().connect("1");
    ASSERT_TRUE(pumpMeeting({&peer}, [&] { return peer.room().isConnectedAndReady(); }));
    peer.room().createRoom(2);
    ASSERT_TRUE(pumpMeeting({&peer}, [&] { return peer.room().inRoom(); }));
    d.frames(2);

    menuOf(d).Battle();
    ASSERT_TRUE(pumpMeeting({&d, &peer}, [&] { return d.room().inRoom(); }));
    // Runs for the full 0.3 seconds, which gives a wrong load of the waiting room by Ann's own
    // menu time to show up.
    pumpMeetingFor({&d, &peer}, 0.3);
    EXPECT_EQ(d.scene(), "Start Menu") << "the master has not moved on yet";
    EXPECT_FALSE(d.room().isMasterClient());

    ASSERT_TRUE(peer.room().loadScene("Waiting Room"));
    ASSERT_TRUE(pumpMeeting({&d, &peer}, [&] { return d.scene() == "Waiting Room"; }));
    // The first change is the start menu loaded by the constructor, the second the waiting room. A
    // third would mean Ann's menu had loaded it as well.
    EXPECT_EQ(d.world.sceneChanges().size(), 2u) << "one load of the waiting room, the master's";
}

// A room that cannot be created must not leave the player in front of an empty screen.
TEST_F(StartMenu, ARoomThatCannotBeCreatedBringsTheMainPanelBack) {
    room::ServerSettings settings;
    settings.address = "127.0.0.1";
    // Port 0 lets the system choose a free port; server.port() gives the chosen one to the device
    // below.
    settings.port = 0;
    settings.statusSeconds = 0;
    // With no rooms allowed, connecting still works and the random join fails as usual, but the
    // creation that follows is refused.
    settings.maxRooms = 0;
    room::RoomServerThread server;
    std::string error;
    ASSERT_TRUE(server.start(settings, error, [](std::string_view) {})) << error;

    MeetingDevice d(server.port(), meetingDeviceRoot(), "Ann", "Start Menu");
    d.world.prefs().setString("Username", "Ann");
    d.frames(2);
    menuOf(d).Battle();
    // Three events are due: "connected", "join random failed" and the failed creation. The last is
    // compared by its beginning only, since details follow.
    ASSERT_TRUE(pumpMeeting({&d}, [&] { return d.events.lines.size() >= 3; }));
    ASSERT_EQ(d.events.lines.at(2).rfind("create failed", 0), 0u) << d.events.lines.at(2);
    d.frames(2);
    EXPECT_TRUE(shown(d, "Main panel"));
    EXPECT_FALSE(shown(d, "Connecting panel"));
    EXPECT_FALSE(menuOf(d).connecting());
    int lines = 0;
    // rfind with position 0 tests whether the line starts with the text, and the result adds 0 or
    // 1. The sum must be 1: one failure, one log line.
    for (const std::string& line : log.lines) lines += line.rfind("Creating a room failed (", 0) == 0;
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(d.scene(), "Start Menu");

    // The start control tries again from the beginning.
    menuOf(d).Battle();
    EXPECT_TRUE(menuOf(d).connecting());
    // Entries 0 to 2 belong to the first attempt. Entry 3 is a failed join and not "connected", so
    // the retry used the connection that was still open.
    ASSERT_TRUE(pumpMeeting({&d}, [&] { return d.events.lines.size() >= 5; }));
    EXPECT_EQ(d.events.lines.at(3), "join random failed");
    server.stop();
}

TEST_F(StartMenu, ADroppedConnectionBringsTheMainPanelBack) {
    LoopbackRoomServer server;
    MeetingDevice d(server.port(), meetingDeviceRoot(), "Ann", "Start Menu");
    d.world.prefs().setString("Username", "Ann");
    d.frames(2);
    menuOf(d).Battle();
    ASSERT_TRUE(menuOf(d).connecting());
    // The connection ends while the menu waits for the service.
    d.room().disconnect();
    // Waits for both the closed connection and the menu's reaction to it; with the first alone,
    // the panels could be checked too early.
    ASSERT_TRUE(pumpMeeting({&d}, [&] { return !d.room().isConnected() && !menuOf(d).connecting(); }));
    EXPECT_TRUE(shown(d, "Main panel"));
    EXPECT_FALSE(shown(d, "Connecting panel"));
    EXPECT_EQ(d.scene(), "Start Menu");
}

TEST_F(StartMenu, BackShowsAnAdvertAndTheBannerAndLoadsTheModeSelection) {
    MeetingDevice d(0, meetingDeviceRoot(), "Ann", "Start Menu");
    d.frames(2);
    // Recording starts after the opening frames, so the list holds only what BacktoOnoff calls.
    watchAdverts(d);
    menuOf(d).BacktoOnoff();
    EXPECT_EQ(advertOrder(), (std::vector<std::string>{"ShowReelAd", "BannerGoster"}));
    // The adverts are recorded within the call, while the scene change is given one frame to
    // happen.
    d.frames(1);
    EXPECT_EQ(d.scene(), "onoffselect");
}

}  // namespace
}  // namespace crown::test
