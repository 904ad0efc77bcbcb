// The results panel as the game draws it after a fast win of a campaign level: the panel covers the view, its
// rows of text are drawn where the level puts them (with clear gaps between the rows), the best time shows a
// time, the new-record note stands out in its highlight colour and the gold badge shows its gold.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/prefs/memoryPreferenceStore.h"
#include "platform/render/camera.h"
#include "platform/scene/assets.h"
#include "screenshotSupport.h"

namespace crown {
namespace {

using test::Picture;
using test::readPng;

constexpr int width = 1280, height = 720;
// The panel has faded in (about 1.1 s after the win) and the badge has landed (0.8 s more).
constexpr float panelSeconds = 2.5f;

// Level 1 of the first campaign with every enemy and outlander base handed to the player: the match monitor
// declares the win at its first look, and the panel shows everything a fast first win earns.
std::string quickWinLevel(const test::TempFolder& folder) {
    nlohmann::json scene =
        nlohmann::json::parse(test::readBytes(std::string(CROWN_SOURCE_ASSETS) + "/scenes/CampaignOne_Level_1.json"));
    for (auto& e : scene["entities"]) {
        if (!e.contains("components")) continue;
        for (auto& c : e["components"]) {
            if (c["type"] != "baseManager") continue;
            auto& side = c["fields"]["baseAlliance"];
            if (side == "enemy" || side == "outlander") side = "captured";
        }
    }
    const std::string path = folder.file("CampaignOne_Level_1.json");
    test::writeBytes(path, scene.dump());
    return path;
}

// Broad looks on the panel's light parchment: the dark brown of its text, the red of the highlight, the
// badge's gold.
bool isInk(const uint8_t* p) {
    return std::max({p[0], p[1], p[2]}) < 120 && p[0] >= p[2];
}
bool isHighlight(const uint8_t* p) {
    return p[0] > 140 && p[1] < 100 && p[2] < 70 && p[0] - p[1] > 80;
}
bool isGold(const uint8_t* p) {
    return p[0] > 170 && p[1] > 120 && p[2] < 120 && p[0] - p[2] > 90 && p[1] - p[2] > 40;
}

struct Box {
    int x0, y0, x1, y1;  // inclusive, clipped to the picture
};

Box clip(const Picture& shot, Box b) {
    return {std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, shot.width - 1), std::min(b.y1, shot.height - 1)};
}

template <class Test>
int count(const Picture& shot, Box b, Test test) {
    b = clip(shot, b);
    int n = 0;
    for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x) n += test(shot.at(x, y));
    return n;
}

// Where the camera shows the texts, from the same level run in this process to the same moment.
class PanelLayout {
public:
    explicit PanelLayout(const std::string& scenePath) : assets(CROWN_SOURCE_ASSETS), world(assets) {
        registerGameComponents();
        world.setPreferenceStore(&prefs);
        world.screen = {width, height};
        std::string error;
        loaded = world.loadSceneFileNow(scenePath, error);
        EXPECT_TRUE(loaded) << error;
        for (int i = 0; loaded && i < static_cast<int>(panelSeconds * 60); ++i) world.runFrame(1.0f / 60);
    }

    Vec2 screenPointOf(const char* name) {
        Entity* e = world.find(name);
        if (!e) {
            ADD_FAILURE() << "the level has no " << name;
            return {};
        }
        const Vec3 p = world.mainCamera()->worldToScreenPoint(e->position());
        EXPECT_TRUE(p.x >= 0 && p.x < width && p.y >= 0 && p.y < height) << name << " is off the screen";
        return {p.x, p.y};
    }

    bool loaded = false;

private:
    Assets assets;
    MemoryPreferenceStore prefs;
    World world;
};

TEST(ResultsPanelScreenshot, AFastWinShowsTheRowsTheNewRecordAndTheGoldBadge) {
    test::TempFolder folder;
    const std::string scene = quickWinLevel(folder);
    const std::string png = folder.file("results.png");
    const test::GameRun run = test::runGame(
        folder, test::screenshotArgs(png, width, height, std::to_string(panelSeconds), {"--scene-file", scene}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Picture shot = readPng(png);
    ASSERT_EQ(shot.width, width);
    ASSERT_EQ(shot.height, height);

    PanelLayout layout(scene);
    ASSERT_TRUE(layout.loaded);
    struct Row {
        const char* label;  // left-aligned: the point is where it starts
        const char* value;  // right-aligned: the point is where it ends
    };
    const Row rows[] = {{"DurationLabel", "BattleDuration"},
                        {"MoneyLabel", "MoneyCollectedText"},
                        {"GoldTimeLabel", "GoldTimeText"},
                        {"BestTimeLabel", "BestTimeText"}};
    const Vec2 first = layout.screenPointOf(rows[0].label), second = layout.screenPointOf(rows[1].label);
    // The rows' spacing on this screen sets the size of everything looked at.
    const int spacing = static_cast<int>(first.y - second.y);
    ASSERT_GT(spacing, 20) << "the rows stand too close to tell apart";
    const int half = spacing / 5;

    // The panel covers the middle of the view: mostly its light parchment, with the level hidden behind it.
    const Vec2 topLeft = layout.screenPointOf("UnitDestroyedLabel"), bottomRight = layout.screenPointOf("BestTimeText");
    const Box body = clip(shot, {static_cast<int>(topLeft.x), static_cast<int>(bottomRight.y),
                                 static_cast<int>(bottomRight.x), static_cast<int>(topLeft.y)});
    const int area = (body.x1 - body.x0 + 1) * (body.y1 - body.y0 + 1);
    const int parchment = count(shot, body, [](const uint8_t* p) { return p[0] > 190 && p[1] > 170 && p[2] > 120; });
    EXPECT_GT(parchment, area / 2) << "the panel's body should be mostly parchment";
    std::set<int> colours;
    for (int y = body.y0; y <= body.y1; ++y)
        for (int x = body.x0; x <= body.x1; ++x) {
            const uint8_t* p = shot.at(x, y);
            colours.insert(p[0] >> 3 << 10 | p[1] >> 3 << 5 | p[2] >> 3);
        }
    EXPECT_GT(colours.size(), 50u) << "the panel is a blank fill";

    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const Vec2 start = layout.screenPointOf(row.label), end = layout.screenPointOf(row.value);
        const int y = static_cast<int>(start.y), x0 = static_cast<int>(start.x), x1 = static_cast<int>(end.x);
        ASSERT_GT(x1 - x0, 3 * spacing);
        const Box labelPart{x0, y - half, x0 + spacing * 2, y + half};
        const Box valuePart{x1 - spacing * 2, y - half, x1, y + half};
        const Box gapBelow{x0, y - spacing / 2 - 2, x1, y - spacing / 2 + 2};
        // A few words or digits fill several hundred pixels here; a stray mark or a lone "--" a few dozen.
        EXPECT_GT(count(shot, labelPart, isInk), 4 * spacing) << "the label is drawn in the panel's ink";
        EXPECT_GT(count(shot, valuePart, isInk), 4 * spacing) << "the value is drawn in the panel's ink";
        EXPECT_LT(count(shot, gapBelow, isInk), spacing / 4) << "the gap under the row is clear";
    }

    // The best time shows a time ("00 : 02"), a good deal wider than the "--" of a level without a record: its
    // ink reaches left from where it ends, across the spaces between its digits, up to the gap before the label.
    const Vec2 best = layout.screenPointOf("BestTimeText");
    const int bestY = static_cast<int>(best.y);
    int leftmostInk = static_cast<int>(best.x), blank = 0;
    for (int x = leftmostInk; x > 0 && blank < spacing / 2; --x) {
        const bool ink = count(shot, {x, bestY - half, x, bestY + half}, isInk) > 0;
        blank = ink ? 0 : blank + 1;
        if (ink) leftmostInk = x;
    }
    EXPECT_GT(best.x - static_cast<float>(leftmostInk), 1.3f * static_cast<float>(spacing));
    EXPECT_LT(best.x - static_cast<float>(leftmostInk), 3.0f * static_cast<float>(spacing)) << "the label is apart";

    const Vec2 note = layout.screenPointOf("NewRecordText");
    const Box noteRow{static_cast<int>(note.x) - 3 * spacing, static_cast<int>(note.y) - half, static_cast<int>(note.x),
                      static_cast<int>(note.y) + half};
    EXPECT_GT(count(shot, noteRow, isHighlight), 4 * spacing) << "the new-record note stands out in its colour";
    EXPECT_EQ(count(shot, noteRow, isInk), 0) << "the note is not drawn in the ordinary ink";

    const Vec2 badge = layout.screenPointOf("BadgeFace");
    const Box badgeBox{static_cast<int>(badge.x) - half * 2, static_cast<int>(badge.y) - half * 2,
                       static_cast<int>(badge.x) + half * 2, static_cast<int>(badge.y) + half * 2};
    const int badgeArea = (badgeBox.x1 - badgeBox.x0 + 1) * (badgeBox.y1 - badgeBox.y0 + 1);
    EXPECT_GT(count(shot, badgeBox, isGold), badgeArea / 2) << "the landed badge shows its gold";
    const Box besideBadge{badgeBox.x0 - spacing * 3, badgeBox.y0, badgeBox.x1 - spacing * 3, badgeBox.y1};
    EXPECT_LT(count(shot, besideBadge, isGold), badgeArea / 10) << "and only where it landed";
}

}  // namespace
}  // namespace crown
