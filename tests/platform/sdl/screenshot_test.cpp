// The game executable drawing frames as a player would see them, offscreen with SDL's offscreen driver: the
// campaign demo level shows each base's side colour where the camera puts the base, the menus show the house
// advert strip once it has loaded and keep what they show out of its way, and start-up problems (no font, no
// display) are clear errors, not crashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "campaign/baseManager.h"
#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/ads/houseAdServices.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/scene/assets.h"
#include "screenshotSupport.h"

namespace crown {
namespace {

using test::GameRun;
using test::Picture;
using test::readPng;
using test::runGame;
using test::screenshotArgs;

enum class Look { Player, Enemy, Outlander, Neutral, Other };

const char* lookName(Look l) {
    switch (l) {
        case Look::Player:
            return "player";
        case Look::Enemy:
            return "enemy red";
        case Look::Outlander:
            return "outlander orange";
        case Look::Neutral:
            return "neutral grey";
        default:
            return "something else";
    }
}

// Broad colour classes by hue, not exact shades: the art may shade and pattern its discs, the sides must stay
// apart.
Look classify(const uint8_t* p) {
    const float r = p[0] / 255.0f, g = p[1] / 255.0f, b = p[2] / 255.0f;
    const float high = std::max({r, g, b}), low = std::min({r, g, b});
    const float saturation = high > 0 ? (high - low) / high : 0;
    if (high < 0.2f) return Look::Other;  // too dark to tell
    if (saturation < 0.12f) return Look::Neutral;
    if (saturation < 0.2f) return Look::Other;
    float hue = 0;  // degrees
    const float span = high - low;
    if (high == r)
        hue = 60 * std::fmod((g - b) / span + 6, 6.0f);
    else if (high == g)
        hue = 60 * ((b - r) / span + 2);
    else
        hue = 60 * ((r - g) / span + 4);
    if (hue < 14 || hue > 340) return Look::Enemy;
    if (hue < 45) return Look::Outlander;
    if (hue > 190 && hue < 260) return Look::Player;
    return Look::Other;
}

Look expectedLook(baseManager::baseSide side) {
    switch (side) {
        case baseManager::baseSide::captured:
            return Look::Player;
        case baseManager::baseSide::enemy:
            return Look::Enemy;
        case baseManager::baseSide::outlander:
            return Look::Outlander;
        default:
            return Look::Neutral;
    }
}

TEST(Screenshot, DemoLevelShowsEachSideColourWhereItsBaseStands) {
    constexpr int width = 1280, height = 720;
    constexpr const char* seconds = "0.5";
    test::TempFolder folder;
    const std::string png = folder.file("demo.png");
    GameRun run = runGame(folder, screenshotArgs(png, width, height, seconds, {"--scene", "campaign_demo"}));
    ASSERT_EQ(run.exitCode, 0) << "the offscreen frame could not be drawn (SDL offscreen driver with EGL and "
                                  "Mesa's software renderer are needed):\n"
                               << run.err;
    Picture shot = readPng(png);
    ASSERT_EQ(shot.width, width);
    ASSERT_EQ(shot.height, height);

    // The same level in this process, for where the camera puts each base.
    registerGameComponents();
    Assets assets(CROWN_SOURCE_ASSETS);
    World world(assets);
    world.screen = {width, height};
    std::string error;
    ASSERT_TRUE(world.loadSceneNow("campaign_demo", error)) << error;
    for (int i = 0; i < 30; ++i) world.runFrame(1.0f / 60);
    Camera* camera = world.mainCamera();
    ASSERT_NE(camera, nullptr);

    std::vector<Entity*> bases = world.findAllWithTag("Base");
    ASSERT_GE(bases.size(), 4u);
    std::map<Look, int> sidesSeen;
    for (Entity* base : bases) {
        const baseManager* manager = base->get<baseManager>();
        ASSERT_NE(manager, nullptr);
        const Look want = expectedLook(manager->baseAlliance);
        const Vec3 centre = camera->worldToScreenPoint(base->position());
        const Vec3 rim = camera->worldToScreenPoint(base->position() + Vec3{base->lossyScale().x * 0.5f, 0, 0});
        const float radius = rim.x - centre.x;
        ASSERT_GT(radius, 8) << base->name();
        // Around the number in the middle and inside the rim, most samples show the side's colour.
        constexpr int samples = 12;
        int matching = 0;
        std::string seen;
        for (int k = 0; k < samples; ++k) {
            float angle = 2 * pi * static_cast<float>(k) / samples;
            int x = static_cast<int>(std::lround(centre.x + std::cos(angle) * radius * 0.72f));
            int y = static_cast<int>(std::lround(centre.y + std::sin(angle) * radius * 0.72f));
            ASSERT_TRUE(x >= 0 && y >= 0 && x < width && y < height) << base->name() << " is off the screen";
            Look got = classify(shot.at(x, y));
            if (got == want) ++matching;
            const uint8_t* p = shot.at(x, y);
            seen += " (" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + ")";
        }
        EXPECT_GE(matching, samples * 3 / 4)
            << base->name() << " should look " << lookName(want) << " around screen point " << centre.x << ","
            << centre.y << "; samples:" << seen;
        ++sidesSeen[want];
    }
    EXPECT_EQ(sidesSeen.size(), 4u) << "the demo level has bases of all four sides";

    // Not blank: the ground between the bases is one colour, the rest of the frame is many.
    std::map<uint32_t, int> colours;
    for (size_t i = 0; i < shot.rgb.size(); i += 3)
        ++colours[(uint32_t{shot.rgb[i]} >> 3 << 10) | (uint32_t{shot.rgb[i + 1]} >> 3 << 5) | (shot.rgb[i + 2] >> 3)];
    EXPECT_GT(colours.size(), 50u);
}

// What the desktop's house adverts draw over a `width` x `height` screen with the banner up, read from the
// service itself.
AdOverlay houseBanner(int width, int height) {
    Assets assets(CROWN_SOURCE_ASSETS);
    World world(assets);
    world.screen = {width, height};
    HouseAdServices ads;
    world.setAdServices(&ads);
    auto banner = ads.banners().createBanner("house", BannerSize::standard, BannerPosition::top);
    banner->loadAd({});
    banner->show();
    for (int i = 0; i < 120; ++i) world.runFrame(1.0f / 60);
    EXPECT_TRUE(ads.overlay().bannerVisible);
    return ads.overlay();
}

TEST(Screenshot, MenusShowTheHouseBannerStripAcrossTheTop) {
    constexpr int width = 1280, height = 720;
    test::TempFolder folder;
    const std::string png = folder.file("menu.png");
    GameRun run = runGame(folder, screenshotArgs(png, width, height, "5", {"--scene", "splash"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Picture shot = readPng(png);
    ASSERT_EQ(shot.width, width);
    ASSERT_EQ(shot.height, height);

    const Color want = houseBanner(width, height).bannerColor;
    auto isBanner = [&](int x, int y) {
        const uint8_t* p = shot.at(x, y);
        return std::abs(p[0] - want.r * 255) < 12 && std::abs(p[1] - want.g * 255) < 12 &&
               std::abs(p[2] - want.b * 255) < 12;
    };
    // Along the top edge, above the strip's text, and down its two ends.
    int top = 0, ends = 0, middle = 0;
    constexpr int samples = 32;
    for (int k = 0; k < samples; ++k) {
        const int x = 4 + k * (width - 8) / (samples - 1);
        top += isBanner(x, height - 5);
        middle += isBanner(x, height / 2);
    }
    for (int y = height - 5; y > height - 40; y -= 5) ends += isBanner(4, y) + isBanner(width - 5, y);
    EXPECT_EQ(top, samples) << "the strip spans the top of the menu";
    EXPECT_EQ(ends, 14) << "the strip has height at both ends";
    EXPECT_EQ(middle, 0) << "the menu itself shows below the strip";
}

struct ScreenShape {
    int width, height;
};

void PrintTo(const ScreenShape& s, std::ostream* out) {
    *out << s.width << "x" << s.height;
}

class MenuRoom : public ::testing::TestWithParam<ScreenShape> {
protected:
    // The frame the game draws half a second into `scene`; a run that does not start at the splash never shows
    // the banner.
    Picture draw(const nlohmann::json& scene, const std::string& name) {
        const std::string path = folder.file(name + ".json"), png = folder.file(name + ".png");
        test::writeBytes(path, scene.dump());
        const GameRun run =
            runGame(folder, screenshotArgs(png, GetParam().width, GetParam().height, "0.5", {"--scene-file", path}));
        EXPECT_EQ(run.exitCode, 0) << name << ":\n" << run.err;
        return run.exitCode == 0 ? readPng(png) : Picture{};
    }

    test::TempFolder folder;
};

// A menu scene of the repository without its fade plane, which covers a scene as it opens.
nlohmann::json menuScene(const std::string& name) {
    nlohmann::json scene =
        nlohmann::json::parse(test::readBytes(std::string(CROWN_SOURCE_ASSETS) + "/scenes/" + name + ".json"));
    auto& entities = scene["entities"];
    entities.erase(std::remove_if(entities.begin(), entities.end(),
                                  [](const nlohmann::json& e) { return e.value("id", "") == "fade"; }),
                   entities.end());
    return scene;
}

// The scene's camera and background: what the menu is drawn over.
nlohmann::json backdropOf(const nlohmann::json& scene) {
    nlohmann::json backdrop = nlohmann::json::array();
    for (const auto& e : scene["entities"])
        if (e.value("id", "") == "cam" || e.value("name", "") == "Background") backdrop.push_back(e);
    return backdrop;
}

// Where the banner strip lies and along the other three edges, each menu's frame shows its bare background
// alone: no title or button is hidden by the strip or cut off by the screen's edge.
TEST_P(MenuRoom, NothingOfAMenuLiesUnderTheBannerStripOrOffTheScreen) {
    const int width = GetParam().width, height = GetParam().height;
    const PixelRect strip = houseBanner(width, height).bannerRect;
    ASSERT_GT(strip.height, 0);
    const int stripBottom = static_cast<int>(strip.y), edge = static_cast<int>(strip.height / 10);

    // Every menu has the same camera and background, so one bare frame serves them all.
    const char* menus[] = {"menu", "quit", "onoffselect", "CampaignOne_Menu", "CampaignTwo_Menu", "levelselect"};
    const nlohmann::json backdrop = backdropOf(menuScene(menus[0]));
    ASSERT_EQ(backdrop.size(), 2u) << "the main menu's camera and background";
    const Picture bare = draw({{"entities", backdrop}}, "bare");
    ASSERT_EQ(bare.width, width);
    ASSERT_EQ(bare.height, height);

    for (const char* name : menus) {
        SCOPED_TRACE(name);
        const nlohmann::json scene = menuScene(name);
        ASSERT_EQ(backdropOf(scene), backdrop) << "the menu's camera and background differ from the main menu's";
        const Picture shot = draw(scene, name);
        ASSERT_EQ(shot.width, width);
        ASSERT_EQ(shot.height, height);

        auto differs = [&](int x, int y) {
            const uint8_t *p = shot.at(x, y), *q = bare.at(x, y);
            return std::abs(p[0] - q[0]) > 8 || std::abs(p[1] - q[1]) > 8 || std::abs(p[2] - q[2]) > 8;
        };
        int drawn = 0, underStrip = 0, atEdges = 0;
        std::string firstHidden, firstCut;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                if (!differs(x, y)) continue;
                ++drawn;
                const auto point = [&] { return std::to_string(x) + "," + std::to_string(y); };
                if (y >= stripBottom) {
                    if (underStrip++ == 0) firstHidden = point();
                } else if (y < edge || x < edge || x >= width - edge) {
                    if (atEdges++ == 0) firstCut = point();
                }
            }
        EXPECT_GT(drawn, width * height / 20) << "the menu draws its titles and buttons over the background";
        EXPECT_EQ(underStrip, 0) << "the menu draws under the banner strip, first at " << firstHidden;
        EXPECT_EQ(atEdges, 0) << "the menu draws at the screen's edge, first at " << firstCut;
    }
}

// The desktop's usual window and a tall phone held sideways.
INSTANTIATE_TEST_SUITE_P(Screens, MenuRoom, ::testing::Values(ScreenShape{1280, 720}, ScreenShape{2340, 1080}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST(Screenshot, StartUpProblemsAreClearErrorsNamingTheirCause) {
    test::TempFolder folder;
    const std::string png = folder.file("never.png");
    const std::vector<std::string> shot{"--screenshot",   png,         "--scene",
                                        "campaign_demo",  "--seconds", "0",
                                        "--memory-prefs", "--assets",  CROWN_SOURCE_ASSETS};
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::map<std::string, std::string> set;
        std::vector<std::string> unset;
        std::vector<std::string> messages;  // any one of them
    };
    const Case cases[] = {
        {"no font",
         shot,
         {{"CROWNMARCH_FONT_DIR", folder.path() + "/no-fonts"}},
         {},
         {"cannot open the font " + folder.path() + "/no-fonts/DejaVuSans-Bold.ttf"}},
        {"an unwritable picture",
         {"--screenshot", folder.path() + "/missing-folder/shot.png", "--scene", "campaign_demo", "--seconds", "0",
          "--memory-prefs", "--assets", CROWN_SOURCE_ASSETS},
         {},
         {},
         {"cannot write " + folder.path() + "/missing-folder/shot.png"}},
        {"a window without a display",
         {"--scene", "campaign_demo", "--seconds", "1", "--memory-prefs", "--assets", CROWN_SOURCE_ASSETS},
         {},
         {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
         {"there is no display to open a window on", "cannot start SDL video"}},
        {"a screenshot of a headless run",
         {"--headless", "--screenshot", png},
         {},
         {},
         {"--screenshot draws a frame and cannot be used with --headless"}},
    };
    for (const Case& c : cases) {
        GameRun run = runGame(folder, c.args, c.set, c.unset);
        EXPECT_NE(run.exitCode, 0) << c.what;
        EXPECT_LT(run.exitCode, 128) << c.what << ": the game crashed\n" << run.err;
        bool named = false;
        for (const std::string& m : c.messages) named = named || run.err.find(m) != std::string::npos;
        EXPECT_TRUE(named) << c.what << ": wanted \"" << c.messages.front() << "\"; got:\n" << run.err;
    }
}

}  // namespace
}  // namespace crown
