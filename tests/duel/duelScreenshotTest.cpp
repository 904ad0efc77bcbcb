// Both devices' battlefields drawn from one duel: each game takes its picture of the field in mid-duel, and each
// picture shows the own castle on the own side, the other's in the other half, and the other player's soldiers
// in that player's colour where the device's report says they stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "../platform/sdl/screenshotSupport.h"
#include "duelTestSupport.h"

namespace crown::test {
namespace {

// Off until they have been run against the duel's scenes: run with --gtest_also_run_disabled_tests.

using Json = nlohmann::json;

constexpr int width = 640, height = 360;
// Seconds into the duel at which both games close themselves: soldiers of both sides are on the field by then.
constexpr const char* shotAfter = "22";

// A pixel of a side's colour, shaded by the light: its own channel well above the other two.
bool looksLike(const uint8_t* p, const Json& colour) {
    const int want[3] = {colour["r"].get<double>() > 0.5, colour["g"].get<double>() > 0.5,
                         colour["b"].get<double>() > 0.5};
    int lowestOn = 255, highestOff = 0;
    for (int i = 0; i < 3; ++i) {
        if (want[i])
            lowestOn = std::min<int>(lowestOn, p[i]);
        else
            highestOff = std::max<int>(highestOff, p[i]);
    }
    return lowestOn > 110 && lowestOn > highestOff + 60;
}

int countNear(const Picture& shot, double cx, double cy, int radius, const Json& colour) {
    int n = 0;
    for (int y = std::max(0, static_cast<int>(cy) - radius); y < std::min(shot.height, static_cast<int>(cy) + radius);
         ++y)
        for (int x = std::max(0, static_cast<int>(cx) - radius);
             x < std::min(shot.width, static_cast<int>(cx) + radius); ++x)
            n += looksLike(shot.at(x, y), colour);
    return n;
}

int countInHalf(const Picture& shot, bool left, const Json& colour) {
    int n = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = left ? 0 : shot.width / 2; x < (left ? shot.width / 2 : shot.width); ++x)
            n += looksLike(shot.at(x, y), colour);
    return n;
}

bool onScreen(const Json& p) {
    return p.value("inFront", false) && p["x"].get<double>() >= 0 && p["x"].get<double>() < width &&
           p["y"].get<double>() >= 0 && p["y"].get<double>() < height;
}

// Returns which half (left true) the device's own castle stands in.
bool checkDevice(const TempFolder& folder, const std::string& name, const Json& report) {
    SCOPED_TRACE(name);
    const Json view = report.value("duelBot", Json::object()).value("view", Json::object());
    EXPECT_TRUE(view.value("castles", false)) << report.value("duelBot", Json()).dump();
    if (!view.value("castles", false)) return false;
    const Picture shot = readPng(folder.file(name + ".png"));
    EXPECT_EQ(shot.width, width);
    if (shot.width != width) return false;

    const Json& own = view["ownCastle"];
    const Json& enemy = view["enemyCastle"];
    EXPECT_TRUE(onScreen(own)) << own.dump();
    const bool ownLeft = own["x"].get<double>() < width / 2.0;
    if (enemy.value("inFront", false)) {
        EXPECT_NE(ownLeft, enemy["x"].get<double>() < width / 2.0) << "both castles on one side: " << view.dump();
    }
    // The own side's colour (the flags, the own soldiers' bars) fills the own half more than the other.
    EXPECT_GT(countInHalf(shot, ownLeft, view["ownColor"]), countInHalf(shot, !ownLeft, view["ownColor"]));

    int seen = 0, coloured = 0;
    for (const Json& s : view["enemySoldiers"]) {
        if (!onScreen(s)) continue;
        ++seen;
        coloured += countNear(shot, s["x"].get<double>(), s["y"].get<double>(), height / 12, view["enemyColor"]) > 0;
    }
    EXPECT_GT(seen, 0) << "no soldier of the other player in view: " << view.dump();
    EXPECT_GE(coloured * 2, seen) << "of " << seen << " enemy soldiers in view only " << coloured
                                  << " show their side's colour";
    return ownLeft;
}

TEST(DuelScreenshot, DISABLED_EachDeviceSeesItsOwnCastleOnItsSideAndTheOthersSoldiersInTheirColour) {
    if (!duelScenesBuilt()) GTEST_SKIP() << "the duel's scenes are not on the build list yet";
    TempFolder folder;
    const std::vector<std::string> quit = {std::string("CROWNMARCH_DUEL_BOT_QUIT_AFTER=") + shotAfter};
    const DuelReports run = playDuel(folder, quit, quit, [&](const std::string& name) {
        return std::vector<std::string>{"--screenshot", folder.file(name + ".png"), "--window",
                                        std::to_string(width) + "x" + std::to_string(height)};
    });
    ASSERT_TRUE(run.master.is_object() && run.client.is_object());
    const bool masterLeft = checkDevice(folder, "Ann", run.master);
    const bool clientLeft = checkDevice(folder, "Bob", run.client);
    EXPECT_EQ(masterLeft, clientLeft) << "each player sees the own castle on the same side of the screen";
}

}  // namespace
}  // namespace crown::test
