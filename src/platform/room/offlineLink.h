#pragma once
// The room service without a server: a room of one on this device, for tests and headless runs. It answers the
// client as a server with no other player would: connecting succeeds, joining a random room fails (there is
// none), creating one makes this device its master, and what would go to the others goes nowhere.
#include <span>
#include <vector>

#include "platform/room/roomLink.h"
#include "platform/room/wire.h"

namespace crown {

class OfflineLink : public RoomLink {
public:
    bool open() override;
    void close() override;
    void send(std::vector<uint8_t> packet, uint8_t channel, bool reliable) override;
    void flush() override;
    void poll(std::vector<LinkEvent>& out) override;

private:
    void answer(const std::vector<uint8_t>& packet);
    void answerOne(std::span<const uint8_t> message);
    void say(const room::Message& message);

    bool opened = false;
    bool inRoom = false;
    std::vector<std::vector<uint8_t>> outbox;  // from the client, until flushed
    std::vector<LinkEvent> inbox;              // to the client
    std::string nickname;
    int rooms = 0;
};

}  // namespace crown
