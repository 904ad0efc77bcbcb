#include "platform/nav/navMeshAgent.h"

#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/nav/navigation.h"

namespace crown {

void NavMeshAgent::declare(ClassBuilder<NavMeshAgent>& b) {
    b.field("speed", &NavMeshAgent::speed)
        .field("acceleration", &NavMeshAgent::acceleration)
        .field("angularSpeed", &NavMeshAgent::angularSpeed)
        .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .field("radius", &NavMeshAgent::radius)
        .field("height", &NavMeshAgent::height)
        .field("updateRotation", &NavMeshAgent::updateRotation);
}

void NavMeshAgent::awake() {
    world().navigation().adoptAgent(this, true);
}

void NavMeshAgent::onDestroy() {
    world().navigation().adoptAgent(this, false);
}

bool NavMeshAgent::setDestination(Vec3 point) {
    // Chasing a moving point sets it every frame; small moves keep the path already planned. A holding agent
    // takes even a small move once it puts the point out of its reach, else it would stand just short of it.
    const bool small = destinationSet && distance(point, wanted) < replanDistance;
    if (small && !(holding && distance(entity().position(), point) > NavigationSystem::reachOf(*this))) return true;
    Vec3 onMesh;
    if (!world().navigation().nearestPoint(point, onMesh)) return false;
    if (small && distance(entity().position(), onMesh) <= NavigationSystem::reachOf(*this)) return true;
    wanted = point;
    target = onMesh;
    destinationSet = true;
    destinationChanged = true;
    return true;
}

Vec3 NavMeshAgent::destination() const {
    return destinationSet ? target : entity().position();
}

float NavMeshAgent::remainingDistance() const {
    return world().navigation().remainingDistanceOf(*this);
}

Vec3 NavMeshAgent::velocity() const {
    return world().navigation().velocityOf(*this);
}

}  // namespace crown
