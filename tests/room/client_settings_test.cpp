// The game's connection settings, and the embedded server: with nothing answering on this machine's address, the
// first copy of the game starts a room server in its own process, and a second copy meets it there.
#include <gtest/gtest.h>

#include "clientTestSupport.h"
#include "platform/log/log.h"
#include "platform/room/roomSettings.h"
#include "platform/settings/settings.h"

namespace crown::test {
namespace {

// These tests follow the server address from settings text to a running connection. The first
// feeds a base text and a user text through the settings and checks the host, port, embedding flag
// and any complaint logged. The second fixes which hosts count as this machine, and the last lets
// a device start the server itself and a second one join it.
TEST(RoomClientSettings, TheAddressComesFromTheGamesSettingsFile) {
    struct Case {
        const char* user;
        const char* host;
        int port;
        bool embedded;
        const char* logLine;  // empty: none
    };
    const std::vector<Case> cases = {
        {"", "127.0.0.1", 5055, true, ""},
        {R"({"room": {"address": "duel.example", "port": 6000, "embeddedServer": false}})", "duel.example", 6000, false,
         ""},
        {R"({"room": {"port": 70000}})", "127.0.0.1", 5055, true,
         "Settings: room.port must be a whole number from 1 to 65535; using 5055"},
        {R"({"room": {"port": 0}})", "127.0.0.1", 5055, true,
         "Settings: room.port must be a whole number from 1 to 65535; using 5055"},
        {R"({"room": {"address": ""}})", "127.0.0.1", 5055, true,
         "Settings: room.address must be a host name or address; using 127.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        // A fresh capture for each case, made before the texts are loaded, so that a complaint
        // from one case cannot satisfy or spoil the next.
        LogCapture log;
        Settings settings;
        // The user's text overrides the base text key by key: a case that gives only a port still
        // gets the base host.
        settings.loadTexts(R"({"room": {"address": "127.0.0.1", "port": 5055}})", "settings.json", c.user,
                           "user settings.json");
        RoomAddress address = roomAddressFromSettings(settings);
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
        EXPECT_EQ(address.embedWhenLocal, c.embedded);
        if (std::string(c.logLine).empty())
            EXPECT_TRUE(log.lines.empty());
        else
            EXPECT_TRUE(log.contains(c.logLine));
    }
}

TEST(RoomClientSettings, OnlyThisMachinesAddressesCountAsLocal) {
    EXPECT_TRUE(isLocalHost("127.0.0.1"));
    EXPECT_TRUE(isLocalHost("127.0.1.1"));
    EXPECT_TRUE(isLocalHost("localhost"));
    EXPECT_FALSE(isLocalHost("10.0.0.2"));
    EXPECT_FALSE(isLocalHost("duel.example"));
}

TEST(RoomClientEmbeddedServer, TwoCopiesOnOneMachineMeetWithNoServerSetUp) {
    uint16_t port;
    {
        // Starts a server only to learn a free port; the end of the block stops it, so nothing
        // answers there afterwards.
        LoopbackRoomServer gone;
        port = gone.port();
    }
    RoomAddress address{"127.0.0.1", port, true, 800};
    LogCapture log;
    Device a{port, "Ann", std::make_unique<EnetLink>(address)};
    Device b{port, "Bob", std::make_unique<EnetLink>(address)};
    // Only the first device connects here. The second waits until a server is up, so it finds that
    // one.
    ASSERT_TRUE(a.room().connect("1"));
    ASSERT_TRUE(pumpUntil(
        {&a}, [&] { return !a.events.lines.empty(); }, 8));
    // The wait ends on any event, so a failed connection shows up here by name and not as a
    // timeout.
    ASSERT_EQ(a.events.lines.front(), "connected");
    EXPECT_TRUE(log.contains("Room service: started a room server in this game on 127.0.0.1:" + std::to_string(port)));
    ASSERT_TRUE(meet(a, b));
    EXPECT_EQ(b.room().players().size(), 2u);
}

}  // namespace
}  // namespace crown::test
