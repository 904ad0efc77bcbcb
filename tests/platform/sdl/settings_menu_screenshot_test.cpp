// The settings menu as the game executable draws it offscreen over a battle ground level, on a 1280x720 window and
// on a 2340x1080 phone, opened by a tap on the start panel's gear: the parchment board over the dimmed field with
// its red title, the four wooden tabs, the general page's dropdowns in dark ink and the wooden close button at its
// foot; and, after a tap on the lighting tab, the brightness slider's gold fill up to the scene's value.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <string>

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

bool isDimField(const uint8_t* p) {
    return p[1] > p[0] && p[1] > p[2] && p[1] < 120;
}
bool isRedTitle(const uint8_t* p) {
    return p[0] > 90 && p[0] > p[1] + 50 && p[0] > p[2] + 50;
}

struct Screen {
    const char* what;
    int width, height;

    // A box in the menu's units about the screen's middle: the menu is laid out for a 720 high screen.
    Box box(double x0, double y0, double x1, double y1) const { return boxAboutMiddle(width, height, x0, y0, x1, y1); }
    // A tap on the point (x, y) in the same units, as a line of an input script at the level's first moment.
    std::string tap(double x, double y) const {
        const double unit = height / 720.0;
        return "0.01 tap " + std::to_string(static_cast<int>(width / 2 + x * unit)) + " " +
               std::to_string(static_cast<int>(height / 2 + y * unit)) + "\n";
    }
};

// The start panel's gear, in the corner of its 560 x 400 board; the tabs of the menu's 880 x 600 board.
constexpr double gearX = -280 + 44, gearY = 200 - 44;
constexpr double tabY = 300 - 96 - 28;
constexpr double lightingTabX = 100;

void PrintTo(const Screen& s, std::ostream* out) {
    *out << s.what << " " << s.width << "x" << s.height;
}

class SettingsMenuScreenshot : public ::testing::TestWithParam<Screen> {
protected:
    // Level 3's start panel, its gear tapped, then `more` taps; the frame after a second. Time stands still on
    // the start panel, so every tap is due at once and they follow one another; the first, on the dimmed field,
    // only lets the screen lay itself out.
    Picture shoot(const std::string& more) {
        const Screen s = GetParam();
        const std::string script = folder.file("open.txt");
        std::ofstream(script) << "0.01 tap 5 5\n" << s.tap(gearX, gearY) << more;
        const std::string png = folder.file("settings.png");
        std::vector<std::string> args = screenshotArgs(png, s.width, s.height, "1", {"--scene", "scene3"});
        args.insert(args.end(), {"--input", script});
        GameRun run = runGame(folder, args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        Picture shot = readPng(png);
        EXPECT_EQ(shot.width, s.width);
        EXPECT_EQ(shot.height, s.height);
        return shot;
    }

    test::TempFolder folder;
};

TEST_P(SettingsMenuScreenshot, TheBoardShowsItsTitleTabsGeneralPageAndCloseButtonOverTheDimmedField) {
    const Screen s = GetParam();
    const Picture shot = shoot("");
    if (shot.rgb.empty()) return;
    // The board is 880 x 600 units; the tabs run along under the title, the page (760 wide) below them, the close
    // button at the foot.
    EXPECT_GT(share(shot, s.box(-408, -170, -396, 130), isParchment), 0.8) << "the board left of the page";
    EXPECT_GT(share(shot, s.box(396, -170, 408, 130), isParchment), 0.8) << "the board right of the page";
    const double title = share(shot, s.box(-100, 222, 100, 268), isRedTitle);
    EXPECT_GT(title, 0.08) << "the red \"Settings\"";
    EXPECT_LT(title, 0.8) << "as letters, not as a red block";
    for (double tabX : {-300.0, -100.0, 100.0, 300.0})
        EXPECT_GT(share(shot, s.box(tabX - 85, 154, tabX + 85, 198), isWood), 0.4) << "the tab at " << tabX;
    // The quality row: its caption in dark ink on the left, the dropdown (a light face, its choice in ink) on the
    // right.
    const double caption = share(shot, s.box(-355, 86, -240, 112), isInk);
    EXPECT_GT(caption, 0.05) << "the caption \"Quality\"";
    EXPECT_LT(caption, 0.6);
    const double choice = share(shot, s.box(-14, 86, 60, 112), isInk);
    EXPECT_GT(choice, 0.03) << "the chosen quality written in the dropdown";
    EXPECT_LT(choice, 0.6);
    EXPECT_GT(share(shot, s.box(120, 86, 340, 112), isParchment), 0.8) << "the dropdown's light face";
    EXPECT_GT(share(shot, s.box(-90, -262, 90, -202), isWood), 0.5) << "the wooden close button";
    EXPECT_GT(share(shot, Box{0, 0, s.width / 8, s.height}, isDimField), 0.8) << "the field dimmed beside it";
    // The whole board stays on the screen.
    EXPECT_LT(share(shot, Box{0, 0, s.width, s.height / 40}, isParchment), 0.01);
    EXPECT_LT(share(shot, Box{0, s.height - s.height / 40, s.width, s.height}, isParchment), 0.01);
}

TEST_P(SettingsMenuScreenshot, TheLightingTabShowsTheBrightnessSliderFilledToTheScenesValue) {
    const Screen s = GetParam();
    const Picture shot = shoot(s.tap(lightingTabX, tabY));
    if (shot.rgb.empty()) return;
    // The brightness slider (370 units wide, from x -12) stands at 0.61: gold up to about x 214, dark beyond it.
    EXPECT_GT(share(shot, s.box(0, 94, 190, 104), isGold), 0.8) << "the gold fill";
    EXPECT_GT(share(shot, s.box(240, 94, 350, 104), isInk), 0.8) << "the dark track beyond the handle";
    EXPECT_GT(share(shot, s.box(-355, 86, -240, 112), isInk), 0.05) << "the caption \"Brightness\"";
    EXPECT_LT(share(shot, s.box(-10, 86, 100, 112), isInk), 0.01) << "no dropdown of the general page shows through";
}

INSTANTIATE_TEST_SUITE_P(Screens, SettingsMenuScreenshot,
                         ::testing::Values(Screen{"window", 1280, 720}, Screen{"phone", 2340, 1080}),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace crown
