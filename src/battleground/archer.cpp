/*
 * Looses an arrow near the end of an attack swing and shows the drawn arrow while the bow is bent.
 * Each frame update reads the swing's fraction from the animator and starts Shoot, which spawns
 * the arrow and raises addArrowForce; lateUpdate then pushes that arrow towards the soldier's aim
 * point and lowers the flag.
 */
#include "battleground/archer.h"

#include <cmath>

#include "battleground/Arrow.h"
#include "battleground/Character.h"
#include "battleground/battleReport.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

using crown::Entity;
using crown::Vec3;

namespace {
constexpr double reloadSeconds = 0.5;
}

void archer::declare(crown::ClassBuilder<archer>& b) {
    b.field("arrow", &archer::arrow)
        .field("arrowSpawner", &archer::arrowSpawner)
        .field("animationArrow", &archer::animationArrow);
}

void archer::awake() {
    animator = entity().get<crown::Animator>();
}

void archer::update() {
    const crown::Animator* a = animator.get();
    if (!a) return;
    const float t = a->normalizedTime(0);
    const float p = t - std::floor(t);
    // Whole loops are dropped above, so 3.97 gives 0.97 and passes releaseAt. Without the shooting
    // flag, every frame from there to the swing's end would loose another arrow.
    if (p >= releaseAt && a->getBool("Attacking") && !shooting) startRoutine(Shoot());
    const bool drawn = p > drawnFrom && p < releaseAt;
    if (animationArrow && animationArrow->activeSelf() != drawn) animationArrow->setActive(drawn);
}

crown::Routine archer::Shoot() {
    shooting = true;
    const Entity* from = arrowSpawner ? arrowSpawner.get() : &entity();
    newArrow = world().spawn(arrow, from->position(), from->rotation());
    if (Arrow* shot = newArrow ? newArrow->get<Arrow>() : nullptr) shot->arrowOwner = &entity();
    if (newArrow) battleTally::countArrow(world());
    addArrowForce = true;
    co_await crown::waitSeconds(reloadSeconds);
    shooting = false;
}

void archer::lateUpdate() {
    if (!addArrowForce || !newArrow || !arrowSpawner) return;
    const Character* soldier = entity().get<Character>();
    Vec3 aim = entity().position();
    if (soldier) aim = soldier->currentTarget ? soldier->currentTarget->position() : soldier->castleAttackPosition;
    const Vec3 here = entity().position();
    const float d = crown::distance(here, aim);
    shootingForce = d;
    // For an aim point at distance 10 and 2 higher, the lift is 12 * 10 + 45 * 2 = 210 and the
    // push 55 * 10 = 550.
    const Vec3 local{0, liftPerMetre * d + liftPerMetreUp * (aim.y - here.y), pushPerMetre * d};
    if (crown::Rigidbody* body = newArrow->get<crown::Rigidbody>()) body->addForce(entity().rotation() * local);
    addArrowForce = false;
}
