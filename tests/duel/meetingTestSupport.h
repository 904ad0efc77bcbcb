#pragma once
// Devices for the duel's menu tests: each a world of its own on a folder of scenes, with a room client that meets
// the others through a room server on loopback (or the offline room of one). The device under test runs the duel's
// own components; its scripted peer runs stand-ins only (a castle that survives scene loads, a start-up view), so
// the per-class state of the duel is touched by one world alone.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../menus/menuTestSupport.h"
#include "../room/clientTestSupport.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/prefs/preferenceStore.h"
#include "platform/room/roomClient.h"
#include "platform/scene/assets.h"

namespace crown::test {

// The scenes of the device under test and of its peer.
std::string meetingDeviceRoot();
std::string meetingPeerRoot();

struct MeetingDevice {
    // `port` 0: the offline room of one.
    MeetingDevice(uint16_t port, const std::string& root, const std::string& nickname, const std::string& firstScene);
    ~MeetingDevice();
    MeetingDevice(const MeetingDevice&) = delete;
    MeetingDevice& operator=(const MeetingDevice&) = delete;

    Assets assets;
    World world{assets};
    MenuInput input;
    std::unique_ptr<RoomClient> client;
    EventLog events;

    RoomService& room() { return world.room(); }
    const std::string& scene() const { return world.activeSceneName(); }
    std::vector<std::string>& journal() { return world.systemState<RoomJournal>().lines; }
    // The first live component of type T, or null.
    template <class T>
    T* find() const {
        return world.findComponent<T>();
    }
    Entity& byName(std::string_view name);
    // Networked entities (not scene views) here: "viewId name owner", sorted.
    std::vector<std::string> networked() const;
    void frames(int count);
};

// Runs frames of every device until `done` holds or `seconds` of real time have passed; whether it held.
bool pumpMeeting(std::initializer_list<MeetingDevice*> devices, const std::function<bool()>& done, double seconds = 5);
void pumpMeetingFor(std::initializer_list<MeetingDevice*> devices, double seconds);

// A test with the duel's shared state cleared before and after, the log and the advert journal captured.
class MeetingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Records the advert operations the device's components call from now on.
    void watchAdverts(MeetingDevice& d);
    int advertCalls(std::string_view operation) const;
    std::vector<std::string> advertOrder() const;

    LogCapture log;
};

}  // namespace crown::test
