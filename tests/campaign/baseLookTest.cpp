// How a base shows itself: name, size, material, population label, selection tint and highlight pulse.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "campaign/baseManager.h"
#include "campaignTestSupport.h"
#include "platform/random/random.h"
#include "platform/render/renderers.h"

namespace crown {
namespace {

using test::baseEntity;
using test::CampaignScene;
using test::sceneText;

// Hands back the entity's own component by reference, so the tint test can write a colour through
// it as well as read one. The base must carry a MeshRenderer, since the pointer is dereferenced
// unchecked.
MeshRenderer& renderer(baseManager& b) {
    return *b.entity().get<MeshRenderer>();
}

// An unset reference counts as not shown, just like an inactive label, so a false result does not
// prove that the label exists.
bool labelShown(const Ref<Entity>& label) {
    return label && label->activeSelf();
}

// Reads the text whether or not the label is active, which the neutral label test needs for its
// hidden label. The reference must be set and its entity must hold a TextMesh.
std::string labelText(const Ref<Entity>& label) {
    return label->get<TextMesh>()->text;
}

// ---- Names ----------------------------------------------------------------------------------------------

struct NameCase {
    const char* side;
    const char* type;
    // Ends in the underscore, so the drawn number follows directly.
    const char* prefix;
};

// Four sides times two types. The side called captured in the data is the one whose name says
// Player; the other three keep their own word.
const NameCase nameCases[] = {
    {"neutral", "ground", "__NeutralGroundBase_"},     {"neutral", "aerial", "__NeutralAerialBase_"},
    {"captured", "ground", "__PlayerGroundBase_"},     {"captured", "aerial", "__PlayerAerialBase_"},
    {"enemy", "ground", "__EnemyGroundBase_"},         {"enemy", "aerial", "__EnemyAerialBase_"},
    {"outlander", "ground", "__OutlanderGroundBase_"}, {"outlander", "aerial", "__OutlanderAerialBase_"},
};

// The expected number comes from a second generator given the same seed. This holds only while the
// name is the first thing drawn from the world's generator after seeding, so a new draw placed
// ahead of it at load breaks this test.
TEST(BaseLook, NameTellsSideAndTypeWithANumberFromOneTo999) {
    constexpr uint64_t seed = 77;
    for (const NameCase& c : nameCases) {
        SCOPED_TRACE(c.prefix);
        CampaignScene s;
        // Must come before the load: the name is drawn while the base is created, and no frame
        // runs before it is checked.
        s.world.random.seed(seed);
        s.load(sceneText({baseEntity(
            "b", std::string(R"("baseAlliance": ")") + c.side + R"(", "baseAppliance": ")" + c.type + R"(")")}));
        Random expected(seed);
        // The upper bound of range is exclusive, so 1000 here means that 999 is the highest
        // number.
        EXPECT_EQ(s.entity("b").name(), c.prefix + std::to_string(expected.range(1, 1000)));
    }
}

// With 400 draws from 999 values, about 330 different numbers are expected, as 999 * (1 - e^-0.4)
// is roughly 330. The limit of 250 leaves wide room for chance but still catches a fixed or narrow
// choice.
TEST(BaseLook, NameNumbersCoverOneTo999AndNothingElse) {
    CampaignScene s;
    std::string bases;
    constexpr int count = 400;
    // The comma goes before each entry but the first, which keeps the JSON list valid, and each
    // base gets its own nodeID.
    for (int i = 0; i < count; ++i)
        bases += (i ? ",\n" : "") +
                 baseEntity("b" + std::to_string(i), R"("baseAlliance": "captured", "nodeID": )" + std::to_string(i));
    s.load(R"({"entities": [)" + bases + "]}");
    std::set<int> seen;
    const std::string prefix = "__PlayerGroundBase_";
    for (int i = 0; i < count; ++i) {
        const std::string& name = s.entity("b" + std::to_string(i)).name();
        // Searching backwards from position 0 can match only at the start, so this is a
        // starts-with check. It has to stop the test on failure, because the lines below cut the
        // prefix off by length and parse the rest as a number.
        ASSERT_EQ(name.rfind(prefix, 0), 0u) << name;
        int n = std::stoi(name.substr(prefix.size()));
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 999);
        seen.insert(n);
    }
    EXPECT_GT(seen.size(), 250u) << "the numbers should be drawn, not fixed";
}

// ---- Size -----------------------------------------------------------------------------------------------

struct SizeCase {
    int capacity;
    float correction;
    // Width and depth before the correction; the label's scale below is compared without any
    // correction.
    float baseScale;
    float labelScale;
};

// Both edges of each capacity step are here: 30 and 31, 60 and 61, 100 and 101. The label shrinks
// as the base grows, so the product of the two scales stays between 0.94 and 1. The last rows
// combine a step with a correction: capacity 45 at 1.5 gives 2.3 * 1.5 = 3.45.
const SizeCase sizeCases[] = {
    {1, 1, 1.9f, 0.5f},      {30, 1, 1.9f, 0.5f},      {31, 1, 2.3f, 0.41f},  {60, 1, 2.3f, 0.41f},
    {61, 1, 2.7f, 0.36f},    {100, 1, 2.7f, 0.36f},    {101, 1, 3.1f, 0.32f}, {1000000, 1, 3.1f, 0.32f},
    {45, 1.5f, 2.3f, 0.41f}, {150, 0.5f, 3.1f, 0.32f},
};

TEST(BaseLook, SizeFollowsCapacityThenTheCorrection) {
    for (const SizeCase& c : sizeCases) {
        SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << " correction " << c.correction);
        CampaignScene s;
        s.load(sceneText({baseEntity("b", R"("baseAlliance": "enemy", "baseCapacity": )" + std::to_string(c.capacity) +
                                              R"(, "baseScaleCorrection": )" + std::to_string(c.correction))}));
        s.runFrames(3);  // set afresh every tick, so it does not compound
        baseManager& b = s.base("b");
        Vec3 scale = b.entity().localScale();
        EXPECT_NEAR(scale.x, c.baseScale * c.correction, 1e-5f);
        // The height is only about 0.001, so it needs a tighter tolerance than the width; 1e-5
        // would let an error of one percent through.
        EXPECT_NEAR(scale.y, 0.001f * c.correction, 1e-7f);
        EXPECT_NEAR(scale.z, c.baseScale * c.correction, 1e-5f);
        Vec3 label = b.populationCounter->localScale();
        EXPECT_NEAR(label.x, c.labelScale, 1e-6f);
        EXPECT_NEAR(label.y, c.labelScale, 1e-6f);
        EXPECT_NEAR(label.z, c.labelScale, 1e-6f);
    }
}

// Capacity 0 belongs to no size step, so nothing resets the scale and the correction multiplies
// what is already there on every tick. Two frames at correction 2 give 2 * 2 = 4 times the
// authored size.
TEST(BaseLook, CapacityOutOfRangeOnlyAppliesTheCorrection) {
    CampaignScene s;
    s.load(sceneText({baseEntity("b", R"("baseCapacity": 0, "baseScaleCorrection": 2)")}));
    // Has to be read before the first frame, as each frame doubles it.
    Vec3 authored = s.entity("b").localScale();
    s.runFrames(2);
    Vec3 scale = s.entity("b").localScale();
    EXPECT_NEAR(scale.x, authored.x * 4, 1e-5f);
    EXPECT_NEAR(scale.z, authored.z * 4, 1e-5f);
}

// ---- Material -------------------------------------------------------------------------------------------

struct MaterialCase {
    const char* side;
    const char* type;
    int fortification;
    int entry;
};

// The entry is 2 * (fortification - 1), plus 1 for aerial: ground at 2 gives 2, aerial at 3 gives
// 5. Together the rows reach all six entries.
const MaterialCase materialCases[] = {
    {"captured", "ground", 1, 0},  {"captured", "aerial", 1, 1},  {"enemy", "ground", 2, 2},
    {"neutral", "aerial", 2, 3},   {"outlander", "ground", 3, 4}, {"enemy", "aerial", 3, 5},
    {"outlander", "aerial", 3, 5}, {"neutral", "ground", 1, 0},
};

// Picks the list by the side the base has at the moment of the call and returns it without
// copying, so the reference is good only as long as the base is.
const std::vector<Material>& arrayOf(const baseManager& b) {
    switch (b.baseAlliance) {
        case baseManager::baseSide::neutral:
            return b.neutralBaseMeterial;
        case baseManager::baseSide::captured:
            return b.capturedBaseMeterial;
        case baseManager::baseSide::enemy:
            return b.enemyBaseMeterial;
        case baseManager::baseSide::outlander:
            return b.outlanderBaseMeterial;
    }
    // Reached only if the side holds none of the four values above.
    return b.neutralBaseMeterial;
}

// The material is compared straight after the load with no frame run, so the base must have put it
// on while being created. The index function is then checked on its own against the same entry.
TEST(BaseLook, MaterialEntryIsTwiceFortificationLessOnePlusType) {
    for (const MaterialCase& c : materialCases) {
        SCOPED_TRACE(testing::Message() << c.side << " " << c.type << " fortification " << c.fortification);
        CampaignScene s;
        s.load(
            sceneText({baseEntity("b", std::string(R"("baseAlliance": ")") + c.side + R"(", "baseAppliance": ")" +
                                           c.type + R"(", "baseFortification": )" + std::to_string(c.fortification))}));
        baseManager& b = s.base("b");
        const std::vector<Material>& materials = arrayOf(b);
        // Stops the test before a short list could be indexed past its end.
        ASSERT_EQ(materials.size(), 6u);
        std::set<std::string> names;
        // Equal names collapse in the set, so a size of six means that all six differ.
        for (const Material& m : materials) names.insert(m.name);
        ASSERT_EQ(names.size(), 6u) << "the entries must differ for this test to tell them apart";
        EXPECT_EQ(renderer(b).material.name, materials[static_cast<size_t>(c.entry)].name);
        EXPECT_EQ(baseManager::materialIndex(c.fortification, b.baseAppliance), c.entry);
    }
}

// The side changes after the load, so a material list remembered from creation would fail here.
// Aerial at fortification 2 is entry 2 * 1 + 1 = 3, and the call takes effect without a frame.
TEST(BaseLook, ManageBaseMaterialFollowsTheCurrentSide) {
    CampaignScene s;
    s.load(
        sceneText({baseEntity("b", R"("baseAlliance": "enemy", "baseAppliance": "aerial", "baseFortification": 2)")}));
    baseManager& b = s.base("b");
    b.baseAlliance = baseManager::baseSide::outlander;
    b.manageBaseMaterial();
    EXPECT_EQ(renderer(b).material.name, b.outlanderBaseMeterial[3].name);
}

// ---- Population label -----------------------------------------------------------------------------------

TEST(BaseLook, EnemyAndOutlanderPopulationShowsOnlyForThreeSecondsAfterAnAttack) {
    for (const char* side : {"enemy", "outlander"}) {
        SCOPED_TRACE(side);
        CampaignScene s;
        s.load(sceneText({baseEntity("b", std::string(R"("baseAlliance": ")") + side +
                                              R"(", "baseCapacity": 50, "baseStartingPopulation": 12,
                                                 "baseProductionSpeed": 0)")}));
        baseManager& b = s.base("b");
        s.runFrames(2);
        EXPECT_FALSE(labelShown(b.populationCounter));

        // Differs from the starting 12, so the text must have been refreshed and not just
        // uncovered.
        b.baseCurrentPopulation = 7;
        b.showPopulationAfterAttack = true;
        s.runFrames(1);
        EXPECT_TRUE(labelShown(b.populationCounter));
        EXPECT_EQ(labelText(b.populationCounter), "7");
        s.runFrames(175);  // 2.93 s into the glance
        EXPECT_TRUE(labelShown(b.populationCounter));
        s.runFrames(6);  // 3.03 s
        EXPECT_FALSE(b.showPopulationAfterAttack);
        EXPECT_FALSE(labelShown(b.populationCounter));

        // A later attack starts a new glance.
        b.showPopulationAfterAttack = true;
        s.runFrames(1);
        EXPECT_TRUE(labelShown(b.populationCounter));
        // With the frame before it this makes 186 frames, or 3.1 s, just past the end of the
        // second glance.
        s.runFrames(185);
        EXPECT_FALSE(labelShown(b.populationCounter));
    }
}

TEST(BaseLook, PlayerPopulationIsAlwaysShown) {
    CampaignScene s;
    s.load(sceneText({baseEntity("b", R"("baseAlliance": "captured", "baseCapacity": 50,
                                         "baseStartingPopulation": 12, "baseProductionSpeed": 0)")}));
    baseManager& b = s.base("b");
    // Hidden by hand so that the next frame has to switch it back on; a label merely left alone
    // would fail.
    b.populationCounter->setActive(false);
    s.runFrames(1);
    EXPECT_TRUE(labelShown(b.populationCounter));
    EXPECT_EQ(labelText(b.populationCounter), "12");
    b.showPopulationAfterAttack = true;
    // 200 frames are 3.33 s, so the attack flag runs out as it does on other sides, but here the
    // label stays.
    s.runFrames(200);
    EXPECT_FALSE(b.showPopulationAfterAttack);
    EXPECT_TRUE(labelShown(b.populationCounter));
}

TEST(BaseLook, NeutralLabelFollowsThePopulationAndKeepsItsAuthoredVisibility) {
    CampaignScene s;
    s.load(sceneText({baseEntity("b", R"("baseAlliance": "neutral", "baseStartingPopulation": 9)")}));
    baseManager& b = s.base("b");
    s.runFrames(1);
    EXPECT_TRUE(labelShown(b.populationCounter));
    EXPECT_EQ(labelText(b.populationCounter), "9");
    // While hidden the label must still take the new number, yet must not be switched on again.
    b.populationCounter->setActive(false);
    b.baseCurrentPopulation = 4;
    s.runFrames(1);
    EXPECT_FALSE(labelShown(b.populationCounter));
    EXPECT_EQ(labelText(b.populationCounter), "4");
}

TEST(BaseLook, NegativePopulationBecomesOneExceptOnNeutralBases) {
    struct Case {
        const char* side;
        int after;
    };
    // Only the first element names its type; the list's element type is deduced from it, and the
    // bare braces after it then convert.
    for (Case c : {Case{"captured", 1}, {"enemy", 1}, {"outlander", 1}, {"neutral", -3}}) {
        SCOPED_TRACE(c.side);
        CampaignScene s;
        s.load(sceneText({baseEntity("b", std::string(R"("baseAlliance": ")") + c.side +
                                              R"(", "baseCapacity": 50, "baseProductionSpeed": 0)")}));
        // Set after the load because the tick does the repair. Production is off, so the 1 cannot
        // come from growth out of 0.
        s.base("b").baseCurrentPopulation = -3;
        s.runFrames(1);
        EXPECT_EQ(s.base("b").baseCurrentPopulation, c.after);
    }
}

// ---- Selection tint and highlight -----------------------------------------------------------------------

TEST(BaseLook, PlayerBaseHidesItsSelectionMarkersAtCreationAndIsWhiteUnselected) {
    CampaignScene s;
    // The markers are authored visible here, so hiding them is the base's doing.
    s.load(R"({"entities": [{"id": "b", "template": "campaign/base",
        "components": [{"type": "baseManager", "fields": {"baseAlliance": "captured", "totalSelectedUnit": 9}}],
        "overrides": {"bubble": {"active": true}, "counter": {"active": true}}}]})");
    baseManager& b = s.base("b");
    // Checked before any frame, so the count of 9 from the data was cleared and the markers hidden
    // during creation.
    EXPECT_EQ(b.totalSelectedUnit, 0);
    EXPECT_FALSE(labelShown(b.selectedUnitBubble));
    EXPECT_FALSE(labelShown(b.selectedUnitCounter));
    s.runFrames(1);
    EXPECT_EQ(renderer(b).material.color, Color::white());
}

// The enemy counterpart, also checked without a frame: creation must leave the count of 9 and the
// visible bubble alone.
TEST(BaseLook, OtherSidesKeepTheirAuthoredMarkersAndSelectedCount) {
    CampaignScene s;
    s.load(R"({"entities": [{"id": "b", "template": "campaign/base",
        "components": [{"type": "baseManager", "fields": {"baseAlliance": "enemy", "totalSelectedUnit": 9}}],
        "overrides": {"bubble": {"active": true}}}]})");
    baseManager& b = s.base("b");
    EXPECT_EQ(b.totalSelectedUnit, 9);
    EXPECT_TRUE(labelShown(b.selectedUnitBubble));
}

struct TintCase {
    bool half;
    bool full;
    float green;
    // Doubles as whether anything is selected, and so also decides the expected red and blue.
    bool markers;
};

TEST(BaseLook, SelectionTintsGreenAwayAndShowsTheSelectedCount) {
    for (TintCase c :
         {TintCase{false, true, 0, true}, {true, true, 0, true}, {true, false, 0.5f, true}, {false, false, 1, false}}) {
        SCOPED_TRACE(testing::Message() << "half " << c.half << " full " << c.full);
        CampaignScene s;
        s.load(sceneText({baseEntity("b", R"("baseAlliance": "captured", "baseCapacity": 50,
                                             "baseStartingPopulation": 12, "baseProductionSpeed": 0)")}));
        baseManager& b = s.base("b");
        // No channel equals a value the tint may write, 0, 0.5 or 1, so a kept channel and a
        // written one cannot be confused.
        renderer(b).material.color = {0.3f, 0.6f, 0.8f, 1};
        b.isHalfSelected = c.half;
        b.isDoubleSelected = c.full;
        // Half of 12 is 6, but the fully selected rows expect 6 as well: the tick shows the stored
        // count and does not work it out again.
        b.totalSelectedUnit = 6;
        s.runFrames(1);
        Color color = renderer(b).material.color;
        EXPECT_FLOAT_EQ(color.g, c.green);
        EXPECT_FLOAT_EQ(color.r, c.markers ? 0.3f : 1.0f) << "red is kept while selected";
        EXPECT_FLOAT_EQ(color.b, c.markers ? 0.8f : 1.0f) << "blue is kept while selected";
        EXPECT_EQ(labelShown(b.selectedUnitBubble), c.markers);
        EXPECT_EQ(labelShown(b.selectedUnitCounter), c.markers);
        if (c.markers) {
            EXPECT_EQ(labelText(b.selectedUnitCounter), "6");
        }
    }
}

// Alpha is 0.5 plus the distance of t / 1.2 from the nearest whole number. At 0.3 s that is 0.5 +
// 0.25 = 0.75, at 0.6 s the peak of 1, at 1.2 s back to 0.5, and at 1.35 s, phase 1.125, it is
// 0.625.
TEST(BaseLook, HighlightPulsesAlphaBetweenHalfAndOneEveryPointTwoSeconds) {
    // Frames of 1/60 s: 0.3 s, 0.6 s, 0.9 s and 1.2 s of game time.
    struct PulseCase {
        int frames;
        float alpha;
    };
    for (const char* side : {"captured", "enemy", "neutral"}) {
        SCOPED_TRACE(side);
        CampaignScene s;
        s.load(sceneText({baseEntity("b", std::string(R"("baseAlliance": ")") + side +
                                              R"(", "baseProductionSpeed": 0, "isHighlighted": true)")}));
        baseManager& b = s.base("b");
        Color before = renderer(b).material.color;
        int done = 0;
        for (PulseCase c : {PulseCase{18, 0.75f}, {36, 1.0f}, {54, 0.75f}, {72, 0.5f}, {81, 0.625f}}) {
            // The table counts frames from the start, so only the difference to the previous row
            // is run.
            s.runFrames(c.frames - done);
            done = c.frames;
            double t = s.world.time.time;
            double phase = t / 1.2;
            EXPECT_NEAR(renderer(b).material.color.a, 0.5 + std::fabs(phase - std::round(phase)), 1e-4) << t;
            EXPECT_NEAR(renderer(b).material.color.a, c.alpha, 1e-3) << t;
        }
        // The player's base is left out because its selection tint sets the colour itself, to
        // white while unselected.
        if (std::string(side) != "captured") {
            EXPECT_EQ(renderer(b).material.color.r, before.r) << "the pulse keeps the colour";
            EXPECT_EQ(renderer(b).material.color.g, before.g);
        }
        // The last row left alpha at 0.625, so a single frame has to bring it back to exactly 1.
        b.isHighlighted = false;
        s.runFrames(1);
        EXPECT_EQ(renderer(b).material.color.a, 1.0f);
    }
}

}  // namespace
}  // namespace crown
