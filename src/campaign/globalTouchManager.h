#pragma once
// The player's tap commands: select half of an own base, then all of it, then tap a reachable base to send
// a column there; a tap on the background cancels.
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/math/vec.h"
#include "platform/physics/physics.h"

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

    // Where the ring waits, off the map, while nothing is tapped.
    static constexpr crown::Vec3 ringParking{-12, 0.19f, 10};

    void awake() override;
    void start() override;
    void update() override;

    // Both act on the last tapped base.
    void makeBaseHalfSelected();
    void makeBaseFullSelected();
    void deactiveSelection();
    // Handles this frame's tap, if there is one; a send waits a moment before clearing the selection.
    crown::Routine touchManager();

private:
    crown::RaycastHit hit;
    crown::Ray ray;

    void placeRing(crown::Entity* base);
    void selectTappedBase(bool full);
};
