/*
 * Assembles small battle scenes in code, so that a test controls each part of a soldier, castle or
 * field. The constructor registers the components and resets the static match state, so a
 * BattleWorld has to exist before a test sets any of it. Builders return references to what the
 * world holds, and a test may adjust these before it advances time with runFrames or runSeconds.
 */
#include "soldierTestSupport.h"

#include <cmath>

#include "battleground/Castle.h"
#include "battleground/CharacterManager.h"
#include "battleground/Manager.h"
#include "battleground/Mobile.h"
#include "crownBuildPaths.h"
#include "game/gameComponents.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/nav/navMeshAgent.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/ui/uiComponents.h"

namespace crown::test {

// Any tag other than exactly "Knight" counts as the enemy side, here and in opposingCastleOf.
std::string opponentOf(const std::string& tag) {
    return tag == "Knight" ? "Enemy" : "Knight";
}

std::string opposingCastleOf(const std::string& tag) {
    return tag == "Knight" ? "Enemy Castle" : "Player Castle";
}

// The world is built on `assets`, which therefore has to stay declared before it in the class.
BattleWorld::BattleWorld() : assets(CROWN_SOURCE_ASSETS), world(assets) {
    registerGameComponents();
    // Shared values outlive worlds; each case starts from a fresh match.
    CharacterManager::gold = 0;
    CharacterManager::clickedPos = {};
    CharacterManager::target = nullptr;
    Manager::enemiesKilled = 0;
    Mobile::selectionModeMove = false;
}

Character& BattleWorld::soldier(const std::string& name, const std::string& tag, Vec3 at, SoldierParts parts) {
    Entity* e = world.createEntity(name);
    e->setTag(tag);
    e->setPosition(at);
    if (parts.collider) e->add<CapsuleCollider>();
    if (parts.agent) e->add<NavMeshAgent>()->stoppingDistance = 1.5f;
    e->add<Animator>()->controller = "soldier";
    e->add<AudioSource>();
    // The child names are the ones the soldier templates use: "Health" with a "Healthbar" below
    // it.
    if (parts.health) {
        Entity* health = world.createEntity("Health");
        health->setParent(e, false);
        health->setLocalPosition({0, 2.5f, 0});
        health->add<Canvas>()->renderMode = CanvasRenderMode::worldSpace;
        Entity* bar = world.createEntity("Healthbar");
        bar->setParent(health, false);
        bar->add<UiSlider>();
    }
    if (parts.selectedObject) {
        Entity* ring = world.createEntity("selected object");
        ring->setParent(e, false);
        ring->add<MeshRenderer>()->mesh = "disc";
    }
    // The effect loops but doesn't start by itself, so it stays off until something plays it.
    if (parts.dust) {
        Entity* dust = world.createEntity("dust");
        dust->setParent(e, false);
        ParticleEffect* effect = dust->add<ParticleEffect>();
        effect->loop = true;
        effect->playOnAwake = false;
    }
    // The fields are filled in after the component is added, and callers may still change them
    // before the next frame.
    Character* c = e->add<Character>();
    c->attackTag = opponentOf(tag);
    c->attackCastleTag = opposingCastleOf(tag);
    c->attackAudio = "attack";
    c->runAudio = "run";
    return *c;
}

Entity& BattleWorld::castlePart(const std::string& name, const std::string& tag, Vec3 at, float lives, float size) {
    Entity* e = world.createEntity(name);
    e->setTag(tag);
    e->setPosition(at);
    Castle* part = e->add<Castle>();
    part->lives = lives;
    part->size = size;
    return *e;
}

Entity& BattleWorld::ground(float size, Vec3 centre, bool navMesh) {
    Entity* g = world.createEntity("Ground");
    g->setTag("Battle ground");
    g->setPosition(centre);
    g->add<PlaneCollider>()->size = {size, size};
    // Built after the collider has its size, as the mesh is made from the scene as it stands at
    // this call.
    if (navMesh) world.navigation().buildFromScene();
    return *g;
}

Entity& BattleWorld::camera(Vec3 at, Vec3 lookAt) {
    Entity* e = world.createEntity("Main Camera");
    e->setTag("MainCamera");
    e->setPosition(at);
    // The direction depends on where the camera stands, so the position is set first.
    e->lookAt(lookAt);
    e->add<Camera>();
    return *e;
}

void BattleWorld::runFrames(int count) {
    for (int i = 0; i < count; ++i) world.runFrame(battleFrameSeconds);
}

void BattleWorld::runSeconds(float seconds) {
    // Rounds because 1/60 isn't exact in floating point: 0.5 s could come out just below 30 frames
    // and be cut to 29. Less than half a frame, such as 0.008 s, runs none.
    runFrames(static_cast<int>(std::lround(seconds / battleFrameSeconds)));
}

}  // namespace crown::test
