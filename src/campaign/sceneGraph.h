#pragma once
// The campaign level's registry of bases: node id lookup, reach test and highlighting of reachable bases.
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"

class sceneGraph : public crown::Component {
    CROWN_COMPONENT(sceneGraph)
public:
    // Every entity tagged "Base", in the order the world returns them; refilled when a registry is created.
    static std::vector<crown::Ref<crown::Entity>> basesInTheScene;

    void awake() override;

    // The base whose node id matches; the last one wins when several do. Null when none does.
    static crown::Entity* findObjectFromNodeID(int32_t _nodeID);
    // Reach is directional: only the sender's reach list counts, never its paths.
    static bool checkPathBetweenBases(crown::Entity* _recieverBase, crown::Entity* _senderBase);
    static void highlightNeighbours(crown::Entity* _selectedBase);
    static void debugBases();
};
