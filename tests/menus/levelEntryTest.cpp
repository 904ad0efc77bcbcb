// Every way into a campaign level leaves it running: the clock counts and the player's bases grow, also when the
// level before was left paused.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "campaign/baseManager.h"
#include "menuTestSupport.h"
#include "platform/core/entity.h"
#include "progress/winPlane.h"

namespace crown {
namespace {

using test::MenuWorld;

constexpr const char* firstLevel = "CampaignOne_Level_1";

// Adds up the units in captured bases at the moment of the call. A tagged entity without a
// baseManager is skipped, as are bases on other sides.
int playerPopulation(MenuWorld& m) {
    int units = 0;
    for (Entity* base : m.world.findAllWithTag("Base"))
        if (auto* b = base->get<baseManager>(); b && b->baseAlliance == baseManager::baseSide::captured)
            units += b->baseCurrentPopulation;
    return units;
}

// A failed ASSERT in a void helper returns from that helper alone; the calling lambda goes on with
// its next step. That is why the test checks the scene name itself after enter has run.
void tapAndWait(MenuWorld& m, std::string_view button, double seconds) {
    m.tap(button);
    ASSERT_TRUE(m.runUntilSceneChange(seconds)) << "no scene change after tapping " << button;
}

void pause(MenuWorld& m) {
    m.input.press(Key::Escape);
    // The key press takes effect when a frame runs, so timeScale can be checked only after this
    // one.
    m.runFrames(1);
    ASSERT_EQ(m.world.time.timeScale, 0);
}

// The match won the way the match monitor sees it: no enemy or outlander base left.
void winAndShowTheResults(MenuWorld& m) {
    for (Entity* base : m.world.findAllWithTag("Base"))
        if (auto* b = base->get<baseManager>()) b->baseAlliance = baseManager::baseSide::captured;
    // The win is not noticed at once: the game needs running time after the last base has changed
    // sides before the results panel's flag is set.
    m.runSeconds(3);
    ASSERT_TRUE(winPlane::isActiveToSlideIn);
}

struct EntryCase {
    const char* name;
    std::function<void(MenuWorld&)> enter;
    const char* level;
};

TEST(LevelEntry, EveryWayIntoALevelLeavesItRunning) {
    const EntryCase cases[] = {
        {"replay from the pause panel",
         [](MenuWorld& m) {
             pause(m);
             tapAndWait(m, "ReplayButton", 1);
         },
         firstLevel},
        {"a level loaded while paused",
         [](MenuWorld& m) {
             pause(m);
             ASSERT_TRUE(m.world.loadScene("CampaignOne_Level_2"));
             // loadScene only accepts the request here; the change itself is seen after the next
             // frame. The pause is still on when that frame starts, which is the point of this
             // case.
             m.runFrames(1);
         },
         "CampaignOne_Level_2"},
        {"home from the pause panel, then the campaign menu",
         [](MenuWorld& m) {
             pause(m);
             tapAndWait(m, "HomeButton", 1);
             m.runFrames(2);
             tapAndWait(m, "CampaignButton", 3);
             m.runFrames(2);
             tapAndWait(m, "LevelButton_01", 1);
         },
         firstLevel},
        {"the results panel's reload",
         [](MenuWorld& m) {
             winAndShowTheResults(m);
             tapAndWait(m, winPlane::reloadLevelButton, 2);
         },
         firstLevel},
        {"the results panel's next, then the next level in the campaign menu",
         [](MenuWorld& m) {
             winAndShowTheResults(m);
             tapAndWait(m, winPlane::nextLevelButton, 2);
             m.runFrames(2);
             tapAndWait(m, "LevelButton_02", 1);
         },
         "CampaignOne_Level_2"},
        {"the results panel's menu, then the campaign menu",
         [](MenuWorld& m) {
             winAndShowTheResults(m);
             tapAndWait(m, winPlane::backToMenuButton, 2);
             m.runFrames(2);
             tapAndWait(m, "LevelButton_01", 1);
         },
         firstLevel},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case keeps a pause or captured bases from reaching the next one.
        MenuWorld m;
        m.loadScene(firstLevel);
        m.runSeconds(0.5);
        c.enter(m);
        // Skips the measurements when the way ended elsewhere, but lets the remaining cases run.
        // Four of the six cases end in the level they started from, so for them the name proves
        // little and the wait in tapAndWait reports a missing load.
        if (m.sceneName() != c.level) {
            ADD_FAILURE() << "the way ended in " << m.sceneName();
            continue;
        }

        const double loadedAt = m.lastChangeTime();
        const int units = playerPopulation(m);
        m.runSeconds(3);
        EXPECT_EQ(m.world.time.timeScale, 1);
        // Three seconds are run after the load, and the 0.1 second of slack absorbs frame
        // rounding. A pause carried over would leave the clock near loadedAt and the population at
        // its first count.
        EXPECT_GT(m.world.time.time, loadedAt + 2.9) << "the level's clock runs";
        EXPECT_GT(playerPopulation(m), units) << "the player's bases grow";
    }
}

}  // namespace
}  // namespace crown
