/*
 * Turns link events into room state, entity changes and listener calls, and turns the game's
 * requests into batched packets. Each frame deliver() takes in what arrived, handles it in order
 * unless a scene load holds it back, then writes streams and sends when their intervals are due.
 * The state field gates nearly everything: joining needs Ready, and spawns and calls need a room.
 * Outgoing messages are encoded into one shared scratch buffer and decoded again as a check before
 * they join a batch. Requests only queue; their results come later as messages.
 */
#include "platform/room/roomClient.h"

#include <algorithm>
#include <type_traits>

#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/room/networkView.h"

namespace crown {

// Call arguments and stream values travel as they are.
static_assert(std::is_same_v<CallValue, room::WireValue>);
// instantiate() computes ids with the wire's block size while views tell scene ids apart with
// their own; if the two differed, a player's view could pass for a scene view.
static_assert(viewIdsPerPlayer == room::viewIdsPerActor);

namespace {

// Streams of views that are not here yet are kept this long at most (by count): they may belong to a spawn
// still on its way, or to an entity destroyed meanwhile.
constexpr size_t maxEarlyStreams = 256;

// MasterClient leaves the switch and shares the final return, which also gives the function a
// result for a value outside the enum.
room::CallTarget wireTarget(RpcTarget target) {
    switch (target) {
        case RpcTarget::All:
            return room::CallTarget::All;
        case RpcTarget::Others:
            return room::CallTarget::Others;
        case RpcTarget::MasterClient:
            break;
    }
    return room::CallTarget::Master;
}

// Seconds between two sends: 10 per second gives 0.1. The floor of 1 rules out a division by zero.
double intervalOf(int perSecond) {
    return 1.0 / std::max(1, perSecond);
}

}  // namespace

RoomClient::RoomClient(World& w, std::unique_ptr<RoomLink> l) : world(w), link(std::move(l)) {}

// Closes the link without telling the listeners: onDisconnected comes from disconnect() or from a
// Closed event, not from destruction.
RoomClient::~RoomClient() {
    if (state != State::Disconnected) link->close();
}

template <class Fn>
void RoomClient::notify(Fn&& fn) {
    // A handler may remove listeners (its scene is replaced) or add them: removed ones are skipped, added ones
    // hear the next event.
    ++dispatching;
    // The count is fixed before the loop, so listeners added by a handler wait for the next event.
    // Indexing, unlike iterators, survives the reallocation such an addition can cause.
    const size_t n = listeners.size();
    for (size_t i = 0; i < n; ++i)
        if (RoomListener* l = listeners[i]) fn(*l);
    // Handlers can set off another notify(), so dispatching counts the depth. Only the outermost
    // call compacts the list; doing it deeper would shift the slots an outer loop is still
    // walking.
    if (--dispatching == 0) std::erase(listeners, nullptr);
}

// Null and already registered listeners are ignored, so one listener hears an event once however
// often it is added.
void RoomClient::addListener(RoomListener* listener) {
    if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

// The slot is emptied rather than erased, which keeps the indices of a running notify() valid;
// with none running, the empty slots go at once.
void RoomClient::removeListener(RoomListener* listener) {
    for (auto& l : listeners)
        if (l == listener) l = nullptr;
    if (dispatching == 0) std::erase(listeners, nullptr);
}

// ---- Connection and rooms ---------------------------------------------------------------------------------

bool RoomClient::connect(std::string_view gameVersion) {
    if (state != State::Disconnected) return false;
    if (gameVersion.empty() || gameVersion.size() > room::maxVersionBytes || !room::isPrintableUtf8(gameVersion)) {
        Log::write("Room service: the game version \"" + std::string(gameVersion) + "\" cannot be sent");
        return false;
    }
    version = std::string(gameVersion);
    goodbyeReason.clear();
    // Messages batched but never sent in an earlier connection must not go out ahead of the new
    // greeting.
    reliableOut.clear();
    streamOut.clear();
    if (!link->open()) return false;
    // The way to Ready is Connecting, then Greeting once the link reports Connected, then Ready
    // when the server's Welcome arrives.
    state = State::Connecting;
    return true;
}

// Messages received but not yet handled are discarded, and the closing handlers run inside this
// call rather than at the next deliver().
void RoomClient::disconnect() {
    if (state == State::Disconnected) return;
    link->close();
    inbox.clear();
    onClosed("disconnected by the client");
}

// True from the Welcome onwards, in a room or not; an open link that is still exchanging greetings
// does not count.
bool RoomClient::isConnected() const {
    return state != State::Disconnected && state != State::Connecting && state != State::Greeting;
}

void RoomClient::joinRandomRoom() {
    if (state != State::Ready) {
        Log::write(inRoom() ? "Room service: cannot join a room while in one"
                            : "Room service: cannot join a room before connecting");
        return;
    }
    // Joining is entered only when the request was really queued. It also blocks a second join or
    // create until the server answers, since both need Ready.
    if (queue(room::JoinRandom{}, "the join")) state = State::Joining;
}

void RoomClient::createRoom(int maxPlayers) {
    if (state != State::Ready) {
        Log::write(inRoom() ? "Room service: cannot create a room while in one"
                            : "Room service: cannot create a room before connecting");
        return;
    }
    // Out-of-range sizes are adjusted instead of refused: a request for 0 players makes a room for
    // 1.
    const int size = std::clamp(maxPlayers, 1, static_cast<int>(room::maxRoomPlayers));
    if (queue(room::CreateRoom{static_cast<uint8_t>(size)}, "the new room")) state = State::Joining;
}

void RoomClient::leaveRoom() {
    if (state != State::InRoom) return;
    // inRoom() stays true while Leaving, so room messages are still handled until the server's
    // Left arrives; streams stop at once, because sendOut() writes them only in InRoom.
    if (queue(room::LeaveRoom{}, "the leave")) state = State::Leaving;
}

// Before connecting, the name is only stored and the greeting carries it. In a room the local list
// is updated here without waiting for a NicknameChanged.
void RoomClient::setNickname(std::string_view nickname) {
    nick = std::string(nickname);
    for (auto& p : playerList)
        if (p.actor == actor) p.nickname = nick;
    if (isConnected()) queue(room::SetNickname{nick}, "the nickname");
}

RoomPlayer RoomClient::localPlayer() const {
    return {inRoom() ? actor : 0, nick};
}

// With actors 1, 3 and 4 in the list, the one after 4 is at index (2 + 1) % 3 = 0, which is actor
// 1. A player alone in the room gets itself.
RoomPlayer RoomClient::nextPlayer() const {
    if (playerList.empty()) return localPlayer();
    // Players are listed in the order they joined; the next one after this device, wrapping round.
    for (size_t i = 0; i < playerList.size(); ++i)
        if (playerList[i].actor == actor) return playerList[(i + 1) % playerList.size()];
    return playerList.front();
}

// ---- Scenes and rates -------------------------------------------------------------------------------------

bool RoomClient::loadScene(std::string_view sceneName) {
    // The world goes first: when it refuses the scene, nothing is announced to the others and
    // incoming messages are not held back.
    if (!world.loadScene(sceneName)) return false;
    if (isMasterClient()) queue(room::LoadScene{std::string(sceneName)}, "the scene load");
    // From here handOut() leaves messages in the inbox until the world has no scene load pending.
    loading = true;
    return true;
}

void RoomClient::setSendRate(int perSecond) {
    sendPerSecond = std::max(1, perSecond);
}

void RoomClient::setSerializationRate(int perSecond) {
    streamPerSecond = std::max(1, perSecond);
}

// ---- Networked entities -----------------------------------------------------------------------------------

Entity* RoomClient::instantiate(std::string_view templateName, Vec3 position, Quat rotation, uint8_t group) {
    if (!inRoom()) {
        Log::write("Cannot spawn \"" + std::string(templateName) + "\" through the room service: not in a room");
        return nullptr;
    }
    // Number 0 is never used and the last one is viewIdsPerActor - 1; a higher number would run
    // into the next player's block.
    if (nextViewNumber >= room::viewIdsPerActor) {
        Log::write("Cannot spawn \"" + std::string(templateName) + "\": this player has used all its view ids");
        return nullptr;
    }
    // The third spawn of actor 2 gets 2 * 100000 + 3 = 200003.
    const int32_t viewId = actor * room::viewIdsPerActor + nextViewNumber;
    room::Spawn spawn{viewId, std::string(templateName), position, rotation, group};
    // Checked before anything is spawned, so a message that breaks the wire's limits leaves no
    // entity that exists on this device alone.
    room::encode(spawn, scratch);
    room::Message check;
    room::DecodeError error;
    if (!room::decode(scratch, check, error)) {
        Log::write("Cannot spawn \"" + std::string(templateName) + "\" through the room service: " + error.text);
        return nullptr;
    }
    Entity* e = spawnNetworked(world, templateName, position, rotation, viewId, actor);
    if (!e) return nullptr;
    // Counted only after a successful spawn; a missing template does not use up a number.
    ++nextViewNumber;
    queue(spawn, "the spawn");
    return e;
}

void RoomClient::destroy(Entity* entity) {
    if (!entity || entity->isDestroyed()) return;
    NetworkView* view = entity->get<NetworkView>();
    // An entity without a network id, or any entity outside a room, is destroyed on this device
    // only.
    if (!view || view->viewId == 0 || !inRoom()) {
        world.destroy(entity);
        return;
    }
    // Being master gives no right here: scene views are refused even for the master, and other
    // players' entities for everyone but their owner.
    if (view->isSceneView() || view->ownerPlayer() != actor) {
        Log::write("Cannot destroy \"" + entity->name() + "\" through the room service: it belongs to " +
                   (view->isSceneView() ? std::string("the scene") : "player " + std::to_string(view->ownerPlayer())));
        return;
    }
    // The message and the stream record both need the view's id, so they are dealt with before the
    // entity is destroyed.
    queue(room::Destroy{view->viewId}, "the destroy");
    lastStreamed.erase(view->viewId);
    world.destroy(entity);
}

// Ownership of a scene view moves with the master role, while a spawned view stays with the actor
// that spawned it. Outside a room nothing is owned.
bool RoomClient::isMine(const NetworkView& view) const {
    if (!inRoom() || view.viewId == 0) return false;
    return view.isSceneView() ? isMasterClient() : view.ownerPlayer() == actor;
}

NetworkView* RoomClient::findView(int32_t viewId) const {
    return world.networkView(viewId);
}

void RoomClient::rpc(NetworkView& view, std::string_view method, RpcTarget target, std::span<const CallValue> args) {
    const std::string what = "the call " + std::string(method) + " through \"" + view.entity().name() + "\"";
    if (view.viewId == 0) {
        Log::write("Room service: cannot send " + what + ": the entity is not networked");
        return;
    }
    if (!inRoom()) {
        Log::write("Room service: cannot send " + what + ": not in a room");
        return;
    }
    // The server relays calls only from a view's owner or the master; anything else would count as a fault.
    if (!isMine(view) && !isMasterClient()) {
        Log::write("Room service: cannot send " + what + ": the view belongs to player " +
                   std::to_string(view.ownerPlayer()));
        return;
    }
    // When this device is the master, a call to the master needs no trip through the server: it
    // runs here and nothing is queued.
    const bool toMasterHere = target == RpcTarget::MasterClient && isMasterClient();
    if (!toMasterHere) {
        room::Call call{view.viewId, wireTarget(target), std::string(method), {args.begin(), args.end()}};
        // A call that cannot be encoded within the limits is not run here either, so this device
        // does not act on a call the others never get.
        if (!queue(call, what)) return;
    }
    // Queued first, so that what the call itself sends goes out after it.
    if (target == RpcTarget::All || toMasterHere) runLocally(view, method, args);
}

// One component that ran the method is enough for success, and refusals by others then go
// unlogged. With none, the log tells a refused call from a method that no component has.
void RoomClient::runLocally(NetworkView& view, std::string_view method, std::span<const CallValue> args) {
    CallOutcome outcome = callOnComponents(view.entity(), method, args);
    if (outcome.ran > 0) return;
    if (!outcome.refused.empty())
        Log::write("Room service: call " + std::string(method) + " on \"" + view.entity().name() +
                   "\" not run: " + outcome.refused);
    else
        Log::write("Room service: \"" + view.entity().name() + "\" has no operation " + std::string(method));
}

// The encoded bytes stay in scratch, which the next queue(), instantiate() or writeStreams()
// overwrites, so they go into a batch before this returns.
bool RoomClient::queue(const room::Message& message, const std::string& what) {
    room::encode(message, scratch);
    // The encoder writes what it is given; the server's decoder is the judge, so the same check runs here first.
    room::Message check;
    room::DecodeError error;
    if (!room::decode(scratch, check, error)) {
        Log::write("Room service: cannot send " + what + ": " + error.text);
        return false;
    }
    const bool stream = std::holds_alternative<room::Stream>(message);
    pass(scratch, stream ? room::streamChannel : room::reliableChannel);
    ++counters.messagesSent;
    return true;
}

void RoomClient::pass(std::span<const uint8_t> message, uint8_t channel) {
    room::Batcher& batch = channel == room::streamChannel ? streamOut : reliableOut;
    // When the message does not fit, the batch is handed to the link as a full packet and the
    // message starts the next one. Order within the channel is kept.
    if (batch.add(message)) return;
    handToLink(batch, channel);
    batch.add(message);
}

void RoomClient::handToLink(room::Batcher& batch, uint8_t channel) {
    if (batch.empty()) return;
    const auto packet = batch.packet();
    // The bytes are copied into a packet of their own because the batch is cleared and reused
    // right after.
    link->send({packet.begin(), packet.end()}, channel, channel != room::streamChannel);
    batch.clear();
}

void RoomClient::sendQueued() {
    handToLink(reliableOut, room::reliableChannel);
    handToLink(streamOut, room::streamChannel);
    link->flush();
}

// ---- The frame --------------------------------------------------------------------------------------------

void RoomClient::deliver() {
    // A disconnected client still works through events left in the inbox; with none left there is
    // nothing to do.
    if (state == State::Disconnected && inbox.empty()) return;
    takeIn();
    handOut();
    sendOut();
}

// Moves link events into the inbox, one entry per message, without acting on them. A packet that
// cannot be split is lost whole, but a single bad message is skipped and the rest of its packet
// still counts.
void RoomClient::takeIn() {
    arrived.clear();
    link->poll(arrived);
    for (LinkEvent& e : arrived) {
        Incoming in;
        in.kind = e.kind;
        in.reason = std::move(e.reason);
        // Connected and Closed queue behind the messages that came before them, so a Goodbye is
        // read before the close it explains.
        if (e.kind != LinkEvent::Kind::Received) {
            inbox.push_back(std::move(in));
            continue;
        }
        room::DecodeError error;
        if (!room::splitPacket(e.packet, parts, error)) {
            Log::write("Room service: a packet from the server did not decode: " + error.text);
            continue;
        }
        for (auto message : parts) {
            if (!room::decode(message, in.message, error)) {
                Log::write("Room service: a message from the server did not decode: " + error.text);
                continue;
            }
            ++counters.messagesReceived;
            // Copied, not moved, because the same object is filled again for the next message of
            // the packet.
            inbox.push_back(in);
        }
    }
}

void RoomClient::handOut() {
    while (!inbox.empty()) {
        // What arrives during a scene load through the service waits for the new scene: the load happens at the
        // end of the frame that asked for it.
        if (loading) {
            // What is left stays in the inbox in order, and the next deliver() asks again.
            if (world.sceneLoadPending()) return;
            loading = false;
        }
        // Taken out of the queue before it is handled: a handler may call disconnect(), which
        // clears the inbox.
        Incoming in = std::move(inbox.front());
        inbox.pop_front();
        handle(in);
    }
    // Covers a load that ends while the inbox is empty; otherwise the flag would stay set until
    // the next message.
    if (loading && !world.sceneLoadPending()) loading = false;
}

void RoomClient::handle(Incoming& in) {
    switch (in.kind) {
        case LinkEvent::Kind::Connected:
            state = State::Greeting;
            queue(room::Hello{room::protocolVersion, version, nick}, "the greeting");
            // The greeting need not wait for the send rate.
            sendQueued();
            return;
        case LinkEvent::Kind::Closed:
            // A reason the server gave in its Goodbye takes precedence over the link's own.
            onClosed(goodbyeReason.empty() ? in.reason : goodbyeReason);
            return;
        case LinkEvent::Kind::Received:
            handleMessage(in.message);
            return;
    }
}

// What only happens in a room: a server sends none of it to a client outside one, so such a message is stray
// (or forged) and is dropped rather than leave entities no leave would remove.
static bool isRoomEvent(const room::Message& message) {
    switch (room::kindOf(message)) {
        case room::MessageKind::PlayerEntered:
        case room::MessageKind::PlayerLeft:
        case room::MessageKind::SceneLoaded:
        case room::MessageKind::Spawned:
        case room::MessageKind::Destroyed:
        case room::MessageKind::Called:
        case room::MessageKind::Streamed:
            return true;
        default:
            return false;
    }
}

void RoomClient::handleMessage(room::Message& message) {
    // Leaving still counts as in a room here, so despawns and departures are followed up to the
    // Left message.
    if (!inRoom() && isRoomEvent(message)) return;
    std::visit(
        [&](auto& m) {
            using M = std::decay_t<decltype(m)>;
            // A welcome answers the greeting and a room comes after a join: either at another time is stray, and
            // would leave the room's entities with no room to remove them.
            if constexpr (std::is_same_v<M, room::Welcome>) {
                if (state != State::Greeting) return;
                state = State::Ready;
                notify([](RoomListener& l) { l.onConnectedToMaster(); });
            } else if constexpr (std::is_same_v<M, room::JoinRandomFailed>) {
                // Set before the handlers run, so that onJoinRandomFailed can call createRoom(),
                // which needs Ready.
                if (state == State::Joining) state = State::Ready;
                notify([&](RoomListener& l) { l.onJoinRandomFailed(m.reason); });
            } else if constexpr (std::is_same_v<M, room::CreateFailed>) {
                if (state == State::Joining) state = State::Ready;
                notify([&](RoomListener& l) { l.onCreateRoomFailed(m.reason); });
            } else if constexpr (std::is_same_v<M, room::Joined>) {
                // A Joined that answers no pending request is ignored.
                if (state == State::Joining) onJoined(m);
            } else if constexpr (std::is_same_v<M, room::PlayerEntered>) {
                playerList.push_back({m.player.actor, m.player.nickname});
                const RoomPlayer p{m.player.actor, m.player.nickname};
                notify([&](RoomListener& l) { l.onPlayerEnteredRoom(p); });
            } else if constexpr (std::is_same_v<M, room::PlayerLeft>) {
                onPlayerLeft(m);
            } else if constexpr (std::is_same_v<M, room::Left>) {
                onLeft();
            } else if constexpr (std::is_same_v<M, room::NicknameChanged>) {
                for (auto& p : playerList)
                    if (p.actor == m.player.actor) p.nickname = m.player.nickname;
            } else if constexpr (std::is_same_v<M, room::SceneLoaded>) {
                onSceneLoaded(m);
            } else if constexpr (std::is_same_v<M, room::Spawned>) {
                onSpawned(m);
            } else if constexpr (std::is_same_v<M, room::Destroyed>) {
                // Both stream records go, even when no view is found: a kept early stream would
                // otherwise be applied to a later spawn with the same id.
                lastStreamed.erase(m.viewId);
                earlyStreams.erase(m.viewId);
                if (NetworkView* view = world.networkView(m.viewId)) world.destroy(&view->entity());
            } else if constexpr (std::is_same_v<M, room::Called>) {
                onCalled(m);
            } else if constexpr (std::is_same_v<M, room::Streamed>) {
                onStreamed(m);
            } else if constexpr (std::is_same_v<M, room::Refused>) {
                ++counters.refusals;
                // A call or stream that crossed a destroy on the wire is refused as for an unknown view: normal.
                if (m.code != room::Reason::UnknownView)
                    Log::write("Room service: the server refused a " +
                               std::string(room::messageKindName(static_cast<room::MessageKind>(m.kind))) +
                               " message: " + m.reason);
            } else if constexpr (std::is_same_v<M, room::Goodbye>) {
                // Only remembered; the state changes when the link reports Closed.
                goodbyeReason = m.reason;
            }
            // Messages only clients send never come from a server; they are ignored.
        },
        message);
}

void RoomClient::onClosed(const std::string& reason) {
    const bool wasInRoom = inRoom();
    state = State::Disconnected;
    if (wasInRoom) {
        // Still in the room for the handlers, which may read the room's entities; removed right after.
        state = State::InRoom;
        notify([](RoomListener& l) { l.onLeftRoom(); });
        // Clearing the room's state resets the actor and master numbers, so it comes after the
        // handlers and the removal.
        removeAllNetworkedEntities();
        leaveRoomState();
        state = State::Disconnected;
    }
    loading = false;
    Log::write("Room service: disconnected (" + reason + ")");
    notify([&](RoomListener& l) { l.onDisconnected(reason); });
}

void RoomClient::onJoined(room::Joined& joined) {
    state = State::InRoom;
    currentRoom = joined.room;
    roomSize = joined.maxPlayers;
    actor = joined.actor;
    master = joined.masterActor;
    // Ids are built from the actor number given for this room, so numbering starts afresh with it.
    nextViewNumber = 1;
    playerList.clear();
    for (auto& p : joined.players) playerList.push_back({p.actor, p.nickname});
    lastStreamed.clear();
    earlyStreams.clear();
    misfitReported.clear();
    // Told last, once the players, master and actor number are in place for handlers to read or to
    // spawn with.
    notify([](RoomListener& l) { l.onJoinedRoom(); });
}

void RoomClient::onPlayerLeft(const room::PlayerLeft& left) {
    const RoomPlayer player{left.player.actor, left.player.nickname};
    std::erase_if(playerList, [&](const RoomPlayer& p) { return p.actor == player.actor; });
    const bool masterChanged = left.masterActor != master;
    // Updated before any handler runs, so isMasterClient() already gives the new answer in
    // onPlayerLeftRoom.
    master = left.masterActor;
    notify([&](RoomListener& l) { l.onPlayerLeftRoom(player); });
    if (masterChanged) {
        // When the new master is not in the list, the handlers get its number with an empty
        // nickname.
        RoomPlayer newMaster{master, {}};
        for (auto& p : playerList)
            if (p.actor == master) newMaster = p;
        notify([&](RoomListener& l) { l.onMasterClientSwitched(newMaster); });
    }
    // Left to the end so that both kinds of handler can still find the departed player's entities.
    removeEntitiesOf(player.actor);
}

void RoomClient::onLeft() {
    if (!inRoom()) return;
    notify([](RoomListener& l) { l.onLeftRoom(); });
    removeAllNetworkedEntities();
    leaveRoomState();
    state = State::Ready;
    // Listeners hear the same event as after the greeting, so code that joins a room from there
    // runs again after each leave.
    notify([](RoomListener& l) { l.onConnectedToMaster(); });
}

void RoomClient::leaveRoomState() {
    currentRoom.clear();
    roomSize = 0;
    actor = 0;
    master = 0;
    playerList.clear();
    lastStreamed.clear();
    earlyStreams.clear();
    misfitReported.clear();
}

void RoomClient::onSceneLoaded(const room::SceneLoaded& loaded) {
    // Ignored when syncing is off, or when the scene is already the active one, which avoids a
    // needless reload.
    if (!syncScene || loaded.scene == world.activeSceneName()) return;
    // Messages behind this one, such as spawns meant for the new scene, now wait in the inbox
    // until it is loaded.
    if (world.loadScene(loaded.scene)) loading = true;
}

void RoomClient::onSpawned(const room::Spawned& spawned) {
    if (!spawnNetworked(world, spawned.templateName, spawned.position, spawned.rotation, spawned.viewId, spawned.owner))
        return;
    if (auto it = earlyStreams.find(spawned.viewId); it != earlyStreams.end()) {
        // The values are moved out before the entry is erased, then take the normal path through
        // onStreamed(), which finds the view this time.
        room::Streamed early{spawned.owner, spawned.viewId, std::move(it->second)};
        earlyStreams.erase(it);
        onStreamed(early);
    }
}

void RoomClient::onCalled(const room::Called& called) {
    NetworkView* view = world.networkView(called.viewId);
    if (!view) {
        // Unlike a stream, a call for an unknown view is not kept for a later spawn.
        ++counters.callsDropped;
        return;
    }
    runLocally(*view, called.method, called.args);
}

void RoomClient::onStreamed(room::Streamed& streamed) {
    ++counters.streamsReceived;
    NetworkView* view = world.networkView(streamed.viewId);
    if (!view) {
        // Making room matters only for a new id; a known one just has its values replaced. The
        // entry removed is whichever the map yields first, not necessarily the oldest.
        if (earlyStreams.size() >= maxEarlyStreams && !earlyStreams.contains(streamed.viewId)) {
            earlyStreams.erase(earlyStreams.begin());
            ++counters.streamsDropped;
        }
        earlyStreams[streamed.viewId] = std::move(streamed.fields);
        return;
    }
    // The owner's components hold the true state, so a stream for a view run by this device must
    // not overwrite them.
    if (isMine(*view)) return;
    std::string reason;
    if (view->readState(streamed.fields, &reason)) return;
    ++counters.streamsDropped;
    // Streams repeat many times a second, so a misfit is logged once per view and room, while the
    // counter records each one.
    if (!misfitReported[streamed.viewId]) {
        misfitReported[streamed.viewId] = true;
        Log::write("Room service: the stream of \"" + view->entity().name() + "\" does not fit: " + reason);
    }
}

void RoomClient::removeEntitiesOf(int32_t owner) {
    // Collected first, destroyed after, so that destroying cannot disturb the world's view map
    // while it is being walked.
    std::vector<Entity*> gone;
    for (auto& [id, view] : world.networkViews())
        if (!view->isSceneView() && view->ownerPlayer() == owner) gone.push_back(&view->entity());
    for (Entity* e : gone) world.destroy(e);
}

void RoomClient::removeAllNetworkedEntities() {
    std::vector<Entity*> gone;
    // Scene views stay, since they belong to the scene and not to the room.
    for (auto& [id, view] : world.networkViews())
        if (!view->isSceneView()) gone.push_back(&view->entity());
    for (Entity* e : gone) world.destroy(e);
}

void RoomClient::sendOut() {
    const double now = world.time.unscaledTime;
    // The small tolerance keeps rounding in the summed times from delaying a due tick by a whole
    // frame. Streams are written before the send check, so they can leave in the same frame.
    if (state == State::InRoom && now + 1e-9 >= nextStreamAt) {
        writeStreams();
        const double interval = intervalOf(streamPerSecond);
        // At 10 per second with a tick due at 2.0, running at 2.03 sets the next to 2.1, which
        // keeps the rhythm. Running at 2.5 sets it to 2.6, so missed ticks are skipped rather than
        // made up in a burst.
        nextStreamAt = nextStreamAt + interval < now ? now + interval : nextStreamAt + interval;
    }
    if (now + 1e-9 >= nextSendAt) {
        sendQueued();
        const double interval = intervalOf(sendPerSecond);
        nextSendAt = nextSendAt + interval < now ? now + interval : nextSendAt + interval;
    }
}

void RoomClient::writeStreams() {
    for (auto& [id, view] : world.networkViews()) {
        if (view->synchronization == StreamMode::off || !isMine(*view) || view->entity().isDestroyed()) continue;
        if (!view->streams()) continue;
        streamValues.clear();
        view->writeState(streamValues);
        // Reliable mode also sends only changes; plain unreliable sends at every tick, so a lost
        // packet is soon replaced.
        const bool onChange = view->synchronization != StreamMode::unreliable;
        auto& last = lastStreamed[id];
        if (onChange && last == streamValues) continue;
        // Recorded before the check below, so in the on-change modes values that fail it are not
        // tried again until they change.
        last = streamValues;
        room::Stream stream{id, streamValues};
        room::encode(stream, scratch);
        room::Message check;
        room::DecodeError error;
        if (!room::decode(scratch, check, error)) {
            if (!misfitReported[id]) {
                misfitReported[id] = true;
                Log::write("Room service: cannot stream \"" + view->entity().name() + "\": " + error.text);
            }
            continue;
        }
        const bool reliable = view->synchronization == StreamMode::reliable;
        // Reliable streams share a channel and batch with spawns and calls and keep their order
        // among them; the others may overtake a spawn, which is what earlyStreams is for.
        pass(scratch, reliable ? room::reliableChannel : room::streamChannel);
        ++counters.messagesSent;
        ++counters.streamsSent;
    }
}

}  // namespace crown
