// The opponent a soldier chooses: the grid's answer against the look at every opponent, and the requests of
// many deaths in one frame answered once per soldier against the same requests answered at every death, on
// random battles where soldiers tick, die, spawn and read their targets between the deaths.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battleground/targetSearch.h"
#include "crownBuildPaths.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/world.h"
#include "platform/random/random.h"
#include "platform/scene/assets.h"

namespace crown {
namespace {

// Keeps two answers for each soldier and demands that they agree. `asked` is worked out by a full
// scan at every death, while `queued` waits in the world's RetargetQueue until it is read or the
// frame runs. The fixture's die() feeds both, tick() fills in missing targets, and
// expectSameTargets() compares them after a frame. Three small scenes fix single rules, then
// random battles mix them and a last test counts the waiting requests. The worlds use the engine
// fixtures next to the source assets.
std::string fixtureRoot() {
    return (std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/engine").string();
}

// A soldier kept twice over: once answering every death at once (`asked`), once through the queue (`queued`).
struct Soldier {
    Ref<Entity> entity;  // empty once the entity is gone
    std::string attackTag;
    Ref<Entity> asked;
    Ref<Entity> queued;
    RetargetQueue::Member member;
    std::vector<Entity*> enemies;
    World* world = nullptr;
    // Set at death, while the entity itself stays until the end of the frame, so an entity that
    // still exists may already be dead.
    bool dead = false;

    // The callback the queue is given in join(), with the Soldier as `self`. It passes the current
    // target along, because a soldier in melee may have to keep it, and does nothing once the
    // entity is gone.
    static void choose(void* self) {
        auto* s = static_cast<Soldier*>(self);
        if (!s->entity) return;
        s->queued = RetargetQueue::of(*s->world).refresh(*s->world, s->member, s->attackTag, s->entity->position(),
                                                         s->queued.get());
    }
    // Settles a waiting request before reading, as a soldier needs its target in the middle of a
    // frame. Reading `queued` directly shows only what has been answered so far.
    Entity* queuedTarget() {
        choose(this);
        return queued.get();
    }
};

class RetargetTest : public ::testing::Test {
protected:
    Soldier& spawn(bool knight, Vec3 at) {
        // Held by pointer so that the Soldier stays in place as the vector grows: the queue is
        // given its address, and tests keep references to it.
        auto& s = *soldiers.emplace_back(std::make_unique<Soldier>());
        s.entity = world.createEntity((knight ? "Knight " : "Enemy ") + std::to_string(soldiers.size()));
        s.entity->setPosition(at);
        s.entity->setTag(knight ? "Knight" : "Enemy");
        s.attackTag = knight ? "Enemy" : "Knight";
        s.world = &world;
        // Joins last, since choose() needs the entity, its position, the attack tag and the world.
        queue().join(world, s.member, &s, &Soldier::choose, s.attackTag);
        return s;
    }
    RetargetQueue& queue() { return RetargetQueue::of(world); }
    // A tick's use of the target: with none, the soldier chooses on its own.
    void tick(Soldier& s) {
        if (!s.asked) s.asked = scanForTarget(world, s.attackTag, s.entity->position(), nullptr, s.enemies);
        // A waiting request is answered first, and a new search is made only if that leaves no
        // target.
        if (!s.queuedTarget()) s.queued = searchForTarget(world, s.attackTag, s.entity->position(), nullptr);
    }
    // The victim is marked for removal before anyone chooses again, so both ways start from the
    // same field. It gets no request from its own death: the loop skips it and requestAll() is
    // given its member.
    void die(Soldier& s) {
        s.dead = true;
        world.destroyAtEndOfFrame(s.entity.get());
        for (auto& other : soldiers)
            if (other.get() != &s && other->entity)
                other->asked = scanForTarget(world, other->attackTag, other->entity->position(), other->asked.get(),
                                             other->enemies);
        queue().requestAll(world, &s.member);
    }
    // Compares the stored targets without calling queuedTarget(), so a request that the frame
    // failed to answer shows up as a difference.
    void expectSameTargets(const std::string& when) {
        for (auto& s : soldiers) {
            if (!s->entity) continue;
            Entity* a = s->asked.get();
            Entity* q = s->queued.get();
            EXPECT_EQ(q, a) << when << ": " << s->entity->name() << " at " << s->entity->position().x << ", "
                            << s->entity->position().z << " has " << (q ? q->name() : "none") << ", not "
                            << (a ? a->name() : "none");
        }
    }
    void forget(Soldier& s) { queue().leave(s.member); }

    Assets assets{fixtureRoot()};
    World world{assets};
    std::vector<std::unique_ptr<Soldier>> soldiers;
};

// The knight takes the opponent at 1.5, then one appears at 0.5. The death at 30 asks it to choose
// again, and it must keep the one at 1.5 although the other is nearer.
TEST_F(RetargetTest, ASoldierLockedInMeleeKeepsItsOpponentWhenANearerOneIsLeftByADeath) {
    Soldier& knight = spawn(true, {0, 0, 0});
    Soldier& held = spawn(false, {1.5f, 0, 0});
    tick(knight);
    EXPECT_EQ(knight.queued.get(), held.entity.get());
    Soldier& nearer = spawn(false, {0.5f, 0, 0});
    Soldier& victim = spawn(false, {30, 0, 0});
    die(victim);
    EXPECT_EQ(knight.queuedTarget(), held.entity.get());
    (void)nearer;
    world.runFrame(0.016f);
    expectSameTargets("after the frame");
}

// The request is made with opponents at 8 and 20, the latter dying. One at 4 appears before the
// answer, yet the answer must be 8, as if given at the moment of the death.
TEST_F(RetargetTest, ASoldierSpawnedAfterTheLastDeathIsNotSeenByTheChoicesThatDeathAsked) {
    Soldier& knight = spawn(true, {0, 0, 0});
    Soldier& far = spawn(false, {8, 0, 0});
    tick(knight);
    Soldier& victim = spawn(false, {20, 0, 0});
    die(victim);
    Soldier& late = spawn(false, {4, 0, 0});  // nearer, but after the death
    world.runFrame(0.016f);
    EXPECT_EQ(knight.queued.get(), far.entity.get());
    expectSameTargets("after the frame");
    (void)late;
}

// The knight holds the opponent at 10 when the victim's death asks it again, with one at 6
// present. One at 5 comes later, then the knight dies. The result must be 6: 10 would mean the
// request was dropped, 5 that it was answered for the wrong moment. `queued` is read directly, so
// die() itself must have settled it.
TEST_F(RetargetTest, ADyingSoldierAnswersTheDeathsBeforeItsOwnButNotItsOwn) {
    Soldier& knight = spawn(true, {0, 0, 0});
    Soldier& first = spawn(false, {10, 0, 0});
    tick(knight);
    Soldier& nearer = spawn(false, {6, 0, 0});
    Soldier& victim = spawn(false, {30, 0, 0});
    die(victim);
    spawn(false, {5, 0, 0});  // after the death that asked the knight, before the knight's own
    die(knight);
    EXPECT_EQ(knight.queued.get(), nearer.entity.get());
    EXPECT_EQ(knight.asked.get(), nearer.entity.get());
    (void)first;
}

TEST_F(RetargetTest, TheQueueAnswersEveryDeathOfAFrameLikeEveryDeathAnsweredAtOnce) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Random random(seed);
        // Odd seeds crowd the soldiers within 12 of the centre, even ones scatter them up to 40
        // away.
        const float spread = seed % 2 ? 12.0f : 40.0f;
        auto somewhere = [&] {
            // On a half-metre lattice, so that ties and the lock's edge come up.
            return Vec3{std::round(random.range(-spread, spread) * 2) / 2, 0,
                        std::round(random.range(-spread, spread) * 2) / 2};
        };
        for (int i = 0; i < 120; ++i) spawn(i % 2 == 0, somewhere());
        for (int frame = 0; frame < 12; ++frame) {
            // Taken before anyone acts, so soldiers spawned during this frame first act in the
            // next one.
            std::vector<Soldier*> order;
            for (auto& s : soldiers)
                if (s->entity) order.push_back(s.get());
            // A shuffle that relies on the whole-number range leaving out its upper end: the index
            // runs from 0 to i - 1.
            for (size_t i = order.size(); i > 1; --i)
                std::swap(order[i - 1], order[static_cast<size_t>(random.range(0, static_cast<int>(i)))]);
            for (Soldier* s : order) {
                const float roll = random.range(0.0f, 1.0f);
                // A living soldier dies in 6% of its turns, spawns another in 2% and ticks in the
                // other 92%. With 120 soldiers that is about seven deaths a frame, with spawns and
                // reads between them.
                if (roll < 0.06f && !s->dead) {
                    die(*s);
                } else if (roll < 0.08f) {
                    spawn(random.range(0, 2) == 0, somewhere());
                } else if (!s->dead) {
                    tick(*s);
                }
            }
            world.runFrame(0.016f);
            expectSameTargets("frame " + std::to_string(frame));
            for (auto& s : soldiers) {
                if (!s->entity) {
                    // Gone soldiers stay in the list and come by here again every frame, so
                    // leave() has to accept a member that has already left.
                    forget(*s);
                    continue;
                }
                // Moves come after the comparison and keep to the half-metre lattice, so the next
                // frame starts with targets chosen at other distances.
                if (random.range(0.0f, 1.0f) < 0.5f) s->entity->setPosition(s->entity->position() + Vec3{0.5f, 0, 0});
            }
        }
        // All seeds share the fixture's world, so each one empties it and runs a frame before the
        // next begins.
        for (auto& s : soldiers) {
            forget(*s);
            if (s->entity) world.destroy(s->entity.get());
        }
        soldiers.clear();
        world.runFrame(0.016f);
    }
}

TEST_F(RetargetTest, ManyDeathsInAFrameCostOneChoicePerSoldier) {
    for (int i = 0; i < 200; ++i)
        spawn(i % 2 == 0, {static_cast<float>(i % 20) * 3, 0, static_cast<float>(i / 20) * 3});
    int chosen = 0;
    // Fifty deaths' worth of requests without a victim, so nobody is left out. Requests to the
    // same soldier merge: 200 are pending, not 50 * 200 = 10000.
    for (int i = 0; i < 50; ++i) queue().requestAll(world);
    for (auto& s : soldiers) chosen += queue().pending(s->member);
    EXPECT_EQ(chosen, 200);
    world.runFrame(0.016f);
    for (auto& s : soldiers) EXPECT_FALSE(queue().pending(s->member));
    for (auto& s : soldiers) forget(*s);
}

}  // namespace
}  // namespace crown
