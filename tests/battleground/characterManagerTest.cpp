// The player's side of a battle: the troop list and values a level sets, deployment by tap and by drag,
// income, the bomb, the selection rectangle, the deselect key and the unit buttons. Input goes through the
// frame's input snapshot, as a device would give it.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "battleground/Character.h"
#include "battleground/CharacterManager.h"
#include "battleground/Manager.h"
#include "battleground/Mobile.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/scene/checker.h"
#include "platform/scene/sceneLoader.h"
#include "platform/ui/immediateGui.h"
#include "platform/ui/uiComponents.h"
#include "platform/ui/uiSystem.h"
#include "soldierTestSupport.h"

namespace crown {
namespace {

using test::BattleWorld;
using test::PrintTo;

std::string issuesText(const std::vector<LoadIssue>& issues) {
    std::string out;
    for (auto& i : issues) out += i.text() + "\n";
    return out;
}

// Pointer gestures and keys played into the next frames, one step a frame.
class PointerScript final : public InputSource {
public:
    enum class Kind { press, hold, release, key, idle };
    // One frame's worth of input. The key matters only for Kind::key and the touch flag only for
    // press, hold and release; the position is applied whatever the kind.
    struct Step {
        Kind kind;
        Vec2 at;
        bool touch;
        Key key;
    };

    // The calls from here to move() only queue a step. Nothing reaches the game until frames run,
    // so a test has to call play() on its field before it looks at the result.
    void press(Vec2 at, bool touch = false) { steps.push_back({Kind::press, at, touch, Key::None}); }
    void hold(Vec2 at, bool touch = false) { steps.push_back({Kind::hold, at, touch, Key::None}); }
    void release(Vec2 at, bool touch = false) { steps.push_back({Kind::release, at, touch, Key::None}); }
    // Takes the pointer position of the last step already played, not of the last one queued. A
    // key queued behind an unplayed move would therefore send the pointer back to where it was
    // before that move.
    void key(Key k) { steps.push_back({Kind::key, last, false, k}); }
    // The mouse moves there with no button held.
    void move(Vec2 at) { steps.push_back({Kind::idle, at, false, Key::None}); }
    bool done() const { return steps.empty(); }

    // Takes one step off the queue for each call, so a press and its release land in different
    // frames. With an empty queue it leaves the snapshot exactly as it was handed in.
    void fill(InputState& s, World&) override {
        if (steps.empty()) return;
        // Copied rather than referenced, because pop_front() destroys the element before its
        // values are used.
        const Step st = steps.front();
        steps.pop_front();
        s.mousePosition = last = st.at;
        // Cleared before the switch, so a touch from an earlier step cannot linger; a mouse step
        // or a key leaves the list empty.
        s.touches.clear();
        const int left = mouseLeft;
        switch (st.kind) {
            case Kind::press:
                // A press is down and held in the same frame, and the release later clears held
                // again. Code that reads either flag sees the button go down at once.
                s.mouseDown[left] = s.mouseHeld[left] = true;
                // A finger drives the mouse fields too, and adds one touch with the id 0 in its
                // Began, Moved or Ended phase. Code that reads the mouse and code that reads
                // touches thus follow the same gesture.
                if (st.touch) s.touches.push_back({0, st.at, {}, TouchPhase::Began});
                break;
            case Kind::hold:
                s.mouseHeld[left] = true;
                if (st.touch) s.touches.push_back({0, st.at, {}, TouchPhase::Moved});
                break;
            case Kind::release:
                s.mouseUp[left] = true;
                s.mouseHeld[left] = false;
                if (st.touch) s.touches.push_back({0, st.at, {}, TouchPhase::Ended});
                break;
            case Kind::key:
                s.keysDown.set(static_cast<size_t>(st.key));
                break;
            case Kind::idle:
                break;
        }
    }

private:
    std::deque<Step> steps;
    // The middle of a 1280 by 720 screen, used as the position of a key step played before the
    // pointer has been anywhere.
    Vec2 last{640, 360};
};

struct FieldOptions {
    bool phone = false;  // an entity named "Mobile" with its component
    bool mobileDragInput = false;
    bool shop = false;  // an entity named "Unit shop"
    // One troop is made for each price, and the soldiers repeat after three. The defaults give a
    // swordsman for 100, an archer for 150 and a heavy for 250, the numbers behind the gold sums
    // in the tests below.
    std::vector<int> prices{100, 150, 250};
    bool selectionModeLeftOn = false;  // the level before was left in selection mode
};

// A battle field seen from above and behind the player's side, with the match screen's named widgets and the
// entity "Manager" carrying the CharacterManager under test.
class DeployField {
public:
    // The order matters: the static switches are reset, the ground, camera, widgets and named
    // entities are made, and the manager comes last, so that what it looks up by name is there
    // when it wakes. One frame then runs its first tick. A test that wants another purse must set
    // the gold after this constructor, because that tick puts in the starting gold.
    explicit DeployField(FieldOptions options = {}) {
        World& w = b.world;
        w.setInputSource(&input);
        // Static members outlive a world, so what an earlier test left in them has to be
        // overwritten before the manager wakes.
        Mobile::deployMode = true;
        Mobile::camEnabled = true;
        CharacterManager::selectionMode = options.selectionModeLeftOn;
        b.ground(200, {}, true);
        b.camera({0, 40, -30}, {0, 0, 0});
        buildScreen();
        Entity* t = w.createEntity("target");
        t->add<MeshRenderer>()->mesh = "disc";
        Entity* range = w.createEntity("Bomb range");
        range->add<SpotLight>();
        if (options.phone) w.createEntity("Mobile")->add<Mobile>();
        if (options.shop) w.createEntity("Unit shop");

        Entity* m = w.createEntity("Manager");
        // Added with false so that it does not wake yet: the troops, templates and ranges below
        // are filled in first, and wakeComponent() then starts it with them in place, as a loaded
        // level would.
        manager = static_cast<CharacterManager*>(m->addComponent(classOf<CharacterManager>(), false));
        const char* soldiers[] = {"battleground/swordsman_player", "battleground/archer_player",
                                  "battleground/heavy_player"};
        for (size_t i = 0; i < options.prices.size(); ++i) {
            Troop t;
            t.deployableTroops.name = soldiers[i % 3];
            t.troopCosts = options.prices[i];
            t.buttonImage = "button_small";
            manager->troops.push_back(t);
        }
        manager->button.name = "battleground/ui/unitButton";
        manager->newUnitEffect.name = "battleground/ui/newUnitEffect";
        manager->bombExplosion.name = "battleground/ui/bombExplosion";
        manager->mobileDragInput = options.mobileDragInput;
        manager->BombRange = 20;
        w.wakeComponent(manager);
        b.runFrames(1);  // the first tick
    }

    // The screen point of a point of the field.
    Vec2 screenOf(Vec3 p) {
        // The result also has a third component, which a pointer position has no use for. Since
        // the point is projected through the camera, a tap at screenOf(p) hits p only if nothing
        // stands in front of it.
        Vec3 s = b.world.mainCamera()->worldToScreenPoint(p);
        return {s.x, s.y};
    }
    // Each frame consumes one step, so this returns right after the frame that played the last
    // one. With nothing queued it runs no frame at all.
    void play() {
        while (!input.done()) b.runFrames(1);
    }
    // Takes two frames, one for the press and one for the release, both at the same point, so it
    // never counts as a drag across the field.
    void tap(Vec2 at, bool touch = false) {
        input.press(at, touch);
        input.release(at, touch);
        play();
    }
    // Counts by tag, so a knight that a test has placed itself would be counted together with the
    // deployed ones.
    int soldierCount() { return static_cast<int>(b.world.findAllWithTag("Knight").size()); }
    Entity* named(const std::string& name) { return b.world.find(name); }
    // Shown: active with its parents (find sees active entities only, so hidden ones are kept here).
    bool shown(Entity* e) { return e && e->activeInHierarchy(); }

    BattleWorld b;
    PointerScript input;
    CharacterManager* manager = nullptr;
    Entity* goldWarning = nullptr;
    Entity* addedGold = nullptr;
    Entity* bombButton = nullptr;
    Entity* loadingBar = nullptr;
    Entity* selectButton = nullptr;
    // A widget over the field that takes the pointer, in the screen's top-right corner.
    Vec2 overPanel{1200, 650};

private:
    // Both anchors are the same point, so sizeDelta is the widget's size itself, and the pivot
    // says which of its points sits on the anchor. The pivot {1, 1} at the anchor {1, 1} puts a
    // widget inside the top-right corner.
    Entity* widget(Entity* parent, const std::string& name, Vec2 anchor, Vec2 size, Vec2 pivot) {
        Entity* e = b.world.createEntity(name);
        e->setParent(parent, false);
        auto* r = e->add<UiRect>();
        r->anchorMin = r->anchorMax = anchor;
        r->pivot = pivot;
        r->sizeDelta = size;
        return e;
    }
    void buildScreen() {
        Entity* canvas = b.world.createEntity("Game panel");
        canvas->add<Canvas>();
        widget(canvas, "Character buttons", {0, 0}, {1280, 190}, {0, 0})->get<UiRect>()->anchorMax = {1, 0};
        Entity* panel = widget(canvas, "Side panel", {1, 1}, {200, 200}, {1, 1});
        // The panel needs the image: an empty rectangle would draw nothing and give the pointer
        // nothing to land on.
        panel->add<UiImage>();
        widget(canvas, "gold text", {0, 1}, {300, 40}, {0, 1})->add<UiText>();
        addedGold = widget(canvas, "added gold text", {0, 1}, {100, 40}, {0, 1});
        addedGold->add<UiText>()->text = "+100";
        goldWarning = widget(canvas, "gold warning", {0.5f, 0.5f}, {300, 60}, {0.5f, 0.5f});
        goldWarning->add<UiText>()->text = "Not enough gold";
        loadingBar = widget(canvas, "Loading bar", {0, 1}, {200, 20}, {0, 1});
        loadingBar->add<UiImage>()->fillMethod = UiFillMethod::horizontal;
        bombButton = widget(canvas, "Bomb button", {0, 1}, {80, 80}, {0, 1});
        bombButton->add<UiImage>();
        bombButton->add<UiButton>();
        selectButton = widget(canvas, "Character selection button", {0, 1}, {80, 80}, {0, 1});
        selectButton->add<UiImage>();
        selectButton->add<UiButton>();
    }
};

// ---- Fields a level sets ----------------------------------------------------------------------------------

TEST(CharacterManagerFields, ALevelSetsTroopsAndValues) {
    BattleWorld b;
    // The second troop leaves out its buttonImage on purpose: the field must then stay empty and
    // not take over the image of the troop before it.
    const std::string text = R"({"entities": [{"id": "m", "name": "Manager", "components": [
        {"type": "CharacterManager", "fields": {
            "troops": [{"deployableTroops": "battleground/swordsman_player", "troopCosts": 100,
                        "buttonImage": "unit_swordsman"},
                       {"deployableTroops": "battleground/archer_player", "troopCosts": 150}],
            "rectangleStyle": {"color": [0, 1, 0, 1], "borderWidth": 3},
            "BombRange": 24, "bombLoadingSpeed": 0.1, "deselectKey": "Q", "dragPreviewSize": 90}}]}]})";
    std::vector<LoadIssue> issues;
    ASSERT_TRUE(loadSceneText(b.world, text, "inline", issues)) << issuesText(issues);
    const CharacterManager* m = b.world.find("Manager")->get<CharacterManager>();
    ASSERT_EQ(m->troops.size(), 2u);
    EXPECT_EQ(m->troops[0].deployableTroops.name, "battleground/swordsman_player");
    EXPECT_EQ(m->troops[0].troopCosts, 100);
    EXPECT_EQ(m->troops[0].buttonImage, "unit_swordsman");
    EXPECT_EQ(m->troops[1].troopCosts, 150);
    EXPECT_TRUE(m->troops[1].buttonImage.empty());
    EXPECT_EQ(m->rectangleStyle.color, Color(0, 1, 0, 1));
    EXPECT_FLOAT_EQ(m->rectangleStyle.borderWidth, 3);
    EXPECT_FLOAT_EQ(m->BombRange, 24);
    EXPECT_FLOAT_EQ(m->bombLoadingSpeed, 0.1f);
    EXPECT_EQ(m->deselectKey, "Q");
    EXPECT_EQ(m->dragPreviewSize, 90);
}

// Loading accepts both mistakes, since a key name and an empty template are still well-formed
// values. Only the component checks that run afterwards report them, first the key and then the
// troop, each with the path of its field.
TEST(CharacterManagerFields, TheCheckerRefusesUnknownKeysAndTroopsWithoutSoldiers) {
    BattleWorld b;
    const std::string text = R"({"entities": [{"id": "m", "name": "Manager", "components": [
        {"type": "CharacterManager", "fields": {"troops": [{"troopCosts": 100}], "deselectKey": "Hyper"}}]}]})";
    std::vector<LoadIssue> issues;
    ASSERT_TRUE(loadSceneText(b.world, text, "inline", issues)) << issuesText(issues);
    runComponentChecks(b.world, "inline", issues);
    ASSERT_EQ(issues.size(), 2u) << issuesText(issues);
    EXPECT_EQ(issues[0].field, "deselectKey");
    EXPECT_EQ(issues[1].field, "troops[0].deployableTroops");
}

// ---- Creation and first tick -------------------------------------------------------------------------------

TEST(CharacterManagerStart, TheFirstTickSetsThePurseCursorAndHidesTheNotices) {
    // A leftover purse from an earlier level, set before the field is built, to show that the
    // first tick replaces it and does not add to it.
    CharacterManager::gold = 3;
    DeployField f;
    EXPECT_EQ(CharacterManager::gold, CharacterManager::startGold);
    EXPECT_EQ(f.b.world.cursor().texture, "cursor_deploy");
    EXPECT_EQ(f.b.world.cursor().hotSpot, Vec2(0, 0));
    EXPECT_FALSE(f.shown(f.goldWarning));
    EXPECT_FALSE(f.shown(f.addedGold));
    EXPECT_FALSE(f.shown(CharacterManager::target.get()));
    // The lookup sees active entities only, so a null result here means hidden, not missing: the
    // constructor of the field did create the marker.
    EXPECT_EQ(f.named("Bomb range"), nullptr) << "the range marker starts hidden";
    ASSERT_NE(f.named("Characters"), nullptr);
    EXPECT_EQ(f.named("gold text")->get<UiText>()->text, "Your Gold: 500");
}

// Drag input survives only where it was asked for and the "Mobile" entity exists. The highlight of
// the chosen button is its opposite in these three cases: it is on wherever dragging ends up off.
TEST(CharacterManagerStart, WithoutAPhonePanelThereIsNoDragInput) {
    struct Case {
        const char* name;
        bool phone;
        bool drag;
        bool expectDrag;
        bool expectHighlight;
    };
    const Case cases[] = {
        {"desktop, drag asked", false, true, false, true},
        {"phone, drag asked", true, true, true, false},
        {"phone, no drag", true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeployField f({c.phone, c.drag});
        EXPECT_EQ(f.manager->mobileDragInput, c.expectDrag);
        EXPECT_EQ(f.manager->highlightSelectedButton, c.expectHighlight);
    }
}

// ---- Deploying by tap ----------------------------------------------------------------------------------------

struct TapCase {
    const char* name;
    int gold;
    bool overInterface;  // the tap lands on a widget over the field
    bool selection;      // selection mode is on
    bool bomb;           // a bomb is being placed
    bool phone;
    bool deployMode;  // the phone's deploy switch
    bool deploys;
    bool warns;
};

class TapDeploy : public ::testing::TestWithParam<TapCase> {};

// The switches are set after the field is built because its constructor turns the deploy mode on
// and the selection mode off. The gold follows last, so that the purse at the tap is the one in
// the table.
TEST_P(TapDeploy, DeploysOnlyOnGroundWithEnoughGoldOutsideTheInterface) {
    const TapCase& c = GetParam();
    DeployField f({.phone = c.phone});
    Mobile::deployMode = c.deployMode;
    if (c.selection) CharacterManager::selectionMode = true;
    if (c.bomb) f.manager->placeBomb();
    CharacterManager::gold = c.gold;
    const Vec3 spot{5, 0, 8};
    f.tap(c.overInterface ? f.overPanel : f.screenOf(spot));
    EXPECT_EQ(f.soldierCount(), c.deploys ? 1 : 0);
    // The first troop is chosen from the start and costs 100: a purse of 500 goes to 400, one of
    // 100 to exactly 0, and one of 99 is left alone.
    EXPECT_EQ(CharacterManager::gold, c.deploys ? c.gold - 100 : c.gold);
    EXPECT_EQ(f.shown(f.goldWarning), c.warns);
    if (c.deploys) {
        Entity* soldier = f.b.world.findWithTag("Knight");
        EXPECT_NEAR(soldier->position().x, spot.x, 0.05f);
        EXPECT_NEAR(soldier->position().z, spot.z, 0.05f);
        EXPECT_EQ(soldier->parent(), f.named("Characters"));
        EXPECT_NE(f.named("New unit effect"), nullptr);
    }
}

// The pair 100 and 99 marks the edge of the price test. The purse of 10 over the interface shows
// the order of the tests: the interface rules the tap out before the price is looked at, so no
// warning appears.
INSTANTIATE_TEST_SUITE_P(
    Cases, TapDeploy,
    ::testing::Values(TapCase{"enough gold", 500, false, false, false, false, true, true, false},
                      TapCase{"exactly the price", 100, false, false, false, false, true, true, false},
                      TapCase{"one short", 99, false, false, false, false, true, false, true},
                      TapCase{"over the interface", 500, true, false, false, false, true, false, false},
                      TapCase{"poor over the interface: no warning", 10, true, false, false, false, true, false, false},
                      TapCase{"selection mode", 500, false, true, false, false, true, false, false},
                      TapCase{"placing a bomb", 500, false, false, true, false, true, false, false},
                      TapCase{"phone in deploy mode", 500, false, false, false, true, true, true, false},
                      TapCase{"phone out of deploy mode", 500, false, false, false, true, false, false, false}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in a parameter's name, so "one
        // short" becomes "one_short". Two case names that differ only in their punctuation would
        // collide.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// The box is 2 high around y = 1, so its top lies at y = 2, where the tap is aimed. The purse
// holds 500, which leaves the surface that was hit as the only reason not to deploy.
TEST(CharacterManagerDeploy, ATapOffTheGroundDeploysNothing) {
    DeployField f;
    Entity* rock = f.b.world.createEntity("Rock");
    rock->setPosition({0, 1, 0});
    rock->add<BoxCollider>()->size = {4, 2, 4};
    f.b.runFrames(1);
    f.tap(f.screenOf({0, 2, 0}));
    EXPECT_EQ(f.soldierCount(), 0);
    EXPECT_EQ(CharacterManager::gold, 500);
}

// Without a phone, choosing a unit starts no drag, so the later tap does the deploying: 500 less
// the heavy's 250 leaves 250.
TEST(CharacterManagerDeploy, TheChosenUnitIsDeployedAtItsPrice) {
    DeployField f;
    f.manager->selectUnit(2);
    f.tap(f.screenOf({0, 0, 5}));
    ASSERT_EQ(f.soldierCount(), 1);
    EXPECT_EQ(CharacterManager::gold, 250);
    EXPECT_EQ(f.b.world.findWithTag("Knight")->name(), "Heavy");
}

// The selection mode is static and passes from one level to the next. If the manager did not clear
// it when it starts, the first tap here would not deploy.
TEST(CharacterManagerDeploy, ALevelLeftInSelectionModeStartsTheNextInDeployMode) {
    DeployField f({.selectionModeLeftOn = true});
    EXPECT_FALSE(CharacterManager::selectionMode);
    f.tap(f.screenOf({0, 0, 5}));
    EXPECT_EQ(f.soldierCount(), 1);
}

// ---- Deploying by drag and drop ---------------------------------------------------------------------------

TEST(CharacterManagerDrag, ADragBeginsOnlyWhenThePurseHoldsThePrice) {
    struct Case {
        const char* name;
        int gold;
        bool bomb;
        bool drags;
    };
    // Unit 1 costs 150, so 150 still starts a drag and 149 does not. A bomb being placed blocks
    // the drag however full the purse is.
    const Case cases[] = {
        {"rich", 500, false, true},
        {"exactly the price", 150, false, true},
        {"one short", 149, false, false},
        {"placing a bomb", 500, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeployField f({.phone = true, .mobileDragInput = true});
        f.manager->addCharacterButtons();
        CharacterManager::gold = c.gold;
        if (c.bomb) f.manager->placeBomb();
        f.manager->selectUnit(1);
        EXPECT_EQ(f.manager->dragging(), c.drags);
        EXPECT_EQ(f.manager->preview() != nullptr, c.drags);
        // The choice is made in all four cases: a refused drag still leaves the unit chosen.
        EXPECT_EQ(f.manager->chosenUnit(), 1);
    }
}

// The price is tested once, when the drag begins, and only taken at the drop. With 20 left by then
// the archer is still deployed and the purse ends at 20 - 150 = -130, so code that reads the gold
// has to cope with a negative value.
TEST(CharacterManagerDrag, ADropOnTheFieldDeploysWithoutAGroundOrGoldTestAndOverTheInterfaceDoesNot) {
    struct Case {
        const char* name;
        bool overInterface;
        bool deploys;
    };
    const Case cases[] = {{"on the field", false, true}, {"on a panel", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeployField f({.phone = true, .mobileDragInput = true});
        f.manager->addCharacterButtons();
        f.manager->selectUnit(1);
        ASSERT_TRUE(f.manager->dragging());
        Entity* preview = f.manager->preview();
        ASSERT_NE(preview, nullptr);
        // Spent between the pick and the drop: the price was tested when the drag began.
        CharacterManager::gold = 20;
        const Vec2 drop = c.overInterface ? f.overPanel : f.screenOf({-6, 0, 4});
        // Two moves before the release: the preview has to follow the finger from the first point
        // to the second, and its centre is then compared with the drop point to within a pixel.
        f.input.hold(f.screenOf({0, 0, -10}), true);
        f.input.hold(drop, true);
        f.play();
        ASSERT_NE(f.manager->preview(), nullptr);
        const ScreenRect at = f.b.world.ui().screenRectOf(*f.manager->preview());
        EXPECT_NEAR(at.center().x, drop.x, 1);
        EXPECT_NEAR(at.center().y, drop.y, 1);
        f.input.release(drop, true);
        f.play();
        EXPECT_FALSE(f.manager->dragging());
        EXPECT_EQ(f.manager->preview(), nullptr) << "the preview goes either way";
        EXPECT_EQ(f.soldierCount(), c.deploys ? 1 : 0);
        EXPECT_EQ(CharacterManager::gold, c.deploys ? 20 - 150 : 20);
    }
}

// ---- Income ------------------------------------------------------------------------------------------------

TEST(CharacterManagerIncome, NothingAccruesAtTimeScaleZero) {
    // Twelve seconds would bring three payments, at 1, 6 and 11 seconds, if the income ran on real
    // time. The single hundred after the scale returns to 1 shows that the first second was not
    // used up during the pause either.
    DeployField f;
    f.b.world.time.timeScale = 0;
    f.b.runSeconds(12);
    EXPECT_EQ(CharacterManager::gold, 500);
    f.b.world.time.timeScale = 1;
    f.b.runSeconds(1.05f);
    EXPECT_EQ(CharacterManager::gold, 600);
}

// Payments fall at 1, 6 and 11 seconds, and each notice lasts 0.7 seconds. The first is therefore
// still up at 1.65 and gone at 1.8, and the marks sit just beside each change to leave room for
// the length of a frame.
TEST(CharacterManagerIncome, AHundredAfterOneSecondThenEveryFiveWithANoticeOfSevenTenths) {
    DeployField f;
    struct Mark {
        float at;  // seconds since the first tick
        int gold;
        bool notice;
    };
    const Mark marks[] = {{0.95f, 500, false}, {1.05f, 600, true}, {1.65f, 600, true}, {1.8f, 600, false},
                          {5.95f, 600, false}, {6.05f, 700, true}, {11.05f, 800, true}};
    float now = 0;
    for (const Mark& m : marks) {
        SCOPED_TRACE(m.at);
        // The marks are counted from the start while runSeconds() takes a span, so the time
        // already played is subtracted.
        f.b.runSeconds(m.at - now);
        now = m.at;
        EXPECT_EQ(CharacterManager::gold, m.gold);
        EXPECT_EQ(f.shown(f.addedGold), m.notice);
    }
}

// The first tap comes at 0 and its warning ends at 2; a restart by the tap at 1.5 would keep it up
// until 3.5. The third tap comes at about 2.4 and must show until 4.4, so the check at 4.2 would
// fail if a wait from the second tap were still pending. Without the income stopped, the hundred
// at 1 second would buy the first unit.
TEST(CharacterManagerIncome, TheGoldWarningIsNotRestartedWhileShown) {
    DeployField f;
    CharacterManager::gold = 0;
    f.manager->cancelInvoke("AddGold");  // no income in the way
    const Vec2 field = f.screenOf({0, 0, 0});
    f.tap(field);
    EXPECT_TRUE(f.shown(f.goldWarning));
    f.b.runSeconds(1.5f);
    f.tap(field);  // a second tap while shown
    EXPECT_TRUE(f.shown(f.goldWarning));
    f.b.runSeconds(0.6f);
    EXPECT_FALSE(f.shown(f.goldWarning)) << "hidden 2 s after the first tap, not the second";
    // A tap once it is gone shows it for its own full 2 s: no wait left from the ignored tap cuts it short.
    f.b.runSeconds(0.3f);
    f.tap(field);
    EXPECT_TRUE(f.shown(f.goldWarning));
    f.b.runSeconds(1.8f);
    EXPECT_TRUE(f.shown(f.goldWarning));
    f.b.runSeconds(0.3f);
    EXPECT_FALSE(f.shown(f.goldWarning));
}

// ---- The bomb --------------------------------------------------------------------------------------------------

TEST(CharacterManagerBomb, ChargesAtItsSpeedAndShowsReadiness) {
    // At 0.5 a second the charge is about half after one second, with some room for whole frames.
    // After 2.2 seconds it would have reached 1.1, so the exact 1 also shows that it stops there.
    // The bar turns from red to cyan and the button opens at the same moment.
    DeployField f;
    f.manager->bombLoadingSpeed = 0.5f;
    f.b.runSeconds(1);
    EXPECT_NEAR(f.manager->bombCharge(), 0.5f, 0.02f);
    EXPECT_EQ(f.loadingBar->get<UiImage>()->color, Color(1, 0, 0, 1));
    EXPECT_NEAR(f.loadingBar->get<UiImage>()->fillAmount, f.manager->bombCharge(), 1e-6f);
    EXPECT_FALSE(f.bombButton->get<UiButton>()->interactable);
    f.b.runSeconds(1.2f);
    EXPECT_FLOAT_EQ(f.manager->bombCharge(), 1);
    EXPECT_EQ(f.loadingBar->get<UiImage>()->color, Color(0, 1, 1, 1));
    EXPECT_TRUE(f.bombButton->get<UiButton>()->interactable);
}

TEST(CharacterManagerBomb, KillsOnlyEnemiesWithinHalfItsRangeWhereverTheTapLands) {
    struct Case {
        const char* name;
        bool onRock;  // the tap hits a rock standing on the field, not the ground
    };
    for (const Case c : {Case{"on the ground", false}, Case{"on a rock", true}}) {
        SCOPED_TRACE(c.name);
        DeployField f;
        Vec3 blast{0, 0, 10};
        if (c.onRock) {
            Entity* rock = f.b.world.createEntity("Rock");
            // The box is 1 high around y = 0.5, so its top lies at y = 1. The explosion has to
            // appear at that height and not on the ground below.
            rock->setPosition({0, 0.5f, 10});
            rock->add<BoxCollider>()->size = {2, 1, 2};
            blast = {0, 1, 10};
        }
        // BombRange 20: a reach of 10 from the hit point.
        test::SoldierParts parts;
        parts.agent = false;
        // The enemies are held by Ref because the dead ones are destroyed, and a Ref then reads as
        // false. From the hit point they stand 6, 9.9 and 11 away. On the rock, 1 higher, the
        // second is at about 9.95, still under 10.
        Ref<Entity> near = &f.b.soldier("Near", "Enemy", {6, 0, 10}, parts).entity();
        Ref<Entity> edge = &f.b.soldier("Edge", "Enemy", {0, 0, 19.9f}, parts).entity();
        Ref<Entity> far = &f.b.soldier("Far", "Enemy", {0, 0, 21}, parts).entity();
        Character& knight = f.b.soldier("Knight", "Knight", {2, 0, 10}, parts);
        f.b.runFrames(1);
        // The kill count is static and carries over from earlier matches, so it starts from 0 here
        // for the count of 2 at the end to mean this blast alone.
        Manager::enemiesKilled = 0;
        f.manager->bombLoadingSpeed = 0;  // the charge stays where the drop leaves it
        // A full charge, so that the reading of 0 after the tap can only come from the drop.
        f.manager->setBombCharge(1);
        f.manager->placeBomb();
        f.tap(f.screenOf(blast));
        EXPECT_FALSE(f.manager->placingBomb());
        EXPECT_FLOAT_EQ(f.manager->bombCharge(), 0);
        EXPECT_EQ(f.named("Bomb range"), nullptr) << "the marker hides";
        Entity* explosion = f.named("Bomb explosion");
        ASSERT_NE(explosion, nullptr);
        EXPECT_NEAR(explosion->position().y, blast.y, 0.05f);
        f.b.runFrames(3);
        EXPECT_FALSE(near) << "inside the reach";
        EXPECT_FALSE(edge) << "inside the reach by a little";
        ASSERT_TRUE(far);
        EXPECT_GT(far->get<Character>()->lives, 0);
        EXPECT_GT(knight.lives, 0) << "the player's soldiers are unharmed";
        EXPECT_EQ(Manager::enemiesKilled, 2);
    }
}

TEST(CharacterManagerBomb, TheRangeMarkerFollowsThePointerHighAboveTheField) {
    // A range other than the field's usual 20, so that the spot angle of 26 can only have been
    // taken from the manager's value while the bomb is being placed.
    DeployField f;
    f.manager->BombRange = 26;
    f.manager->placeBomb();
    // No press is played, only a held and a released pointer, and the marker is still out
    // afterwards. It keeps x and z of the ground point under the pointer but stays at the height
    // of 75.
    f.input.hold(f.screenOf({7, 0, 3}));
    f.input.release(f.screenOf({7, 0, 3}));
    f.play();
    Entity* marker = f.named("Bomb range");
    ASSERT_NE(marker, nullptr);
    EXPECT_NEAR(marker->position().x, 7, 0.05f);
    EXPECT_NEAR(marker->position().y, 75, 1e-4f);
    EXPECT_NEAR(marker->position().z, 3, 0.05f);
    EXPECT_FLOAT_EQ(marker->get<SpotLight>()->spotAngle, 26);
}

TEST(CharacterManagerBomb, ATapOnTheInterfaceNeverDropsItAndOverGroundCancelsIt) {
    DeployField f;
    // The bomb is fully charged, so the tap's place over the panel is all that keeps it from
    // dropping. The charge remains at 1 and can be used for the next placement.
    f.manager->setBombCharge(1);
    f.manager->placeBomb();
    // The side panel lies over the ground: the tap there cancels the placement.
    f.tap(f.overPanel);
    EXPECT_FALSE(f.manager->placingBomb());
    EXPECT_FLOAT_EQ(f.manager->bombCharge(), 1) << "nothing was dropped";
    EXPECT_EQ(f.named("Bomb explosion"), nullptr);
    EXPECT_EQ(f.named("Bomb range"), nullptr);
}

// ---- Selection ------------------------------------------------------------------------------------------------

TEST(CharacterManagerSelection, SelectionModeSwapsCursorAndTintAndLeavingItDeselects) {
    DeployField f({.phone = true});
    Character& k = f.b.soldier("K", "Knight", {0, 0, 0});
    f.b.runFrames(1);
    // The same call enters the mode and, further down, leaves it again. On a phone it also has to
    // switch off deploying and the camera's movement, since all three would answer to the same
    // finger.
    f.manager->selectCharacters();
    EXPECT_TRUE(CharacterManager::selectionMode);
    EXPECT_EQ(f.b.world.cursor().texture, "cursor_select");
    EXPECT_EQ(f.selectButton->get<UiImage>()->color, Color(1, 0, 0, 1));
    EXPECT_FALSE(Mobile::deployMode) << "deploying and selecting exclude each other on a phone";
    EXPECT_FALSE(Mobile::camEnabled);
    // The selection and its markers are set by hand, as a rectangle and an order would leave them,
    // to show that leaving the mode clears the flag, the soldier's marker and the target together.
    k.selected = true;
    k.selectedObject->setActive(true);
    CharacterManager::target->setActive(true);
    f.b.runFrames(1);
    f.manager->selectCharacters();
    EXPECT_FALSE(CharacterManager::selectionMode);
    EXPECT_EQ(f.b.world.cursor().texture, "cursor_deploy");
    EXPECT_EQ(f.selectButton->get<UiImage>()->color, Color::white());
    EXPECT_FALSE(k.selected);
    EXPECT_FALSE(k.selectedObject->activeSelf());
    EXPECT_FALSE(CharacterManager::target->activeSelf());
    EXPECT_TRUE(Mobile::camEnabled);
}

// The key is played alone in its frame each time, and the second press is queued only after the
// first has taken effect, so the two count as two toggles.
TEST(CharacterManagerSelection, TheSpaceKeyTogglesSelectionMode) {
    DeployField f;
    f.input.key(Key::Space);
    f.play();
    EXPECT_TRUE(CharacterManager::selectionMode);
    f.input.key(Key::Space);
    f.play();
    EXPECT_FALSE(CharacterManager::selectionMode);
}

TEST(CharacterManagerSelection, TheRectangleIsMeasuredFromTheTopAndSelectsTheKnightsInside) {
    DeployField f;
    Character& inside = f.b.soldier("Inside", "Knight", {0, 0, 0});
    Character& outside = f.b.soldier("Outside", "Knight", {20, 0, 0});
    Character& earlier = f.b.soldier("Earlier", "Knight", {-20, 0, 0});
    Character& enemy = f.b.soldier("Enemy", "Enemy", {1, 0, 1});
    f.b.runFrames(1);
    // Selected before the mode is entered: neither entering it nor drawing a rectangle elsewhere
    // may drop this soldier.
    earlier.selected = true;
    f.manager->selectCharacters();
    const Vec2 centre = f.screenOf({0, 0, 0});
    // The drag runs up and to the left, so its start is the lower right corner. The rectangle must
    // come out with a positive size whichever corner comes first: 60 + 50 = 110 wide and 40 + 70 =
    // 110 high.
    const Vec2 down{centre.x + 60, centre.y - 40}, last{centre.x - 50, centre.y + 70};
    f.input.press(down);
    f.input.hold(last);
    f.play();
    ASSERT_TRUE(f.manager->rectangleShown());
    const float h = 720;
    // Pointer positions count up from the bottom of the screen while this rectangle counts down
    // from the top. Its y is therefore 720 less the higher point, which is where the drag ended.
    const ScreenRect r = f.manager->selectionRect();
    EXPECT_FLOAT_EQ(r.x, last.x);
    EXPECT_FLOAT_EQ(r.y, h - last.y) << "top = screen height - the higher of the two points";
    EXPECT_FLOAT_EQ(r.width, 110);
    EXPECT_FLOAT_EQ(r.height, 110);
    EXPECT_TRUE(inside.selected);
    EXPECT_TRUE(inside.selectedObject->activeSelf());
    EXPECT_FALSE(outside.selected);
    EXPECT_TRUE(earlier.selected) << "the rectangle only adds to the selection";
    EXPECT_FALSE(enemy.selected);

    // The rectangle is in the frame's interface, drawn from the screen's top left: its top edge lies at the
    // top of the rectangle, which in the draw list's pixels (y up) is the higher pointer point.
    const UiDrawList& list = f.b.world.ui().drawList();
    // What the manager draws carries its entity as the source, which tells the rectangle's edges
    // from the widgets in the same list. The outer bounds over all of them give the rectangle
    // back.
    std::vector<ScreenRect> edges;
    for (const UiDrawItem& item : list.items)
        if (item.source == &f.manager->entity()) edges.push_back(item.rect);
    ASSERT_FALSE(edges.empty());
    float top = 0, bottom = 1e9f;
    for (const ScreenRect& e : edges) top = std::max(top, e.yMax()), bottom = std::min(bottom, e.y);
    EXPECT_FLOAT_EQ(top, last.y);
    EXPECT_FLOAT_EQ(bottom, down.y);

    f.input.release(last);
    f.play();
    EXPECT_FALSE(f.manager->rectangleShown());
    EXPECT_TRUE(inside.selected) << "releasing ends the rectangle and keeps the selection";
    // One more frame, so that the draw list looked at next was built after the rectangle had
    // ended.
    f.b.runFrames(1);
    for (const UiDrawItem& item : f.b.world.ui().drawList().items)
        EXPECT_NE(item.source, &f.manager->entity()) << "no rectangle once released";
}

TEST(CharacterManagerSelection, ThePhoneMoveSwitchKeepsTheRectangleAway) {
    DeployField f({.phone = true});
    f.manager->selectCharacters();
    // Set once the selection mode is on, so that the mode itself would allow a rectangle and this
    // switch alone holds it back.
    Mobile::selectionModeMove = true;
    f.input.press(f.screenOf({0, 0, 0}));
    f.play();
    EXPECT_FALSE(f.manager->rectangleShown());
}

TEST(CharacterManagerSelection, TheDeselectKeyDeselectsAllAndKeepsSelectionMode) {
    DeployField f;
    // Changed after the first tick and still obeyed, so the key's name is not fixed when the
    // manager starts. The press below uses the key that this text names.
    f.manager->deselectKey = "X";
    Character& a = f.b.soldier("A", "Knight", {0, 0, 0});
    Character& b = f.b.soldier("B", "Knight", {3, 0, 0});
    f.b.runFrames(1);
    f.manager->selectCharacters();
    for (Character* c : {&a, &b}) {
        c->selected = true;
        c->selectedObject->setActive(true);
    }
    f.input.key(Key::X);
    f.play();
    EXPECT_FALSE(a.selected);
    EXPECT_FALSE(b.selected);
    EXPECT_FALSE(a.selectedObject->activeSelf());
    EXPECT_TRUE(CharacterManager::selectionMode);
}

// ---- Unit buttons --------------------------------------------------------------------------------------------

TEST(CharacterManagerButtons, AShopLimitsTheButtonsToUnlockedUnitsAndUnitZeroIsAlwaysUnlocked) {
    struct Case {
        const char* name;
        bool shop;
        // Kept apart from the expected buttons, because without a shop the stored keys do not
        // matter and all three units get one.
        std::vector<int> unlockedPrefs;  // the troop indices whose "unit" key reads 1
        std::vector<std::string> buttons;
    };
    const Case cases[] = {
        {"no shop, nothing stored", false, {}, {"0", "1", "2"}},
        {"shop, nothing stored", true, {}, {"0"}},
        {"shop, unit 2 bought", true, {2}, {"0", "2"}},
        {"shop, every unit bought", true, {1, 2}, {"0", "1", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeployField f({.shop = c.shop});
        for (int unit : c.unlockedPrefs) f.b.world.prefs().setInt("unit" + std::to_string(unit), 1);
        // Stored as locked on purpose: the first unit must get its button whatever its key reads,
        // or a player with nothing bought would have nothing to deploy. The keys have to be
        // written before the buttons are made, since that is when they are read.
        f.b.world.prefs().setInt("unit0", 0);
        f.manager->addCharacterButtons();
        std::vector<std::string> names;
        for (Entity* child : f.named("Character buttons")->children()) names.push_back(child->name());
        EXPECT_EQ(names, c.buttons);
        // A locked troop stays in the list and keeps its index, with an empty button reference.
        // Code that goes through the troops must test the reference before it uses the button.
        for (size_t i = 0; i < f.manager->troops.size(); ++i) {
            const bool made = std::find(c.buttons.begin(), c.buttons.end(), std::to_string(i)) != c.buttons.end();
            EXPECT_EQ(f.manager->troops[i].button.get() != nullptr, made) << i;
        }
    }
}

TEST(CharacterManagerButtons, AButtonShowsItsUnitAndChoosesItWhenPressed) {
    DeployField f;
    f.manager->addCharacterButtons();
    ASSERT_EQ(f.named("Character buttons")->childCount(), 3);
    struct Expect {
        const char* text;
    };
    // The prices come from the troop list of the field, while damage and lives differ with the
    // soldier, so a wrong pairing of button and template shows up here.
    const Expect texts[] = {{"Price: 100\n Damage: 20\n Lives: 100"},
                            {"Price: 150\n Damage: 12\n Lives: 60"},
                            {"Price: 250\n Damage: 38\n Lives: 320"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Entity* b = f.manager->troops[static_cast<size_t>(i)].button.get();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getInChildren<UiText>(true)->text, texts[i].text);
        EXPECT_EQ(b->get<UiImage>()->sprite, "button_small");
        EXPECT_EQ(b->get<UiOutline>()->effectColor, f.manager->buttonHighlight);
        EXPECT_EQ(b->get<UiOutline>()->enabled(), i == 0) << "only the first unit starts outlined";
    }
    // The press chooses, before any release: a drag onto the field starts from it.
    f.input.press(f.b.world.ui().screenRectOf(*f.manager->troops[2].button).center());
    f.play();
    EXPECT_EQ(f.manager->chosenUnit(), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.manager->troops[static_cast<size_t>(i)].button->get<UiOutline>()->enabled(), i == 2) << i;
    // The buttons stand in a row, none over another.
    const ScreenRect r0 = f.b.world.ui().screenRectOf(*f.manager->troops[0].button);
    const ScreenRect r1 = f.b.world.ui().screenRectOf(*f.manager->troops[1].button);
    EXPECT_GT(r1.x, r0.xMax());
}

TEST(CharacterManagerButtons, TheStatsShowWhileThePointerRestsOnTheButtonAndGoWithAPress) {
    DeployField f;
    f.manager->addCharacterButtons();
    Entity* button = f.manager->troops[1].button.get();
    ASSERT_NE(button, nullptr);
    Entity* stats = button->findChild("Stats");
    ASSERT_NE(stats, nullptr);
    const Vec2 on = f.b.world.ui().screenRectOf(*button).center();
    const Vec2 off = f.screenOf({0, 0, 10});
    struct Step {
        const char* name;
        enum { move, press, release } kind;
        Vec2 at;
        bool statsShown;
        int chosen;
    };
    // A press hides the stats and keeps them hidden while the pointer stays on the button, even
    // when it moves by 2 pixels. They return only after the pointer has left and come back. The
    // chosen unit changes at the press alone and not by hovering.
    const Step steps[] = {
        {"at first", Step::move, off, false, 0},
        {"the pointer comes onto the button", Step::move, on, true, 0},
        {"it leaves", Step::move, off, false, 0},
        {"it comes back", Step::move, on, true, 0},
        {"a press", Step::press, on, false, 1},
        {"the release", Step::release, on, false, 1},
        {"resting on it again", Step::move, on + Vec2{2, 0}, false, 1},
        {"leaving and coming back", Step::move, off, false, 1},
        {"on it", Step::move, on, true, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.kind == Step::move) f.input.move(s.at);
        if (s.kind == Step::press) f.input.press(s.at);
        if (s.kind == Step::release) f.input.release(s.at);
        // Each step is played to its end before the checks, so the state is compared after every
        // single movement and not only at the end of the row.
        f.play();
        EXPECT_EQ(stats->activeSelf(), s.statsShown);
        EXPECT_EQ(f.manager->chosenUnit(), s.chosen);
    }
    EXPECT_EQ(f.soldierCount(), 0) << "a press on a button deploys nothing";
}

// A press on a button is free of the price test: with 120 gold the heavy for 250 is chosen all the
// same. The refusal comes at the tap on the field. The income is stopped so that the purse must
// still read exactly 120.
TEST(CharacterManagerButtons, APressChoosesAUnitTooDearAndTheTapOnTheFieldThenWarns) {
    DeployField f;
    f.manager->addCharacterButtons();
    CharacterManager::gold = 120;
    f.manager->cancelInvoke("AddGold");
    f.tap(f.b.world.ui().screenRectOf(*f.manager->troops[2].button).center());
    EXPECT_EQ(f.manager->chosenUnit(), 2);
    EXPECT_FALSE(f.shown(f.goldWarning)) << "the tap on the button is on the interface";
    f.tap(f.screenOf({0, 0, 6}));
    EXPECT_EQ(f.soldierCount(), 0);
    EXPECT_TRUE(f.shown(f.goldWarning));
    EXPECT_EQ(CharacterManager::gold, 120);
}

// On a phone that deploys by dragging, a finger goes down on the button, moves onto the field and lifts there.
TEST(CharacterManagerButtons, AFingerDraggingAButtonOntoTheFieldDeploysItsUnit) {
    DeployField f({.phone = true, .mobileDragInput = true});
    f.manager->addCharacterButtons();
    const Vec2 button = f.b.world.ui().screenRectOf(*f.manager->troops[1].button).center();
    const Vec2 field = f.screenOf({-4, 0, 6});
    f.input.press(button, true);
    // Six steps of a sixth of the way each, the last one exactly on the field point, so the finger
    // crosses the edge of the button strip as a real drag would and does not jump.
    for (int i = 1; i <= 6; ++i) f.input.hold(button + (field - button) * (static_cast<float>(i) / 6), true);
    f.play();
    EXPECT_TRUE(f.manager->dragging());
    EXPECT_EQ(f.manager->chosenUnit(), 1);
    f.input.release(field, true);
    f.play();
    // The release deploys where the finger lifts, and the purse pays for the unit whose button was
    // pressed, not for the one chosen at the start: 500 - 150 = 350.
    ASSERT_EQ(f.soldierCount(), 1);
    EXPECT_EQ(f.b.world.findWithTag("Knight")->name(), "Archer");
    EXPECT_EQ(CharacterManager::gold, 500 - 150);
    EXPECT_EQ(f.manager->preview(), nullptr);
}

TEST(CharacterManagerButtons, ButtonsAreGreyedWhileTheirPriceExceedsThePurse) {
    DeployField f;
    f.manager->addCharacterButtons();
    struct Case {
        int gold;
        std::vector<bool> grey;
    };
    // A price equal to the purse is still affordable, so at 150 only the heavy is grey. The 100
    // after the 99 shows that a button turns white again when the gold returns.
    const Case cases[] = {{500, {false, false, false}},
                          {150, {false, false, true}},
                          {99, {true, true, true}},
                          {100, {false, true, true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gold);
        CharacterManager::gold = c.gold;
        // The tint is brought up to date by the manager's tick and not by the change of the gold
        // itself, so a frame has to pass before the check.
        f.b.runFrames(1);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(f.manager->troops[i].button->get<UiImage>()->color,
                      c.grey[i] ? Color(0.7f, 0.7f, 0.7f, 1) : Color::white())
                << i;
    }
}

}  // namespace
}  // namespace crown

namespace crown {
namespace {

// The first level as the game ships it: its match screen carries every widget the manager looks for, its unit
// buttons fit their strip, and a tap on the field deploys the first unit.
TEST(CharacterManagerInALevel, TheFirstLevelBuildsItsButtonsAndDeploysOnATap) {
    BattleWorld b;
    PointerScript input;
    b.world.setInputSource(&input);
    // Static, so a mode left on by another test would otherwise still be set when the level loads.
    CharacterManager::selectionMode = false;
    std::string error;
    ASSERT_TRUE(b.world.loadSceneNow("scene1", error)) << error;
    b.runFrames(1);
    Entity* managerEntity = b.world.find("Manager");
    ASSERT_NE(managerEntity, nullptr);
    CharacterManager* m = managerEntity->get<CharacterManager>();
    ASSERT_NE(m, nullptr);
    ASSERT_FALSE(m->troops.empty());
    EXPECT_EQ(CharacterManager::gold, CharacterManager::startGold);
    // Hidden until the match starts; the manager finds it all the same.
    Entity* list = nullptr;
    // Goes through all entities because the lookup by name passes over inactive ones, and the list
    // sits under a panel that is still hidden.
    for (auto& e : b.world.allEntities())
        if (e->name() == "Character buttons") list = e.get();
    ASSERT_NE(list, nullptr);
    // The match as the match manager starts it: the start panel gone, the game panel shown, time running.
    if (Entity* panel = b.world.find("Start panel")) panel->setActive(false);
    // An entity shows only when its parents are active too, so the whole chain up to the root is
    // switched on and not just the list.
    for (Entity* up = list; up; up = up->parent()) up->setActive(true);
    b.world.time.timeScale = 1;
    m->addCharacterButtons();
    ASSERT_EQ(list->childCount(), static_cast<int>(m->troops.size()));
    b.runFrames(1);
    const ScreenRect strip = b.world.ui().screenRectOf(*list);
    for (Entity* button : list->children()) {
        // The frame before this has laid out the new buttons. Each side may stick out by 1 pixel,
        // which absorbs rounding but not a button that does not fit.
        const ScreenRect r = b.world.ui().screenRectOf(*button);
        EXPECT_GE(r.x, strip.x - 1) << button->name();
        EXPECT_LE(r.xMax(), strip.xMax() + 1) << button->name();
        EXPECT_GE(r.y, strip.y - 1) << button->name();
        EXPECT_LE(r.yMax(), strip.yMax() + 1) << button->name();
    }
    // Counted before the tap, so that any knights the level already holds do not disturb the check
    // for one more.
    const int before = static_cast<int>(b.world.findAllWithTag("Knight").size());
    // Taken from the screen's real size, so the tap stays in the middle of the view, clear of the
    // strip of buttons, at whatever resolution the world uses.
    const Vec2 centre{b.world.screen.width * 0.5f, b.world.screen.height * 0.5f};
    input.press(centre);
    input.release(centre);
    while (!input.done()) b.runFrames(1);
    EXPECT_EQ(static_cast<int>(b.world.findAllWithTag("Knight").size()), before + 1);
    // The tap follows the load within a few frames, before the first income, so only the first
    // troop's price may be missing from the starting gold.
    EXPECT_EQ(CharacterManager::gold, CharacterManager::startGold - m->troops[0].troopCosts);
}

}  // namespace
}  // namespace crown
