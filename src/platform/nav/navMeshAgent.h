#pragma once
// An entity that walks the navigation mesh in the crowd. The crowd moves the entity once a frame, after the
// ticks, so a destination set in a tick is walked towards in the same frame.
#include <cstdint>

#include "platform/core/component.h"
#include "platform/math/vec.h"

namespace crown {

class NavMeshAgent : public Component {
    CROWN_COMPONENT(NavMeshAgent)
public:
    float speed = 3.5f;           // metres per second at most
    float acceleration = 8.0f;    // metres per second squared at most
    float angularSpeed = 120.0f;  // degrees per second the entity turns towards where it walks
    float stoppingDistance = 0;   // the agent holds once the walk left to its destination is this short
    float radius = 0.5f;
    float height = 2.0f;
    bool updateRotation = true;

    // Walks to the point of the mesh nearest to `point`. False (and nothing changes) when there is no mesh
    // point within reach.
    bool setDestination(Vec3 point);
    // The destination on the mesh; the agent's own position when none was set.
    Vec3 destination() const;
    bool hasDestination() const { return destinationSet; }

    // A stopped agent keeps its destination and stands; released, it walks on.
    void stop() { stopped = true; }
    void release() { stopped = false; }
    bool isStopped() const { return stopped; }

    // Metres left along the path to the destination (0 with none). While a path is being planned, and for an
    // agent that stands outside the crowd, the straight distance.
    float remainingDistance() const;
    Vec3 velocity() const;
    // Whether the crowd moves this agent: false with no mesh, or when the crowd was full as it joined.
    bool isOnNavMesh() const { return crowdIndex >= 0; }

    void awake() override;
    void onDestroy() override;

    // A destination moved less than this keeps the path already planned (a chased soldier moves every frame).
    static constexpr float replanDistance = 0.1f;

private:
    friend class NavigationSystem;
    // Crowd bookkeeping, kept by the navigation system.
    int crowdIndex = -1;
    bool refusalLogged = false;
    uint64_t triedAt = 0;  // the crowd's departure count when it last refused this agent
    bool destinationSet = false;
    bool destinationChanged = false;
    bool stopped = false;
    bool holding = false;    // within stopping distance: the crowd has no "arrived", so the system holds it
    bool closingIn = false;  // on the last stretch, walking straight in
    Vec3 wanted;             // the point as asked, before snapping
    Vec3 target;             // the destination on the mesh
    Vec3 placedAt;           // where the crowd last put the entity; anything else means it was moved by hand
    // The parameters the crowd was last given, to notice changes.
    float givenSpeed = -1, givenAcceleration = -1, givenRadius = -1, givenHeight = -1;
};

}  // namespace crown
