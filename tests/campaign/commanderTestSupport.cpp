/*
 * Writes the scenes for commander tests, finds random seeds that lead to a wanted draw, and reads
 * results back from logs and names. fixedBase and commanderEntity make single entities,
 * sourceAndNeighbours lays out a source with its reach, and sceneOf joins the pieces for loading.
 * seedWithR searches through seedWhere, so a test can choose a random branch while the real
 * generator stays in use.
 */
#include "commanderTestSupport.h"

#include "platform/core/world.h"
#include "platform/text/numberText.h"

namespace crown::test {
namespace {

std::string listText(const std::vector<int>& values) {
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + std::to_string(values[i]);
    return text + "]";
}

std::string listText(const std::vector<std::string>& ids) {
    std::string text = "[";
    // The separator also opens the next quote, so a and b become ["a", "b"], and an empty list
    // becomes [].
    for (size_t i = 0; i < ids.size(); ++i) text += (i ? ", \"" : "\"") + ids[i] + "\"";
    return text + "]";
}

}  // namespace

std::string fixedBase(const std::string& id, const std::string& side, int nodeID, int population,
                      const std::vector<int>& reach, const std::vector<std::string>& paths, Vec3 position,
                      const std::string& type) {
    return baseEntity(id,
                      R"("baseAlliance": ")" + side + R"(", "baseAppliance": ")" + type + R"(", "nodeID": )" +
                          std::to_string(nodeID) + R"(, "nodesInReach": )" + listText(reach) +
                          R"(, "pathsToNodesInReach": )" + listText(paths) +
                          R"(, "baseCapacity": 100, "baseProductionSpeed": 0, "baseStartingPopulation": )" +
                          std::to_string(population),
                      position);
}

std::string sceneOf(const std::vector<std::string>& entities) {
    std::string text = R"({"entities": [)";
    for (size_t i = 0; i < entities.size(); ++i) text += (i ? ",\n" : "") + entities[i];
    return text + "]}";
}

std::string commanderEntity(const std::string& id, const std::string& type, const std::string& fields) {
    return R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "components": [{"type": ")" + type +
           R"(", "fields": {)" + fields + "}}]}";
}

std::optional<uint64_t> seedWhere(const std::function<bool(Random&)>& draws, uint64_t tries) {
    for (uint64_t seed = 1; seed <= tries; ++seed) {
        // A new generator per seed lets draws see the sequence from its first value, just as a
        // world reseeded with that seed would.
        Random probe(seed);
        if (draws(probe)) return seed;
    }
    return std::nullopt;
}

uint64_t seedWithR(Split split) {
    auto seed = seedWhere([&](Random& probe) {
        // The first draw is u and is thrown away; the second is r, the one tested against the
        // split.
        probe.value();
        return split.holds(probe.value());
    });
    EXPECT_TRUE(seed.has_value());
    // The failed expectation has already marked the test, so seed 1 merely lets it run on.
    return seed.value_or(1);
}

std::vector<std::string> sourceAndNeighbours(const std::string& side, const std::vector<Neighbour>& neighbours,
                                             int sourcePopulation) {
    std::vector<std::string> entities;
    std::vector<int> reach;
    int node = 2;
    for (const Neighbour& n : neighbours) {
        reach.push_back(node);
        // The node number doubles as the x position, so the first neighbour is node 2 at (2, 0, 3)
        // and the second node 3 at (3, 0, 3).
        entities.push_back(fixedBase(n.id, n.side, node, n.population, {}, {}, {static_cast<float>(node), 0, 3}));
        ++node;
    }
    // The source is written last because its reach must be complete, yet goes to the front of the
    // scene.
    entities.insert(entities.begin(), fixedBase("src", side, 1, sourcePopulation, reach));
    return entities;
}

std::vector<std::string> linesStartingWith(const LogCapture& log, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : log.lines)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

std::string attackLine(const World& world, int amount) {
    return "Attack at (" + floatText(world.time.sinceStart()) + ") with (" + std::to_string(amount) + ") Unit";
}

int numberAfter(const std::string& name, const std::string& prefix) {
    // A name equal to the prefix also gives -1, because stoi throws on an empty string.
    if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size()) return -1;
    return std::stoi(name.substr(prefix.size()));
}

}  // namespace crown::test
