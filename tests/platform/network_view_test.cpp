// Networked entities on one device: view ids found directly, networked spawns through the world's own spawner,
// and state streams that write and read components' values in one fixed order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "platform/core/stateStream.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/room/networkView.h"
#include "platform/scene/assets.h"
#include "platform/scene/sceneLoader.h"

namespace crown {
namespace {

// A soldier-like stream: health, position, rotation, a flag and, for some, one more value.
class NetProbe : public Component {
    CROWN_COMPONENT(NetProbe)
public:
    // Set from the template's fields, which lets a test see that the declared fields were applied.
    std::string label;
    float health = 100;
    bool attacking = false;
    bool archer = false;
    Vec3 arrowForce;
    // The -1 means that the hook has not run or found no view, which keeps it apart from 0, the id
    // of a view that is not networked.
    int32_t viewIdAtStart = -1;
    int32_t viewIdInAwake = -1;

    // Runs inside the spawn, before the networked spawn hands out the id, so a spawned unit
    // records 0 here.
    void awake() override {
        if (auto* v = entity().get<NetworkView>()) viewIdInAwake = v->viewId;
    }
    void start() override {
        if (auto* v = entity().get<NetworkView>()) viewIdAtStart = v->viewId;
    }
    // One function serves both directions, so the order of the calls is the layout of the stream:
    // health, position, rotation, attacking and, for archers, arrowForce. Changing the order or a
    // type here changes what the other side must read.
    void serializeState(StateStream& s) {
        s.serialize(health);
        // Position and rotation live behind the entity's getters and setters, so they cannot be
        // handed over by reference like the plain fields and need a branch for each direction.
        if (s.isWriting()) {
            s.send(entity().position());
            s.send(entity().rotation());
        } else {
            // The current value is the fallback: when the stream has no fitting value, the entity
            // is set to where it already is.
            entity().setPosition(s.receive<Vec3>(entity().position()));
            entity().setRotation(s.receive<Quat>(entity().rotation()));
        }
        s.serialize(attacking);
        // The flag itself is not in the stream. Both sides must already agree on it, otherwise one
        // handles four values and the other five.
        if (archer) s.serialize(arrowForce);
    }
};

// Only label and archer can be set from data by name; health, attacking and arrowForce travel
// through serializeState alone.
void NetProbe::declare(ClassBuilder<NetProbe>& b) {
    b.field("label", &NetProbe::label).field("archer", &NetProbe::archer).stream(&NetProbe::serializeState);
}

// A castle-like stream of two declared fields, in the order given rather than the order declared.
class StrengthProbe : public Component {
    CROWN_COMPONENT(StrengthProbe)
public:
    float masterCastleStrength = 0;
    float clientCastleStrength = 0;
    // Declared as a field but not named in the stream list, so it must not show up among the
    // written values.
    std::string unused;
};

// The fields are declared master first, but the stream names the client first. The reversed order
// makes a stream that follows the declarations fail the tests.
void StrengthProbe::declare(ClassBuilder<StrengthProbe>& b) {
    b.field("masterCastleStrength", &StrengthProbe::masterCastleStrength)
        .field("clientCastleStrength", &StrengthProbe::clientCastleStrength)
        .field("unused", &StrengthProbe::unused)
        .stream({"clientCastleStrength", "masterCastleStrength"});
}

class NetworkViews : public ::testing::Test {
protected:
    // Scenes and templates name these components by strings, so both classes are touched once
    // before the first of them is loaded.
    static void SetUpTestSuite() {
        classOf<NetProbe>();
        classOf<StrengthProbe>();
    }
    // Declared before the world, so lines logged while the world is built and filled are captured
    // as well.
    LogCapture log;
    Assets assets{(std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/room").string()};
    World world{assets};

    // Every load issue becomes a test failure. The ASSERT leaves only this helper, so the calling
    // test goes on after a failed load.
    void loadScene(const std::string& text) {
        std::vector<LoadIssue> issues;
        ASSERT_TRUE(loadSceneText(world, text, "views.json", issues));
        for (auto& i : issues) ADD_FAILURE() << i.text();
    }
};

TEST_F(NetworkViews, SceneViewsAreFoundByTheirIdUntilTheyAreGone) {
    loadScene(R"({"entities": [
        {"id": "a", "name": "Start-up", "components": [{"type": "NetworkView", "fields": {"viewId": 1}}]},
        {"id": "b", "name": "Scoreboard", "components": [{"type": "NetworkView", "fields": {"viewId": 7}}]},
        {"id": "c", "name": "Decoration"}]})");
    // The pointer is asserted first because the next lines dereference it.
    ASSERT_NE(world.networkView(1), nullptr);
    EXPECT_EQ(world.networkView(1)->entity().name(), "Start-up");
    EXPECT_EQ(world.networkView(7)->entity().name(), "Scoreboard");
    EXPECT_TRUE(world.networkView(7)->isSceneView());
    EXPECT_EQ(world.networkView(7)->ownerPlayer(), 0);
    EXPECT_EQ(world.networkView(2), nullptr);
    // Zero marks a view without an id, so looking it up finds nothing even if such views exist.
    EXPECT_EQ(world.networkView(0), nullptr);
    // Two views for three entities: "Decoration" carries no view and is not counted.
    EXPECT_EQ(world.networkViewCount(), 2u);

    // The id is released by destroy itself, before a frame has run. The frame afterwards must
    // leave the other view registered.
    world.destroy(world.find("Scoreboard"));
    EXPECT_EQ(world.networkView(7), nullptr);
    EXPECT_EQ(world.networkViewCount(), 1u);
    world.runFrame(1.0f / 60);
    EXPECT_EQ(world.networkView(1)->entity().name(), "Start-up");
}

TEST_F(NetworkViews, ASecondViewWithATakenIdIsRefusedAndSaysSo) {
    loadScene(R"({"entities": [
        {"id": "a", "name": "First", "components": [{"type": "NetworkView", "fields": {"viewId": 3}}]},
        {"id": "b", "name": "Second", "components": [{"type": "NetworkView", "fields": {"viewId": 3}}]}]})");
    EXPECT_EQ(world.networkView(3)->entity().name(), "First");
    // The refused view stays on its entity as a component, but with id 0, and the first holder
    // keeps the id.
    EXPECT_EQ(world.find("Second")->get<NetworkView>()->viewId, 0);
    EXPECT_EQ(log.lines,
              std::vector<std::string>{"Network view 3 of \"Second\" is already taken; the entity is not networked"});
    // Once the first is gone, the id is free again.
    world.destroy(world.find("First"));
    // No frame runs between destroy and assign, so the id must be free at once. The second
    // argument is the owner; 0 is what scene views report.
    EXPECT_TRUE(world.find("Second")->get<NetworkView>()->assign(3, 0));
    EXPECT_EQ(world.networkView(3)->entity().name(), "Second");
}

TEST_F(NetworkViews, ANetworkedSpawnGivesTheTemplateRootItsIdAndOwner) {
    // The last two arguments are the view id and the owning player, checked below through the view
    // that the world finds by that id.
    Entity* unit = spawnNetworked(world, "net/unit", {2, 0, 3}, Quat::euler(0, 90, 0), 200001, 2);
    ASSERT_NE(unit, nullptr);
    NetworkView* view = world.networkView(200001);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(&view->entity(), unit);
    EXPECT_EQ(view->ownerPlayer(), 2);
    EXPECT_FALSE(view->isSceneView());
    EXPECT_EQ(view->synchronization, StreamMode::unreliable);
    EXPECT_NEAR(unit->position().x, 2, 1e-5);
    // One id per networked entity: the child's view is not networked.
    EXPECT_EQ(unit->findChild("Flag")->get<NetworkView>()->viewId, 0);
    EXPECT_EQ(world.networkViewCount(), 1u);

    // Created inside the spawn, as any spawn; numbered by the networked spawn before the first tick.
    NetProbe* probe = unit->get<NetProbe>();
    // The label comes from the template, so the spawn applied the component's fields as well.
    EXPECT_EQ(probe->label, "unit");
    // A 0 instead of -1 shows that awake did run and found the view, only before it had its id.
    EXPECT_EQ(probe->viewIdInAwake, 0);
    world.runFrame(1.0f / 60);
    // Start runs in the first frame, after the spawn has returned, and so sees the final id. Code
    // that needs the id belongs there rather than in awake.
    EXPECT_EQ(probe->viewIdAtStart, 200001);

    world.destroy(unit);
    EXPECT_EQ(world.networkView(200001), nullptr);
    EXPECT_EQ(world.networkViewCount(), 0u);
}

TEST_F(NetworkViews, ATemplateWithoutAViewGetsOneOnItsRoot) {
    Entity* effect = spawnNetworked(world, "net/effect", {}, Quat{}, 100001, 1);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(world.networkView(100001)->entity().name(), "Effect");
    // The entity's own view and the one registered under the id must be the same object.
    EXPECT_EQ(effect->get<NetworkView>(), world.networkView(100001));
}

TEST_F(NetworkViews, NetworkedSpawnsGoThroughTheWorldsOwnSpawner) {
    // A missing template gives the same line as a local spawn of it.
    EXPECT_EQ(world.spawn("net/missing", {}, Quat{}), nullptr);
    EXPECT_EQ(spawnNetworked(world, "net/missing", {}, Quat{}, 100001, 1), nullptr);
    // A copy of the log, taken after both spawns. Exactly two lines means the networked spawn adds
    // no message of its own to the spawner's.
    const auto lines = log.lines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_EQ(world.networkViewCount(), 0u);
}

TEST_F(NetworkViews, ASpawnOntoATakenIdLeavesNothingBehind) {
    ASSERT_NE(spawnNetworked(world, "net/unit", {}, Quat{}, 100002, 1), nullptr);
    // Counted after the first spawn, so the refused one must bring the number back to exactly this
    // value.
    const size_t before = world.entityCount();
    EXPECT_EQ(spawnNetworked(world, "net/effect", {}, Quat{}, 100002, 1), nullptr);
    EXPECT_EQ(log.lines.back(), "Cannot spawn \"net/effect\" as a networked entity: view 100002 is already taken");
    // Checked before any frame has run: the count is right at once, without waiting for the end of
    // a frame.
    EXPECT_EQ(world.entityCount(), before);
    EXPECT_EQ(world.networkView(100002)->entity().name(), "Unit");
    world.runFrame(1.0f / 60);
    EXPECT_EQ(world.find("Effect"), nullptr);
}

TEST_F(NetworkViews, AStreamReadsBackWhatTheOwnerWroteInTheSameOrder) {
    Entity* mine = spawnNetworked(world, "net/unit", {1, 2, 3}, Quat::euler(0, 90, 0), 100001, 1);
    // Ids belong to a world, so the same id can be used in both. The second world plays the part
    // of another device.
    World other{assets};
    Entity* copy = spawnNetworked(other, "net/unit", {}, Quat{}, 100001, 1);
    NetProbe* source = mine->get<NetProbe>();
    // Health and attacking get values other than their defaults of 100 and false, so a copy that
    // read nothing cannot pass.
    source->health = 37.5f;
    source->attacking = true;

    std::vector<CallValue> values;
    mine->get<NetworkView>()->writeState(values);
    // Four values, since this unit is not an archer: health, position, rotation and attacking.
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0], CallValue(37.5f));
    EXPECT_EQ(kindOf(values[1]), ValueKind::Vector);
    EXPECT_EQ(kindOf(values[2]), ValueKind::Rotation);
    EXPECT_EQ(values[3], CallValue(true));

    std::string reason;
    EXPECT_TRUE(copy->get<NetworkView>()->readState(values, &reason)) << reason;
    EXPECT_EQ(copy->get<NetProbe>()->health, 37.5f);
    EXPECT_TRUE(copy->get<NetProbe>()->attacking);
    // The copy was spawned at the origin and without a turn, so the 3 and the 90 degrees can only
    // have come through the stream.
    EXPECT_NEAR(copy->position().z, 3, 1e-5);
    EXPECT_NEAR(copy->eulerAngles().y, 90, 1e-3);
}

TEST_F(NetworkViews, AnOptionalValueIsWrittenAndReadOnlyWhereBothSidesExpectIt) {
    // The flag is set after the spawn, so archers and plain units share one template and differ
    // only in whether serializeState handles a fifth value.
    auto spawnArcher = [](World& w, bool archer) {
        Entity* e = spawnNetworked(w, "net/unit", {}, Quat{}, 100001, 1);
        e->get<NetProbe>()->archer = archer;
        return e;
    };
    Entity* archer = spawnArcher(world, true);
    archer->get<NetProbe>()->arrowForce = {0, 4, 9};
    std::vector<CallValue> values;
    archer->get<NetworkView>()->writeState(values);
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[4], CallValue(Vec3{0, 4, 9}));

    World other{assets};
    Entity* copy = spawnArcher(other, true);
    EXPECT_TRUE(copy->get<NetworkView>()->readState(values));
    EXPECT_EQ(copy->get<NetProbe>()->arrowForce, (Vec3{0, 4, 9}));

    // A reader whose layout lacks the fifth value says so.
    World third{assets};
    // The first four values fit this reader. It is the value left over at the end that makes
    // readState return false.
    Entity* plain = spawnArcher(third, false);
    std::string reason;
    EXPECT_FALSE(plain->get<NetworkView>()->readState(values, &reason));
    EXPECT_EQ(reason, "5 values came, the components read 4");
}

TEST_F(NetworkViews, AStreamThatDisagreesWithTheLayoutKeepsWhatItReadAndNamesTheFault) {
    Entity* copy = spawnNetworked(world, "net/unit", {5, 0, 0}, Quat{}, 100001, 1);
    NetProbe* probe = copy->get<NetProbe>();
    // The health a case expects shows how far reading got: 100 when the first value was already
    // wrong or absent, otherwise the value that was read before the fault.
    struct Case {
        std::vector<CallValue> values;
        const char* reason;
        float health;
    };
    // Kinds must match exactly: the int 80 is not converted to a float, so health stays 100. In
    // the second case 60 is taken before the float in place of the position is refused. Positions
    // in the reasons count from 1.
    const std::vector<Case> cases = {
        {{int32_t{80}}, "value 1 of the stream is a int, a float was expected", 100},
        {{60.0f, 1.0f}, "value 2 of the stream is a float, a vector was expected", 60},
        {{70.0f, Vec3{}, Quat{}}, "the stream ended after 3 values, a bool was expected next", 70},
        {{}, "the stream ended after 0 values, a float was expected next", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Reading keeps what came before a fault, so each case has to start from the same state
        // again.
        probe->health = 100;
        copy->setPosition({5, 0, 0});
        std::string reason;
        EXPECT_FALSE(copy->get<NetworkView>()->readState(c.values, &reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(probe->health, c.health);
    }
    // A wrong second value left the position alone.
    EXPECT_NEAR(copy->position().x, 5, 1e-5);
}

TEST_F(NetworkViews, DeclaredFieldsStreamInTheOrderTheClassGives) {
    loadScene(R"({"entities": [{"id": "c", "name": "Castle", "components": [
        {"type": "NetworkView", "fields": {"viewId": 4}},
        {"type": "StrengthProbe"}]}]})");
    auto* strength = world.find("Castle")->get<StrengthProbe>();
    strength->masterCastleStrength = 900;
    strength->clientCastleStrength = 450;
    std::vector<CallValue> values;
    world.networkView(4)->writeState(values);
    // The client's 450 comes first although the master's field is declared first.
    EXPECT_EQ(values, (std::vector<CallValue>{450.0f, 900.0f}));

    // Reading follows the same list, so 10 goes to the client's strength and 20 to the master's.
    EXPECT_TRUE(world.networkView(4)->readState(std::vector<CallValue>{10.0f, 20.0f}));
    EXPECT_EQ(strength->clientCastleStrength, 10);
    EXPECT_EQ(strength->masterCastleStrength, 20);
}

TEST_F(NetworkViews, TheObservedListChoosesTheComponentsAndTheirOrder) {
    loadScene(R"({"entities": [
        {"id": "all", "name": "All", "components": [
            {"type": "NetworkView", "fields": {"viewId": 1}}, {"type": "StrengthProbe"}, {"type": "NetProbe"}]},
        {"id": "picked", "name": "Picked", "components": [
            {"type": "NetworkView", "fields": {"viewId": 2, "observed": ["NetProbe", "StrengthProbe"]}},
            {"type": "StrengthProbe"}, {"type": "NetProbe"}]},
        {"id": "none", "name": "None", "components": [
            {"type": "NetworkView", "fields": {"viewId": 3, "observed": ["NetProbe"]}}, {"type": "StrengthProbe"}]}
    ]})");
    // Reduces what a view writes to the kinds of its values, which is enough to tell the two
    // components apart: StrengthProbe writes two floats, NetProbe a float, a vector, a rotation
    // and a bool.
    auto kinds = [&](int id) {
        std::vector<CallValue> values;
        world.networkView(id)->writeState(values);
        std::vector<ValueKind> out;
        for (auto& v : values) out.push_back(kindOf(v));
        return out;
    };
    using K = ValueKind;
    // Without an observed list the streaming components are written in the order they have on the
    // entity, StrengthProbe first.
    EXPECT_EQ(kinds(1), (std::vector<K>{K::Float, K::Float, K::Float, K::Vector, K::Rotation, K::Bool}));
    // The list names NetProbe first, and that beats the order on the entity.
    EXPECT_EQ(kinds(2), (std::vector<K>{K::Float, K::Vector, K::Rotation, K::Bool, K::Float, K::Float}));
    // The list names a component that the entity does not have, and the StrengthProbe it does have
    // is not listed, so nothing is written and streams() is false.
    EXPECT_TRUE(kinds(3).empty());
    EXPECT_TRUE(world.networkView(1)->streams());
    EXPECT_FALSE(world.networkView(3)->streams());
}

}  // namespace
}  // namespace crown
