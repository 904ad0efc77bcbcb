// The duel's display as the game executable draws it offscreen on a desktop window and on a phone held either way:
// the castles' strength bars in the two sides' colours at the top corners, the gold bar and the troop panel along
// the foot with its buttons, all on the screen. The display is laid over a plain field as the castle would fill
// it: four troop buttons in the troop list and the gold bar part full.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "../platform/sdl/panelPixels.h"
#include "crownBuildPaths.h"

namespace crown {
namespace {

using nlohmann::json;
using test::Box;
using test::Picture;

nlohmann::json readJson(const std::string& path) {
    std::ifstream in(path);
    return json::parse(in);
}

json* findById(json& node, const std::string& id) {
    if (node.value("id", "") == id) return &node;
    if (node.contains("children"))
        for (json& child : node["children"])
            if (json* found = findById(child, id)) return found;
    return nullptr;
}

void setImageField(json& node, const std::string& field, json value) {
    for (json& c : node["components"])
        if (c["type"] == "UiImage") c["fields"][field] = std::move(value);
}

// The display with the buttons the castle would build, over a camera looking at a field.
std::string displayScene(const test::TempFolder& folder) {
    const std::string templates = std::string(CROWN_SOURCE_ASSETS) + "/templates/duel/ui/";
    json ui = readJson(templates + "gameUI.json")["entities"][0];
    const json button = readJson(templates + "troopButton.json")["entities"][0];
    json* list = findById(ui, "characterList");
    const char* pictures[] = {"unit_swordsman", "unit_archer", "unit_heavy", "unit_wizard"};
    for (int i = 0; i < 4; ++i) {
        json b = button;
        b["id"] = "troop" + std::to_string(i);
        for (json& c : b["components"])
            if (c["type"] == "UiRect") c["fields"]["anchoredPosition"] = {i * 130, 8};
        setImageField(b, "sprite", pictures[i]);
        (*list)["children"].push_back(b);
    }
    setImageField(*findById(ui, "goldBar"), "fillAmount", 0.6);
    json scene = {{"entities", json::array()}};
    scene["entities"].push_back({{"name", "Main Camera"},
                                 {"tag", "MainCamera"},
                                 {"position", {-54, 34, 0}},
                                 {"rotation", {50, 90, 0}},
                                 {"components", {{{"type", "Camera"}, {"fields", {{"fieldOfView", 60}}}}}}});
    scene["entities"].push_back(
        {{"name", "Field"},
         {"scale", {120, 1, 60}},
         {"components",
          {{{"type", "MeshRenderer"},
            {"fields", {{"mesh", "box"}, {"material", {{"color", {0.36, 0.52, 0.26, 1}}}}}}}}}});
    scene["entities"].push_back(ui);
    const std::string path = folder.file("duelDisplay.json");
    std::ofstream(path) << scene.dump(1);
    return path;
}

// The sides' bar colours and the panel's dark wood.
bool isMasterRed(const uint8_t* p) {
    return p[0] > 180 && p[1] < 90 && p[2] < 80;
}
bool isClientBlue(const uint8_t* p) {
    return p[2] > 180 && p[0] < 90 && p[1] < 140;
}
bool isDark(const uint8_t* p) {
    return std::max({p[0], p[1], p[2]}) < 90;
}

struct ScreenCase {
    const char* name;
    int width, height;
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.name;
}

class DuelDisplayScreenshot : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(DuelDisplayScreenshot, BothBarsTheGoldAndTheTroopPanelAreOnTheScreen) {
    const ScreenCase& c = GetParam();
    test::TempFolder folder;
    const std::string png = folder.file(std::string(c.name) + ".png");
    const auto run = test::runGame(
        folder, test::screenshotArgs(png, c.width, c.height, "0.5", {"--scene-file", displayScene(folder)}));
    ASSERT_EQ(run.exitCode, 0) << "the offscreen frame could not be drawn:\n" << run.err;
    const Picture shot = test::readPng(png);
    ASSERT_EQ(shot.width, c.width);
    ASSERT_EQ(shot.height, c.height);
    if (const char* keep = std::getenv("CROWN_KEEP_SCREENSHOTS"))
        std::filesystem::copy_file(png, std::string(keep) + "/" + c.name + ".png",
                                   std::filesystem::copy_options::overwrite_existing);

    const int w = c.width, h = c.height;
    // The top band: the own castle's red bar in the left half, the other's blue bar in the right half.
    const int band = h / 8;
    EXPECT_GT(test::share(shot, Box{0, h - band, w / 2, h}, isMasterRed), 0.01);
    EXPECT_GT(test::share(shot, Box{w / 2, h - band, w, h}, isClientBlue), 0.01);
    EXPECT_EQ(test::share(shot, Box{w / 2, h - band, w, h}, isMasterRed), 0);
    // The troop panel spans the foot from edge to edge.
    const int foot = h / 60;
    EXPECT_GT(test::share(shot, Box{0, 0, w / 10, foot}, isDark), 0.8);
    EXPECT_GT(test::share(shot, Box{w - w / 10, 0, w, foot}, isDark), 0.8);
    // Gold over the panel, at the left.
    EXPECT_GT(test::share(shot, Box{0, 0, w / 2, h / 3}, test::isGold), 0.002);
}

INSTANTIATE_TEST_SUITE_P(Screens, DuelDisplayScreenshot,
                         ::testing::Values(ScreenCase{"Desktop1280x720", 1280, 720},
                                           ScreenCase{"PhoneLandscape2340x1080", 2340, 1080},
                                           ScreenCase{"PhonePortrait1080x2340", 1080, 2340}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace crown
