/*
 * Runs one soldier from its first tick to its death. Each tick first settles the two things it may
 * go for, an opponent and a castle part, and then takes one course: roam, walk to an ordered
 * point, fight or march. The course taken steers the navigation agent, the animators' attack flag
 * and the sound, and drains lives straight from the opponent or castle part, which acts on the
 * loss in its own update. A wizard's summoning routine runs beside the ticks; while it has
 * wizardSpawns set, fighting, marching and arriving at an ordered point leave the agent stopped.
 */
#include "battleground/Character.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "battleground/Castle.h"
#include "battleground/CharacterManager.h"
#include "battleground/Manager.h"
#include "battleground/Mobile.h"
#include "battleground/WalkArea.h"
#include "battleground/battleReport.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/nav/navMeshAgent.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/ui/uiComponents.h"

using crown::Entity;
using crown::Vec3;

namespace {

constexpr std::string_view attackingParameter = "Attacking";
constexpr std::string_view spawningParameter = "Spawning";
constexpr std::string_view groundTag = "Battle ground";
// The tags of the two sides. Both are watched for retargeting, and a soldier with another tag does
// not take over a queued search's result.
constexpr std::string_view soldierTags[] = {"Knight", "Enemy"};
constexpr float dieParticlesHeight = 2;
constexpr double summonWindUpSeconds = 0.5;
constexpr double summonWindDownSeconds = 0.5;
constexpr double summonSeconds = 2;  // all skeletons of one summoning appear within this
constexpr float skeletonOffsetXMin = 1, skeletonOffsetXMax = 2;
constexpr float skeletonOffsetZ = 0.5f;
constexpr float orderArrivalMargin = 1;
constexpr float rayLength = 10000;

// Goes depth first, a soldier's own components before its children's, so the front of the list is
// the animator nearest the root. isAttacking and the summoning use that one. The class is compared
// exactly: a class derived from Animator is not gathered.
void gatherAnimators(const Entity& e, std::vector<crown::Ref<crown::Animator>>& out) {
    for (auto& c : e.components())
        if (!c->isDestroyed() && &c->componentClass() == &crown::classOf<crown::Animator>())
            out.emplace_back(static_cast<crown::Animator*>(c.get()));
    for (const Entity* child : e.children()) gatherAnimators(*child, out);
}

// Touches the entity only on a change, so showHealth can call this every tick.
void setShown(const crown::Ref<Entity>& e, bool shown) {
    if (e && e->activeSelf() != shown) e->setActive(shown);
}

}  // namespace

void Character::declare(crown::ClassBuilder<Character>& b) {
    b.field("lives", &Character::lives)
        .field("damage", &Character::damage)
        .field("minAttackDistance", &Character::minAttackDistance)
        .field("castleStoppingDistance", &Character::castleStoppingDistance)
        .field("addGold", &Character::addGold)
        .field("attackTag", &Character::attackTag)
        .field("attackCastleTag", &Character::attackCastleTag)
        .field("dieParticles", &Character::dieParticles)
        .field("ragdoll", &Character::ragdoll)
        .field("attackAudio", &Character::attackAudio)
        .field("runAudio", &Character::runAudio)
        .field("wizard", &Character::wizard)
        .field("spawnEffect", &Character::spawnEffect)
        .field("skeleton", &Character::skeleton)
        .field("skeletonAmount", &Character::skeletonAmount)
        .field("newSkeletonsWaitTime", &Character::newSkeletonsWaitTime)
        .field("selected", &Character::selected);
}

// ---- Creation -------------------------------------------------------------------------------------------

void Character::awake() {
    // The queue gets a bare pointer to this soldier and calls answerRetargeting through it, so the
    // soldier has to stay joined no longer than it lives.
    crown::RetargetQueue::of(world()).join(
        world(), retargeting, this, [](void* soldier) { static_cast<Character*>(soldier)->answerRetargeting(); },
        attackTag);
    // Both sides are marked from the start, whenever the template's tags reach this component.
    for (std::string_view tag : soldierTags) crown::RetargetQueue::of(world()).watch(world(), tag);
}

// Counterpart of the join in awake: without it the queue would keep a pointer to a soldier that is
// gone.
void Character::onDestroy() {
    crown::RetargetQueue::of(world()).leave(retargeting);
}

void Character::start() {
    // The template may name a tag to attack that is not one of the two sides watched in awake.
    crown::RetargetQueue::of(world()).watch(world(), attackTag);
    // Comes before the summoning routine starts, as that uses the agent and the animators gathered
    // here.
    takeParts();
    findClosestCastle();
    if (Entity* dust = entity().findChild("dust")) dustEffect = dust->get<crown::ParticleEffect>();
    if (wizard) startRoutine(spawnSkeletons());
    area = WalkArea::firstActive(world());
}

void Character::takeParts() {
    source = entity().get<crown::AudioSource>();
    // Room for either sound up front: switching between them then never allocates mid-battle.
    if (source) source->clip.reserve(std::max(attackAudio.size(), runAudio.size()));
    agent = entity().get<crown::NavMeshAgent>();
    animators.clear();
    gatherAnimators(entity(), animators);
    // The field can be set from a template, but a soldier starts unselected and without an order
    // whatever was set.
    selected = false;
    goingToClickedPos = false;

    health = entity().findChild("Health");
    healthbar = health ? health->findChild("Healthbar") : nullptr;
    setShown(health, false);
    selectedObject = entity().findChild("selected object");
    setShown(selectedObject, false);
    crown::UiSlider* bar = healthbar ? healthbar->get<crown::UiSlider>() : nullptr;
    // The lives at this moment count as full: they become the bar's maximum and the value
    // showHealth compares with. With 100 lives the bar runs to 100 and stays hidden until lives is
    // no longer 100.
    if (bar) bar->maxValue = lives;
    startLives = lives;
    // Kept because roam may lower the agent's distance; update puts this value back when the
    // soldier has something to do.
    defaultStoppingDistance = stoppingDistance();

    // A soldier missing a part still fights; it says once what it goes without.
    std::string missing;
    // Gathers the absent parts into one list with commas between them, so that a soldier writes
    // one log line at most.
    auto lacks = [&](bool absent, const char* what) {
        if (!absent) return;
        missing += missing.empty() ? "" : ", ";
        missing += what;
    };
    lacks(!agent, "a navigation agent");
    lacks(!bar, "\"Health\"/\"Healthbar\"");
    lacks(!selectedObject, "\"selected object\"");
    if (!missing.empty())
        crown::Log::write("Soldier " + entity().name() + " lacks " + missing + "; it fights without them");
}

// ---- Each tick ------------------------------------------------------------------------------------------

void Character::update() {
    // Comes first so that the tests below see the target chosen by any search still owed.
    answerRetargeting();
    // Both flags are read before their searches. A soldier that had neither and finds a castle now
    // still counts as idle for this tick and marches from the next.
    const bool hadNoCastle = !castle;
    if (hadNoCastle) findClosestCastle();
    showHealth();
    const bool hadNoTarget = !currentTarget;
    if (hadNoTarget) findCurrentTarget();
    // What is found during this tick counts from the next one.
    const bool idle = hadNoCastle && hadNoTarget;
    // The limit is 1, not 0: a soldier with 0.4 lives left is dead. The rest of the tick still
    // runs, as the entity stays until the end of the frame.
    if (lives < 1) startRoutine(die());
    playDust();
    // Read before the idle test, so that an order given in this tick keeps the soldier from
    // roaming.
    checkForClickedPosition();
    if (idle && !goingToClickedPos) {
        roam();
        return;
    }
    // Roaming may have left a shorter distance on the agent. It has to be back before the steps
    // below, which measure arrival and contact by it.
    if (stoppingDistance() != defaultStoppingDistance) setStoppingDistance(defaultStoppingDistance);
    if (goingToClickedPos) {
        followOrder();
        return;
    }
    // Having a target is not enough to fight it. With a minAttackDistance of 10, an opponent at
    // 9.9 is fought, while one at 10 is kept as target and the soldier goes for the castle.
    Entity* target = currentTarget.get();
    if (target && crown::distance(entity().position(), target->position()) < minAttackDistance)
        fight(*target);
    else
        marchOnCastle();
}

void Character::showHealth() {
    if (lives == startLives || !health) return;
    setShown(health, true);
    if (crown::Camera* camera = world().mainCamera()) {
        // Looking away from the camera through the soldier keeps the bar's face towards the camera.
        const Vec3 here = entity().position();
        // The point mirrored through the soldier: with the soldier at x 10 and the camera at x 4
        // it lies at x 16, as far behind the soldier as the camera is in front.
        health->lookAt(here * 2 - camera->entity().position());
    }
    if (crown::UiSlider* bar = healthbar ? healthbar->get<crown::UiSlider>() : nullptr) bar->value = lives;
}

// Dust plays while the soldier is not attacking. The effect's own state is checked first, so it is
// started and stopped only on a change.
void Character::playDust() {
    crown::ParticleEffect* dust = dustEffect.get();
    if (!dust) return;
    const bool attacking = isAttacking();
    if (!attacking && !dust->isPlaying()) dust->play();
    if (dust->isPlaying() && attacking) dust->stop();
}

void Character::followOrder() {
    // The agent halts at its stopping distance, so a test against that distance alone might never
    // pass. With a distance of 2 the order ends once the soldier is nearer than 3.
    if (crown::distance(entity().position(), targetPosition) < stoppingDistance() + orderArrivalMargin) {
        goingToClickedPos = false;
        if (!wizardSpawns) releaseAgent();
    }
}

void Character::fight(Entity& target) {
    if (!wizardSpawns) releaseAgent();
    // Set anew on every tick because the opponent moves.
    setDestination(target.position());
    const float d = crown::distance(entity().position(), target.position());
    if (d <= stoppingDistance()) {
        faceFlat(target.position());
        setAttacking(true);
        switchSound(attackAudio);
        // Damage is per second, so a tick takes its share: 10 over a tick of 0.02 seconds takes
        // 0.2 lives. Nothing is killed here; the opponent's own update finds its lives below 1 and
        // starts its death.
        if (Character* opponent = target.get<Character>()) opponent->lives -= damage * world().time.deltaTime;
    }
    // Between the stopping distance and minAttackDistance the soldier is chasing, so the attack
    // pose is dropped. During a summoning pose and sound stay as they are.
    if (isAttacking() && d > stoppingDistance() && !wizardSpawns) {
        setAttacking(false);
        switchSound(runAudio);
    }
}

void Character::marchOnCastle() {
    if (!wizardSpawns) releaseAgent();
    setDestination(castleAttackPosition);
    Castle* part = castle ? castle->get<Castle>() : nullptr;
    // Measured to the part's centre, hence its size on top: a castleStoppingDistance of 2 and a
    // size of 3 let the soldier hit from 5 away.
    const float reach = castleStoppingDistance + (part ? part->size : 0);
    if (castle && crown::distance(entity().position(), castleAttackPosition) <= reach) {
        // Undoes the release above; otherwise the agent would walk on towards the part's centre.
        stopAgent();
        setAttacking(true);
        if (part) part->lives -= damage * world().time.deltaTime;
        switchSound(attackAudio);
    } else if (!wizardSpawns) {
        releaseAgent();
        setAttacking(false);
        switchSound(runAudio);
    }
}

void Character::roam() {
    const WalkArea* walkArea = area.get();
    // Without a walk area the soldier keeps its last destination.
    if (!walkArea) return;
    // Must stay below roamingArrivalDistance. A soldier that stopped 5 from its point would never
    // come within 3 of it and so never pick the next one.
    if (stoppingDistance() > roamingStoppingDistance) setStoppingDistance(roamingStoppingDistance);
    if (randomTarget == Vec3::zero() || crown::distance(entity().position(), randomTarget) <= roamingArrivalDistance)
        randomTarget = getRandomPosition(walkArea);
    // No ground was found under the point drawn; the next idle tick draws another.
    if (randomTarget == Vec3::zero()) return;
    if (isAttacking()) {
        setAttacking(false);
        switchSound(runAudio);
    }
    // The agent may still be stopped from an attack on a castle part.
    releaseAgent();
    setDestination(randomTarget);
}

// ---- Searches -------------------------------------------------------------------------------------------

void Character::findCurrentTarget() {
    currentTarget = crown::searchForTarget(world(), attackTag, entity().position(), currentTarget.get());
}

// Makes a queued search when the target is about to be read. It is reached from the tick, from the
// summoning routine and from the queue itself, and ends at once when nothing is owed.
void Character::answerRetargeting() {
    crown::RetargetQueue& queue = crown::RetargetQueue::of(world());
    if (!queue.pending(retargeting)) return;
    // Only active soldiers of a side are asked, as the search over the sides' tags finds no others.
    const bool asked = entity().activeInHierarchy() && std::find(std::begin(soldierTags), std::end(soldierTags),
                                                                 entity().tag()) != std::end(soldierTags);
    // The refresh is made even for a soldier that is not asked; its answer is then dropped and the
    // old target stays.
    Entity* chosen = queue.refresh(world(), retargeting, attackTag, entity().position(), currentTarget.get());
    if (asked) currentTarget = chosen;
}

// Takes the nearest part carrying the tag; of two equally near the first found stays. When there
// is none, the castle and its position keep their earlier values.
void Character::findClosestCastle() {
    const Vec3 here = entity().position();
    float minimum = std::numeric_limits<float>::infinity();
    Entity* nearest = nullptr;
    world().findAllWithTag(attackCastleTag, castleCandidates);
    for (Entity* e : castleCandidates) {
        const float d = crown::distance(e->position(), here);
        if (d < minimum) {
            minimum = d;
            nearest = e;
        }
    }
    if (!nearest) return;
    castle = nearest;
    // A copy taken once: marching and the reach test use the place where the part stood when it
    // was found.
    castleAttackPosition = nearest->position();
}

// Draws x and z evenly inside the area's box, then looks for ground straight down from its top
// face through its full height. With a centre height of 0 and a box 20 high, the ray runs from 10
// to -10. A miss gives zero, which roam takes as no point.
Vec3 Character::getRandomPosition(const WalkArea* walkArea) {
    if (!walkArea) return Vec3::zero();
    const Vec3 c = walkArea->center;
    const Vec3 a = walkArea->area;
    const float x = c.x + world().random.range(-a.x / 2, a.x / 2);
    const float z = c.z + world().random.range(-a.z / 2, a.z / 2);
    const float y = c.y + a.y / 2;
    crown::RaycastHit hit;
    if (!world().raycast({{x, y, z}, {0, -1, 0}}, a.y, hit)) return Vec3::zero();
    return hit.point;
}

void Character::findTargetsOfEverySoldier(crown::World& world, Character* except) {
    // Only asks for the searches. A dying soldier leaves itself out; a deployment leaves out
    // nobody.
    crown::RetargetQueue::of(world).requestAll(world, except ? &except->retargeting : nullptr);
}

// ---- Move orders ----------------------------------------------------------------------------------------

void Character::checkForClickedPosition() {
    if (!selected) return;
    const crown::InputState& input = world().input;
    const bool phone = world().find("Mobile") != nullptr;
    // At a desk a right press gives the order. On a phone it is a left press, and only while
    // selectionModeMove is on, since otherwise the same press draws the selection rectangle.
    const bool ordered = (input.getMouseButtonDown(crown::mouseRight) && !phone) ||
                         (input.getMouseButtonDown(crown::mouseLeft) && phone && Mobile::selectionModeMove);
    if (!ordered) return;
    crown::Camera* camera = world().mainCamera();
    if (!camera) return;
    crown::RaycastHit hit;
    if (!world().raycast(camera->screenPointToRay(input.mousePosition), rayLength, hit)) return;
    // The ray's hit must be the ground itself: a press that lands on a soldier or a castle gives
    // no order.
    if (!hit.entity || !hit.entity->compareTag(groundTag)) return;

    releaseAgent();
    setDestination(hit.point);
    // Shared by all soldiers, while targetPosition is this soldier's own goal, the one followOrder
    // measures to. Each selected soldier handles the same press for itself.
    CharacterManager::clickedPos = hit.point;
    targetPosition = hit.point;
    goingToClickedPos = true;
    setAttacking(false);
    switchSound(runAudio);
    if (Entity* marker = CharacterManager::target.get()) {
        marker->setPosition(hit.point);
        marker->setActive(true);
    }
}

// ---- Death ----------------------------------------------------------------------------------------------

crown::Routine Character::die() {
    // Started on every tick below 1 life until the entity is gone; only the first run counts the death.
    if (!dying) {
        dying = true;
        // Done while the entity still exists, because the remains take its position and rotation.
        leaveRemains();
        CharacterManager::gold += addGold;
        if (entity().compareTag("Enemy")) ++Manager::enemiesKilled;
        battleTally::countDeath(world(), entity().tag());
        findTargetsOfEverySoldier(world(), this);
    }
    // The entity lasts to the end of the frame, so whatever else runs in this tick can still reach
    // it.
    co_await crown::endOfFrame();
    world().destroy(&entity());
}

void Character::leaveRemains() {
    const Vec3 here = entity().position();
    const crown::Quat turn = entity().rotation();
    if (!ragdoll.empty()) {
        world().spawn(ragdoll, here, turn);
        return;
    }
    if (dieParticles.empty()) return;
    // Raised by 2 over the soldier's position, then put under the \"Manager\" entity if the scene
    // has one.
    Entity* particles = world().spawn(dieParticles, here + Vec3{0, dieParticlesHeight, 0}, turn);
    Entity* manager = world().find("Manager");
    if (particles && manager) particles->setParent(manager);
}

// ---- Summoning ------------------------------------------------------------------------------------------

crown::Routine Character::spawnSkeletons() {
    // Looked up afresh at each use, as the effect's entity may be gone after one of the waits.
    auto effect = [this]() -> crown::ParticleEffect* {
        return spawnEffect ? spawnEffect->get<crown::ParticleEffect>() : nullptr;
    };
    if (crown::ParticleEffect* e = effect()) e->stop();
    for (;;) {
        // Holds the summoning back while the wizard attacks or an opponent is near, testing again
        // after each newSkeletonsWaitTime. The owed search is made first because the target may
        // have changed during the wait.
        for (;;) {
            answerRetargeting();
            const Entity* target = currentTarget.get();
            const bool opponentNear =
                target && crown::distance(entity().position(), target->position()) < minAttackDistance;
            if (!isAttacking() && !opponentNear) break;
            co_await crown::waitSeconds(newSkeletonsWaitTime);
        }
        // Set before the agent is stopped: it keeps the ticks during the waits below from
        // releasing the agent through fight or marchOnCastle.
        wizardSpawns = true;
        stopAgent();
        if (!animators.empty() && animators.front()) animators.front()->setBool(spawningParameter, true);
        co_await crown::waitSeconds(summonWindUpSeconds);

        if (crown::ParticleEffect* e = effect()) e->play();
        for (int32_t i = 0; i < skeletonAmount; ++i) {
            spawnSkeleton();
            // Spreads the skeletons evenly: 3 of them come about 0.67 seconds apart. An amount of
            // 0 never enters the loop, so nothing is divided by it. With 3 skeletons and a wait of
            // 5, one round takes 0.5 + 2 + 0.5 + 5 = 8 seconds.
            co_await crown::waitSeconds(summonSeconds / skeletonAmount);
        }
        if (crown::ParticleEffect* e = effect()) e->stop();
        co_await crown::waitSeconds(summonWindDownSeconds);

        wizardSpawns = false;
        if (!animators.empty() && animators.front()) animators.front()->setBool(spawningParameter, false);
        co_await crown::waitSeconds(newSkeletonsWaitTime);
    }
}

void Character::spawnSkeleton() {
    if (skeleton.empty()) return;
    const Vec3 here = entity().position();
    // The offsets follow the world's axes, not the wizard's facing: 1 to 2 towards positive x and
    // up to 0.5 either way in z.
    const float r1 = world().random.range(skeletonOffsetXMin, skeletonOffsetXMax);
    const float r2 = world().random.range(-skeletonOffsetZ, skeletonOffsetZ);
    if (world().spawn(skeleton, {here.x + r1, here.y, here.z + r2}, crown::Quat::identity()))
        battleTally::countSkeleton(world());
}

// ---- Small helpers --------------------------------------------------------------------------------------

bool Character::isAttacking() const {
    const crown::Animator* first = animators.empty() ? nullptr : animators.front().get();
    return first && first->getBool(attackingParameter);
}

void Character::setAttacking(bool attacking) {
    // All animators get the flag although isAttacking reads only the first, so the parts of a
    // soldier stay in step.
    for (auto& a : animators)
        if (a) a->setBool(attackingParameter, attacking);
}

void Character::switchSound(const std::string& clip) {
    crown::AudioSource* s = source.get();
    // Callers ask for their sound on every tick; without this test the clip would start over each
    // time.
    if (!s || s->clip == clip) return;
    s->clip = clip;
    s->play();
}

void Character::releaseAgent() {
    if (agent) agent->release();
}

void Character::stopAgent() {
    if (agent) agent->stop();
}

void Character::setDestination(Vec3 point) {
    if (agent) agent->setDestination(point);
}

float Character::stoppingDistance() const {
    // Without an agent this is a constant that also became defaultStoppingDistance, so update
    // finds no difference to put right.
    return agent ? agent->stoppingDistance : reachWithoutAgent;
}

void Character::setStoppingDistance(float distance) {
    if (agent) agent->stoppingDistance = distance;
}

void Character::faceFlat(Vec3 point) {
    const Vec3 here = entity().position();
    // The point is brought to the soldier's own height, so it turns without leaning up or down a
    // slope.
    entity().lookAt({point.x, here.y, point.z});
}
