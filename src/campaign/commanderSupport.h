#pragma once
// What the enemy and outlander commanders decide alike: the source base, the lookup by node id, and the chosen
// base's neighbours sorted by side. Both keep the same lists under the same names; these work on either.
#include <cstdint>
#include <vector>

#include "campaign/baseManager.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/random/random.h"

struct commanderSupport {
    // The most populated of `own`, the last among equals; with `chanceForWildSelection` any of them instead.
    static crown::Entity* pickSource(const std::vector<crown::Ref<crown::Entity>>& own, float chanceForWildSelection,
                                     crown::Random& random);
    // The last base of `bases` carrying the node id, or null.
    static crown::Entity* baseWithNodeID(const std::vector<crown::Ref<crown::Entity>>& bases, int32_t nodeID);

    template <class Commander>
    static void clearNeighbourLists(Commander& c) {
        c.choosedBaseForActionsNeighbours.clear();
        c.choosedBaseForActionsNeighboursPopulation.clear();
        c.neutralNeighbours.clear();
        c.neutralNeighboursNodeID.clear();
        c.neutralNeighboursPopulation.clear();
        c.playerNeighbours.clear();
        c.playerNeighboursNodeID.clear();
        c.playerNeighboursPopulation.clear();
        c.enemyNeighbours.clear();
        c.enemyNeighboursNodeID.clear();
        c.enemyNeighboursPopulation.clear();
        c.outlanderNeighbours.clear();
        c.outlanderNeighboursNodeID.clear();
        c.outlanderNeighboursPopulation.clear();
    }

    template <class Commander>
    static void sortNeighbours(Commander& c, const std::vector<int32_t>& reach) {
        // A reach id that names no base is a fault of the level; leaving it out keeps every list free of holes.
        for (int32_t id : reach)
            if (crown::Entity* neighbour = c.findObjectFromNodeID(id))
                c.choosedBaseForActionsNeighbours.push_back(neighbour);
        for (const crown::Ref<crown::Entity>& neighbour : c.choosedBaseForActionsNeighbours) {
            const baseManager* b = neighbour->get<baseManager>();
            c.choosedBaseForActionsNeighboursPopulation.push_back(b->baseCurrentPopulation);
            switch (b->baseAlliance) {
                case baseManager::baseSide::neutral:
                    add(c.neutralNeighbours, c.neutralNeighboursPopulation, c.neutralNeighboursNodeID, neighbour, *b);
                    break;
                case baseManager::baseSide::enemy:
                    add(c.enemyNeighbours, c.enemyNeighboursPopulation, c.enemyNeighboursNodeID, neighbour, *b);
                    break;
                case baseManager::baseSide::outlander:
                    add(c.outlanderNeighbours, c.outlanderNeighboursPopulation, c.outlanderNeighboursNodeID, neighbour,
                        *b);
                    break;
                case baseManager::baseSide::captured:
                    add(c.playerNeighbours, c.playerNeighboursPopulation, c.playerNeighboursNodeID, neighbour, *b);
                    break;
            }
        }
    }

private:
    static void add(std::vector<crown::Ref<crown::Entity>>& bases, std::vector<int32_t>& populations,
                    std::vector<int32_t>& nodeIDs, const crown::Ref<crown::Entity>& base, const baseManager& b) {
        bases.push_back(base);
        populations.push_back(b.baseCurrentPopulation);
        nodeIDs.push_back(b.nodeID);
    }
};
