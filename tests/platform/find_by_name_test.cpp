// Finding an entity by name through every way a name comes and goes: created, renamed, destroyed, inactive,
// a scene's end; the count that answers names nobody has must never hide an entity that has it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "crownBuildPaths.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/scene/assets.h"

namespace crown {
namespace {

std::string fixtureRoot() {
    return (std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/engine").string();
}

TEST(FindByName, NamesComeAndGoWithTheirEntities) {
    Assets assets{fixtureRoot()};
    World world{assets};
    EXPECT_EQ(world.find("Manager"), nullptr);
    Entity* first = world.createEntity("Manager");
    Entity* second = world.createEntity("Manager");
    EXPECT_EQ(world.find("Manager"), first);
    first->setName("Former");
    EXPECT_EQ(world.find("Manager"), second);
    EXPECT_EQ(world.find("Former"), first);
    second->setActive(false);
    EXPECT_EQ(world.find("Manager"), nullptr);
    second->setActive(true);
    world.destroy(second);
    EXPECT_EQ(world.find("Manager"), nullptr);
    // A destroyed entity renamed after its end gives its new name to nobody.
    second->setName("Ghost");
    EXPECT_EQ(world.find("Ghost"), nullptr);
    first->setName("Manager");
    EXPECT_EQ(world.find("Manager"), first);
    EXPECT_EQ(world.find("Former"), nullptr);
    world.runFrame(0.016f);
    EXPECT_EQ(world.find("Manager"), first);
    Entity* child = world.createEntity("Manager");
    child->setParent(first, false);
    world.destroy(first);
    EXPECT_EQ(world.find("Manager"), nullptr) << "a parent's end takes its children";
}

TEST(FindByName, EvenHiddenPrefersAShownEntityAndSkipsDestroyedOnes) {
    Assets assets{fixtureRoot()};
    World world{assets};
    Entity* panel = world.createEntity("Panel");
    panel->setTag("Screen");
    Entity* parent = world.createEntity("Parent");
    Entity* shown = world.createEntity("Panel");
    shown->setTag("Screen");
    panel->setParent(parent, false);
    parent->setActive(false);
    EXPECT_EQ(world.findEvenHidden("Panel"), shown);
    EXPECT_EQ(world.findWithTagEvenHidden("Screen"), panel) << "by tag the first made, shown or not";
    world.destroy(shown);
    EXPECT_EQ(world.find("Panel"), nullptr);
    EXPECT_EQ(world.findEvenHidden("Panel"), panel) << "hidden under a hidden parent";
    world.destroy(parent);
    EXPECT_EQ(world.findEvenHidden("Panel"), nullptr);
    EXPECT_EQ(world.findWithTagEvenHidden("Screen"), nullptr);
    EXPECT_EQ(world.findEvenHidden("Nobody"), nullptr);
}

}  // namespace
}  // namespace crown
