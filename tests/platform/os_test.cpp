// The OS services: only http and https addresses reach the system, each as one argument to the desktop's
// opener and never through a shell; sharing on the desktop goes to the clipboard with a notice; the fake of
// headless runs records; a world uses the run's default services unless it is given others.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>

#include "crownTestPaths.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/os/osServices.h"
#include "platform/scene/assets.h"
#include "prefs/prefsTestSupport.h"

namespace crown {
namespace {

using test::ScopedEnvironment;

// Stands in for the system: it starts nothing, keeps each request for the test to look at, and
// answers from programs and failing as the test has set them.
class FakeSpawner final : public ProcessSpawner {
public:
    struct Call {
        std::vector<std::string> argv;
        std::string input;
    };
    std::vector<Call> calls;
    // The transparent comparison lets hasProgram look up a string_view without building a string.
    std::set<std::string, std::less<>> programs;
    bool failing = false;

    // The call is recorded before the outcome is decided, so failed attempts are counted too. With
    // failing set, argv must hold at least the program's name.
    bool spawn(const std::vector<std::string>& argv, std::string_view input, std::string& error) override {
        calls.push_back({argv, std::string(input)});
        if (failing) error = argv[0] + " did not start: No such file or directory";
        return !failing;
    }
    bool hasProgram(std::string_view program) const override { return programs.contains(program); }
};

TEST(OsWebAddress, OnlyHttpAndHttpsAddressesWithAHostAreAccepted) {
    // The scheme may be in capitals, and characters with a meaning to a shell are accepted,
    // because the address is passed as one argument and is not interpreted.
    for (const char* good : {"https://example.org", "http://example.org/a/b?c=1#d", "HTTPS://EXAMPLE.ORG",
                             "https://example.org/x;y&z=$(id)|`w`"})
        EXPECT_TRUE(isWebAddress(good)) << good;
    // Among these are an option-like word that an opener could take as a switch, addresses with no
    // host after the slashes, a space, a newline and a tab, and a scheme that merely begins with
    // http.
    for (const char* bad : {"", "example.org", "ftp://example.org", "file:///etc/passwd", "javascript:alert(1)",
                            "--help", "https://", "https:///path", "http://exa mple.org", "https://example.org\n",
                            "https://example.org/\tx", "mailto:someone@example.org", "httpx://example.org"})
        EXPECT_FALSE(isWebAddress(bad)) << bad;
}

TEST(OsDesktop, AnAddressGoesToXdgOpenAsOneArgumentWithoutAShell) {
    FakeSpawner spawner;
    DesktopOsServices os(spawner);
    const std::string address = "https://example.org/search?q=a;b&c=$(reboot)|d`x`>out";
    LogCapture log;
    EXPECT_TRUE(os.openUrl(address));
    ASSERT_EQ(spawner.calls.size(), 1u);
    // Comparing the whole list shows that there is no shell in front and that the address was
    // neither split nor quoted.
    EXPECT_EQ(spawner.calls[0].argv, (std::vector<std::string>{"xdg-open", address}));
    EXPECT_EQ(spawner.calls[0].input, "");
    EXPECT_TRUE(log.contains("Opening " + address));
}

TEST(OsDesktop, AnythingButAWebAddressIsRefusedWithALogLineAndNothingStarts) {
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "--help", "", "ftp://example.org"}) {
        // A new spawner for each address, so an empty call list speaks for this address alone.
        FakeSpawner spawner;
        DesktopOsServices os(spawner);
        LogCapture log;
        EXPECT_FALSE(os.openUrl(bad));
        EXPECT_TRUE(spawner.calls.empty()) << bad;
        // The whole log is compared: a refusal leaves this one line and no "Opening" line before
        // it.
        EXPECT_EQ(log.lines, (std::vector<std::string>{std::string("Refused to open \"") + bad +
                                                       "\": only http and https web addresses are opened"}));
    }
}

TEST(OsDesktop, AnOpenerThatDoesNotStartIsReported) {
    FakeSpawner spawner;
    spawner.failing = true;
    DesktopOsServices os(spawner);
    LogCapture log;
    EXPECT_FALSE(os.openUrl("https://example.org"));
    // The spawner's own error text is appended to the address, so the log tells which address
    // failed and why.
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "Could not open https://example.org: xdg-open did not start: No such file or directory"}));
}

TEST(OsDesktop, SharingPutsTheTextOnTheWindowsClipboardAndShowsANotice) {
    FakeSpawner spawner;
    // Both tools are on offer, so an empty call list later shows a choice for the window's
    // clipboard and not a lack of tools.
    spawner.programs = {"wl-copy", "xclip"};
    DesktopOsServices os(spawner);
    std::vector<std::string> clipboard;
    // Returning true tells the service that the text was taken, which keeps it from trying a tool.
    os.setClipboardWriter([&](std::string_view text) {
        clipboard.emplace_back(text);
        return true;
    });
    LogCapture log;
    os.shareText("Subject text", "https://example.org/store", "Share Via");
    // Only the text is copied; the subject and the chooser's title are left out.
    EXPECT_EQ(clipboard, (std::vector<std::string>{"https://example.org/store"}));
    EXPECT_TRUE(spawner.calls.empty()) << "the window's clipboard comes first";
    EXPECT_EQ(os.lastNotice(), "Copied to the clipboard: https://example.org/store");
    EXPECT_EQ(os.noticeCount(), 1u);
    EXPECT_TRUE(log.contains(os.lastNotice()));
    os.shareText("Subject text", "https://example.org/store", "Share Via");
    // Whoever shows notices has to watch the count, since the text alone does not change when the
    // same thing is shared twice.
    EXPECT_EQ(os.noticeCount(), 2u) << "the same notice again still counts as new";
}

struct ToolCase {
    const char* what;
    // Values for WAYLAND_DISPLAY and DISPLAY; nullopt stands for a session without that variable.
    std::optional<std::string> wayland, x11;
    std::set<std::string, std::less<>> programs;
    std::vector<std::string> expected;  // empty: no tool can be used
};

// Test names show what the case is, not the bytes of the struct.
void PrintTo(const ToolCase& c, std::ostream* out) {
    *out << c.what;
}

class OsDesktopClipboardTool : public ::testing::TestWithParam<ToolCase> {};

TEST_P(OsDesktopClipboardTool, WithoutAWindowTheTextGoesToTheSessionsClipboardTool) {
    const ToolCase& c = GetParam();
    // Both variables are set for every case, so the session in which the tests run cannot decide
    // the outcome.
    ScopedEnvironment wayland("WAYLAND_DISPLAY", c.wayland), x11("DISPLAY", c.x11);
    FakeSpawner spawner;
    spawner.programs = c.programs;
    DesktopOsServices os(spawner);
    os.setClipboardWriter([](std::string_view) { return false; });  // a window without a clipboard
    os.shareText("Subject text", "https://example.org/store", "Share Via");
    if (c.expected.empty()) {
        EXPECT_TRUE(spawner.calls.empty()) << c.what;
        EXPECT_EQ(os.lastNotice(),
                  "No clipboard to copy to (install wl-copy or xclip); the text is: https://example.org/store");
        // Nothing was started, so there is no first call for the checks below to look at.
        return;
    }
    // Asserted rather than expected, because the next lines index the first call.
    ASSERT_EQ(spawner.calls.size(), 1u) << c.what;
    EXPECT_EQ(spawner.calls[0].argv, c.expected) << c.what;
    EXPECT_EQ(spawner.calls[0].input, "https://example.org/store") << "the text goes in on standard input";
    EXPECT_EQ(os.lastNotice(), "Copied to the clipboard: https://example.org/store");
}

// The third case has both displays but only xclip, so the choice falls through to it. The fourth
// has both tools but no display, where neither can be used and the notice carries the text
// instead.
INSTANTIATE_TEST_SUITE_P(
    Sessions, OsDesktopClipboardTool,
    ::testing::Values(
        ToolCase{"wayland", "wayland-0", std::nullopt, {"wl-copy", "xclip"}, {"wl-copy"}},
        ToolCase{"x11", std::nullopt, ":0", {"wl-copy", "xclip"}, {"xclip", "-selection", "clipboard"}},
        ToolCase{"wayland without wl-copy", "wayland-0", ":0", {"xclip"}, {"xclip", "-selection", "clipboard"}},
        ToolCase{"no session", std::nullopt, std::nullopt, {"wl-copy", "xclip"}, {}},
        ToolCase{"no tool", "wayland-0", ":0", {}, {}}));

TEST(OsRecording, RecordsEveryRequestAndLogsIt) {
    RecordingOsServices os;
    LogCapture log;
    EXPECT_TRUE(os.openUrl("https://example.org/a"));
    // A refused address is logged but does not enter openedAddresses, so that list holds a single
    // entry below.
    EXPECT_FALSE(os.openUrl("file:///etc/passwd"));
    os.shareText("Subject text", "https://example.org/store", "Share Via");
    os.keepScreenAwake(true);
    EXPECT_FALSE(os.quitRequested());
    os.quit();
    EXPECT_EQ(os.openedAddresses, (std::vector<std::string>{"https://example.org/a"}));
    ASSERT_EQ(os.shares.size(), 1u);
    EXPECT_EQ(os.shares[0].subject, "Subject text");
    EXPECT_EQ(os.shares[0].text, "https://example.org/store");
    EXPECT_EQ(os.shares[0].chooserTitle, "Share Via");
    EXPECT_TRUE(os.screenAwake);
    EXPECT_EQ(os.quitCount, 1);
    EXPECT_TRUE(os.quitRequested());
    // Four lines for five requests: keeping the screen awake only sets its flag and logs nothing.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{
                  "Opening https://example.org/a",
                  "Refused to open \"file:///etc/passwd\": only http and https web addresses are opened",
                  "Sharing \"Subject text\" through \"Share Via\": https://example.org/store", "Quit requested"}));
}

TEST(OsWorld, AWorldUsesTheRunsDefaultUnlessItIsGivenItsOwn) {
    Assets assets(CROWN_SOURCE_ASSETS);
    World world(assets);
    EXPECT_NE(dynamic_cast<DesktopOsServices*>(&world.os()), nullptr) << "the desktop by default";
    RecordingOsServices run, own;
    setDefaultOsServices(&run);
    // The world was built before this default was set, so it must look the default up on each call
    // and not keep the one it started with.
    EXPECT_EQ(&world.os(), &run);
    world.setOsServices(&own);
    EXPECT_EQ(&world.os(), &own);
    // The world's own services are cleared first, then the default of the run. Both point at
    // locals of this test, and the default is shared by the whole process, so leaving it set would
    // hand later tests a dangling pointer.
    world.setOsServices(nullptr);
    setDefaultOsServices(nullptr);
    EXPECT_NE(dynamic_cast<DesktopOsServices*>(&world.os()), nullptr);
}

TEST(OsSystemSpawner, FindsProgramsOnThePath) {
    SystemProcessSpawner spawner;
    EXPECT_TRUE(spawner.hasProgram("sh"));
    EXPECT_FALSE(spawner.hasProgram("crownmarch-no-such-program"));
    EXPECT_FALSE(spawner.hasProgram(""));
    // A program given with its folder is found as well, without being on the path.
    EXPECT_TRUE(spawner.hasProgram(std::string(CROWN_TEST_TOOLS_DIR) + "/args_recorder"));
    EXPECT_FALSE(spawner.hasProgram(CROWN_TEST_TOOLS_DIR)) << "a folder is not a program";
}

TEST(OsSystemSpawner, EveryArgumentArrivesWholeAndTheInputIsPassedOn) {
    test::TempFolder folder;
    const std::string record = folder.file("record.txt");
    // Tells the recorder where to write. It is set before the spawn because the child gets its
    // environment when it starts.
    ScopedEnvironment where("CROWN_ARGS_RECORD", record);
    SystemProcessSpawner spawner;
    // The address contains spaces and a command in $( ), which a shell would split and run; the
    // "*" passed after it would be expanded to file names.
    const std::string address = "https://example.org/search?q=a;b&c=$(touch pwned)|d`x` e";
    std::string error;
    ASSERT_TRUE(
        spawner.spawn({std::string(CROWN_TEST_TOOLS_DIR) + "/args_recorder", address, "*"}, "shared text", error))
        << error;
    // The child runs on its own; wait for its record.
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The record holds the number of arguments without the program's name, each argument on its
    // own line, and then what came in on standard input.
    EXPECT_EQ(test::readBytes(record), "2\n" + address + "\n*\nshared text");
    // Had a shell run the command inside the address, it would have created this file in the
    // current folder.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "pwned")) << "no shell saw the address";
}

TEST(OsSystemSpawner, AProgramThatCannotStartIsReported) {
    SystemProcessSpawner spawner;
    std::string error;
    // The failure to start must come back from spawn itself, as false with a reason, although a
    // started child runs on its own.
    EXPECT_FALSE(spawner.spawn({"crownmarch-no-such-program", "https://example.org"}, {}, error));
    EXPECT_EQ(error, "crownmarch-no-such-program did not start: No such file or directory");
    // With no program named at all, spawn returns false rather than reading a first argument that
    // is not there.
    EXPECT_FALSE(spawner.spawn({}, {}, error));
}

}  // namespace
}  // namespace crown
