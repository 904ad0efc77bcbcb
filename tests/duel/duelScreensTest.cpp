// The duel's three scenes on a desktop window, a phone held sideways and a phone held upright: every control lies
// inside the screen (the hidden panels too), the menus draw nothing at the screen's edges, and the battlefield's
// two halves show their sides' colours on either side of the grey border strip.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../platform/sdl/screenshotSupport.h"
#include "crownBuildPaths.h"
#include "duel/CastleMultiplayer.h"
#include "game/gameComponents.h"
#include "platform/core/world.h"
#include "platform/prefs/sqlitePreferenceStore.h"
#include "platform/scene/assets.h"
#include "platform/ui/uiComponents.h"
#include "platform/ui/uiSystem.h"

namespace crown {
namespace {

struct Shape {
    int width, height;
};

void PrintTo(const Shape& s, std::ostream* out) {
    *out << s.width << "x" << s.height;
}

const Shape shapes[] = {{1280, 720}, {2340, 1080}, {1080, 2340}};

std::string shapeName(const ::testing::TestParamInfo<Shape>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

class DuelScreenShape : public ::testing::TestWithParam<Shape> {};

// The panels a scene keeps hidden until it needs them are laid out as well.
const char* hiddenPanels[] = {"Name panel", "Reset panel", "Connecting panel"};

// The battle ground's settings menu, which the battlefield carries as it is, is laid out for screens held
// sideways; it is checked where it is made.
bool inSettingsMenu(const Entity& e) {
    for (const Entity* p = &e; p; p = p->parent())
        if (p->name() == "Settings menu content") return true;
    return false;
}

TEST_P(DuelScreenShape, EveryControlLiesInsideTheScreen) {
    registerGameComponents();
    const Shape shape = GetParam();
    for (const char* scene : {"Start Menu", "Waiting Room", "Battlefield"}) {
        SCOPED_TRACE(scene);
        Assets assets(CROWN_SOURCE_ASSETS);
        World world(assets);
        world.screen = {shape.width, shape.height};
        std::string error;
        ASSERT_TRUE(world.loadSceneNow(scene, error)) << error;
        for (const char* panel : hiddenPanels)
            if (Entity* e = world.findEvenHidden(panel)) e->setActive(true);
        int controls = 0;
        for (const auto& e : world.allEntities()) {
            if (e->isDestroyed() || !e->activeInHierarchy()) continue;
            if (!e->get<UiButton>() && !e->get<UiInputField>()) continue;
            if (inSettingsMenu(*e)) continue;
            const ScreenRect r = world.ui().screenRectOf(*e);
            ++controls;
            EXPECT_GT(r.width, 0) << e->name();
            EXPECT_GE(r.x, 0) << e->name();
            EXPECT_GE(r.y, 0) << e->name();
            EXPECT_LE(r.x + r.width, shape.width + 0.5f) << e->name();
            EXPECT_LE(r.y + r.height, shape.height + 0.5f) << e->name();
        }
        EXPECT_GT(controls, 0);
        CastleMultiplayer::resetShared();
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, DuelScreenShape, ::testing::ValuesIn(shapes), shapeName);

// ---- Pictures of the real renderer ----------------------------------------------------------------------------

class DuelScreenshot : public ::testing::TestWithParam<Shape> {
protected:
    test::TempFolder folder;

    // The frame drawn half a second into `scene`, with the player's name stored.
    test::Picture draw(const nlohmann::json& scene, const std::string& name) {
        const std::string path = folder.file(name + ".json"), png = folder.file(name + ".png");
        test::writeBytes(path, scene.dump());
        const std::string prefs = folder.file("prefs.db");
        if (!std::filesystem::exists(prefs)) SqlitePreferenceStore::open(prefs)->setString("Username", "Ann");
        std::vector<std::string> args =
            test::screenshotArgs(png, GetParam().width, GetParam().height, "0.5", {"--scene-file", path});
        auto memory = std::find(args.begin(), args.end(), "--memory-prefs");
        *memory = "--prefs";
        args.insert(memory + 1, prefs);
        const test::GameRun run = test::runGame(folder, args);
        EXPECT_EQ(run.exitCode, 0) << name << ":\n" << run.err;
        return run.exitCode == 0 ? test::readPng(png) : test::Picture{};
    }

    // A scene of the repository without the entities that would leave it when no room service answers, and
    // without the fade plane, which covers a scene as it opens.
    static nlohmann::json sceneWithout(const std::string& name, const std::vector<std::string>& ids) {
        nlohmann::json scene =
            nlohmann::json::parse(test::readBytes(std::string(CROWN_SOURCE_ASSETS) + "/scenes/" + name + ".json"));
        auto& entities = scene["entities"];
        entities.erase(std::remove_if(entities.begin(), entities.end(),
                                      [&](const nlohmann::json& e) {
                                          return std::find(ids.begin(), ids.end(), e.value("id", "")) != ids.end();
                                      }),
                       entities.end());
        return scene;
    }

    struct Mean {
        double r = 0, g = 0, b = 0;
    };
    // The mean colour of a square of `side` pixels about a point (origin at the bottom left).
    static Mean meanAround(const test::Picture& p, int cx, int cy, int side) {
        Mean m;
        int n = 0;
        for (int y = cy - side / 2; y < cy + side / 2; ++y)
            for (int x = cx - side / 2; x < cx + side / 2; ++x) {
                const uint8_t* px = p.at(x, y);
                m.r += px[0], m.g += px[1], m.b += px[2];
                ++n;
            }
        m.r /= n, m.g /= n, m.b /= n;
        return m;
    }
};

TEST_P(DuelScreenshot, TheMenusDrawNothingAtTheScreensEdges) {
    const int width = GetParam().width, height = GetParam().height;
    const int edge = std::min(width, height) / 40;
    const nlohmann::json start = sceneWithout("Start Menu", {"fade"});
    nlohmann::json bare = nlohmann::json::object();
    bare["entities"] = nlohmann::json::array();
    for (const auto& e : start["entities"])
        if (e.value("id", "") == "cam" || e.value("name", "") == "Background") bare["entities"].push_back(e);
    ASSERT_EQ(bare["entities"].size(), 2u);
    const test::Picture backdrop = draw(bare, "bare");
    ASSERT_EQ(backdrop.width, width);

    // The waiting room without its component, which would go back to the menu with no room service.
    nlohmann::json waiting = sceneWithout("Waiting Room", {"fade"});
    for (auto& e : waiting["entities"])
        if (e.value("id", "") == "lobby") e["components"] = nlohmann::json::array();
    std::string text = waiting.dump();
    const std::string leave = R"({"component":"Lobby","method":"LeaveRoom","target":"lobby"})";
    ASSERT_NE(text.find(leave), std::string::npos);
    text.replace(text.find(leave), leave.size(), "");
    waiting = nlohmann::json::parse(text);

    const std::pair<const char*, nlohmann::json> menus[] = {{"start", start}, {"waiting", waiting}};
    for (const auto& [name, scene] : menus) {
        SCOPED_TRACE(name);
        const test::Picture shot = draw(scene, name);
        ASSERT_EQ(shot.width, width);
        ASSERT_EQ(shot.height, height);
        int drawn = 0, atEdges = 0;
        std::string firstCut;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t *p = shot.at(x, y), *q = backdrop.at(x, y);
                if (std::abs(p[0] - q[0]) <= 8 && std::abs(p[1] - q[1]) <= 8 && std::abs(p[2] - q[2]) <= 8) continue;
                ++drawn;
                if ((y < edge || y >= height - edge || x < edge || x >= width - edge) && atEdges++ == 0)
                    firstCut = std::to_string(x) + "," + std::to_string(y);
            }
        EXPECT_GT(drawn, width * height / 30) << "the menu draws its title, board and buttons";
        EXPECT_EQ(atEdges, 0) << "the menu draws at the screen's edge, first at " << firstCut;
    }
}

// The master's half leans to red, the other's to blue, and the strip between them is stone grey.
TEST_P(DuelScreenshot, TheBattlefieldsHalvesShowTheirSides) {
    const int width = GetParam().width, height = GetParam().height;
    const test::Picture shot = draw(sceneWithout("Battlefield", {"initializeGame"}), "battlefield");
    ASSERT_EQ(shot.width, width);
    const int y = height * 45 / 100, side = std::min(width, height) / 20;
    const Mean left = meanAround(shot, width / 4, y, side);
    const Mean right = meanAround(shot, width * 3 / 4, y, side);
    const Mean middle = meanAround(shot, width / 2, y, 4);
    EXPECT_GT(left.r, left.b + 40) << "the master's half is red-brown: " << left.r << " " << left.g << " " << left.b;
    EXPECT_GT(right.b, right.r + 30) << "the other half is blue: " << right.r << " " << right.g << " " << right.b;
    EXPECT_GT(left.r, right.r + 40);
    EXPECT_GT(right.b, left.b + 40);
    EXPECT_LT(std::abs(middle.r - middle.g), 25) << "the border strip is grey";
    EXPECT_LT(std::abs(middle.g - middle.b), 25) << "the border strip is grey";
}

INSTANTIATE_TEST_SUITE_P(Screens, DuelScreenshot, ::testing::ValuesIn(shapes), shapeName);

}  // namespace
}  // namespace crown
