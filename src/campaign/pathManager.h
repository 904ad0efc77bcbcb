#pragma once
// A directed route between two bases. Columns walk the path entity's children in child order; `waypoints`
// and `reverseMode` only help the level editor draw it.
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"

class pathManager : public crown::Component {
    CROWN_COMPONENT(pathManager)
public:
    int32_t fromNodeID = 0;
    int32_t toNodeID = 0;
    std::vector<crown::Ref<crown::Entity>> waypoints;
    bool reverseMode = false;
};
