/*
 * Sets up the worlds in which duel menus meet and runs them side by side. A device registers the
 * components, picks its room service, attaches its listener and nickname, and only then loads its
 * first scene. The pump functions pass the devices' worlds to one shared loop. The fixture clears
 * the duel's static state and the advert journal around each test, because they outlive a device.
 */
#include "meetingTestSupport.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "ads/advertJournal.h"
#include "crownBuildPaths.h"
#include "duel/CastleMultiplayer.h"
#include "duel/duelReport.h"
#include "game/gameComponents.h"
#include "platform/room/enetLink.h"
#include "platform/room/networkView.h"

namespace crown::test {

namespace {

std::string fixture(const char* folder) {
    return (std::filesystem::path(CROWN_SOURCE_ASSETS).parent_path() / "tests/fixtures/duel" / folder).string();
}

}  // namespace

std::string meetingDeviceRoot() {
    return fixture("device");
}

std::string meetingPeerRoot() {
    return fixture("peer");
}

MeetingDevice::MeetingDevice(uint16_t port, const std::string& root, const std::string& nickname,
                             const std::string& firstScene)
    : assets(root) {
    registerGameComponents();
    registerRoomProbes();
    world.setInputSource(&input);
    // Without a port no client is made, and world.room() below is the world's own offline room.
    if (port != 0) {
        client = std::make_unique<RoomClient>(
            world, std::make_unique<EnetLink>(RoomAddress{"127.0.0.1", port, false, loopbackAnswerMs}));
        world.setRoomService(client.get());
    }
    events.world = &world;
    // The listener and nickname go to whichever service is current, so the service must be chosen
    // first.
    world.room().addListener(&events);
    world.room().setNickname(nickname);
    std::string error;
    if (!world.loadSceneNow(firstScene, error)) ADD_FAILURE() << error;
}

MeetingDevice::~MeetingDevice() {
    advertJournal::detach(world);
    // Must come before the client is destroyed, while world.room() is still the service the
    // listener was added to.
    world.room().removeListener(&events);
    client.reset();
    world.setRoomService(nullptr);
}

Entity& MeetingDevice::byName(std::string_view name) {
    Entity* e = world.findEvenHidden(name);
    if (!e) throw std::runtime_error("no entity named " + std::string(name));
    return *e;
}

std::vector<std::string> MeetingDevice::networked() const {
    return networkedEntitiesOf(world);
}

// Each frame advances 1/60 second of game time, however long it really takes.
void MeetingDevice::frames(int count) {
    for (int i = 0; i < count; ++i) world.runFrame(1.0f / 60);
}

bool pumpMeeting(std::initializer_list<MeetingDevice*> devices, const std::function<bool()>& done, double seconds) {
    std::vector<World*> worlds;
    for (MeetingDevice* d : devices) worlds.push_back(&d->world);
    return runWorldsUntil(worlds, done, seconds);
}

void pumpMeetingFor(std::initializer_list<MeetingDevice*> devices, double seconds) {
    // The condition never holds, so the loop always runs its full time.
    pumpMeeting(
        devices, [] { return false; }, seconds);
}

void MeetingTest::SetUp() {
    CastleMultiplayer::resetShared();
    duelReport::reset();
    advertJournal::clear();
}

void MeetingTest::TearDown() {
    advertJournal::clear();
    CastleMultiplayer::resetShared();
    duelReport::reset();
}

void MeetingTest::watchAdverts(MeetingDevice& d) {
    advertJournal::attach(d.world);
    // Drops earlier entries, so advertCalls and advertOrder count from here.
    advertJournal::clear();
}

int MeetingTest::advertCalls(std::string_view operation) const {
    int n = 0;
    for (const auto& e : advertJournal::entries()) n += e.event == operation;
    return n;
}

std::vector<std::string> MeetingTest::advertOrder() const {
    std::vector<std::string> out;
    for (const auto& e : advertJournal::entries()) out.push_back(e.event);
    return out;
}

}  // namespace crown::test
