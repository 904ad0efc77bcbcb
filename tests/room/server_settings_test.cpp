// The room server's settings: defaults a public server can run with, a file laid over them key by key, and every
// bad value an error that names the key (and, from the roomd program, exit code 2). The program's own start and
// stop: it listens, logs each connection and room, and closes the rooms with a reason on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "crownTestPaths.h"
#include "platform/room/server/serverSettings.h"
#include "serverTestClient.h"

namespace crown::room::test {
namespace {

TEST(RoomServerSettings, AFileOverridesOnlyTheKeysItNames) {
    ServerSettings s;
    std::string error;
    ASSERT_TRUE(parseServerSettings(R"({"port": 6000, "maxRooms": 10, "statusSeconds": 0, "joinTimeoutSeconds": 2.5})",
                                    "roomd.json", s, error))
        << error;
    EXPECT_EQ(s.port, 6000);
    EXPECT_EQ(s.maxRooms, 10);
    EXPECT_EQ(s.statusSeconds, 0);
    EXPECT_EQ(s.joinTimeoutSeconds, 2.5);
    // A key the file leaves out must keep its default, so this compares with fresh settings and
    // not with a number.
    EXPECT_EQ(s.maxClients, ServerSettings{}.maxClients);

    // What --print-settings writes reads back as the same settings.
    ServerSettings back;
    ASSERT_TRUE(parseServerSettings(serverSettingsText(s), "printed", back, error)) << error;
    // Comparing the printed texts covers each setting the printer writes, without naming the
    // fields here.
    EXPECT_EQ(serverSettingsText(back), serverSettingsText(s));
}

// Each case pairs a bad file with a part of the error it must give. The match is a search, so a
// case may leave out the end of the message; those starting with "roomd.json" also check that the
// source is named.
TEST(RoomServerSettings, BadValuesAreErrorsNamingTheKey) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {R"({"maxRoom": 3})", R"(roomd.json: unknown key "maxRoom")"},
        {R"({"port": 70000})", R"(roomd.json: key "port" must be a whole number from 0 to 65535, not 70000)"},
        {R"({"maxClients": 50000})", R"(key "maxClients" must be a whole number from 1 to 40000, not 50000)"},
        {R"({"maxRooms": 2.5})", R"(key "maxRooms" must be a whole number from 1 to 100000, not 2.5)"},
        {R"({"messagesPerSecond": "fast"})", R"(key "messagesPerSecond" must be a whole number)"},
        {R"({"maxNicknameBytes": 0})", R"(key "maxNicknameBytes" must be a whole number from 1 to 255)"},
        {R"({"idleTimeoutSeconds": -1})", R"(key "idleTimeoutSeconds" must be a number of seconds from 0.1)"},
        {R"({"statusSeconds": 0.01})", R"(key "statusSeconds" must be a number of seconds from 0.1 to 86400 (or 0)"},
        {R"({"address": ""})", R"(key "address" must be a non-empty text, not "")"},
        {R"({"maxMessageBytes": 100000})", R"(key "maxMessageBytes" must be a whole number from 64 to 16384)"},
        {R"([1, 2])", "roomd.json: must be a JSON object of settings, not array"},
        {R"({"port": )", "roomd.json: not valid JSON"},
    };
    for (auto& c : cases) {
        ServerSettings s;
        std::string error;
        EXPECT_FALSE(parseServerSettings(c.text, "roomd.json", s, error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " gave: " << error;
        // Parsing has to be all or nothing: after a failure the settings must still print as the
        // defaults.
        EXPECT_EQ(serverSettingsText(s), serverSettingsText(ServerSettings{})) << "a bad file changed " << c.text;
    }
}

// Holds a settings file on disk for as long as the object lives, and removes it even when an
// ASSERT leaves the test early. The process id keeps test programs running side by side apart, the
// counter the files within one program.
struct ScratchFile {
    std::filesystem::path path;
    explicit ScratchFile(const std::string& text)
        : path(std::filesystem::temp_directory_path() /
               ("roomd_settings_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".json")) {
        // The unnamed stream closes at the end of this statement, so the text is written out
        // before a child process opens the file.
        std::ofstream(path) << text;
    }
    ~ScratchFile() { std::filesystem::remove(path); }
    static inline int counter = 0;
};

TEST(RoomdProgram, BadSettingsOrOptionsExitWithCodeTwoNamingTheKey) {
    ScratchFile bad(R"({"maxFaults": 0})");
    struct Case {
        std::vector<std::string> args;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {{"--settings", bad.path.string()}, R"(key "maxFaults" must be a whole number from 1 to 100000, not 0)"},
        {{"--settings", "/nonexistent/roomd.json"}, "cannot be read"},
        {{"--port", "99999"}, R"(--port: key "port" must be a whole number from 0 to 65535, not 99999)"},
        {{"--port", "abc"}, R"(--port: "abc" is not a port number)"},
        {{"--frobnicate"}, R"(unknown option "--frobnicate")"},
    };
    for (auto& c : cases) {
        // The program's path has to come first, because RoomdProcess executes the first argument.
        std::vector<std::string> argv = {CROWN_ROOMD_EXE};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RoomdProcess roomd(argv);
        // wait() comes before text() since it reads the output to its end. Code 2 is also distinct
        // from 127, a program that could not be run, and from -1, one that did not exit in time.
        EXPECT_EQ(roomd.wait(), 2) << roomd.text();
        EXPECT_NE(roomd.text().find(c.expected), std::string::npos) << roomd.text();
    }
}

TEST(RoomdProgram, RunsLogsAndClosesItsRoomsWithAReasonOnSigterm) {
    // With port 0 the system picks a free port, which the test reads back from the log. The status
    // period of 0.2 s brings a status line well within the 5 s that waitForLine allows.
    ScratchFile settings(R"({"address": "127.0.0.1", "port": 0, "statusSeconds": 0.2})");
    RoomdProcess roomd({CROWN_ROOMD_EXE, "--settings", settings.path.string()});
    ASSERT_TRUE(roomd.waitForLine("roomd: listening on 127.0.0.1:")) << roomd.text();
    std::string line = roomd.lines.back();
    auto colon = line.find(':', line.find("127.0.0.1"));
    int port = std::stoi(line.substr(colon + 1));
    ASSERT_GT(port, 0);

    TestClient a, b;
    ASSERT_TRUE(a.hello(static_cast<uint16_t>(port), "1", "Ann"));
    ASSERT_TRUE(b.hello(static_cast<uint16_t>(port), "1", "Bob"));
    ASSERT_TRUE(a.joinOrCreate());
    ASSERT_TRUE(b.joinOrCreate());
    // Status lines printed before both players had joined show lower counts, so this waits for a
    // line that matches and does not judge the first one.
    EXPECT_TRUE(roomd.waitForLine("roomd: status: 1 rooms, 2 clients")) << roomd.text();

    roomd.signal(SIGTERM);
    for (auto* c : {&a, &b}) {
        // take() passes over what is queued ahead of it, such as the PlayerEntered that `a`
        // received.
        auto goodbye = c->take<Goodbye>();
        ASSERT_TRUE(goodbye);
        EXPECT_EQ(goodbye->code, Reason::ServerClosing);
        EXPECT_EQ(goodbye->reason, "server shutting down");
    }
    // Code 0 shows that the program handled the signal and ended by itself; being killed by
    // SIGTERM would give -1.
    EXPECT_EQ(roomd.wait(), 0) << roomd.text();
    // Searched only after wait(), when the last lines have been read too. The order of the lines
    // is not checked.
    for (const char* expected : {"client #1: connected from 127.0.0.1:", "client #1: hello, game version \"1\"",
                                 "room room-1: created by client #1", "room room-1: client #2 joined as actor 2",
                                 "room room-1: closed: server shutting down", "roomd: stopped"}) {
        EXPECT_NE(roomd.text().find(expected), std::string::npos) << expected << "\n" << roomd.text();
    }
}

}  // namespace
}  // namespace crown::room::test
