// The castle part templates and their broken forms: each part spawns whole with the model of its kind, a
// collider that blocks the field and a fracture to fall into; each fracture throws stones that fall, settle and
// go away after a while, with dust, smoke and a crumbling sound, and leaves a low heap behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../battleground/soldierTestSupport.h"
#include "battleground/Castle.h"
#include "platform/audio/audio.h"
#include "platform/audio/clipLibrary.h"
#include "platform/physics/physics.h"
#include "platform/render/renderers.h"
#include "platform/render/skinnedModels.h"

namespace crown {
namespace {

using test::BattleWorld;

// Each row drives every test of the suite. The name builds the template paths and the test's
// suffix, the entity name is matched exactly and, with " rubble" added, finds the fallen form, and
// the model is the key looked up in the model library.
struct PartCase {
    const char* name;  // the template's name under battleground/castle/
    const char* entityName;
    const char* model;
};

constexpr PartCase partCases[] = {
    {"wall", "Castle wall", "castle_wall"},
    {"tower", "Castle tower", "castle_tower"},
    {"gate", "Castle gate", "castle_gate"},
    {"keep", "Castle keep", "castle_keep"},
};

// GoogleTest finds this through argument-dependent lookup when it prints a parameter, so it has to
// stay in the namespace of PartCase; otherwise the struct would be shown as raw bytes.
void PrintTo(const PartCase& c, std::ostream* out) {
    *out << c.name;
}

// For the wall, the suffix "_fracture" gives "battleground/castle/wall_fracture", the very string
// the part's Castle must carry as its fracture name.
std::string templateOf(const PartCase& c, const char* suffix = "") {
    return std::string("battleground/castle/") + c.name + suffix;
}

class CastlePartTemplate : public ::testing::TestWithParam<PartCase> {};

TEST_P(CastlePartTemplate, SpawnsWholeWithItsModelAndACollider) {
    const PartCase& c = GetParam();
    BattleWorld w;
    Entity* part = w.world.spawn(templateOf(c), {3, 0, -20}, Quat::identity());
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->name(), c.entityName);
    const Castle* castle = part->get<Castle>();
    ASSERT_NE(castle, nullptr);
    EXPECT_GT(castle->lives, 0);
    EXPECT_GT(castle->size, 0);
    EXPECT_EQ(castle->fracture.name, templateOf(c, "_fracture"));
    const auto* renderer = part->get<SkinnedMeshRenderer>();
    ASSERT_NE(renderer, nullptr) << "the renderer is on the part itself, where an instance tints it";
    EXPECT_EQ(renderer->model, c.model);
    const auto model = ModelLibrary::instance().find(c.model);
    ASSERT_NE(model, nullptr);
    // The collider stands on the ground and holds the drawn stone, within a metre on every side.
    const auto* box = part->get<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isTrigger);
    // The box's lower face is its centre less half its height: a centre at 3 with a height of 6
    // puts it at 0.
    EXPECT_NEAR(box->center.y - box->size.y / 2, 0, 0.05f);
    // The bounds start inside out, so the first vertex replaces both of them.
    Vec3 low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
    for (const SkinnedVertex& v : model->vertices) {
        low = {std::min(low.x, v.position[0]), std::min(low.y, v.position[1]), std::min(low.z, v.position[2])};
        high = {std::max(high.x, v.position[0]), std::max(high.y, v.position[1]), std::max(high.z, v.position[2])};
    }
    // Only the two ground axes, x and z, are compared.
    for (int axis : {0, 2}) {
        // The farther of the two sides counts, measured from the model's origin: stone from -4 to
        // 3 gives 4, so a box 9 wide, half of it 4.5, passes.
        const float drawnHalf = std::max(-(axis == 0 ? low.x : low.z), axis == 0 ? high.x : high.z);
        const float boxHalf = (axis == 0 ? box->size.x : box->size.z) / 2;
        EXPECT_NEAR(boxHalf, drawnHalf, 1.0f) << "axis " << axis;
    }
    EXPECT_NEAR(low.y, 0, 0.01f) << "the model stands on its origin";
    // A level stands a dozen parts: each stays a small share of what a phone draws in a frame (the keep, the
    // biggest, has under 10,000 vertices).
    EXPECT_LT(model->vertices.size(), 12000u);
}

TEST_P(CastlePartTemplate, FallsIntoItsRubbleWhereItStood) {
    const PartCase& c = GetParam();
    BattleWorld w;
    w.ground(80);
    Entity* part = w.world.spawn(templateOf(c), {6, 0, 20}, Quat::euler(0, 180, 0));
    ASSERT_NE(part, nullptr);
    // The tag is how the part is looked for afterwards. The pointer is not used again once the
    // lives run out, because the entity may be destroyed by then.
    part->setTag("Enemy Castle");
    w.runFrames(1);
    // Setting the lives directly takes the place of combat damage; the part then has two frames to
    // vanish and leave its rubble.
    part->get<Castle>()->lives = 0;
    w.runFrames(2);
    EXPECT_EQ(w.world.findWithTag("Enemy Castle"), nullptr) << "the part is gone";
    Entity* rubble = nullptr;
    for (const auto& e : w.world.allEntities())
        if (!e->isDestroyed() && e->name() == std::string(c.entityName) + " rubble") rubble = e.get();
    ASSERT_NE(rubble, nullptr);
    // The part stands about 21 m from the origin, so rubble spawned at a default position would
    // fail here.
    EXPECT_LT(distance(rubble->position(), Vec3{6, 0, 20}), 0.01f);
    EXPECT_NE(rubble->findChild("Rubble heap"), nullptr);
}

TEST_P(CastlePartTemplate, ItsFractureThrowsStonesThatSettleAndGoLeavingAHeap) {
    const PartCase& c = GetParam();
    BattleWorld w;
    w.ground(80);
    Entity* rubble = w.world.spawn(templateOf(c, "_fracture"), {0, 0, 0}, Quat::identity());
    ASSERT_NE(rubble, nullptr);
    Entity* pieces = rubble->findChild("Falling stones");
    ASSERT_NE(pieces, nullptr);
    // These pointers are borrowed from the stones' entities and may be read only while the stones
    // still exist, which is until the second, longer wait below.
    std::vector<Rigidbody*> stones;
    for (Entity* stone : pieces->children()) {
        if (auto* body = stone->get<Rigidbody>()) stones.push_back(body);
        EXPECT_NE(stone->get<BoxCollider>(), nullptr) << stone->name();
        EXPECT_NE(stone->get<MeshRenderer>(), nullptr) << stone->name();
    }
    ASSERT_GE(stones.size(), 4u) << "a few stones fall";
    ASSERT_NE(rubble->findChild("Rubble heap"), nullptr);
    for (const char* effect : {"dust", "dust burst", "smoke"}) {
        Entity* e = rubble->findChild(effect);
        ASSERT_NE(e, nullptr) << effect;
        ASSERT_NE(e->get<ParticleEffect>(), nullptr) << effect;
    }
    const auto* sound = rubble->get<AudioSource>();
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->playOnAwake);
    EXPECT_TRUE(ClipLibrary::instance().has(sound->clip)) << sound->clip;

    // Taken before this test runs any frame, so it is the height the stones start from.
    float highest = 0;
    for (Rigidbody* body : stones) highest = std::max(highest, body->entity().position().y);
    // Long enough for the stones to come to rest, yet it must end before they are cleared away,
    // since their bodies are read next.
    w.runSeconds(4);
    float nowHighest = 0;
    for (Rigidbody* body : stones) {
        const Vec3 at = body->entity().position();
        EXPECT_GT(at.y, 0) << body->entity().name() << " lies on the ground, not through it";
        EXPECT_LT(body->velocity.length(), 0.6f) << body->entity().name() << " has settled";
        nowHighest = std::max(nowHighest, at.y);
    }
    // Comparing the highest stone before and after shows a real fall: from 5 m, every stone must
    // end below 4 m.
    EXPECT_LT(nowHighest, highest - 1) << "the high stones came down";

    // This brings the total to 6.5 seconds, by which time the stones and all three effects must be
    // gone.
    w.runSeconds(2.5f);
    EXPECT_EQ(rubble->findChild("Falling stones"), nullptr) << "the stones are cleared away";
    EXPECT_EQ(rubble->findChild("dust"), nullptr);
    EXPECT_EQ(rubble->findChild("dust burst"), nullptr);
    EXPECT_EQ(rubble->findChild("smoke"), nullptr);
    EXPECT_FALSE(rubble->isDestroyed());
    EXPECT_NE(rubble->findChild("Rubble heap"), nullptr) << "the heap stays where the part stood";
}

// A new row in partCases gets every test above. Its name becomes the end of the test's name, so it
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryPart, CastlePartTemplate, ::testing::ValuesIn(partCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace crown
