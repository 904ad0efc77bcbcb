// Two devices meet through a room server on loopback: a soldier the master spawns for the client's side is told
// its side on the client, and the client's copy follows the master's soldier from the stream.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "../room/clientTestSupport.h"
#include "../room/loopbackAnswer.h"
#include "crownBuildPaths.h"
#include "duel/Unit.h"
#include "game/gameComponents.h"
#include "platform/physics/physics.h"
#include "platform/room/enetLink.h"
#include "platform/room/networkView.h"
#include "platform/room/roomClient.h"
#include "unitTestSupport.h"

namespace crown::test {
namespace {

struct OnlineDevice {
    explicit OnlineDevice(uint16_t port) {
        registerGameComponents();
        client = std::make_unique<RoomClient>(
            world, std::make_unique<EnetLink>(RoomAddress{"127.0.0.1", port, false, loopbackAnswerMs}));
        world.setRoomService(client.get());
        Entity* ground = world.createEntity("Ground");
        ground->setTag("Battle ground");
        ground->add<PlaneCollider>()->size = {120, 120};
        world.navigation().buildFromScene();
    }
    ~OnlineDevice() {
        world.setRoomService(nullptr);
        client.reset();
    }
    Assets assets{CROWN_SOURCE_ASSETS};
    World world{assets};
    std::unique_ptr<RoomClient> client;
};

bool pump(std::initializer_list<OnlineDevice*> devices, const std::function<bool()>& done, double seconds = 5) {
    // Frames keep to the wall clock, so that what the loopback takes in real time stays short in game time.
    const auto begin = std::chrono::steady_clock::now();
    const auto end = begin + std::chrono::duration<double>(seconds);
    auto next = begin;
    while (std::chrono::steady_clock::now() < end) {
        for (OnlineDevice* d : devices) d->world.runFrame(duelFrameSeconds);
        if (done()) return true;
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(duelFrameSeconds));
        std::this_thread::sleep_until(next);
    }
    return done();
}

class DuelSoldierOnline : public ::testing::Test {
protected:
    LoopbackRoomServer server;
    OnlineDevice master{server.port()};
    OnlineDevice client{server.port()};

    void SetUp() override {
        for (OnlineDevice* d : {&master, &client}) {
            ASSERT_TRUE(d->client->connect("1"));
            ASSERT_TRUE(pump({d}, [&] { return d->client->isConnectedAndReady(); }));
            d->client->setSerializationRate(3);
            d->client->setSendRate(30);
        }
        master.client->createRoom(2);
        ASSERT_TRUE(pump({&master}, [&] { return master.client->inRoom(); }));
        client.client->joinRandomRoom();
        ASSERT_TRUE(pump({&master, &client}, [&] { return master.client->players().size() == 2; }));
        ASSERT_TRUE(master.client->isMasterClient());
    }

    Unit* copyOf(Unit& u) {
        NetworkView* view = client.client->findView(u.entity().get<NetworkView>()->viewId);
        return view ? view->entity().get<Unit>() : nullptr;
    }
};

TEST_F(DuelSoldierOnline, AClientsSoldierIsLocalOnTheClientAndItsCopyFollowsTheMastersSoldier) {
    Entity* spawned = master.client->instantiate("duel/archer", {6, 0, 0}, Quat::identity());
    ASSERT_NE(spawned, nullptr);
    Unit& soldier = *spawned->get<Unit>();
    EXPECT_FALSE(soldier.local) << "spawned for the client's side";
    ASSERT_TRUE(pump({&master, &client}, [&] { return copyOf(soldier) && copyOf(soldier)->local; }));
    Unit& copy = *copyOf(soldier);
    EXPECT_FALSE(soldier.local);
    EXPECT_EQ(copy.entity().tag(), clientUnitTag);
    EXPECT_EQ(soldier.entity().tag(), clientUnitTag);
    ASSERT_TRUE(pump({&master, &client}, [&] { return copy.clientStarted; }));

    // A move order once the copy follows the stream: it walks where the master's soldier walks.
    soldier.MoveToClick({16, 0, 4});

    // Streams at 3 a second carry the archer's five values; the copy ends where the master's soldier stands.
    ASSERT_TRUE(pump(
        {&master, &client},
        [&] {
            return soldier.clickedPosition == Vec3::zero() && copy.clientStarted &&
                   distance(copy.entity().position(), soldier.entity().position()) < 0.5f;
        },
        15))
        << "master at " << describeValue(soldier.entity().position()) << ", copy at "
        << describeValue(copy.entity().position());
    EXPECT_GT(client.client->stats().streamsReceived, 0u);
    EXPECT_EQ(client.client->stats().streamsDropped, 0u);
}

}  // namespace
}  // namespace crown::test
