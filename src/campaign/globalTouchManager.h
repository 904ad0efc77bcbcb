#pragma once
// The player's tap commands. Only the shared selection state exists so far; behaviour comes with the player
// commands.
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"

class globalTouchManager : public crown::Component {
    CROWN_COMPONENT(globalTouchManager)
public:
    // Ring drawn under the tapped or selected base.
    crown::Ref<crown::Entity> selectionCircle;

    // Shared by the whole game; reset when a level's manager is created.
    static std::vector<crown::Ref<crown::Entity>> baseObjects;
    static crown::Ref<crown::Entity> selectedBase;  // the sender of the next player send
    static int32_t selectionLevel;                  // 0 nothing, 1 half, 2 full
    static crown::Ref<crown::Entity> objectTapped;  // the destination of the next player send
    static bool tapEnabled;

    void awake() override;
};
