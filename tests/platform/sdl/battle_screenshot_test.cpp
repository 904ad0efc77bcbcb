// The battle sandbox drawn by the game executable offscreen, as a player would see it mid-battle: the player's
// soldiers in their blue and the enemy's in their red on the green field, the red only once the waves have come.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "screenshotSupport.h"

namespace crown {
namespace {

using test::GameRun;
using test::Picture;
using test::readPng;
using test::runGame;
using test::screenshotArgs;

enum class Hue { PlayerBlue, EnemyRed, FieldGreen, Other };

// Broad classes by hue of strongly coloured pixels: shading may change the shades, the sides must stay apart. The
// castles are grey and the sky pale, so neither counts.
Hue classify(const uint8_t* p) {
    const float r = p[0] / 255.0f, g = p[1] / 255.0f, b = p[2] / 255.0f;
    const float high = std::max({r, g, b}), low = std::min({r, g, b});
    const float span = high - low;
    if (high < 0.15f || span / high < 0.45f) return Hue::Other;
    float hue = 0;
    if (high == r)
        hue = 60 * std::fmod((g - b) / span + 6, 6.0f);
    else if (high == g)
        hue = 60 * ((b - r) / span + 2);
    else
        hue = 60 * ((r - g) / span + 4);
    if (hue < 15 || hue > 345) return Hue::EnemyRed;
    if (hue > 205 && hue < 250) return Hue::PlayerBlue;
    if (hue > 70 && hue < 140) return Hue::FieldGreen;
    return Hue::Other;
}

struct HueCounts {
    int blue = 0, red = 0, green = 0;
};

HueCounts countHues(const Picture& shot) {
    HueCounts n;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) switch (classify(shot.at(x, y))) {
                case Hue::PlayerBlue:
                    ++n.blue;
                    break;
                case Hue::EnemyRed:
                    ++n.red;
                    break;
                case Hue::FieldGreen:
                    ++n.green;
                    break;
                default:
                    break;
            }
    return n;
}

constexpr int width = 640, height = 360;
// A soldier drawn at this size covers a few dozen pixels; a handful of soldiers of each side must show.
constexpr int soldierPixels = 60;

class BattleScreenshot : public ::testing::Test {
protected:
    Picture shoot(const std::string& seconds) {
        const std::string png = folder.file("battle_" + seconds + ".png");
        GameRun run = runGame(folder, screenshotArgs(png, width, height, seconds, {"--scene", "battle_sandbox"}));
        EXPECT_EQ(run.exitCode, 0) << "the offscreen frame could not be drawn:\n" << run.err;
        Picture shot = run.exitCode == 0 ? readPng(png) : Picture{};
        EXPECT_EQ(shot.width, width);
        EXPECT_EQ(shot.height, height);
        return shot;
    }

    test::TempFolder folder;
};

TEST_F(BattleScreenshot, MidBattleBothSidesShowInTheirColoursOnTheField) {
    // The first wave comes 2 s in: before it nothing red is on the field, which the camera shows from the hill
    // to the enemy castle.
    HueCounts before = countHues(shoot("0.5"));
    EXPECT_GT(before.green, width * height / 3) << "the field fills most of the frame";
    EXPECT_LT(before.red, soldierPixels / 4) << "nothing red stands in the field before the waves";

    // The second wave, of five, is out by then and meets the player's soldiers that marched up the field.
    HueCounts during = countHues(shoot("14"));
    EXPECT_GT(during.green, width * height / 3);
    EXPECT_GT(during.blue, soldierPixels) << "the player's soldiers in blue";
    EXPECT_GT(during.red, soldierPixels) << "the enemy's soldiers in red";
}

}  // namespace
}  // namespace crown
