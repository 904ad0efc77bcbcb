/*
 * Passes a component's routines and timed calls on to its entity's world, with `this` telling
 * whose they are. They reach the world through `owner`, which is still null in a constructor, so
 * none of them can be used there.
 */
#include "platform/core/component.h"

#include "platform/core/entity.h"
#include "platform/core/world.h"

namespace crown {

World& Component::world() const {
    return owner->world();
}

void Component::setEnabled(bool on) {
    // Only a change from off to on is reported, and before the flag is set, so enabled() still
    // returns false during onEnabled.
    if (on && !enabledFlag) world().onEnabled();
    enabledFlag = on;
}

bool Component::isActiveAndEnabled() const {
    return enabledFlag && !destroyed && owner->activeInHierarchy();
}

RoutineHandle Component::startRoutine(Routine routine) {
    return world().startRoutine(this, std::move(routine));
}

void Component::stopRoutine(RoutineHandle handle) {
    world().stopRoutine(this, handle);
}

void Component::stopAllRoutines() {
    world().stopRoutines(this);
}

void Component::invoke(std::string_view method, float delay) {
    world().invoke(this, method, delay, 0);
}

void Component::invokeRepeating(std::string_view method, float delay, float period) {
    world().invoke(this, method, delay, period);
}

void Component::cancelInvoke(std::string_view method) {
    world().cancelInvoke(this, method);
}

void Component::cancelInvoke() {
    world().cancelInvoke(this, {});
}

bool Component::isInvoking(std::string_view method) const {
    return world().isInvoking(this, method);
}

}  // namespace crown
