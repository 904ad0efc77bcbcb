/*
 * Checks a level's bases, paths and commanders against each other, and answers lookups about bases
 * during play. The check gathers the bases itself, collecting ids and sides first and testing
 * references against them afterwards. The lookups read a static list that awake must have filled,
 * and they treat nodesInReach as the authority on who can reach whom. Highlighting resolves each
 * reachable id through the same node id lookup.
 */
#include "campaign/sceneGraph.h"

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "campaign/baseManager.h"
#include "campaign/pathManager.h"
#include "platform/core/componentClass.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/scene/checker.h"

using crown::Entity;

std::vector<crown::Ref<Entity>> sceneGraph::basesInTheScene;

namespace {

// Accepts null and returns null for an entity without a baseManager, so callers can chain lookups
// and test only the result.
baseManager* baseOf(const Entity* e) {
    return e ? e->get<baseManager>() : nullptr;
}

// The commanders' fields are read by name through the registry, so the graph does not depend on their code.
const crown::FieldInfo* fieldOf(const crown::Component& c, std::string_view name, crown::FieldType type) {
    const crown::FieldInfo* f = c.componentClass().field(name);
    return f && f->type == type ? f : nullptr;
}

// A commander that is on but owns no base never acts; without enemy bases the match is even won at its first check.
void checkCommanders(crown::CheckContext& ctx, const std::set<baseManager::baseSide>& sidesWithBases) {
    for (const auto& e : ctx.world.allEntities()) {
        if (e->isDestroyed()) continue;
        if (crown::Component* enemy = e->getByClassName("enemyMastermind")) {
            // Wave arrays of different lengths are reported by the commander's own check.
            if (enemy->isActiveAndEnabled() && !sidesWithBases.count(baseManager::baseSide::enemy))
                ctx.failAt(e.get(), "enemyMastermind", "",
                           "the enemy commander is on but no base of the level belongs to the enemy");
        }
        if (crown::Component* outlander = e->getByClassName("outlanderMastermind")) {
            // fieldOf returns null unless the field is registered as a Bool, and the cast below
            // relies on that type match.
            const crown::FieldInfo* inScene = fieldOf(*outlander, "outlanderIsInTheScene", crown::FieldType::Bool);
            if (inScene && *static_cast<bool*>(inScene->in(outlander)) && outlander->isActiveAndEnabled() &&
                !sidesWithBases.count(baseManager::baseSide::outlander))
                ctx.failAt(e.get(), "outlanderMastermind", "outlanderIsInTheScene",
                           "is true but no base of the level belongs to the outlanders");
        }
    }
}

// The level-wide rules of the graph, read from every entity tagged "Base" (the checker does not run awake).
void checkLevelGraph(sceneGraph& graph, crown::CheckContext& ctx) {
    if (graph.entity().name() != "___SceneGraph")
        ctx.fail("",
                 "the registry's entity must be named \"___SceneGraph\"; other code recognises campaign "
                 "levels by that name");

    std::vector<Entity*> bases = ctx.world.findAllWithTag("Base");
    std::map<int32_t, Entity*> byNodeId;
    std::set<baseManager::baseSide> sidesWithBases;
    for (Entity* base : bases) {
        baseManager* b = baseOf(base);
        if (!b) {
            ctx.failAt(base, "baseManager", "", "tagged \"Base\" but has no baseManager");
            continue;
        }
        // The side is recorded before the id test, so a base with a duplicate id still counts as
        // owned by its side.
        sidesWithBases.insert(b->baseAlliance);
        // emplace keeps the first base under an id: if two bases carry id 4, the second is
        // reported and the message names the first. findObjectFromNodeID would return the later
        // one instead.
        auto [known, added] = byNodeId.emplace(b->nodeID, base);
        if (!added)
            ctx.failAt(
                base, "baseManager", "nodeID",
                "node id " + std::to_string(b->nodeID) + " is already used by " + crown::describeEntity(known->second));
    }

    std::set<const Entity*> pathsSeen;
    // A second pass is needed because a base may refer to one that comes later in the list, so
    // every id must be known before references are tested.
    for (Entity* base : bases) {
        baseManager* b = baseOf(base);
        // The first pass has already reported this entity.
        if (!b) continue;
        // Aerial bases replace their reach on their first tick, so only ground reach is level data.
        if (b->baseAppliance == baseManager::baseType::ground) {
            for (size_t i = 0; i < b->nodesInReach.size(); ++i)
                if (!byNodeId.count(b->nodesInReach[i]))
                    ctx.failAt(base, "baseManager", "nodesInReach[" + std::to_string(i) + "]",
                               "node id " + std::to_string(b->nodesInReach[i]) + " names no base of the level");
        }
        // Paths are checked for aerial bases too; only the reach test above is limited to ground
        // bases.
        for (size_t i = 0; i < b->pathsToNodesInReach.size(); ++i) {
            std::string field = "pathsToNodesInReach[" + std::to_string(i) + "]";
            Entity* path = b->pathsToNodesInReach[i].get();
            if (!path) {
                ctx.failAt(base, "baseManager", field, "empty path reference");
                continue;
            }
            const pathManager* p = path->get<pathManager>();
            if (!p) {
                ctx.failAt(base, "baseManager", field, crown::describeEntity(path) + " has no pathManager");
                continue;
            }
            // This comes before the pathsSeen filter because it depends on the listing base. A
            // path from node 3 listed by bases 3 and 5 passes for the first and is reported for
            // the second.
            if (p->fromNodeID != b->nodeID)
                ctx.failAt(path, "pathManager", "fromNodeID",
                           "is " + std::to_string(p->fromNodeID) + " but the path is listed by " +
                               crown::describeEntity(base) + " whose nodeID is " + std::to_string(b->nodeID));
            // What follows depends on the path alone, so a path listed several times is examined
            // once and its errors are not repeated.
            if (!pathsSeen.insert(path).second) continue;
            if (path->childCount() == 0)
                ctx.failAt(path, "pathManager", "",
                           "the path has no waypoint children; a column sent along it could not move");
            if (!byNodeId.count(p->toNodeID))
                ctx.failAt(path, "pathManager", "toNodeID",
                           "node id " + std::to_string(p->toNodeID) + " names no base of the level");
        }
    }
    checkCommanders(ctx, sidesWithBases);
}

}  // namespace

void sceneGraph::declare(crown::ClassBuilder<sceneGraph>& b) {
    b.check(checkLevelGraph);
}

// The list is static and outlives any one registry, so assign replaces the old entries where
// appending would keep bases of an earlier level.
void sceneGraph::awake() {
    std::vector<Entity*> found = world().findAllWithTag("Base");
    basesInTheScene.assign(found.begin(), found.end());
}

Entity* sceneGraph::findObjectFromNodeID(int32_t _nodeID) {
    Entity* match = nullptr;
    // Entries without an entity or a baseManager are skipped. The loop has no early exit, which is
    // what lets the last match win.
    for (auto& base : basesInTheScene)
        if (baseManager* b = baseOf(base.get()); b && b->nodeID == _nodeID) match = base.get();
    return match;
}

// The receiver comes first in the arguments. If base 2 lists 7 but base 7 does not list 2, the
// test is true with 7 as receiver and false with 2 as receiver. A missing base on either side
// gives false.
bool sceneGraph::checkPathBetweenBases(Entity* _recieverBase, Entity* _senderBase) {
    baseManager* receiver = baseOf(_recieverBase);
    baseManager* sender = baseOf(_senderBase);
    if (!receiver || !sender) return false;
    for (int32_t id : sender->nodesInReach)
        if (id == receiver->nodeID) return true;
    return false;
}

// This only sets flags and clears none, so earlier highlights remain until other code resets them.
// Ids that match no registered base are passed over.
void sceneGraph::highlightNeighbours(Entity* _selectedBase) {
    baseManager* selected = baseOf(_selectedBase);
    if (!selected) return;
    for (int32_t id : selected->nodesInReach)
        if (baseManager* neighbour = baseOf(findObjectFromNodeID(id))) neighbour->isHighlighted = true;
}

void sceneGraph::debugBases() {
    for (auto& base : basesInTheScene)
        if (base) crown::Log::write(base->name());
}
