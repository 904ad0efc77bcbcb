// The unit shop as the game executable draws it offscreen over level 5's start panel, on a 1280x720 window and on
// a 2340x1080 phone, after a tap on the start panel's units button and one on the heavy: the parchment board with
// a row of wooden buttons bearing each unit's medallion, the heavy's card with its name in dark ink, the gems in
// hand beside a gem, and the wooden "Unlock unit" button, over the dimmed field.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "crownBuildPaths.h"
#include "panelPixels.h"
#include "platform/prefs/sqlitePreferenceStore.h"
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
using test::share;

bool isDimField(const uint8_t* p) {
    return p[1] > p[0] && p[1] > p[2] && p[1] < 90;
}
bool isGemBlue(const uint8_t* p) {
    return p[2] > 140 && p[1] > 120 && p[0] < p[2] - 40;
}
bool isRed(const uint8_t* p) {
    return p[0] > 110 && p[1] < 70 && p[2] < 70;
}
bool isGreen(const uint8_t* p) {
    return p[1] > 70 && p[1] > p[0] + 25 && p[1] > p[2] + 25;
}
bool isDeepBlue(const uint8_t* p) {
    return p[2] > 60 && p[2] > p[0] + 30 && p[2] > p[1] + 20;
}

struct Screen {
    const char* what;
    int width, height;

    // Points and boxes in the match screen's units about the screen's middle (720 units high).
    double unit() const { return height / 720.0; }
    std::string point(double x, double y) const {
        return std::to_string(static_cast<int>(width / 2 + x * unit())) + " " +
               std::to_string(static_cast<int>(height / 2 + y * unit()));
    }
    Box box(double x0, double y0, double x1, double y1) const { return boxAboutMiddle(width, height, x0, y0, x1, y1); }
};

void PrintTo(const Screen& s, std::ostream* out) {
    *out << s.what << " " << s.width << "x" << s.height;
}

class ShopScreenshot : public ::testing::TestWithParam<Screen> {
protected:
    test::TempFolder folder;
};

TEST_P(ShopScreenshot, TheBoardShowsTheUnitsTheChosenUnitsCardAndItsUnlockButton) {
    const Screen s = GetParam();
    const std::string prefs = folder.file("prefs.sqlite");
    {
        auto store = SqlitePreferenceStore::open(prefs);
        ASSERT_NE(dynamic_cast<SqlitePreferenceStore*>(store.get()), nullptr);
        store->setInt("gems", 24);
    }
    // The start panel's time stands still: every tap is due at once and they run one after the other. The first
    // only lets the interface see the mouse.
    const std::string script = folder.file("shop.txt");
    test::writeBytes(script, "0 tap 1 1\n0 tap " + s.point(-190, -132) + "\n0 tap " + s.point(117, 104) + "\n");
    const std::string png = folder.file("shop.png");
    GameRun run = runGame(folder, {"--screenshot", png, "--scene", "scene5", "--seconds", "0.3", "--window",
                                   std::to_string(s.width) + "x" + std::to_string(s.height), "--prefs", prefs,
                                   "--input", script, "--assets", CROWN_SOURCE_ASSETS});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Picture shot = readPng(png);
    ASSERT_EQ(shot.width, s.width);
    ASSERT_EQ(shot.height, s.height);

    // The board (880 x 540 units) in the middle; its buttons in a row 104 units above the middle, one per unit
    // from x -315 every 144 units; the card below them.
    EXPECT_GT(share(shot, s.box(335, 40, 375, 160), isParchment), 0.8) << "the board beside the last button";
    EXPECT_GT(share(shot, s.box(-342, 100, -332, 116), isRed), 0.6) << "the swordsman's red medallion";
    EXPECT_GT(share(shot, s.box(-198, 114, -190, 120), isGreen), 0.6) << "the archer's green medallion";
    EXPECT_GT(share(shot, s.box(229, 100, 237, 116), isDeepBlue), 0.5) << "the wizard's blue medallion (greyed)";
    EXPECT_GT(share(shot, s.box(-380, -215, -150, -185), isParchment), 0.8) << "the unit's card";
    const double name = share(shot, s.box(-362, -58, -250, -8), isInk);
    EXPECT_GT(name, 0.08) << "the heavy's name in dark ink";
    EXPECT_LT(name, 0.7);
    EXPECT_GT(share(shot, s.box(150, -195, 350, -135), isWood), 0.35) << "the wooden \"Unlock unit\" button";
    EXPECT_GT(share(shot, s.box(236, 205, 262, 233), isGemBlue), 0.3) << "the gem beside the gems in hand";
    EXPECT_GT(share(shot, Box{0, 0, s.width / 8, s.height}, isDimField), 0.8) << "the field dimmed beside the board";
    // The whole board on the screen, clear of its edges and of the top-right corner.
    EXPECT_LT(share(shot, Box{0, s.height - s.height / 12, s.width, s.height}, isParchment), 0.01);
    EXPECT_LT(share(shot, Box{s.width - s.width / 8, s.height - s.height / 5, s.width, s.height}, isParchment), 0.01);
}

INSTANTIATE_TEST_SUITE_P(Screens, ShopScreenshot,
                         ::testing::Values(Screen{"window", 1280, 720}, Screen{"phone", 2340, 1080}),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace crown
