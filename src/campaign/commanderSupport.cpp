/*
 * Picks a commander's source base and looks bases up by node id, each in a full pass where a later
 * match replaces an earlier one and entries without a baseManager are passed over.
 */
#include "campaign/commanderSupport.h"

using crown::Entity;
using crown::Ref;

Entity* commanderSupport::pickSource(const std::vector<Ref<Entity>>& own, float chanceForWildSelection,
                                     crown::Random& random) {
    Entity* candidate = nullptr;
    int32_t best = 0;
    for (const Ref<Entity>& base : own) {
        const baseManager* b = base ? base->get<baseManager>() : nullptr;
        if (b && b->baseCurrentPopulation >= best) {
            candidate = base.get();
            best = b->baseCurrentPopulation;
        }
    }
    // `own` must not be empty, since the wild pick indexes it unchecked. That pick can also return
    // an entry the scan passed over, or null.
    if (random.value() < chanceForWildSelection)
        candidate = own[static_cast<size_t>(random.range(0, static_cast<int>(own.size())))].get();
    return candidate;
}

Entity* commanderSupport::baseWithNodeID(const std::vector<Ref<Entity>>& bases, int32_t nodeID) {
    Entity* match = nullptr;
    for (const Ref<Entity>& base : bases)
        if (const baseManager* b = base ? base->get<baseManager>() : nullptr; b && b->nodeID == nodeID)
            match = base.get();
    return match;
}
