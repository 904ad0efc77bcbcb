// A battle ground level's match screen as the game executable draws it offscreen, on a 1280x720 window and on a
// 2340x1080 phone: the start panel's parchment board in the middle of the dimmed field with the mission written on
// it in dark ink and the wooden start button at its foot, all of it on the screen; and the victory panel with its
// green title, the gold badge and the restart and leave buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "crownBuildPaths.h"
#include "panelPixels.h"
#include "screenshotSupport.h"

namespace crown {
namespace {

using test::Box;
using test::boxAboutMiddle;
using test::GameRun;
using test::isGold;
using test::isInk;
using test::isParchment;
using test::isWood;
using test::Picture;
using test::readPng;
using test::runGame;
using test::screenshotArgs;
using test::share;

// The board's light parchment, the button's brown wood, the dark brown ink, the field darkened behind the panel.
bool isDimField(const uint8_t* p) {
    return p[1] > p[0] && p[1] > p[2] && p[1] < 120;
}
bool isGreenTitle(const uint8_t* p) {
    return p[1] > 70 && p[1] > p[0] + 30 && p[1] > p[2] + 40;
}

struct Screen {
    const char* what;
    int width, height;

    // A box given in the match screen's units about the screen's middle: the screen is laid out for a 720 high
    // screen and scales with the height.
    Box box(double x0, double y0, double x1, double y1) const { return boxAboutMiddle(width, height, x0, y0, x1, y1); }
};

void PrintTo(const Screen& s, std::ostream* out) {
    *out << s.what << " " << s.width << "x" << s.height;
}

class StartPanelScreenshot : public ::testing::TestWithParam<Screen> {
protected:
    test::TempFolder folder;
};

TEST_P(StartPanelScreenshot, TheBoardWithTheMissionAndTheStartButtonStandsOverTheDimmedField) {
    const Screen s = GetParam();
    const std::string png = folder.file("start.png");
    GameRun run = runGame(folder, screenshotArgs(png, s.width, s.height, "0.3", {"--scene", "scene3"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Picture shot = readPng(png);
    ASSERT_EQ(shot.width, s.width);
    ASSERT_EQ(shot.height, s.height);
    // The board (560 x 400 units) and its button (200 x 76, its foot 30 above the board's) sit in the middle.
    const Box leftOfText = s.box(-250, -60, -170, 60), rightOfText = s.box(170, -60, 250, 60);
    const Box briefing = s.box(-240, -40, 240, 70);
    const Box startButton = s.box(-90, -160, 90, -118);
    const Box field = {0, 0, s.width / 6, s.height};

    EXPECT_GT(share(shot, leftOfText, isParchment), 0.8) << "parchment left of the mission";
    EXPECT_GT(share(shot, rightOfText, isParchment), 0.8) << "parchment right of the mission";
    const double ink = share(shot, briefing, isInk);
    EXPECT_GT(ink, 0.03) << "the mission is written on the board";
    EXPECT_LT(ink, 0.5) << "as letters, not as a dark block";
    EXPECT_GT(share(shot, startButton, isWood), 0.5) << "the wooden start button";
    EXPECT_GT(share(shot, field, isDimField), 0.8) << "the field lies dimmed beside the board";
    // Nothing of the board reaches the screen's edges: it fits the phone as well as the window.
    EXPECT_LT(share(shot, Box{0, 0, s.width, s.height / 12}, isParchment), 0.01);
    EXPECT_LT(share(shot, Box{0, s.height - s.height / 12, s.width, s.height}, isParchment), 0.01);
}

INSTANTIATE_TEST_SUITE_P(Screens, StartPanelScreenshot,
                         ::testing::Values(Screen{"window", 1280, 720}, Screen{"phone", 2340, 1080}),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.what); });

// Level 3 with its mission turned into taking the enemy's castle, and that castle left out: the match manager
// finds no enemy strength at its first look and declares the victory there.
std::string wonLevel(const test::TempFolder& folder) {
    nlohmann::json scene =
        nlohmann::json::parse(test::readBytes(std::string(CROWN_SOURCE_ASSETS) + "/scenes/scene3.json"));
    nlohmann::json kept = nlohmann::json::array();
    for (auto& e : scene["entities"]) {
        if (e.value("tag", "") == "Enemy Castle") continue;
        if (e.contains("components"))
            for (auto& c : e["components"])
                if (c["type"] == "Manager") c["fields"]["destroyCastle"] = true;
        kept.push_back(e);
    }
    scene["entities"] = kept;
    const std::string path = folder.file("scene3.json");
    test::writeBytes(path, scene.dump());
    return path;
}

class VictoryPanelScreenshot : public ::testing::TestWithParam<Screen> {
protected:
    test::TempFolder folder;
};

TEST_P(VictoryPanelScreenshot, TheBoardShowsTheGreenTitleTheGoldBadgeAndTheWayOnOrBack) {
    const Screen s = GetParam();
    const std::string png = folder.file("victory.png");
    GameRun run = runGame(folder, screenshotArgs(png, s.width, s.height, "0.3", {"--scene-file", wonLevel(folder)}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Picture shot = readPng(png);
    ASSERT_EQ(shot.width, s.width);
    ASSERT_EQ(shot.height, s.height);
    // The title's letters along the board's top, the badge above the message, the restart button (wood) left
    // and the leave button (parchment, with dark letters) right along its foot.
    const double title = share(shot, s.box(-110, 120, 110, 165), isGreenTitle);
    EXPECT_GT(title, 0.1) << "the green \"Victory!\"";
    EXPECT_LT(title, 0.8);
    EXPECT_GT(share(shot, s.box(-30, 30, 30, 90), isGold), 0.3) << "the gold badge";
    EXPECT_GT(share(shot, s.box(-190, -160, -30, -118), isWood), 0.5) << "the restart button";
    EXPECT_GT(share(shot, s.box(30, -160, 190, -118), isParchment), 0.3) << "the leave button";
    EXPECT_GT(share(shot, s.box(60, -150, 160, -128), isInk), 0.03) << "the leave button's label";
    EXPECT_GT(share(shot, s.box(-250, -60, -170, 20), isParchment), 0.8) << "the board";
    EXPECT_GT(share(shot, Box{0, 0, s.width / 6, s.height}, isDimField), 0.8) << "the field dimmed beside it";
}

INSTANTIATE_TEST_SUITE_P(Screens, VictoryPanelScreenshot,
                         ::testing::Values(Screen{"window", 1280, 720}, Screen{"phone", 2340, 1080}),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace crown
