// The game executable drawing frames as a player would see them, offscreen with SDL's offscreen driver: the
// campaign demo level shows each base's side colour where the camera puts the base, the menus show the house
// advert strip once it has loaded, and start-up problems (no font, no display) are clear errors, not crashes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "../prefs/prefsTestSupport.h"
#include "campaign/baseManager.h"
#include "game/gameComponents.h"
#include "platform/ads/houseAdServices.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/scene/assets.h"

extern char** environ;

namespace crown {
namespace {

struct GameRun {
    int exitCode = -1;
    std::string err;
};

// Runs the game with `args`; `unset` names variables taken out of its environment, `set` ones put in.
GameRun runGame(const test::TempFolder& folder, std::vector<std::string> args,
                const std::map<std::string, std::string>& set = {}, const std::vector<std::string>& unset = {}) {
    args.insert(args.begin(), CROWN_GAME_EXE);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        std::string name = entry.substr(0, entry.find('='));
        if (set.count(name) || std::find(unset.begin(), unset.end(), name) != unset.end()) continue;
        env.push_back(entry);
    }
    for (auto& [name, value] : set) env.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string errPath = folder.file("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    GameRun run;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawned);
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.err = test::readBytes(errPath);
    return run;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // x, y in pixels with the origin at the bottom left, as screen points are.
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(height - 1 - y) * width + x) * 3]; }
};

Picture readPng(const std::string& path) {
    Picture p;
    int channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 3);
    if (!data) {
        ADD_FAILURE() << "cannot read " << path << ": " << stbi_failure_reason();
        return p;
    }
    p.rgb.assign(data, data + static_cast<size_t>(p.width) * p.height * 3);
    stbi_image_free(data);
    return p;
}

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
    GameRun run = runGame(folder, {"--screenshot", png, "--scene", "campaign_demo", "--seconds", seconds, "--window",
                                   std::to_string(width) + "x" + std::to_string(height), "--memory-prefs", "--assets",
                                   CROWN_SOURCE_ASSETS});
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

// The colour the desktop's house adverts give their strip, read from the service itself.
Color houseBannerColour() {
    Assets assets(CROWN_SOURCE_ASSETS);
    World world(assets);
    HouseAdServices ads;
    world.setAdServices(&ads);
    auto banner = ads.banners().createBanner("house", BannerSize::standard, BannerPosition::top);
    banner->loadAd({});
    banner->show();
    for (int i = 0; i < 120; ++i) world.runFrame(1.0f / 60);
    EXPECT_TRUE(ads.overlay().bannerVisible);
    return ads.overlay().bannerColor;
}

TEST(Screenshot, MenusShowTheHouseBannerStripAcrossTheTop) {
    constexpr int width = 1280, height = 720;
    test::TempFolder folder;
    const std::string png = folder.file("menu.png");
    GameRun run = runGame(folder, {"--screenshot", png, "--scene", "splash", "--seconds", "5", "--window",
                                   std::to_string(width) + "x" + std::to_string(height), "--memory-prefs", "--assets",
                                   CROWN_SOURCE_ASSETS});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Picture shot = readPng(png);
    ASSERT_EQ(shot.width, width);
    ASSERT_EQ(shot.height, height);

    const Color want = houseBannerColour();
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
