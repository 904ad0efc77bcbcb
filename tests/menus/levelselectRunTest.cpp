// The level selection in the real game: the run's report tells which covers it showed for the player's store,
// and its frame, on the desktop's window and on a tall phone, shows the open levels' cards in their wood (the won
// ones with a seal) and the locked ones dark under a padlock.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../platform/sdl/screenshotSupport.h"
#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "menus/MenuLevelLock.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/prefs/memoryPreferenceStore.h"
#include "platform/prefs/sqlitePreferenceStore.h"
#include "platform/render/camera.h"
#include "platform/scene/assets.h"

namespace crown {
namespace {

using test::Picture;

// A preference file with the given levels won, as the battle ground leaves it.
std::string storeWithWins(const test::TempFolder& folder, const std::vector<int>& won) {
    const std::string path = folder.file("prefs.sqlite");
    auto store = SqlitePreferenceStore::open(path);
    for (int level : won) store->setInt("SavedLevel" + std::to_string(level), 1);
    return path;
}

nlohmann::json reportOf(const test::TempFolder& folder, const std::string& scene, const std::string& prefs) {
    const std::string report = folder.file(scene + ".json");
    const test::GameRun run = test::runGame(folder, {"--headless", "--scene", scene, "--seconds", "1", "--prefs", prefs,
                                                     "--report", report, "--assets", CROWN_SOURCE_ASSETS});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    try {
        return nlohmann::json::parse(test::readBytes(report));
    } catch (const nlohmann::json::exception& e) {
        ADD_FAILURE() << scene << ": " << e.what();
        return {};
    }
}

TEST(LevelSelectReport, ListsWhetherEachCoverWasShown) {
    test::TempFolder folder;
    const nlohmann::json report = reportOf(folder, "levelselect", storeWithWins(folder, {1, 2, 5}));
    ASSERT_TRUE(report.contains("levelselect")) << report.dump(2);
    const nlohmann::json& section = report["levelselect"];
    EXPECT_EQ(section["visits"], 1);
    ASSERT_EQ(section["covers"].size(), 16u) << "levels 2 to 17";
    for (int level = 2; level <= MenuLevelLock::levelCount; ++level) {
        const bool open = level == 2 || level == 3 || level == 6;
        EXPECT_EQ(section["covers"][std::to_string(level)], !open) << "level " << level;
    }
}

TEST(LevelSelectReport, IsLeftOutOfARunThatNeverVisitedIt) {
    test::TempFolder folder;
    const nlohmann::json report = reportOf(folder, "menu", storeWithWins(folder, {1}));
    ASSERT_TRUE(report.contains("sceneChanges")) << report.dump(2);
    EXPECT_FALSE(report.contains("levelselect"));
}

// ---- The frame ---------------------------------------------------------------------------------------------

struct ScreenShape {
    int width, height;
};

struct Box {
    int x0, y0, x1, y1;  // inclusive
};

// Where the camera shows a card's button, from the same scene in this process at the same screen size; the
// box is shrunk to the card's inner part, clear of its rounded rim.
class CardLayout {
public:
    explicit CardLayout(ScreenShape shape) : assets(CROWN_SOURCE_ASSETS), world(assets) {
        registerGameComponents();
        world.setPreferenceStore(&prefs);
        world.screen = {shape.width, shape.height};
        std::string error;
        loaded = world.loadSceneNow("levelselect", error);
        EXPECT_TRUE(loaded) << error;
    }

    Box innerBox(int level) {
        const std::string name = (level < 10 ? "MenuButton_0" : "MenuButton_") + std::to_string(level);
        Entity* button = world.find(name);
        if (!button) {
            ADD_FAILURE() << "no " << name;
            return {};
        }
        Vec3 lo, hi;
        button->get<BoxCollider>()->worldBounds(lo, hi);
        const float shrinkX = (hi.x - lo.x) * 0.2f, shrinkZ = (hi.z - lo.z) * 0.2f;
        const Vec3 a = world.mainCamera()->worldToScreenPoint({lo.x + shrinkX, hi.y, lo.z + shrinkZ});
        const Vec3 b = world.mainCamera()->worldToScreenPoint({hi.x - shrinkX, hi.y, hi.z - shrinkZ});
        return {static_cast<int>(std::min(a.x, b.x)), static_cast<int>(std::min(a.y, b.y)),
                static_cast<int>(std::max(a.x, b.x)), static_cast<int>(std::max(a.y, b.y))};
    }

    bool loaded = false;

private:
    Assets assets;
    MemoryPreferenceStore prefs;
    World world;
};

struct Look {
    int brightness = 0;  // the median over the box of the mean of red, green and blue: the card's own colour,
                         // whatever the padlock and the labels add
    int gold = 0;        // pixels of the padlock's gold
    int pixels = 0;
};

Look lookAt(const Picture& shot, Box b) {
    Look look;
    std::vector<int> levels;
    for (int y = std::max(b.y0, 0); y <= std::min(b.y1, shot.height - 1); ++y)
        for (int x = std::max(b.x0, 0); x <= std::min(b.x1, shot.width - 1); ++x) {
            const uint8_t* p = shot.at(x, y);
            levels.push_back((p[0] + p[1] + p[2]) / 3);
            look.gold += p[0] > 180 && p[1] > 140 && p[2] < 110 && p[0] - p[2] > 100;
        }
    look.pixels = static_cast<int>(levels.size());
    if (levels.empty()) return look;
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    look.brightness = levels[levels.size() / 2];
    return look;
}

void PrintTo(const ScreenShape& s, std::ostream* out) {
    *out << s.width << "x" << s.height;
}

class LevelSelectScreenshot : public ::testing::TestWithParam<ScreenShape> {};

TEST_P(LevelSelectScreenshot, OpenCardsShowTheirWoodWonOnesASealAndLockedOnesADarkCoverWithAPadlock) {
    const ScreenShape shape = GetParam();
    test::TempFolder folder;
    const std::string png = folder.file("levelselect.png");
    const test::GameRun run =
        test::runGame(folder, {"--screenshot", png, "--scene", "levelselect", "--seconds", "0.5", "--window",
                               std::to_string(shape.width) + "x" + std::to_string(shape.height), "--prefs",
                               storeWithWins(folder, {1, 2}), "--assets", CROWN_SOURCE_ASSETS});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Picture shot = test::readPng(png);
    ASSERT_EQ(shot.width, shape.width);
    ASSERT_EQ(shot.height, shape.height);

    CardLayout layout(shape);
    ASSERT_TRUE(layout.loaded);
    // Levels 1 and 2 are won, 3 is open, 4 to 17 locked.
    const Look won[] = {lookAt(shot, layout.innerBox(1)), lookAt(shot, layout.innerBox(2))};
    const Look open = lookAt(shot, layout.innerBox(3));
    const Look locked[] = {lookAt(shot, layout.innerBox(4)), lookAt(shot, layout.innerBox(9)),
                           lookAt(shot, layout.innerBox(17))};
    ASSERT_GT(open.pixels, 400) << "a card is too small to read";
    EXPECT_GT(open.brightness, 55) << "an open card shows its light wood";
    EXPECT_LT(open.gold, open.pixels / 100) << "an open card has no padlock and, not won, no seal";
    for (const Look& look : won) {
        EXPECT_GT(look.brightness, 55) << "a won card shows its light wood";
        EXPECT_GT(look.gold, look.pixels / 30) << "a won card shows its seal";
    }
    for (const Look& look : locked) {
        EXPECT_LT(look.brightness, open.brightness * 0.6) << "a locked card lies under a dark cover";
        EXPECT_GT(look.gold, look.pixels / 30) << "a locked card shows its padlock";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, LevelSelectScreenshot,
                         ::testing::Values(ScreenShape{1280, 720}, ScreenShape{2340, 1080}), [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace crown
