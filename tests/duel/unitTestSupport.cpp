/*
 * Builds a small duel world for the soldier tests: a flat, walkable field and, for the master
 * role, an offline room entered before the test begins. The role decides how soldiers appear,
 * through the room on a master and straight into the world on a client. Time passes only when a
 * test runs frames of fixed length, so results do not depend on the wall clock.
 */
#include "unitTestSupport.h"

#include <cmath>

#include "crownBuildPaths.h"
#include "duel/MobileMultiplayer.h"
#include "game/gameComponents.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/room/roomService.h"

namespace crown::test {

namespace {
constexpr float fieldSize = 120;
}

DuelDevice::DuelDevice(Role role) : assets(CROWN_SOURCE_ASSETS), world(assets) {
    registerGameComponents();
    // These flags are static and would otherwise carry over from an earlier test in the same
    // process.
    MobileMultiplayer::resetSharedFlags();
    Entity* ground = world.createEntity("Ground");
    ground->setTag("Battle ground");
    ground->add<PlaneCollider>()->size = {fieldSize, fieldSize};
    // Built once the ground exists, since the walkable field is made from the scene.
    world.navigation().buildFromScene();
    if (role == Role::client) return;
    RoomService& room = world.room();
    room.connect("1");
    // Bounded to 60 frames, so a room that never gets ready shows as a failed check below, not as
    // a hang.
    for (int i = 0; i < 60 && !room.isConnectedAndReady(); ++i) runFrames(1);
    room.createRoom(2);
    for (int i = 0; i < 60 && !room.inRoom(); ++i) runFrames(1);
    EXPECT_TRUE(room.isMasterClient()) << "the offline room should make this device its master";
}

Unit& DuelDevice::soldier(const std::string& templateName, Vec3 at, bool local) {
    Entity* e = world.room().isMasterClient() ? world.room().instantiate(templateName, at, Quat::identity())
                                              : world.spawn(templateName, at, Quat::identity());
    if (!e) throw std::runtime_error("no soldier from " + templateName);
    Unit* unit = e->get<Unit>();
    if (!unit) throw std::runtime_error(templateName + " has no Unit");
    // Set before the soldier's first tick, when the master tells the side.
    unit->local = local;
    return *unit;
}

Entity& DuelDevice::castlePart(const std::string& tag, Vec3 at) {
    Entity* castle = world.createEntity("Castle");
    castle->setPosition(at);
    Entity* part = world.createEntity("Keep");
    part->setParent(castle, false);
    part->setTag(tag);
    return *part;
}

Entity& DuelDevice::camera(Vec3 at, Vec3 lookAt) {
    Entity* e = world.createEntity("Main Camera");
    e->setTag("MainCamera");
    e->setPosition(at);
    e->lookAt(lookAt);
    e->add<Camera>();
    return *e;
}

void DuelDevice::runFrames(int count) {
    for (int i = 0; i < count; ++i) world.runFrame(duelFrameSeconds);
}

void DuelDevice::runSeconds(float seconds) {
    // Rounded, because a quotient just under a whole number would lose a frame if cut off: 1.1 s
    // must give 66.
    runFrames(static_cast<int>(std::lround(seconds / duelFrameSeconds)));
}

}  // namespace crown::test
