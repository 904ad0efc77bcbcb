/*
 * Plays the server's part of the room protocol in memory. Packets given to send() wait in the
 * outbox until flush() splits and decodes them; the answers are encoded into the inbox, and poll()
 * hands them over. A client therefore sees a reply only after a flush followed by a poll. Replies
 * go through the same encoder as real messages, so the client's decoding runs here too.
 */
#include "platform/room/offlineLink.h"

#include <string>
#include <variant>

#include "platform/room/wire.h"

namespace crown {

namespace {

constexpr int32_t offlineActor = 1;

}  // namespace

// Fails when already open. Success is reported through a Connected event at the next poll, not by
// the return value alone.
bool OfflineLink::open() {
    if (opened) return false;
    opened = true;
    inRoom = false;
    inbox.push_back({LinkEvent::Kind::Connected, room::reliableChannel, {}, {}});
    return true;
}

// Drops unread answers and queues no Closed event; the nickname and the room counter survive.
void OfflineLink::close() {
    opened = false;
    inRoom = false;
    outbox.clear();
    inbox.clear();
}

void OfflineLink::send(std::vector<uint8_t> packet, uint8_t channel, bool reliable) {
    (void)channel;
    (void)reliable;
    if (opened) outbox.push_back(std::move(packet));
}

void OfflineLink::flush() {
    auto sent = std::move(outbox);
    outbox.clear();
    for (auto& packet : sent) answer(packet);
}

void OfflineLink::poll(std::vector<LinkEvent>& out) {
    for (auto& e : inbox) out.push_back(std::move(e));
    inbox.clear();
}

void OfflineLink::answer(const std::vector<uint8_t>& packet) {
    std::vector<std::span<const uint8_t>> messages;
    room::DecodeError error;
    if (!room::splitPacket(packet, messages, error)) {
        // One refusal covers the whole packet; none of its messages is run.
        say(room::Refused{room::batchKind, room::Reason::Malformed, error.text});
        return;
    }
    for (auto message : messages) answerOne(message);
}

void OfflineLink::say(const room::Message& message) {
    inbox.push_back({LinkEvent::Kind::Received, room::reliableChannel, room::encode(message), {}});
}

void OfflineLink::answerOne(std::span<const uint8_t> packet) {
    room::Message message;
    room::DecodeError error;
    if (!room::decode(packet, message, error)) {
        // The first byte stands in for the message kind, or 0 when there is none.
        say(room::Refused{packet.empty() ? uint8_t{0} : packet[0], room::Reason::Malformed, error.text});
        return;
    }
    if (auto* hello = std::get_if<room::Hello>(&message)) {
        nickname = hello->nickname;
        say(room::Welcome{room::protocolVersion, 1});
    } else if (auto* nick = std::get_if<room::SetNickname>(&message)) {
        nickname = nick->nickname;
        if (inRoom) say(room::NicknameChanged{{offlineActor, nickname}});
    } else if (std::holds_alternative<room::JoinRandom>(message)) {
        say(room::JoinRandomFailed{"no open room"});
    } else if (auto* create = std::get_if<room::CreateRoom>(&message)) {
        inRoom = true;
        // Names count up per link: offline-1, then offline-2.
        say(room::Joined{"offline-" + std::to_string(++rooms),
                         offlineActor,
                         offlineActor,
                         create->maxPlayers,
                         {{offlineActor, nickname}}});
    } else if (std::holds_alternative<room::LeaveRoom>(message)) {
        inRoom = false;
        say(room::Left{});
    }
    // Scene loads, spawns, destroys, calls and streams would go to the others: there are none.
}

}  // namespace crown
