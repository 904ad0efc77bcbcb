// The player's commands through real taps on the input snapshot: selecting, sending, the reach check,
// the ring, deselecting, and the general tap test of InputManager.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "campaign/InputManager.h"
#include "campaign/baseManager.h"
#include "campaign/gameManager.h"
#include "campaign/globalTouchManager.h"
#include "campaign/troopMover.h"
#include "campaignTestSupport.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/text/numberText.h"

namespace crown {
namespace {

using test::baseEntity;
using test::CampaignScene;
using test::pathEntity;
using test::sceneText;

// One frame's worth of input each. Which of them counts as a tap depends on the reader:
// `globalTouchManager` takes `touchLift` and `mousePress`, while `InputManager::GetInput` takes
// `touchLift` and `mouseRelease`.
enum class Gesture {
    touchDown,        // a finger lands
    touchLift,        // the first finger lifts
    secondTouchLift,  // a second finger lifts while the first stays down
    mousePress,
    mouseRelease,
    mouseHeld,  // held from an earlier frame, no edge
};

// Names a gesture for the trace of a failing case. The switch has no default, which lets a
// compiler warn when a new gesture lacks a name; the return after it covers values outside the
// enum.
const char* gestureName(Gesture g) {
    switch (g) {
        case Gesture::touchDown:
            return "touch down";
        case Gesture::touchLift:
            return "touch lift";
        case Gesture::secondTouchLift:
            return "second touch lift";
        case Gesture::mousePress:
            return "mouse press";
        case Gesture::mouseRelease:
            return "mouse release";
        case Gesture::mouseHeld:
            return "mouse held";
    }
    return "?";
}

// Puts one gesture into the next frame's input, as a device would.
class TapInput final : public InputSource {
public:
    // Holds a single gesture: queueing again before a frame has run replaces the first one.
    void queue(Gesture gesture, Vec2 point) { pending = {gesture, point}; }

    void fill(InputState& state, World&) override {
        // With nothing queued the state is left as it is, so a gesture makes its edge in one frame
        // and is not repeated.
        if (!pending) return;
        // Copies the pair out before `pending` is cleared, so both values remain valid in the
        // switch.
        auto [gesture, point] = *pending;
        pending.reset();
        switch (gesture) {
            case Gesture::touchDown:
                state.touches.push_back({0, point, {}, TouchPhase::Began});
                break;
            case Gesture::touchLift:
                // A test may lift a finger without having put it down first, so a touch is made
                // when none is there. If one is still down from `touchDown`, that same touch is
                // the one that ends.
                if (state.touches.empty()) state.touches.push_back({0, point, {}, TouchPhase::Began});
                state.touches[0].position = point;
                state.touches[0].phase = TouchPhase::Ended;
                break;
            case Gesture::secondTouchLift:
                // The resting finger goes in first and the lifting one second, both at the same
                // point, so the outcome depends on which finger lifts and not on where.
                state.touches.push_back({0, point, {}, TouchPhase::Stationary});
                state.touches.push_back({1, point, {}, TouchPhase::Ended});
                break;
            case Gesture::mousePress:
                state.mousePosition = point;
                // A press sets both the edge and the held state, as a real button does in its
                // first frame. `mouseHeld` below sets the held state alone.
                state.mouseDown[mouseLeft] = state.mouseHeld[mouseLeft] = true;
                break;
            case Gesture::mouseRelease:
                state.mousePosition = point;
                state.mouseUp[mouseLeft] = true;
                state.mouseHeld[mouseLeft] = false;
                break;
            case Gesture::mouseHeld:
                state.mousePosition = point;
                state.mouseHeld[mouseLeft] = true;
                break;
        }
    }

private:
    std::optional<std::pair<Gesture, Vec2>> pending;
};

// A camera 16 above the middle of the map, turned to look straight down, so the ray through an
// entity's screen point comes down on that entity.
std::string cameraEntity() {
    return R"({"id": "cam", "name": "Main Camera", "tag": "MainCamera", "position": [0, 16, 0],
               "rotation": [90, 0, 0], "components": [{"type": "Camera", "fields": {"fieldOfView": 60}}]})";
}

// The entities the player's input needs. The background plane lies a little below the bases, so a
// ray from above meets a base first and the plane only beside it. The ring starts away from all
// bases and is tied to the touch manager by its id.
std::string playerInputEntities() {
    return R"({"id": "background", "name": "Background", "tag": "Deactivator", "position": [0, -0.05, 0],
               "components": [{"type": "PlaneCollider", "fields": {"size": [40, 24]}}]},
              {"name": "___SceneGraph", "components": [{"type": "sceneGraph"}]},
              {"id": "ring", "name": "SelectionCircle", "position": [-12, 0.19, 10], "scale": [2.5, 0.001, 1.1]},
              {"id": "touch", "name": "GlobalTouchManager", "tag": "GlobalTouchManager",
               "components": [{"type": "globalTouchManager", "fields": {"selectionCircle": "ring"}}]})";
}

// Builds the field list of one base. `reach` is raw JSON for one or more members, without commas
// at its ends. Production is 0 unless asked for, so populations change only through sending and
// the tests can expect exact numbers.
std::string fields(const char* side, const char* type, int node, const std::string& reach, int population,
                   float productionSpeed = 0) {
    return std::string(R"("baseAlliance": ")") + side + R"(", "baseAppliance": ")" + type + R"(", "nodeID": )" +
           std::to_string(node) + ", " + reach + R"(, "baseCapacity": 100, "baseStartingPopulation": )" +
           std::to_string(population) + R"(, "baseProductionSpeed": )" + std::to_string(productionSpeed);
}

// A small map: the player's ground base "home" reaches the neutral "near" and the enemy "enemy" by road but
// not the outlander "far"; the player's aerial base "sky" reaches everything through the air.
class Map {
public:
    explicit Map(int homePopulation = 7, float homeProduction = 0) {
        // This map has no monitor, whose creation would set the counters back, so it is done by
        // hand. `GameIsFinished` is not reset here; a test that sets it has to clear it again.
        gameManager::unitLost = gameManager::unitDestroyed = gameManager::baseCaptured = gameManager::baseLost =
            gameManager::successfullRetreat = 0;
        s.world.setInputSource(&input);
        // In the reach of "home" the two lists go by position: node 2 is reached by p12 and node 3
        // by p13. "ally" belongs to the player but is not listed, which separates the question of
        // side from that of reach.
        s.load(sceneText({
            cameraEntity(),
            playerInputEntities(),
            baseEntity(
                "home",
                fields("captured", "ground", 1, R"("nodesInReach": [2, 3], "pathsToNodesInReach": ["p12", "p13"])",
                       homePopulation, homeProduction),
                {-6, 0, 0}),
            baseEntity("near", fields("neutral", "ground", 2, R"("nodesInReach": [1])", 4), {-2, 0, -4}),
            baseEntity("enemy", fields("enemy", "ground", 3, R"("nodesInReach": [1])", 9), {5, 0, 0}),
            baseEntity("far", fields("outlander", "ground", 4, R"("nodesInReach": [])", 6), {2, 0, 5}),
            baseEntity("sky", fields("captured", "aerial", 5, R"("nodesInReach": [])", 10), {-6, 0, 5}),
            baseEntity("ally", fields("captured", "ground", 6, R"("nodesInReach": [])", 5), {-8, 0, -5}),
            pathEntity("p12", 1, 2),
            pathEntity("p13", 1, 3),
        }));
        // One frame before the first tap, so the tests start from a map that is already running.
        s.runFrames(1);
    }

    // Works from the entity's present position through the main camera. The depth in z is dropped,
    // as a tap has only a place on the screen.
    Vec2 screenPointOf(const Entity& e) {
        Vec3 p = s.world.mainCamera()->worldToScreenPoint(e.position());
        return {p.x, p.y};
    }

    // Queues the gesture and runs the frame that consumes it, so its direct effects can be checked
    // on return. Effects that come later, such as a column setting out, need further frames.
    void tap(std::string_view id, Gesture gesture = Gesture::mousePress) {
        input.queue(gesture, screenPointOf(s.entity(id)));
        s.runFrames(1);
    }

    baseManager& base(std::string_view id) { return s.base(id); }
    Entity& entity(std::string_view id) { return s.entity(id); }
    std::vector<Entity*> columns() { return s.world.findAllWithTag("Troop"); }

    // The logged line ends with the time of the tap, and this takes the current time. Call it
    // before another frame runs, or the texts no longer match.
    std::string tappedLine(std::string_view id) {
        return "Tapped base name: " + s.entity(id).name() + " - " + floatText(s.world.time.time);
    }

    // True if a base is selected or merely highlighted as a possible target, so a false result
    // also shows that the highlights in reach are gone. It relies on every entity tagged "Base"
    // having a `baseManager`.
    bool anySelectionFlag() {
        for (Entity* e : s.world.findAllWithTag("Base")) {
            baseManager* b = e->get<baseManager>();
            if (b->isHalfSelected || b->isDoubleSelected || b->isHighlighted) return true;
        }
        return false;
    }

    CampaignScene s;
    TapInput input;
};

const std::string deselectedLine = "Deselected all bases !";

// ---- Selection ------------------------------------------------------------------------------------------

TEST(TouchSelection, FirstTapSelectsHalfSecondTapSelectsAll) {
    const struct {
        int population;
        int half;
    } cases[] = {{7, 3}, {8, 4}, {1, 0}};
    // Half is rounded down: 7 gives 3, 8 gives 4 and 1 gives 0. A base with one unit is still
    // selected at level 1, with nothing to send.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.population);
        Map m(c.population);
        // Started after the map is built, so it holds only lines from the taps.
        LogCapture log;
        baseManager& home = m.base("home");

        m.tap("home");
        EXPECT_TRUE(log.contains(m.tappedLine("home")));
        EXPECT_EQ(globalTouchManager::selectionLevel, 1);
        EXPECT_EQ(globalTouchManager::selectedBase.get(), &home.entity());
        EXPECT_EQ(globalTouchManager::objectTapped.get(), &home.entity());
        EXPECT_TRUE(home.isHalfSelected);
        EXPECT_FALSE(home.isDoubleSelected);
        EXPECT_EQ(home.totalSelectedUnit, c.half);
        // The highlight follows `nodesInReach` of the selected base, whatever side the target is
        // on: neutral and enemy light up, the unlisted outlander does not.
        EXPECT_TRUE(m.base("near").isHighlighted);
        EXPECT_TRUE(m.base("enemy").isHighlighted);
        EXPECT_FALSE(m.base("far").isHighlighted);

        Entity& ring = m.entity("ring");
        Vec3 homeAt = home.entity().position();
        // The ring sits slightly below and in front of the base: for "home" at (-6, 0, 0) that is
        // (-6, -0.05, -0.35).
        EXPECT_NEAR(ring.position().x, homeAt.x, 1e-5);
        EXPECT_NEAR(ring.position().y, homeAt.y - 0.05f, 1e-5);
        EXPECT_NEAR(ring.position().z, homeAt.z - 0.35f, 1e-5);
        // The width and depth are taken from the base's own scale, while the thickness of 0.001
        // from the level stays as it was.
        EXPECT_NEAR(ring.localScale().x, home.entity().localScale().x * 1.3f, 1e-5);
        EXPECT_NEAR(ring.localScale().y, 0.001f, 1e-7);
        EXPECT_NEAR(ring.localScale().z, home.entity().localScale().z * 0.6f, 1e-5);

        // The label is compared a frame after the tap, once the base has had a tick to show the
        // new count.
        m.s.runFrames(1);
        EXPECT_EQ(home.selectedUnitCounter->get<TextMesh>()->text, std::to_string(c.half));

        log.clear();
        m.tap("home");
        EXPECT_FALSE(log.contains(m.tappedLine("home"))) << "the ring stays while a base is selected";
        EXPECT_EQ(globalTouchManager::selectionLevel, 2);
        EXPECT_TRUE(home.isDoubleSelected);
        EXPECT_EQ(home.totalSelectedUnit, c.population);
        EXPECT_TRUE(m.columns().empty()) << "tapping the selected base again never sends";
        EXPECT_FALSE(home.canCreateTroops);
    }
}

// Selecting fixes a number at the moment of the tap. Growth afterwards must change neither that
// number nor the label until the base is tapped again.
TEST(TouchSelection, ShownCountStaysUntilTheNextTap) {
    Map m(7, 10);  // a unit every 0.1 s
    baseManager& home = m.base("home");
    m.tap("home");
    ASSERT_EQ(home.totalSelectedUnit, 3);
    // One second at 10 units a second takes the base from 7 to about 17, clearly apart from the 3
    // that were selected.
    m.s.runFrames(60);
    ASSERT_GT(home.baseCurrentPopulation, 12);
    EXPECT_EQ(home.totalSelectedUnit, 3);
    EXPECT_EQ(home.selectedUnitCounter->get<TextMesh>()->text, "3");
    m.tap("home");
    int grown = home.totalSelectedUnit;
    EXPECT_GE(grown, 13);
    EXPECT_LE(home.baseCurrentPopulation - grown, 1) << "at most the unit grown after the tap in that frame";
    m.s.runFrames(60);
    EXPECT_EQ(home.totalSelectedUnit, grown);
    // The third tap finds level 2 already reached. It takes the count anew but does not raise the
    // level further or start over at half.
    m.tap("home");
    EXPECT_GT(home.totalSelectedUnit, grown) << "a further tap takes the population of that moment";
    EXPECT_EQ(globalTouchManager::selectionLevel, 2);
}

TEST(TouchSelection, TouchesCountWhenTheyLiftAndTheMouseWhenItIsPressed) {
    const struct {
        Gesture gesture;
        bool taps;
    } cases[] = {
        {Gesture::touchDown, false}, {Gesture::touchLift, true},     {Gesture::secondTouchLift, false},
        {Gesture::mousePress, true}, {Gesture::mouseRelease, false}, {Gesture::mouseHeld, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(gestureName(c.gesture));
        // A new map for every gesture, so that no finger or button stays down from the case
        // before.
        Map m;
        m.tap("home", c.gesture);
        // Acting on the lift for touches and on the press for the mouse gives one tap per gesture.
        // A second finger is ignored while the first rests on the screen.
        EXPECT_EQ(globalTouchManager::selectionLevel, c.taps ? 1 : 0);
        EXPECT_EQ(m.base("home").isHalfSelected, c.taps);
    }
}

TEST(TouchSelection, ALiftAfterTheFingerRestedTaps) {
    Map m;
    // The finger goes down and stays for ten frames. Neither the landing nor the resting may
    // select, and the wait must not spoil the lift that follows.
    m.tap("home", Gesture::touchDown);
    m.s.runFrames(10);
    ASSERT_EQ(globalTouchManager::selectionLevel, 0);
    m.tap("home", Gesture::touchLift);
    EXPECT_EQ(globalTouchManager::selectionLevel, 1);
}

TEST(TouchSelection, OtherSidesWithNothingSelectedOnlyMoveTheRing) {
    const struct {
        const char* id;
        bool ringMoves;
    } cases[] = {{"enemy", true}, {"far", true}, {"near", false}};
    // A neutral base gets no ring and no log line, unlike the enemy and the outlander, yet all
    // three are remembered as the object tapped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Map m;
        LogCapture log;
        m.tap(c.id);
        EXPECT_EQ(log.contains(m.tappedLine(c.id)), c.ringMoves);
        Vec3 ring = m.entity("ring").position();
        if (c.ringMoves) {
            Vec3 at = m.entity(c.id).position();
            EXPECT_NEAR(ring.x, at.x, 1e-5);
            EXPECT_NEAR(ring.z, at.z - 0.35f, 1e-5);
        } else {
            // Compared exactly, without a tolerance, because the ring must not have been moved at
            // all.
            EXPECT_EQ(ring, globalTouchManager::ringParking);
        }
        EXPECT_EQ(globalTouchManager::objectTapped.get(), &m.entity(c.id));
        EXPECT_EQ(globalTouchManager::selectionLevel, 0);
        EXPECT_FALSE(globalTouchManager::selectedBase);
        EXPECT_FALSE(m.anySelectionFlag());
        // A few more frames, so that a column sent with a delay would still be caught.
        m.s.runFrames(5);
        EXPECT_TRUE(m.columns().empty());
    }
}

TEST(TouchSelection, BackgroundTapDeselectsAndParksTheRing) {
    for (bool selectFirst : {false, true}) {
        SCOPED_TRACE(selectFirst ? "after a selection" : "with nothing selected");
        Map m;
        if (selectFirst) m.tap("home");
        // The ring is first moved away by hand; otherwise the case with nothing selected would
        // find it parked without anything having been done.
        m.entity("ring").setPosition({3, 0.19f, 3});
        LogCapture log;
        // The tap goes to the middle of the plane, where no base stands in the way of the ray.
        m.tap("background");
        // Deselecting reports itself once even when there was nothing to deselect.
        EXPECT_EQ(log.count(deselectedLine), 1);
        EXPECT_EQ(m.entity("ring").position(), globalTouchManager::ringParking);
        EXPECT_EQ(globalTouchManager::objectTapped.get(), &m.entity("background"));
        EXPECT_EQ(globalTouchManager::selectionLevel, 0);
        EXPECT_FALSE(globalTouchManager::selectedBase);
        EXPECT_FALSE(m.anySelectionFlag());
        // Selecting takes no units out of the base, so there is nothing to give back here.
        EXPECT_EQ(m.base("home").baseCurrentPopulation, 7);
        m.s.runFrames(5);
        EXPECT_TRUE(m.columns().empty());
    }
}

TEST(TouchSelection, NoTapIsTakenAfterTheMatchEnds) {
    Map m;
    // Set by hand, as the map has no monitor to end the match.
    gameManager::GameIsFinished = true;
    LogCapture log;
    m.tap("home");
    EXPECT_EQ(globalTouchManager::selectionLevel, 0);
    EXPECT_FALSE(m.base("home").isHalfSelected);
    // The tap is dropped before any handling, so not even a line is logged.
    EXPECT_TRUE(log.lines.empty());
    // The flag is static and outlives the map. Left set, it would make the following tests lose
    // their taps.
    gameManager::GameIsFinished = false;
}

TEST(TouchSelection, ATapOnNothingChangesNothing) {
    Map m;
    // Without the plane a ray beside the bases has nothing to hit, which is the situation this
    // test needs.
    m.entity("background").setActive(false);
    // The tapped object is shared between tests and may hold something already, so it is compared
    // with its earlier value and not with null.
    Entity* before = globalTouchManager::objectTapped.get();
    m.input.queue(Gesture::mousePress, {5, 5});
    m.s.runFrames(1);
    EXPECT_EQ(globalTouchManager::objectTapped.get(), before);
}

// ---- Sending --------------------------------------------------------------------------------------------

TEST(TouchSend, GroundBaseSendsToABaseInReachThenDeselects) {
    const struct {
        bool full;
        int power;
    } cases[] = {{false, 3}, {true, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.full ? "full" : "half");
        Map m;
        LogCapture log;
        m.tap("home");
        // One tap on the sender gives half of 7, which is 3; the second gives all 7.
        if (c.full) m.tap("home");
        m.tap("enemy");
        EXPECT_EQ(globalTouchManager::objectTapped.get(), &m.entity("enemy"));
        EXPECT_EQ(globalTouchManager::selectedBase.get(), &m.entity("home")) << "cleared only after a moment";
        // Two frames cover both the creation of the column and the delayed deselection. Until then
        // the selection must stay, because the send still draws on it.
        m.s.runFrames(2);
        EXPECT_FALSE(globalTouchManager::selectedBase);
        EXPECT_EQ(globalTouchManager::selectionLevel, 0);
        EXPECT_EQ(log.count(deselectedLine), 1);
        EXPECT_TRUE(log.contains("troops created"));
        ASSERT_EQ(m.columns().size(), 1u);
        troopMover* column = m.columns()[0]->get<troopMover>();
        EXPECT_EQ(column->troopPower, c.power);
        EXPECT_EQ(column->destination.get(), &m.entity("enemy"));
        EXPECT_EQ(column->startPoint.get(), &m.entity("home"));
        // The road comes from the entry at the same position as node 3 in the lists of "home".
        EXPECT_EQ(column->pathToFollow.get(), &m.entity("p13"));
        // The units leave the base with the column: 7 - 3 leaves 4, and 7 - 7 leaves 0.
        EXPECT_EQ(m.base("home").baseCurrentPopulation, 7 - c.power);
    }
}

TEST(TouchSend, GroundBaseOutOfReachHasNoWay) {
    // Reach alone decides for a ground base: the player's own "ally" is refused just like the
    // outlander "far".
    for (const char* target : {"far", "ally"}) {
        SCOPED_TRACE(target);
        Map m;
        LogCapture log;
        m.tap("home");
        m.tap("home");
        m.tap(target);
        EXPECT_EQ(log.count("There is no way!"), 1);
        EXPECT_EQ(log.count(deselectedLine), 1);
        // Checked without running another frame: a refused send deselects at once, while an
        // accepted one does so after a moment.
        EXPECT_EQ(globalTouchManager::selectionLevel, 0);
        EXPECT_FALSE(m.anySelectionFlag());
        EXPECT_FALSE(m.base("home").canCreateTroops);
        m.s.runFrames(5);
        EXPECT_TRUE(m.columns().empty());
        EXPECT_EQ(m.base("home").baseCurrentPopulation, 7);
    }
}

TEST(TouchSend, AerialBaseSendsAnywhereWithoutAReachCheck) {
    // The targets include the player's own "home". With an aerial base selected, tapping it sends
    // a column there and does not select it.
    for (const char* target : {"near", "enemy", "far", "home"}) {
        SCOPED_TRACE(target);
        Map m;
        m.base("sky").nodesInReach.clear();  // its reach plays no part in a send
        LogCapture log;
        m.tap("sky");
        m.tap(target);
        m.s.runFrames(2);
        EXPECT_FALSE(log.contains("There is no way!"));
        ASSERT_EQ(m.columns().size(), 1u);
        troopMover* column = m.columns()[0]->get<troopMover>();
        EXPECT_EQ(column->destination.get(), &m.entity(target));
        EXPECT_EQ(column->troopAppliance, troopMover::troopType::aerial);
        // Half of the 10 units in "sky", so 5 fly and 5 remain.
        EXPECT_EQ(column->troopPower, 5);
        EXPECT_EQ(m.base("sky").baseCurrentPopulation, 5);
        EXPECT_EQ(globalTouchManager::selectionLevel, 0);
    }
}

TEST(TouchSend, AnEmptySelectionSendsNothing) {
    // A population of 1 makes the half selection 0, the smallest case of a base that is selected
    // but has nothing to send.
    Map m(1);
    LogCapture log;
    m.tap("home");
    m.tap("near");
    m.s.runFrames(2);
    EXPECT_TRUE(log.contains("there is no troop in the base. please wait a little ;)"));
    EXPECT_TRUE(m.columns().empty());
    // The selection ends even though no column left, so the next tap starts afresh.
    EXPECT_EQ(globalTouchManager::selectionLevel, 0);
}

TEST(TouchSend, ATapDuringThePendingDeselectionIsClearedWithIt) {
    Map m;
    m.tap("home");
    m.tap("near");
    m.tap("home");  // the sender is still selected while the send waits, so this selects all of it
    EXPECT_EQ(globalTouchManager::selectionLevel, 2);
    EXPECT_TRUE(m.base("home").isDoubleSelected);
    // The deselection that was already on its way clears everything, including the level 2 that
    // the last tap has just set.
    m.s.runFrames(2);
    EXPECT_EQ(globalTouchManager::selectionLevel, 0);
    EXPECT_FALSE(globalTouchManager::selectedBase);
    EXPECT_FALSE(m.anySelectionFlag());
    // The extra tap neither cancels the send nor causes a second one.
    EXPECT_EQ(m.columns().size(), 1u);
}

// ---- A whole command on the demo level ------------------------------------------------------------------

TEST(TouchRoundTrip, SelectTwiceThenTapANeutralBaseCapturesIt) {
    // Clears what an earlier test may have left, since taps are ignored while the match counts as
    // finished.
    gameManager::GameIsFinished = false;
    CampaignScene s;
    TapInput input;
    s.world.setInputSource(&input);
    std::string error;
    ASSERT_TRUE(s.world.loadSceneNow("campaign_demo", error)) << error;
    s.runFrames(1);
    auto tap = [&](std::string_view id) {
        Vec3 p = s.world.mainCamera()->worldToScreenPoint(s.entity(id).position());
        // Uses touch lifts where the other tests mostly use the mouse, so the whole command is
        // also covered for fingers.
        input.queue(Gesture::touchLift, {p.x, p.y});
        s.runFrames(1);
    };
    baseManager& home = s.base("b1");
    baseManager& target = s.base("b3");
    ASSERT_EQ(home.baseAlliance, baseManager::baseSide::captured);
    ASSERT_EQ(target.baseAlliance, baseManager::baseSide::neutral);
    // Read before the attack, because the fight and the capture both change this number.
    const int defenders = target.baseCurrentPopulation;
    LogCapture log;

    tap("b1");
    tap("b1");
    const int selected = home.totalSelectedUnit;
    // Each defender costs the attacker as many units as the base's fortification. The column needs
    // strictly more than the product to have units left for the captured base.
    ASSERT_GT(selected, defenders * target.baseFortification) << "enough to take the base";
    tap("b3");
    s.runFrames(2);
    EXPECT_TRUE(log.contains("troops created"));
    std::vector<Entity*> columns = s.world.findAllWithTag("Troop");
    ASSERT_EQ(columns.size(), 1u);
    // Held as a `Ref`, which turns false once the column is destroyed on arrival; a plain pointer
    // could not tell.
    Ref<Entity> column = columns[0];
    EXPECT_EQ(column->get<troopMover>()->troopPower, selected);
    EXPECT_EQ(column->get<troopMover>()->pathToFollow.get(), &s.entity("p1_3"));
    EXPECT_EQ(globalTouchManager::selectionLevel, 0);

    // Stops in the frame in which the column disappears, so little can change before the checks
    // below. The limit of 1200 frames keeps a column that gets stuck from hanging the test.
    for (int i = 0; i < 60 * 20 && column; ++i) s.runFrames(1);
    ASSERT_FALSE(column) << "the column arrived within 20 s";
    EXPECT_EQ(target.baseAlliance, baseManager::baseSide::captured);
    // The survivors become the new population. With 10 units against 3 defenders at fortification
    // 2, for example, 4 would remain.
    EXPECT_EQ(target.baseCurrentPopulation, selected - defenders * target.baseFortification);
    // `rfind` with position 0 tests for a prefix: the captured base gets a new name for its side
    // and type, whatever follows it.
    EXPECT_EQ(target.entity().name().rfind("__PlayerGroundBase_", 0), 0u) << target.entity().name();
    EXPECT_EQ(gameManager::baseCaptured, 1);
    // Counts the defenders themselves, without the factor of the fortification.
    EXPECT_EQ(gameManager::unitDestroyed, defenders);
}

// ---- InputManager ---------------------------------------------------------------------------------------

TEST(InputManagerTap, TellsWhetherTheTapHitTheNamedEntity) {
    const struct {
        Gesture gesture;
        const char* at;  // entity id, or null for an empty corner of the screen
        const char* asked;
        bool result;
        // Whether a hit is stored is separate from the answer: asking for "Other" returns false
        // but still records the entity that was hit. A press or a landing finger does neither.
        bool stored;
    } cases[] = {
        {Gesture::mouseRelease, "home", "Home", true, true},   {Gesture::touchLift, "home", "Home", true, true},
        {Gesture::mouseRelease, "home", "Other", false, true}, {Gesture::mousePress, "home", "Home", false, false},
        {Gesture::touchDown, "home", "Home", false, false},    {Gesture::mouseRelease, nullptr, "Home", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(gestureName(c.gesture)) + " asking " + c.asked);
        CampaignScene s;
        TapInput input;
        s.world.setInputSource(&input);
        s.load(sceneText(
            {cameraEntity(), baseEntity("home", fields("captured", "ground", 1, R"("nodesInReach": [])", 3))}));
        // The question is asked by entity name and not by id, so the name is set to the one used
        // in the table.
        s.entity("home").setName("Home");
        // Static, so it would otherwise still hold the entity of the previous case and hide that
        // nothing was stored.
        InputManager::masterObjectTapped = nullptr;
        // A point in the corner of the screen, away from the base, used when the case names no
        // entity.
        Vec2 point{2, 2};
        if (c.at) {
            Vec3 p = s.world.mainCamera()->worldToScreenPoint(s.entity(c.at).position());
            point = {p.x, p.y};
        }
        input.queue(c.gesture, point);
        s.runFrames(1);
        // Asked after the frame has run: the answer comes from the input of that frame, which
        // stays readable until the next one.
        EXPECT_EQ(InputManager::GetInput(s.world, c.asked), c.result);
        EXPECT_EQ(InputManager::masterObjectTapped.get(), c.stored ? &s.entity("home") : nullptr);
        if (c.stored) {
            EXPECT_EQ(InputManager::masterHitInfo.entity, &s.entity("home"));
            EXPECT_LT(InputManager::masterRay.direction.y, -0.99f) << "cast from the camera looking down";
        }
        // The next frame has no gesture queued, so the edge is gone and the same question must now
        // be answered with false.
        s.runFrames(1);
        EXPECT_FALSE(InputManager::GetInput(s.world, c.asked)) << "a tap counts in its own frame only";
    }
}

}  // namespace
}  // namespace crown
