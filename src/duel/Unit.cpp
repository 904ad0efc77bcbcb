/*
 * Runs one soldier's tick on both devices of a duel. On the master, start() sets tags and colour,
 * and update() goes through UnitUpdate(), which follows a move order if there is one and otherwise
 * calls Navigate(), falling back to AttackCastle() when no enemy soldier is near. serializeState()
 * sends the result; on the client it stores the pose and speed that followStream() uses once
 * startFollowingStream() has set clientStarted. awake() must fill archer and anims before the
 * first stream update, because the stream's layout depends on archer. Wizards add a routine that
 * summons skeletons through a remote call run on both devices.
 */
#include "duel/Unit.h"

#include <cmath>

#include "duel/Archer.h"
#include "duel/CastleMultiplayer.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/nav/navMeshAgent.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/room/networkView.h"
#include "platform/room/roomService.h"
#include "platform/ui/uiComponents.h"

using crown::Entity;
using crown::Vec3;

namespace {

constexpr std::string_view attackingParameter = "Attacking";
constexpr std::string_view spawningParameter = "Spawning";
constexpr double clientLocalLogicSeconds = 1;
constexpr double summonWindUpSeconds = 0.5;
constexpr double summonWindDownSeconds = 0.5;
constexpr double summonSeconds = 2;  // all skeletons of one summoning appear within this
constexpr float skeletonAheadMin = 1, skeletonAheadMax = 2;
constexpr float skeletonAside = 0.5f;
constexpr float clientTurnRate = 4;  // of the way to the streamed rotation per second
// The arrow's launch force per metre to the target: lift, extra lift per metre the target stands higher, push.
constexpr float arrowLiftPerMetre = 12;
constexpr float arrowLiftPerMetreUp = 45;
constexpr float arrowPushPerMetre = 55;
// How near an agentless soldier reaches: without an agent there is no stopping distance to read.
constexpr float reachWithoutAgent = 2;
// The troop index that asks the castle for its skeleton.
constexpr int32_t skeletonTroop = -1;
// The health bar's holder is this many levels above the bar.
constexpr int healthBarHolderLevels = 3;

// Goes depth first and takes an entity's own animators before its children's. The order matters,
// because isAttacking() and WizardSpawnState() use only anims.front(). The class has to match
// exactly, which is what permits the static_cast.
void gatherAnimators(const Entity& e, std::vector<crown::Ref<crown::Animator>>& out) {
    for (auto& c : e.components())
        if (!c->isDestroyed() && &c->componentClass() == &crown::classOf<crown::Animator>())
            out.emplace_back(static_cast<crown::Animator*>(c.get()));
    for (const Entity* child : e.children()) gatherAnimators(*child, out);
}

void tintCloth(Entity& e, crown::Color colour) {
    if (auto* model = e.get<crown::SkinnedMeshRenderer>()) model->material.color = colour;
    for (Entity* child : e.children()) tintCloth(*child, colour);
}

void setShown(Entity* e, bool shown) {
    if (e && e->activeSelf() != shown) e->setActive(shown);
}

bool isZero(Vec3 v) {
    return v.x == 0 && v.y == 0 && v.z == 0;
}

// Accepts null, so callers can pass on the result of parent() without checking it first.
CastleMultiplayer* controllerOf(const Entity* castle) {
    return castle ? castle->get<CastleMultiplayer>() : nullptr;
}

// Lands on the target instead of passing it: with a step of 2, a target 10 away is approached by a
// fifth of the way, and one 1.5 away is returned as it is.
Vec3 moveTowards(Vec3 from, Vec3 to, float maxStep) {
    const float d = crown::distance(from, to);
    if (d <= maxStep || d == 0) return to;
    return from + (to - from) * (maxStep / d);
}

}  // namespace

void Unit::declare(crown::ClassBuilder<Unit>& b) {
    // The two method names at the end of this chain are the strings that start() and
    // summoningLoop() pass to rpc(), so a rename must be made in both places.
    b.field("health", &Unit::health)
        .field("damage", &Unit::damage)
        .field("minAttackDistance", &Unit::minAttackDistance)
        .field("castleStoppingDistance", &Unit::castleStoppingDistance)
        .field("dieEffect", &Unit::dieEffect)
        .field("healthBar", &Unit::healthBar)
        .field("masterClientColor", &Unit::masterClientColor)
        .field("clientColor", &Unit::clientColor)
        .field("clientCastle", &Unit::clientCastle)
        .field("masterClientCastle", &Unit::masterClientCastle)
        .field("clientUnit", &Unit::clientUnit)
        .field("masterClientUnit", &Unit::masterClientUnit)
        .field("unitType", &Unit::unitType)
        .field("selectedObject", &Unit::selectedObject)
        .field("wizard", &Unit::wizard)
        .field("spawnEffect", &Unit::spawnEffect)
        .field("skeletonCount", &Unit::skeletonCount)
        .field("skeletonDelay", &Unit::skeletonDelay)
        .field("selected", &Unit::selected)
        .field("local", &Unit::local)
        .field("clickedPosition", &Unit::clickedPosition)
        .method("SetLocalState", &Unit::SetLocalState)
        .method("StartSkeletonSpawner", &Unit::StartSkeletonSpawner)
        .stream(&Unit::serializeState);
}

// ---- Creation and first tick ----------------------------------------------------------------------------

void Unit::awake() {
    // A stream update may reach the copy before its first tick; its layout and the controllers it sets must
    // already be known then.
    archer = entity().get<Archer>() != nullptr;
    gatherAnimators(entity(), anims);
}

void Unit::start() {
    master = world().room().isMasterClient();
    archer = entity().get<Archer>() != nullptr;
    // awake() has already filled the list; without this each animator would be in it twice.
    anims.clear();
    gatherAnimators(entity(), anims);
    agent = entity().get<crown::NavMeshAgent>();
    startHealth = health;

    if (!master) {
        // Zero means that no stream update has come yet, so the spawn pose serves as the target.
        // Once one has come, the streamed values are newer and must stay.
        if (lastSerializeTime == 0) {
            position = entity().position();
            lastPosition = position;
            rotation = entity().rotation();
        }
        startRoutine(startFollowingStream());
        return;
    }
    // Read after agent is set and before a move order changes the distance, since UnitUpdate()
    // puts this value back on arrival.
    defaultStoppingDistance = stoppingDistance();
    if (auto* view = entity().get<crown::NetworkView>()) {
        // local is relative to the device, so the other one gets the opposite. A soldier of the
        // master's side has local true here and false on the client, where master is false too;
        // master == local then holds on both.
        const crown::CallValue args[] = {!local};
        world().room().rpc(*view, "SetLocalState", crown::RpcTarget::Others, args);
    }
    SetUnitColor();
    SetTags();
    // The client has returned above, so only the master runs the loop and its remote calls bring
    // the client in.
    if (wizard) startRoutine(summoningLoop());
}

crown::Routine Unit::startFollowingStream() {
    co_await crown::waitSeconds(clientLocalLogicSeconds);
    clientStarted = true;
    // From now on followStream() sets the position, and an enabled agent would go on steering the
    // same entity.
    if (crown::NavMeshAgent* a = agent.get()) a->setEnabled(false);
}

void Unit::SetLocalState(bool isLocal) {
    // Sides are the master's to tell; a copy of this call arriving on the master is not one it sent.
    if (world().room().isMasterClient()) return;
    local = isLocal;
    SetUnitColor();
    SetTags();
}

void Unit::SetUnitColor() {
    const crown::Color side = onMasterSide() ? masterClientColor : clientColor;
    if (auto* bar = healthBar ? healthBar->get<crown::UiImage>() : nullptr) bar->color = side;
    // Both sides wear the same models: the cloth in the side's colour tells them apart at a glance.
    tintCloth(entity(), side);
}

// Tags the entity for its own side and keeps the opposite side's tags as targets. Until this has
// run on the client, both target tags are empty and GetTarget() returns null.
void Unit::SetTags() {
    if (onMasterSide()) {
        entity().setTag(masterClientUnit);
        attackTag = clientUnit;
        castleAttackTag = clientCastle;
    } else {
        entity().setTag(clientUnit);
        attackTag = masterClientUnit;
        castleAttackTag = masterClientCastle;
    }
}

// ---- Every tick -----------------------------------------------------------------------------------------

void Unit::update() {
    if (!master && clientStarted)
        followStream();
    else
        UnitUpdate();
    showHealth();
    faceCamera();
    showSelection();
}

void Unit::followStream() {
    const float dt = world().time.deltaTime;
    // The step is capped at the distance left, so the copy waits at the last streamed position
    // when the next update is late. At 5 m/s a frame of 0.02 s moves it 0.1 m.
    entity().setPosition(moveTowards(entity().position(), position, clientSpeed * dt));
    // Covers a share of the remaining turn, 4 * 0.02 = 0.08 in such a frame, so the turn slows
    // down as it closes in.
    entity().setRotation(crown::lerp(entity().rotation(), rotation, clientTurnRate * dt));
}

void Unit::showHealth() {
    if (auto* bar = healthBar ? healthBar->get<crown::UiImage>() : nullptr)
        bar->fillAmount = startHealth != 0 ? health / startHealth : 0;
}

// The holder looks away from the camera through the soldier, so that the bar's face is towards the camera.
void Unit::faceCamera() {
    // With too few parents the walk ends on null and nothing is turned. For a soldier at the
    // origin and a camera at (0, 10, -10), the holder looks at (0, -10, 10).
    Entity* holder = healthBar.get();
    for (int i = 0; i < healthBarHolderLevels && holder; ++i) holder = holder->parent();
    const crown::Camera* camera = world().mainCamera();
    if (!holder || !camera) return;
    holder->lookAt(entity().position() * 2 - camera->entity().position());
}

void Unit::showSelection() {
    setShown(selectedObject.get(), selected);
}

void Unit::UnitUpdate() {
    if (isZero(clickedPosition)) {
        Navigate();
    } else {
        // A move order: the soldier walks past enemies and does not fight until it arrives.
        crown::NavMeshAgent* a = agent.get();
        if (a) {
            a->setDestination(clickedPosition);
            // Once the distance matches, later ticks of the same order leave the agent alone.
            // release() lifts a stop left over from a fight at a castle.
            if (a->stoppingDistance != orderStoppingDistance) {
                a->release();
                a->stoppingDistance = orderStoppingDistance;
            }
        }
        // With the order's stopping distance of 2, and also without an agent, arrival means closer
        // than 2.1. Clearing the order hands the next tick to Navigate(), with the default
        // distance restored.
        if (crown::distance(entity().position(), clickedPosition) < stoppingDistance() + arrivalMargin) {
            if (a) a->stoppingDistance = defaultStoppingDistance;
            clickedPosition = Vec3::zero();
        } else if (isAttacking()) {
            // A fight broken off by the order would otherwise keep its attack animation during the
            // march.
            SetAnim(false);
        }
    }
    // Attackers only lower the health of their victim; the victim finds out here, in its own
    // update. The call repeats on each tick until the soldier is removed.
    if (health <= 0) Die();
}

void Unit::Navigate() {
    Entity* target = GetTarget(attackTag);
    const Vec3 here = entity().position();
    // Only the nearest enemy soldier is considered. With none, or with that one beyond
    // minAttackDistance, the castle becomes the goal.
    if (!target || crown::distance(here, target->position()) > minAttackDistance) {
        AttackCastle();
        return;
    }
    const Vec3 there = target->position();
    if (crown::NavMeshAgent* a = agent.get()) {
        a->setDestination(there);
        // CheckState(true) may have stopped the agent at a castle part, and it would not chase the
        // enemy until released.
        if (a->isStopped()) a->release();
    }
    bool attacking = false;
    if (crown::distance(here, there) < stoppingDistance() + arrivalMargin) {
        // The frame time makes the drain independent of the frame rate: 10 per second uses up 100
        // health in ten seconds.
        if (Unit* enemy = target->get<Unit>()) enemy->health -= world().time.deltaTime * damage;
        LookAt(target);
        attacking = true;
    }
    if (isAttacking() != attacking) SetAnim(attacking);
    if (archer) UpdateArrowForce(there);
}

void Unit::AttackCastle() {
    Entity* part = enemyCastle.get();
    // A part that is switched off counts as gone, so the search below picks another.
    if (part && !part->activeInHierarchy()) part = nullptr;
    if (!part) {
        // A part once chosen stays the target until it is gone; a new one counts from the next tick.
        enemyCastle = GetTarget(castleAttackTag);
        return;
    }
    if (archer) UpdateArrowForce(part->position());
    if (crown::distance(entity().position(), part->position()) < castleStoppingDistance) {
        if (CastleMultiplayer* castle = controllerOf(part->parent())) castle->AttackCastle(part, damage);
        LookAt(part);
        CheckState(true);
    } else {
        if (crown::NavMeshAgent* a = agent.get()) a->setDestination(part->position());
        CheckState(false);
    }
}

Entity* Unit::GetTarget(const std::string& tag) {
    if (tag.empty()) return nullptr;
    return world().findNearestWithTag(tag, entity().position(), &entity());
}

void Unit::LookAt(Entity* target) {
    if (!target) return;
    const Vec3 here = entity().position();
    const Vec3 there = target->position();
    if (there.x == here.x && there.z == here.z) return;  // straight above or below: no way to face
    // The target's height is replaced by the soldier's own, so the soldier turns about the
    // vertical axis and does not tilt.
    entity().lookAt({there.x, here.y, there.z});
}

// Acts on changes only: the agent is left alone when it is already stopped or moving as wanted.
// Navigate() uses SetAnim() instead, which does not touch the agent.
void Unit::CheckState(bool attack) {
    if (isAttacking() != attack) SetAnim(attack);
    crown::NavMeshAgent* a = agent.get();
    if (!a || a->isStopped() == attack) return;
    if (attack)
        a->stop();
    else
        a->release();
}

void Unit::SetAnim(bool attacking) {
    for (auto& a : anims)
        if (a) a->setBool(attackingParameter, attacking);
}

void Unit::UpdateArrowForce(Vec3 targetPosition) {
    const Vec3 here = entity().position();
    const float d = crown::distance(here, targetPosition);
    // A target 10 m away on level ground gives a lift of 120 and a push of 550. At the same
    // distance but 2 m higher, the lift grows by 90 to 210.
    arrowForce = {0, arrowLiftPerMetre * d + arrowLiftPerMetreUp * (targetPosition.y - here.y), arrowPushPerMetre * d};
}

void Unit::MoveToClick(Vec3 target) {
    clickedPosition = target;
}

void Unit::Die() {
    // On the master, local marks the master's own side, so this finds a part of the soldier's own
    // castle, whose parent carries the controller. If either is missing nothing happens, and the
    // next tick tries again.
    Entity* castlePart = world().findWithTag(local ? masterClientCastle : clientCastle);
    if (CastleMultiplayer* castle = controllerOf(castlePart ? castlePart->parent() : nullptr))
        castle->DestroyUnit(&entity(), unitType, dieEffect);
}

// ---- Stream ---------------------------------------------------------------------------------------------

void Unit::serializeState(crown::StateStream& s) {
    // Writing and reading must keep the same order of fields, and both devices must agree on
    // archer, or the fields no longer line up.
    if (s.isWriting()) {
        s.send(health);
        s.send(entity().position());
        s.send(entity().rotation());
        s.send(isAttacking());
        if (archer) s.send(arrowForce);
        return;
    }
    health = s.receive<float>(health);
    position = s.receive<Vec3>(position);
    rotation = s.receive<crown::Quat>(rotation);
    const bool attacking = s.receive<bool>(isAttacking());
    if (!anims.empty()) SetAnim(attacking);
    if (archer) arrowForce = s.receive<Vec3>(arrowForce);
    // After a failed read, lastSerializeTime and lastPosition still describe the last good update,
    // and the next speed is measured from there.
    if (s.failed()) return;
    // Has to come before the two assignments below, which overwrite the earlier time and position
    // it measures from.
    EstimateSpeed();
    lastSerializeTime = world().time.sinceStart();
    lastPosition = position;
}

void Unit::EstimateSpeed() {
    // The first update has no earlier one to compare with, so clientSpeed stays 0 until the
    // second.
    if (lastSerializeTime == 0) return;
    const float elapsed = world().time.sinceStart() - lastSerializeTime;
    // Two updates handed out in one frame tell nothing about the speed.
    if (elapsed <= 0) return;
    // Two updates 0.1 s and 0.5 m apart give 5 m/s.
    clientSpeed = crown::distance(position, lastPosition) / elapsed;
}

// ---- Summoning ------------------------------------------------------------------------------------------

crown::Routine Unit::summoningLoop() {
    for (;;) {
        // The first round comes at once. A wizard that is attacking skips its round, but still
        // waits the full skeletonDelay before the next check.
        if (!isAttacking())
            if (auto* view = entity().get<crown::NetworkView>())
                world().room().rpc(*view, "StartSkeletonSpawner", crown::RpcTarget::All);
        co_await crown::waitSeconds(skeletonDelay);
    }
}

void Unit::StartSkeletonSpawner() {
    startRoutine(skeletonSpawnSequence());
}

// Runs on both devices. The master needs 0.5 + 2 + 0.5 = 3 s; the client has no skeletons to wait
// for and is done after 1 s. The effect is looked up again after the waits, because its entity may
// be gone by then.
crown::Routine Unit::skeletonSpawnSequence() {
    auto effect = [this]() -> crown::ParticleEffect* {
        return spawnEffect ? spawnEffect->get<crown::ParticleEffect>() : nullptr;
    };
    WizardSpawnState(true);
    co_await crown::waitSeconds(summonWindUpSeconds);
    if (crown::ParticleEffect* e = effect()) e->play();
    if (master) {
        // Three skeletons come two thirds of a second apart. With a count of zero the loop body is
        // not entered, so the division by it does not happen.
        for (int32_t i = 0; i < skeletonCount; ++i) {
            SpawnSkeleton();
            co_await crown::waitSeconds(summonSeconds / skeletonCount);
        }
    }
    // On the client the particles already emitted play out.
    if (crown::ParticleEffect* e = effect()) e->stop();
    co_await crown::waitSeconds(summonWindDownSeconds);
    WizardSpawnState(false);
}

void Unit::SpawnSkeleton() {
    const float ahead = world().random.range(skeletonAheadMin, skeletonAheadMax);
    const float aside = world().random.range(-skeletonAside, skeletonAside);
    const Vec3 point = entity().position() + entity().forward() * ahead + entity().right() * aside;
    // The master's castle spawns every networked soldier; the skeleton joins the wizard's side.
    if (CastleMultiplayer* castle = controllerOf(CastleMultiplayer::LocalCastle.get()))
        castle->SpawnUnit(point, local, skeletonTroop);
}

void Unit::WizardSpawnState(bool state) {
    if (crown::NavMeshAgent* a = agent.get()) {
        if (state)
            a->stop();
        else
            a->release();
    }
    // Unlike SetAnim(), which goes through the whole list, this sets the first animator only.
    if (!anims.empty() && anims.front()) anims.front()->setBool(spawningParameter, state);
}

// ---- Small helpers --------------------------------------------------------------------------------------

bool Unit::isAttacking() const {
    // The animator's own parameter is the attack state, with no member beside it. A soldier
    // without an animator therefore reports and streams false.
    const crown::Animator* first = anims.empty() ? nullptr : anims.front().get();
    return first && first->getBool(attackingParameter);
}

float Unit::stoppingDistance() const {
    return agent ? agent->stoppingDistance : reachWithoutAgent;
}
