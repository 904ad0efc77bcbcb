/*
 * Watches the archer's attack animation and spawns an arrow near the end of a swing. `update`
 * shows or hides the drawn arrow and starts `Shoot`, which spawns the flying one and raises
 * `addArrowForce`. `lateUpdate` takes the push from the `Unit` on the same entity and lowers the
 * flag, so one arrow is pushed once.
 */
#include "duel/Archer.h"

#include <cmath>

#include "battleground/Arrow.h"
#include "duel/Unit.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

using crown::Entity;

namespace {
constexpr double reloadSeconds = 0.5;
constexpr std::string_view attackingParameter = "Attacking";
}  // namespace

void Archer::declare(crown::ClassBuilder<Archer>& b) {
    b.field("arrow", &Archer::arrow)
        .field("arrowSpawner", &Archer::arrowSpawner)
        .field("animationArrow", &Archer::animationArrow);
}

void Archer::start() {
    animator = entity().get<crown::Animator>();
}

void Archer::update() {
    const crown::Animator* a = animator.get();
    if (!a) return;
    const float t = a->normalizedTime(0);
    // The fraction alone places the swing: 3.96 gives 0.96, past 0.95, so an arrow leaves; 3.5
    // gives 0.5, which shows the drawn one.
    const float swing = t - std::floor(t);
    if (swing >= releaseAt && a->getBool(attackingParameter) && !shooting) startRoutine(Shoot());
    const bool drawn = swing > drawnFrom && swing < releaseAt;
    if (animationArrow && animationArrow->activeSelf() != drawn) animationArrow->setActive(drawn);
}

crown::Routine Archer::Shoot() {
    shooting = true;
    const Entity* from = arrowSpawner ? arrowSpawner.get() : &entity();
    // Each device shoots its own arrows: a plain spawn, never sent.
    newArrow = world().spawn(arrow, from->position(), from->rotation());
    if (Arrow* shot = newArrow ? newArrow->get<Arrow>() : nullptr) shot->arrowOwner = &entity();
    addArrowForce = true;
    // `shooting` stays set for this half second, so further frames at the end of the same swing
    // start no second arrow.
    co_await crown::waitSeconds(reloadSeconds);
    shooting = false;
}

// Late in the frame, so that the force is the one this frame's soldier logic or stream aimed.
void Archer::lateUpdate() {
    if (!addArrowForce || !newArrow || !arrowSpawner) return;
    const Unit* soldier = entity().get<Unit>();
    const crown::Vec3 local = soldier ? soldier->arrowForce : crown::Vec3{};
    if (crown::Rigidbody* body = newArrow->get<crown::Rigidbody>()) body->addForce(entity().rotation() * local);
    addArrowForce = false;
}
