#pragma once
// How a room client reaches its server: packets out on a channel, packets and connection changes in. The client
// encodes and decodes; a link only carries bytes (ENet to roomd, or the offline room of one).
#include <cstdint>
#include <string>
#include <vector>

namespace crown {

struct LinkEvent {
    enum class Kind : uint8_t { Connected, Received, Closed };
    Kind kind = Kind::Received;
    uint8_t channel = 0;
    std::vector<uint8_t> packet;  // Received
    std::string reason;           // Closed: why, for the log and the disconnected event
};

class RoomLink {
public:
    virtual ~RoomLink() = default;
    // Starts connecting; a Connected or a Closed event follows in a later poll. False when it cannot start.
    virtual bool open() = 0;
    // Ends the connection at once; no event follows.
    virtual void close() = 0;
    // Queues a packet; nothing goes out before flush(). Reliable packets arrive once and in order per channel;
    // the others may be lost, and a late one older than one already delivered is dropped.
    virtual void send(std::vector<uint8_t> packet, uint8_t channel, bool reliable) = 0;
    virtual void flush() = 0;
    // Appends what happened since the last poll.
    virtual void poll(std::vector<LinkEvent>& out) = 0;
};

}  // namespace crown
