// Bone weights of skinned vertices: the heaviest four kept in order and summing to exactly 255, and the
// checker's word on model names.
#include "platform/render/skinnedModels.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "crownBuildPaths.h"
#include "platform/anim/animator.h"
#include "platform/core/entity.h"
#include "platform/core/platformComponents.h"
#include "platform/core/world.h"
#include "platform/render/renderers.h"
#include "platform/scene/assets.h"
#include "platform/scene/checker.h"
#include "platform/scene/sceneLoader.h"

namespace crown {
namespace {

// The given weights may come in any order and need not add up to 1. The two expected lists run in
// parallel and hold only the slots in use, so their length is the number of influences kept.
struct WeightCase {
    const char* name;
    std::vector<std::pair<int, float>> given;
    std::vector<int> bones;  // expected, heaviest first
    std::vector<int> weights;
};

void PrintTo(const WeightCase& c, std::ostream* os) {
    *os << c.name;
}

class BoneWeightsTest : public ::testing::TestWithParam<WeightCase> {};

TEST_P(BoneWeightsTest, KeepsTheHeaviestFourInOrderSummingTo255) {
    const WeightCase& c = GetParam();
    // The vertex starts zeroed, so the slots that setBoneWeights leaves alone read as weight 0 and
    // end the loop below.
    SkinnedVertex v{};
    setBoneWeights(v, c.given);
    std::vector<int> bones, weights;
    // Collecting stops at the first weight of 0, which marks the end of the slots in use. Their
    // bone numbers alone are compared; what an unused slot names doesn't matter.
    for (int i = 0; i < mostBoneWeights && v.weights[static_cast<size_t>(i)] > 0; ++i) {
        bones.push_back(v.bones[static_cast<size_t>(i)]);
        weights.push_back(v.weights[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(bones, c.bones);
    EXPECT_EQ(weights, c.weights);
    // The starting value 0 is an int, so the sum is formed in int and can't wrap. It runs over the
    // whole array, so a stray weight after a zero slot, which the loop above would miss, still
    // shows.
    EXPECT_EQ(std::accumulate(v.weights.begin(), v.weights.end(), 0), 255);
}

// Weights are shares of 255: 0.75 and 0.25 give 191.25 and 63.75, stored as 191 and 64. Two equal
// weights are 127.5 each and become 128 and 127, since two times 128 would make 256. Of the five,
// 0.1 is dropped and the rest divided by 0.9, so 0.3 becomes 85. Equal weights keep the order
// given, and an empty list puts the full 255 on bone 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoneWeightsTest,
    ::testing::Values(WeightCase{"one", {{3, 1.0f}}, {3}, {255}},
                      WeightCase{"two_reordered", {{1, 0.25f}, {2, 0.75f}}, {2, 1}, {191, 64}},
                      WeightCase{"unnormalised", {{0, 2}, {5, 2}}, {0, 5}, {128, 127}},
                      WeightCase{"five_drops_the_lightest",
                                 {{0, 0.1f}, {1, 0.3f}, {2, 0.2f}, {3, 0.25f}, {4, 0.15f}},
                                 {1, 3, 2, 4},
                                 {85, 71, 57, 42}},
                      WeightCase{"zero_and_negative_ignored", {{4, 0}, {6, -1}, {2, 0.5f}}, {2}, {255}},
                      WeightCase{"nothing_follows_bone_0", {}, {0}, {255}},
                      WeightCase{
                          "rounding_leftover_goes_to_the_heaviest", {{0, 1}, {1, 1}, {2, 1}}, {0, 1, 2}, {85, 85, 85}}),
    [](const auto& info) { return std::string(info.param.name); });

// The model follows the nearest animator up its hierarchy, even one added after it was first drawn.
TEST(SkinnedMeshRendererAnimator, IsTheNearestUpTheHierarchyAndFoundWhenAddedLater) {
    registerPlatformComponents();
    Assets assets(CROWN_SOURCE_ASSETS);
    World world(assets);
    Entity* soldier = world.createEntity("Soldier");
    Entity* model = world.createEntity("Model");
    model->setParent(soldier, false);
    auto* drawn = model->add<SkinnedMeshRenderer>();
    // This first look finds nothing on purpose. A renderer that remembered "none" from it would
    // fail the next check, once the soldier has its animator.
    EXPECT_EQ(drawn->animator(), nullptr);
    auto* outer = soldier->add<Animator>();
    EXPECT_EQ(drawn->animator(), outer) << "added after the first look";
    Entity* lone = world.createEntity("Lone");
    // Lone hangs under the soldier, which already has an animator, so two are within reach and the
    // search has to begin at the entity itself.
    lone->setParent(soldier, false);
    auto* own = lone->add<Animator>();
    auto* near = lone->add<SkinnedMeshRenderer>();
    EXPECT_EQ(near->animator(), own) << "its own entity's comes before its parent's";
}

TEST(SkinnedMeshRendererCheck, ReportsAMissingOrUnknownModel) {
    registerPlatformComponents();
    // An empty model is enough, as the check is about the name. The library is one shared
    // instance, so what is added here would be seen by later tests until it is cleared.
    ModelLibrary::instance().add("walker", std::make_shared<SkinnedModel>());
    Assets assets(CROWN_SOURCE_ASSETS);
    World world(assets);
    std::vector<LoadIssue> issues;
    ASSERT_TRUE(loadSceneText(world, R"({"entities": [
        {"id": "a", "name": "Known", "components": [{"type": "SkinnedMeshRenderer", "fields": {"model": "walker"}}]},
        {"id": "b", "name": "Unknown", "components": [{"type": "SkinnedMeshRenderer", "fields": {"model": "flyer"}}]},
        {"id": "c", "name": "Unnamed", "components": [{"type": "SkinnedMeshRenderer", "fields": {}}]}
    ]})",
                              "army.json", issues));
    // Loading succeeds even with bad model names; they come to light in this separate pass, which
    // adds to the same list of issues.
    runComponentChecks(world, "army.json", issues);
    // Clearing comes before the ASSERT_EQ below, which leaves the test when it fails and would
    // then skip it.
    ModelLibrary::instance().clear();
    // Two issues for three entities: the known model gives none. They come in the order of the
    // entities in the text, which the indexes below rely on.
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_NE(issues[0].text().find("flyer"), std::string::npos) << issues[0].text();
    EXPECT_NE(issues[0].text().find("Unknown"), std::string::npos) << issues[0].text();
    EXPECT_NE(issues[1].text().find("names no model"), std::string::npos) << issues[1].text();
}

}  // namespace
}  // namespace crown
