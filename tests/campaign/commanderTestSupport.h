#pragma once
// Scenes and random draws for the two commanders' tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "campaign/gameManager.h"
#include "campaign/troopMover.h"
#include "campaignTestSupport.h"
#include "platform/log/log.h"
#include "platform/random/random.h"

namespace crown::test {

// A base that does not grow, so decisions see exactly the populations a test sets.
std::string fixedBase(const std::string& id, const std::string& side, int nodeID, int population,
                      const std::vector<int>& reach = {}, const std::vector<std::string>& paths = {},
                      Vec3 position = {}, const std::string& type = "ground");

std::string sceneOf(const std::vector<std::string>& entities);

// An entity named `name` carrying one component of `type`; `fields` is the inside of its fields object.
std::string commanderEntity(const std::string& id, const std::string& type, const std::string& fields);

// The first seed from 1 up for which `draws`, replaying the commander's draws on a fresh source, says yes.
std::optional<uint64_t> seedWhere(const std::function<bool(Random&)>& draws, uint64_t tries = 20000);

// The lines of `log` that start with `prefix`.
std::vector<std::string> linesStartingWith(const LogCapture& log, const std::string& prefix);

// "Attack at (<now>) with (<amount>) Unit" as the commanders write it at the world's current time.
std::string attackLine(const World& world, int amount);

// The number after `prefix` in `name`, or -1 when the name does not start with it.
int numberAfter(const std::string& name, const std::string& prefix);

// The values of r a case needs: from <= r < below.
struct Split {
    float from;
    float below;
    bool holds(float r) const { return r >= from && r < below; }
};
constexpr Split anyR{0, 2};

// With the wild pick off a commander draws u, then r, then what the amount needs: a seed whose r is in `split`.
uint64_t seedWithR(Split split);

// A level with one commander on the entity "ai"; its decisions are called directly and no frame runs.
template <class Commander>
struct CommanderLevel {
    CommanderLevel(std::vector<std::string> entities, const std::string& commanderFields) {
        gameManager::enemyLost = gameManager::outlanderLost = false;
        entities.push_back(commanderEntity("ai", std::string(Commander::className), commanderFields));
        s.load(sceneOf(entities));
    }

    Commander& commander() { return *s.entity("ai").template get<Commander>(); }
    void decide(uint64_t seed) {
        s.world.random.seed(seed);
        commander().getGameStatus();
        commander().checkForPossibleMoves();
    }
    std::vector<Entity*> columns() const { return s.world.findAllWithTag("Troop"); }

    CampaignScene s;
};

struct Neighbour {
    const char* id;
    const char* side;
    int population;
};

// A source "src" of `side` (node 1) whose reach lists the neighbours as nodes 2, 3, ... in order.
std::vector<std::string> sourceAndNeighbours(const std::string& side, const std::vector<Neighbour>& neighbours,
                                             int sourcePopulation = 10);

struct DestinationCase {
    const char* what;
    std::vector<Neighbour> neighbours;
    Split r;
    const char* expected;  // null: no destination
};

// For each case, one decision of a source of `side` among the case's neighbours: the destination and the
// column sent there, or no destination, no column and no log line.
template <class Level>
void expectDestinations(std::span<const DestinationCase> cases, const std::string& side) {
    for (const DestinationCase& c : cases) {
        SCOPED_TRACE(c.what);
        Level level(sourceAndNeighbours(side, c.neighbours));
        LogCapture log;
        level.decide(seedWithR(c.r));
        EXPECT_EQ(level.commander().chosenSource(), &level.s.entity("src"));
        if (c.expected) {
            EXPECT_EQ(level.commander().chosenDestination(), &level.s.entity(c.expected));
            ASSERT_EQ(level.columns().size(), 1u);
            EXPECT_EQ(level.columns()[0]->template get<troopMover>()->destination.get(), &level.s.entity(c.expected));
        } else {
            EXPECT_EQ(level.commander().chosenDestination(), nullptr);
            EXPECT_TRUE(level.columns().empty());
            EXPECT_TRUE(log.lines.empty()) << log.lines.front();
        }
    }
}

}  // namespace crown::test
