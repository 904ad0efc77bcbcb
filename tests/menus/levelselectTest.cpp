// The battle ground's level selection: which covers a store shows, that a cover is the only thing a tap on a
// locked level reaches and that nothing else opens it, the load of an open level (pressed, half a second, the
// banner hidden and a video advert), one load however often the button is tapped, the duel button with and
// without the duel in the build, and the world-and-level lock keys with the menu that reads them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "menuTestSupport.h"
#include "menus/LevelSelectScript.h"
#include "menus/LockLevel.h"
#include "menus/MenuLevelLock.h"
#include "menus/levelselectmanager.h"
#include "navigation/nowLoading.h"
#include "platform/ads/simulatedAdServices.h"
#include "platform/core/entity.h"
#include "platform/physics/physics.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/render/camera.h"

namespace crown {
namespace {

using test::AssetsWithBuild;
using test::menuFrameSeconds;
using test::MenuWorld;

constexpr int levels = MenuLevelLock::levelCount;
// The expected wait, in seconds, between the release of a tap and the scene change; the timing
// checks below and the long frame are built on it.
constexpr double loadSeconds = 0.5;

// Pads to two digits: level 5 gives MenuButton_05, level 17 gives MenuButton_17.
std::string buttonOf(int level) {
    return (level < 10 ? "MenuButton_0" : "MenuButton_") + std::to_string(level);
}

// The entity's name, written without padding, as in "Lock 5". Its id is another string, "lock5",
// which is what coverShown looks up.
std::string coverOf(int level) {
    return "Lock " + std::to_string(level);
}

// The build with the seventeen levels and the duel's start menu, as markers where they are not there yet.
std::vector<std::string> laterScenes() {
    std::vector<std::string> scenes{"Start Menu"};
    for (int level = 1; level <= levels; ++level) scenes.push_back("scene" + std::to_string(level));
    return scenes;
}

// Built on first use and then shared by the tests, so the build with its eighteen extra scene
// names is set up once per process. Being static, it also outlives the worlds that read from its
// root.
const AssetsWithBuild& assetsWithLevels() {
    static const AssetsWithBuild assets(laterScenes());
    return assets;
}

// Which levels have been won ("SavedLevel" N = 1, or another value where a case says so).
using Saved = std::map<int, int>;

class LevelSelect : public ::testing::Test {
protected:
    // The default argument lets gtest create the fixture without parameters, while a derived
    // fixture can hand in a different build.
    explicit LevelSelect(const std::string& assetsRoot = assetsWithLevels().root) : m(assetsRoot) {}

    // The store has to be filled before the scene loads, because the menu copies the values when
    // it opens. Writing them afterwards would leave the covers as they were.
    void open(const Saved& saved = {}) {
        for (auto [level, value] : saved) m.world.prefs().setInt("SavedLevel" + std::to_string(level), value);
        m.loadScene("levelselect");
        m.runFrames(2);
    }
    // A mouse tap (down, then up the next frame) at the point; returns the time of the release.
    double tapAt(Vec2 point) {
        m.tapPoint(point);
        m.runFrames(2);
        return m.world.time.time;
    }
    double tap(std::string_view name) { return tapAt(m.screenPointOf(name)); }
    // Looks the cover up by id because that also finds an inactive entity; a hidden cover must
    // give false here, not a failed lookup.
    bool coverShown(int level) { return m.entityById("lock" + std::to_string(level)).activeSelf(); }
    // What the tap ray meets at a screen point, or null.
    Entity* hitAt(Vec2 point) {
        Ray ray = m.world.mainCamera()->screenPointToRay(point);
        RaycastHit hit;
        // The hit is read only when the ray met something within 1000 units; otherwise its entity
        // says nothing about this point.
        return m.world.raycast(ray, 1000, hit) ? hit.entity : nullptr;
    }
    Vec2 screenPoint(Vec3 p) {
        const Vec3 s = m.world.mainCamera()->worldToScreenPoint(p);
        return {s.x, s.y};
    }
    // Points just inside the outline of a button as the camera sees it: its middle, its corners and the middles
    // of its sides.
    std::vector<Vec2> pointsOver(std::string_view button) {
        Vec3 lo, hi;
        m.entity(button).get<BoxCollider>()->worldBounds(lo, hi);
        // The inset keeps the outer points off the exact edge, where rounding could make the ray
        // miss. With x bounds of 0 and 6, fx of 0, 0.5 and 1 give 0.02, 3 and 5.98. Using the top
        // of the bounds places the points on the face turned to the camera.
        const float inset = 0.02f, top = hi.y;
        std::vector<Vec2> points;
        for (float fx : {0.0f, 0.5f, 1.0f})
            for (float fz : {0.0f, 0.5f, 1.0f}) {
                const float x = lo.x + inset + fx * (hi.x - lo.x - 2 * inset);
                const float z = lo.z + inset + fz * (hi.z - lo.z - 2 * inset);
                points.push_back(screenPoint({x, top, z}));
            }
        return points;
    }

    MenuWorld m;
};

// ---- The covers a store shows -------------------------------------------------------------------------------

struct CoverCase {
    const char* what;
    Saved saved;
    std::vector<int> open;  // the levels from 2 on whose cover is hidden
};

// gtest finds this by argument lookup and prints the description for a failing case instead of the
// raw bytes of the struct.
void PrintTo(const CoverCase& c, std::ostream* out) {
    *out << c.what;
}

// LevelSelect is already a gtest Test, so only the parameter interface is added; deriving from
// TestWithParam as well would bring in a second Test base.
class LevelSelectCovers : public LevelSelect, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(LevelSelectCovers, HideTheCoverOfEachLevelWhoseLevelBeforeHasBeenWon) {
    const CoverCase& c = GetParam();
    open(c.saved);
    MenuLevelLock* lock = m.world.findComponent<MenuLevelLock>();
    ASSERT_NE(lock, nullptr);
    // Checks the raw copies, not just whether a level counts as won: a missing key reads as 0, and
    // a stored 2 or -1 must come through unchanged.
    for (int n = 1; n <= levels; ++n) {
        const auto saved = c.saved.find(n);
        EXPECT_EQ(lock->levelReached(n), saved == c.saved.end() ? 0 : saved->second)
            << "levelReached" << n << " copies SavedLevel" << n;
    }
    // Starts at 2 because level 1 has no cover. The entity and the static record are compared with
    // the same expectation, so the report cannot drift from what the menu shows.
    for (int level = 2; level <= levels; ++level) {
        const bool open = std::find(c.open.begin(), c.open.end(), level) != c.open.end();
        EXPECT_EQ(coverShown(level), !open) << "level " << level;
        EXPECT_EQ(MenuLevelLock::lastShown.cover[level], !open) << "the report's record of level " << level;
    }
}

std::vector<int> allFromTwo() {
    std::vector<int> all;
    for (int level = 2; level <= levels; ++level) all.push_back(level);
    return all;
}

// A run of wins opens one level more than it contains: allWonUpTo(3) stores 1 for levels 1, 2 and
// 3, which hides the covers of 2, 3 and 4.
Saved allWonUpTo(int last) {
    Saved saved;
    for (int level = 1; level <= last; ++level) saved[level] = 1;
    return saved;
}

INSTANTIATE_TEST_SUITE_P(Stores, LevelSelectCovers,
                         ::testing::Values(CoverCase{"a fresh store: every cover from level 2 shown", {}, {}},
                                           CoverCase{"level 1 won", {{1, 1}}, {2}},
                                           // Level 5 itself would need level 4 won.
                                           CoverCase{"only SavedLevel5", {{5, 1}}, {6}},
                                           CoverCase{"levels 1 to 3 won", allWonUpTo(3), {2, 3, 4}},
                                           CoverCase{"every level won", allWonUpTo(levels), allFromTwo()},
                                           CoverCase{
                                               "only the last level won: there is no level after it", {{17, 1}}, {}},
                                           CoverCase{"a value other than 1 opens nothing", {{3, 2}, {7, -1}}, {}}));

TEST_F(LevelSelect, TheCoversAreReadFromTheStoreEachTimeTheSceneIsEntered) {
    open();
    EXPECT_TRUE(coverShown(2));
    // Changes the store while the menu is open. The cover must stay through the next frames and go
    // only after the scene has been loaded again.
    m.world.prefs().setInt("SavedLevel1", 1);
    m.runFrames(2);
    EXPECT_TRUE(coverShown(2)) << "the copies are taken when the menu opens";
    m.loadScene("levelselect");
    m.runFrames(2);
    EXPECT_FALSE(coverShown(2));
}

// A won level whose cover still shows (its level before has not been won) keeps to its padlock.
TEST_F(LevelSelect, AWonLevelShowsItsSealUnlessItIsStillCovered) {
    open({{1, 1}, {2, 1}, {5, 1}, {9, 3}});
    for (int level = 1; level <= levels; ++level) {
        // Level 1 has no cover and level 2 is opened by the win in 1, so both show a seal. Level 5
        // is won but covered because 4 is not, level 9 holds 3 instead of 1, and level 3 is open
        // but not won.
        const bool sealed = level == 1 || level == 2;
        EXPECT_EQ(m.entityById("won" + std::to_string(level)).activeSelf(), sealed) << "level " << level;
    }
}

// ---- A locked level cannot be reached ----------------------------------------------------------------------

TEST_F(LevelSelect, EveryCoverLiesInFrontOfItsWholeButton) {
    open();
    for (int level = 2; level <= levels; ++level) {
        SCOPED_TRACE(level);
        // All nine points must meet the cover first. A cover that was too small or lay behind its
        // button would leave a spot where a tap reaches the locked button.
        for (Vec2 point : pointsOver(buttonOf(level))) {
            Entity* hit = hitAt(point);
            ASSERT_NE(hit, nullptr);
            EXPECT_EQ(hit->name(), coverOf(level));
        }
    }
}

TEST_F(LevelSelect, TapsAndTouchesAnywhereOnALockedLevelLoadNothing) {
    open({{1, 1}});  // level 2 open, 3 locked
    for (Vec2 point : pointsOver(buttonOf(3))) {
        // Mouse and touch are tried at the same point, since a guard on one kind of input would
        // not prove the other. Two frames follow each, so that press and release are both handled.
        tapAt(point);
        m.input.touchAt(point);
        m.runFrames(2);
    }
    EXPECT_FALSE(nowLoading::canFade);
    // The height is what shows a press: 0.3 is the button at rest, and a pressed one drops to
    // 0.001.
    EXPECT_EQ(m.entity(buttonOf(3)).localScale(), (Vec3{6.8f, 0.3f, 2.2f})) << "the button is not pressed";
    EXPECT_FALSE(m.runUntilSceneChange(1));
    EXPECT_TRUE(m.adverts.empty());
}

TEST_F(LevelSelect, NoKeyOpensALevel) {
    open();
    // Walks the enum by number, so it relies on the keys from A up to Count having consecutive
    // values. A key added before Count is covered without a change here.
    for (int k = static_cast<int>(Key::A); k < static_cast<int>(Key::Count); ++k) {
        if (static_cast<Key>(k) == Key::Escape) continue;
        m.input.press(static_cast<Key>(k));
        m.runFrames(1);
    }
    EXPECT_FALSE(nowLoading::canFade);
    EXPECT_FALSE(m.runUntilSceneChange(1));
}

// The cover is not the only guard: a locked level's button refuses a tap that reaches it.
TEST_F(LevelSelect, ALockedLevelsButtonRefusesATapThatReachesItWithItsCoverGone) {
    // With only level 5 won, level 6 is open and level 5 itself stays locked, as level 4 is not
    // won. Removing both covers leaves the button's own check as the sole difference between the
    // two taps.
    open({{5, 1}});
    m.entityById("lock5").setActive(false);
    m.entityById("lock6").setActive(false);  // open by the store
    tap(buttonOf(5));
    EXPECT_FALSE(nowLoading::canFade);
    EXPECT_EQ(m.entity(buttonOf(5)).localScale(), (Vec3{6.8f, 0.3f, 2.2f}));
    EXPECT_FALSE(m.runUntilSceneChange(1));
    // The counterpart to the refused tap: the same gesture on an open level must load, which shows
    // that the first tap did reach a button.
    tap(buttonOf(6));
    ASSERT_TRUE(m.runUntilSceneChange(1));
    EXPECT_EQ(m.sceneName(), "scene6");
}

// ---- Loading an open level ---------------------------------------------------------------------------------

struct LoadCase {
    const char* button;
    const char* scene;
};

void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << c.button;
}

class LevelSelectLoad : public LevelSelect, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LevelSelectLoad, PressesTheButtonAndLoadsItsLevelHalfASecondLaterRightAfterTheAdverts) {
    const LoadCase& c = GetParam();
    open(allWonUpTo(levels));
    Entity& button = m.entity(c.button);
    // Taken before the tap, in world scale. The press flattens the local height, and the card's
    // width and depth must not change with it.
    const Vec3 footprint = button.lossyScale();
    const double tapped = tap(c.button);
    EXPECT_EQ(button.localScale(), (Vec3{6.8f, 0.001f, 2.2f})) << "the pressed look";
    EXPECT_NEAR(button.lossyScale().x, footprint.x, 1e-4) << "pressing keeps the card's size";
    EXPECT_NEAR(button.lossyScale().z, footprint.z, 1e-4);
    EXPECT_TRUE(nowLoading::canFade);
    EXPECT_TRUE(m.adverts.empty()) << "the adverts wait for the load";
    ASSERT_TRUE(m.runUntilSceneChange(1));
    EXPECT_EQ(m.sceneName(), c.scene);
    // Half a frame of tolerance pins the change to the one frame that lies half a second after the
    // release; a load one frame early or late fails.
    EXPECT_NEAR(m.lastChangeTime(), tapped + loadSeconds, menuFrameSeconds / 2);
    ASSERT_EQ(m.adverts.size(), 2u);
    // The order matters: the banner is hidden before the video advert is asked for, and both calls
    // still belong to the level selection, not to the level being loaded.
    EXPECT_EQ(m.adverts[0].operation, "BannerGizle");
    EXPECT_EQ(m.adverts[1].operation, "ShowReelAd");
    for (const auto& call : m.adverts) {
        EXPECT_EQ(call.scene, "levelselect");
        EXPECT_NEAR(call.time, m.lastChangeTime(), menuFrameSeconds * 1.5)
            << call.operation << " right before the load";
    }
}

// The first and last level, and the step from 9 to 10 where the button's name stops being padded
// while the scene's name never is.
INSTANTIATE_TEST_SUITE_P(Buttons, LevelSelectLoad,
                         ::testing::Values(LoadCase{"MenuButton_01", "scene1"}, LoadCase{"MenuButton_09", "scene9"},
                                           LoadCase{"MenuButton_10", "scene10"}, LoadCase{"MenuButton_17", "scene17"}));

TEST_F(LevelSelect, ButtonNamesCarryTwoDigitsAndScenesNone) {
    EXPECT_EQ(levelselectmanager::levelOfButton("MenuButton_05"), 5);
    EXPECT_EQ(levelselectmanager::levelOfButton("MenuButton_17"), 17);
    EXPECT_EQ(levelselectmanager::sceneOfLevel(5), "scene5");
    // Zero means no level button. The names cover missing padding, both sides of the range 1 to
    // 17, a letter in place of a digit, a digit too many, and texts of another form.
    for (const char* name : {"MenuButton_5", "MenuButton_00", "MenuButton_18", "MenuButton_1x", "MenuButton_005",
                             "Lock 5", "multiplayer", ""})
        EXPECT_EQ(levelselectmanager::levelOfButton(name), 0) << name;
}

TEST_F(LevelSelect, ATapBesideTheButtonsDoesNothing) {
    open(allWonUpTo(levels));
    tap("Hint");
    tap("TitleText");
    tapAt({2, 2});
    EXPECT_FALSE(nowLoading::canFade);
    EXPECT_FALSE(m.runUntilSceneChange(1));
}

// ---- One load, however often it is tapped ------------------------------------------------------------------

// A long frame (a hitch, a phone waking) lets every pending load finish in the same frame: the last one asked
// for would win, and each would call its adverts.
TEST_F(LevelSelect, TapsDuringTheWaitStartNoFurtherLoad) {
    open(allWonUpTo(3));
    tap(buttonOf(1));
    tap(buttonOf(1));
    // Read before the tap on level 2, so that the comparison afterwards shows whether the later
    // tap pressed the button.
    const Vec3 authored = m.entity(buttonOf(2)).localScale();
    tap(buttonOf(2));
    tap("multiplayer");
    EXPECT_EQ(m.entity(buttonOf(2)).localScale(), authored) << "a later tap presses nothing";
    EXPECT_TRUE(m.adverts.empty()) << "not even the duel's advert at its tap";
    // A single frame of one second, twice the wait, makes any load still pending fall due
    // together. Had the later taps started their own, the final scene or the advert counts would
    // show it.
    m.world.runFrame(2 * loadSeconds);
    m.runFrames(1);
    EXPECT_EQ(m.sceneName(), "scene1") << "the first tap's level";
    // Two changes in all: the load of the level selection itself and the one to scene1.
    ASSERT_EQ(m.world.sceneChanges().size(), 2u);
    EXPECT_EQ(m.callsOf("BannerGizle"), 1);
    EXPECT_EQ(m.callsOf("ShowReelAd"), 1);
}

// ---- The duel ----------------------------------------------------------------------------------------------

TEST_F(LevelSelect, TheDuelButtonShowsAnAdvertAtOnceAndAnotherBeforeTheLoadOfTheStartMenu) {
    open();
    const double tapped = tap("multiplayer");
    ASSERT_EQ(m.adverts.size(), 1u);
    EXPECT_EQ(m.adverts[0].operation, "ShowReelAd");
    ASSERT_TRUE(m.runUntilSceneChange(1));
    EXPECT_EQ(m.sceneName(), "Start Menu");
    EXPECT_NEAR(m.lastChangeTime(), tapped + loadSeconds, menuFrameSeconds / 2);
    // One advert from the tap plus the two before the load, hence three calls, of which two are
    // video adverts.
    ASSERT_EQ(m.adverts.size(), 3u);
    EXPECT_EQ(m.adverts[1].operation, "BannerGizle");
    EXPECT_EQ(m.adverts[2].operation, "ShowReelAd");
    EXPECT_EQ(m.callsOf("ShowReelAd"), 2);
}

// Until the duel is in the build: the engine's one log line, and the menu goes on as it was.
class LevelSelectWithoutDuel : public LevelSelect {
protected:
    // withoutDuel is static and so can be called here, before the base class and its world exist.
    LevelSelectWithoutDuel() : LevelSelect(withoutDuel().root) {}
    static const AssetsWithBuild& withoutDuel() {
        // The first list adds scene1, so a level can still be loaded at the end of the test; the
        // second names the scene that has to be missing.
        static const AssetsWithBuild assets({"scene1"}, {"Start Menu"});
        return assets;
    }
};

TEST_F(LevelSelectWithoutDuel, TheDuelButtonLogsOneLineAndTheMenuGoesOn) {
    m.loadScene("splash");  // the advert component, and the menus' banner, come from the splash
    ASSERT_TRUE(m.runUntilSceneChange(4));
    m.loadScene("levelselect");
    m.runSeconds(4);
    auto& ads = dynamic_cast<SimulatedAdServices&>(m.world.ads());
    ASSERT_TRUE(ads.bannerOnScreen());
    // Splash and banner have already made calls of their own, so the test compares with this count
    // instead of expecting an empty list.
    const size_t calls = m.adverts.size();
    Entity& button = m.entity("multiplayer");
    const Vec3 authored = button.localScale();
    tap("multiplayer");
    // The second tap falls within the half second of the first and must be ignored, which is why a
    // single log line is expected after two taps.
    tap("multiplayer");
    m.runSeconds(1);
    EXPECT_EQ(m.log.count("Scene \"Start Menu\" is not in the build; staying in \"levelselect\""), 1);
    EXPECT_EQ(m.sceneName(), "levelselect");
    EXPECT_EQ(m.adverts.size(), calls) << "a refused load leaves the adverts as they were";
    EXPECT_TRUE(ads.bannerOnScreen());
    EXPECT_EQ(button.localScale(), authored) << "the button comes back up";
    EXPECT_FALSE(nowLoading::canFade) << "the screen is not left covered";

    // A refused load must also free the menu for the next tap. If the state that blocks further
    // taps stayed set, this level would not load.
    const double tapped = tap(buttonOf(1));
    ASSERT_TRUE(m.runUntilSceneChange(1)) << "the menu still loads a level";
    EXPECT_EQ(m.sceneName(), "scene1");
    EXPECT_NEAR(m.lastChangeTime(), tapped + loadSeconds, menuFrameSeconds / 2);
}

// ---- The way back ------------------------------------------------------------------------------------------

TEST_F(LevelSelect, TheBackButtonReturnsToTheMainMenuHalfASecondLater) {
    open();
    const double tapped = tap("BackButton");
    EXPECT_TRUE(nowLoading::canFade);
    ASSERT_TRUE(m.runUntilSceneChange(1));
    EXPECT_EQ(m.sceneName(), "menu");
    EXPECT_NEAR(m.lastChangeTime(), tapped + loadSeconds, menuFrameSeconds / 2);
    // Unlike the way into a level, the way back hides no banner and shows no video.
    EXPECT_TRUE(m.adverts.empty());
}

// ---- The world-and-level locks -----------------------------------------------------------------------------

constexpr const char* lockKeysScene = R"({"entities": [{"name": "Locks", "components": [{"type": "LockLevel"}]}]})";

TEST(LockLevelKeys, CreatesEveryMissingKeyShutAndKeepsTheOnesThere) {
    MenuWorld m;
    PreferenceStore& prefs = m.world.prefs();
    // Values written beforehand at the first and last key of the grid, and a 5 in between, show
    // that creating the missing keys overwrites nothing, not even an unusual value.
    prefs.setInt("scene1:2", 1);
    prefs.setInt("scene4:20", 1);
    prefs.setInt("scene2:7", 5);
    m.loadText(lockKeysScene);
    m.runFrames(1);
    EXPECT_EQ(LockLevel::worlds, 4);
    EXPECT_EQ(LockLevel::levels, 20);
    // Four worlds with levels 2 to 20 make 76 keys. Level 1 has none, so scene1:1 is among the
    // names that must stay absent below.
    for (int w = 1; w <= 4; ++w)
        for (int l = 2; l <= 20; ++l) {
            const std::string key = "scene" + std::to_string(w) + ":" + std::to_string(l);
            EXPECT_TRUE(prefs.hasKey(key)) << key;
        }
    EXPECT_EQ(prefs.getInt("scene1:2"), 1);
    EXPECT_EQ(prefs.getInt("scene4:20"), 1);
    EXPECT_EQ(prefs.getInt("scene2:7"), 5);
    EXPECT_EQ(prefs.getInt("scene1:3"), 0);
    EXPECT_EQ(prefs.getInt("scene3:11"), 0);
    for (const char* outside : {"scene1:1", "scene5:2", "scene1:21", "scene0:2"})
        EXPECT_FALSE(prefs.hasKey(outside)) << outside;
}

std::string worldLevelsScene() {
    std::string entities = R"({"name": "Select", "components": [{"type": "LevelSelectScript"}]})";
    // The raw strings are split around the number; for 2 the piece added is an entity named lock2.
    // The leading comma is always right because the Select entity comes first.
    for (int l = 2; l <= 20; ++l) entities += R"(, {"name": "lock)" + std::to_string(l) + R"("})";
    return R"({"entities": [)" + entities + "]}";
}

TEST(LevelSelectScriptLocks, HidesTheLockOfEachOpenLevelOfTheFirstWorldAndLogsIt) {
    MenuWorld m;
    PreferenceStore& prefs = m.world.prefs();
    prefs.setInt("scene1:3", 1);
    prefs.setInt("scene1:20", 1);
    prefs.setInt("scene1:5", 2);
    prefs.setInt("scene2:4", 1);  // another world
    m.loadText(worldLevelsScene());
    for (int l = 2; l <= 20; ++l) {
        const bool open = l == 3 || l == 20;
        // find returns null for a hidden entity, so a null result means the lock is gone. The
        // value 2 at scene1:5 and the win in scene2:4 must both leave their locks standing.
        EXPECT_EQ(m.world.find("lock" + std::to_string(l)) != nullptr, !open) << "lock" << l;
    }
    EXPECT_EQ(m.log.count("Unlocked"), 2);
}

TEST(LevelSelectScriptLocks, SelectlevelShowsAnAdvertAndLoadsTheNamedScene) {
    const AssetsWithBuild assets({"scene1:3"});
    MenuWorld m(assets.root);
    m.loadText(worldLevelsScene());
    // The argument is the part after "scene": "1:3" asks for scene1:3, the one scene added to this
    // build.
    m.world.findComponent<LevelSelectScript>()->Selectlevel("1:3");
    EXPECT_EQ(m.callsOf("ShowReelAd"), 1);
    m.runFrames(1);
    EXPECT_EQ(m.sceneName(), "scene1:3");

    // A second world on the standard build, which lacks scene2:9. The request is logged and
    // dropped, and the advert must not be shown for a load that will not happen.
    MenuWorld bare;
    bare.loadText(worldLevelsScene());
    bare.world.findComponent<LevelSelectScript>()->Selectlevel("2:9");
    bare.runFrames(1);
    EXPECT_EQ(bare.log.count("Scene \"scene2:9\" is not in the build; staying in \"\""), 1);
    EXPECT_TRUE(bare.adverts.empty()) << "a refused load leaves the adverts as they were";
}

}  // namespace
}  // namespace crown
