// Cached world transforms: every change at or above an entity shows in its world values at once, and the values
// are the very numbers a walk up the parents gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "crownBuildPaths.h"
#include "platform/core/world.h"
#include "platform/random/random.h"
#include "platform/scene/assets.h"

namespace crown {
namespace {

// Compares the world values an entity reports with ones worked out afresh by walk() from local
// values alone, and demands exact equality. Reading matters as much as changing here: expectWalked
// also fills the caches, so the tests read, change something at or above an entity, and read
// again. One test does this for a table of changes on a small tree, the other mixes random changes
// and reads over ten entities.
std::string fixtureRoot() {
    return (std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/engine").string();
}

// The world values by a walk up the parents from the local values alone, as they were computed before any cache.
struct Walked {
    Mat4 matrix;
    // Rotation and scale are carried beside the matrix because uneven scales under turned parents
    // can shear it, and then they cannot be read back from it.
    Quat rotation;
    Vec3 scale;
};

// Recurses to the root and multiplies on the way back, with the parent on the left: for the leaf,
// root * middle * leaf. It must read local values only, or a stale cache could agree with itself.
Walked walk(const Entity* e) {
    Mat4 local = Mat4::trs(e->localPosition(), e->localRotation(), e->localScale());
    if (!e->parent()) return {local, e->localRotation(), e->localScale()};
    Walked above = walk(e->parent());
    return {above.matrix * local, above.rotation * e->localRotation(), crown::scale(above.scale, e->localScale())};
}

// The local position goes through the parent's matrix instead of being read from the entity's own,
// since the two ways may round differently and the comparison is exact.
Vec3 walkedPosition(const Entity* e) {
    return e->parent() ? walk(e->parent()).matrix.transformPoint(e->localPosition()) : e->localPosition();
}

void expectSame(const Mat4& a, const Mat4& b) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_EQ(a.m[c][r], b.m[c][r]) << "m[" << c << "][" << r << "]";
}

// Exactly equal, not near: the cache must not change a single figure.
void expectWalked(const Entity* e) {
    SCOPED_TRACE(e->name());
    Walked w = walk(e);
    EXPECT_EQ(e->position(), walkedPosition(e));
    EXPECT_EQ(e->rotation(), w.rotation);
    EXPECT_EQ(e->lossyScale(), w.scale);
    EXPECT_EQ(e->forward(), w.rotation * Vec3::forward());
    expectSame(e->localToWorld(), w.matrix);
    expectSame(e->worldToLocal(), w.matrix.inverse());
}

// Everything is public because the change table's lambdas reach the members through a
// TransformCacheTest&, which protected access would not allow from a derived test.
class TransformCacheTest : public ::testing::Test {
public:
    // root > middle > leaf, and a second root to move the middle to; everything turned, moved and scaled.
    void SetUp() override {
        root = world.createEntity("root");
        middle = world.createEntity("middle");
        leaf = world.createEntity("leaf");
        other = world.createEntity("other");
        middle->setParent(root, false);
        leaf->setParent(middle, false);
        root->setLocalPosition({1, 2, 3});
        root->setLocalEulerAngles({0, 90, 0});
        middle->setLocalPosition({0, 0, 2});
        middle->setLocalEulerAngles({90, 0, 0});
        middle->setLocalScale({2, 1, 0.5f});
        leaf->setLocalPosition({1, 1, 1});
        leaf->setLocalEulerAngles({0, 0, 30});
        other->setLocalPosition({-4, 0, 7});
        other->setLocalEulerAngles({10, 20, 30});
        readAll();  // every cache filled, so that each change below must make it stale
    }
    void readAll() {
        for (Entity* e : {root, middle, leaf, other}) expectWalked(e);
    }

    Assets assets{fixtureRoot()};
    World world{assets};
    Entity *root = nullptr, *middle = nullptr, *leaf = nullptr, *other = nullptr;
};

TEST_F(TransformCacheTest, EveryChangeAtOrAboveAnEntityShowsInItsWorldValues) {
    struct Change {
        const char* what;
        void (*apply)(TransformCacheTest&);
    };
    const Change changes[] = {
        {"root moved",
         [](TransformCacheTest& t) {
             t.root->setLocalPosition({5, 0, -1});
         }},
        {"root turned", [](TransformCacheTest& t) { t.root->setLocalRotation(Quat::euler(0, 45, 10)); }},
        {"root scaled",
         [](TransformCacheTest& t) {
             t.root->setLocalScale({3, 3, 3});
         }},
        {"root turned by euler",
         [](TransformCacheTest& t) {
             t.root->setLocalEulerAngles({5, 6, 7});
         }},
        {"middle placed in the world",
         [](TransformCacheTest& t) {
             t.middle->setPosition({0, 4, 0});
         }},
        {"middle turned in the world", [](TransformCacheTest& t) { t.middle->setRotation(Quat::euler(0, 0, 90)); }},
        {"middle looks at a point",
         [](TransformCacheTest& t) {
             t.middle->lookAt({9, 1, 9});
         }},
        {"middle translated",
         [](TransformCacheTest& t) {
             t.middle->translate({1, 1, 1});
         }},
        {"middle moved under another root", [](TransformCacheTest& t) { t.middle->setParent(t.other); }},
        {"middle moved under another root, local kept",
         [](TransformCacheTest& t) { t.middle->setParent(t.other, false); }},
        {"middle made a root", [](TransformCacheTest& t) { t.middle->setParent(nullptr); }},
        {"leaf made a root and put back",
         [](TransformCacheTest& t) {
             t.leaf->setParent(nullptr);
             t.leaf->setParent(t.middle, false);
         }},
        {"root put under the other root", [](TransformCacheTest& t) { t.root->setParent(t.other, false); }},
        {"other root moved after taking the middle",
         [](TransformCacheTest& t) {
             t.middle->setParent(t.other, false);
             // Reading here fills the caches under the new parent, so the move that follows has to
             // reach the middle and the leaf through it.
             t.readAll();
             t.other->setLocalPosition({0, -3, 0});
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // The test framework has already run this once; running it again makes four new entities
        // for this row, so that changes do not add up. The earlier ones stay in the world.
        SetUp();
        c.apply(*this);
        readAll();
        // A second change after the values were read again goes through as well.
        root->setLocalPosition(root->localPosition() + Vec3{0.5f, 0, 0});
        readAll();
    }
}

TEST_F(TransformCacheTest, ARandomRunOfChangesAndReadsAgreesWithTheWalkAtEveryStep) {
    Random draws(5);
    std::vector<Entity*> all = {root, middle, leaf, other};
    for (int i = 0; i < 6; ++i) all.push_back(world.createEntity("extra" + std::to_string(i)));
    auto any = [&] { return all[static_cast<size_t>(draws.range(0, static_cast<int>(all.size())))]; };
    auto anyVec = [&] { return Vec3{draws.range(-5.0f, 5.0f), draws.range(-5.0f, 5.0f), draws.range(-5.0f, 5.0f)}; };
    for (int step = 0; step < 2000; ++step) {
        Entity* e = any();
        switch (draws.range(0, 7)) {
            case 0:
                e->setLocalPosition(anyVec());
                break;
            case 1:
                e->setLocalEulerAngles(anyVec() * 30);
                break;
            case 2:
                // Each axis gets 0.5 plus -1 to 1, so -0.5 to 1.5: mirrored and nearly flat scales
                // come up as well.
                e->setLocalScale(Vec3{0.5f, 0.5f, 0.5f} + anyVec() * 0.2f);
                break;
            case 3:
                e->setPosition(anyVec());
                break;
            case 4:
                e->setRotation(Quat::euler(anyVec() * 30));
                break;
            case 5:
                // One draw in four makes a root. any() can also pick e itself or something below
                // it, and walk() would never end if that formed a loop.
                e->setParent(draws.range(0, 4) == 0 ? nullptr : any(), draws.range(0, 2) == 0);
                break;
            default:
                // About one step in seven reads a single entity, which leaves some caches filled
                // and others stale for the next changes.
                expectWalked(any());
                break;
        }
        // Failed expectations do not stop the loop, so it is left here; the step named is the read
        // that failed, and the change behind it may be earlier.
        if (HasFailure()) {
            ADD_FAILURE() << "at step " << step;
            return;
        }
    }
    for (Entity* e : all) expectWalked(e);
}

}  // namespace
}  // namespace crown
