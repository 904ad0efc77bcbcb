#pragma once
// A networked entity's identity in a room: its view id, the same on every device, the player who owns it, and
// which of its components make up its state stream. Remote calls and streams are addressed to view ids.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/callValue.h"
#include "platform/core/component.h"
#include "platform/math/vec.h"

namespace crown {

class World;
class Entity;

// View ids are handed out in blocks of this many per player, so that no two devices ever pick the same one
// without asking: player n's are n * viewIdsPerPlayer onwards. The first block (1 to 99999) is the scene's.
constexpr int32_t viewIdsPerPlayer = 100000;

// How a view's stream travels: not at all, reliably (and only when it changed), or on the unreliable channel at
// every stream tick or only when it changed.
enum class StreamMode : int32_t { off, reliable, unreliable, unreliableOnChange };

class NetworkView : public Component {
    CROWN_COMPONENT(NetworkView)
public:
    // Set in a scene for a view that exists on every device from the start (1 to 99999, run by the room's master);
    // 0 on templates: the networked spawn gives it.
    int32_t viewId = 0;
    StreamMode synchronization = StreamMode::unreliable;
    // The classes whose streams make up this view's stream, in this order; empty: every component of the entity
    // that declares a stream, in the entity's order.
    std::vector<std::string> observed;

    ~NetworkView() override;
    void awake() override;
    void onDestroy() override;

    // The player whose device writes the stream and may send calls through the view; 0 for a scene view, which
    // belongs to whoever is the room's master.
    int32_t ownerPlayer() const { return owner; }
    bool isSceneView() const { return viewId > 0 && viewId < viewIdsPerPlayer; }
    // Gives the view its id and owner (a networked spawn does, before the first tick). False, with the view left
    // without an id, when another live view already has that id.
    bool assign(int32_t id, int32_t ownerPlayer);

    // Whether any observed component declares a stream.
    bool streams() const;
    // The owner's side: appends the observed components' values, in order.
    void writeState(std::vector<CallValue>& out);
    // Every other device: reads them back. False, with the reason, when the values do not fit the layout the
    // components read (fewer, more or of other kinds); what was read before the fault stays.
    bool readState(std::span<const CallValue> in, std::string* reason = nullptr);

private:
    void enlist();
    void leave();
    template <class Fn>
    void eachObserved(Fn&& fn);

    int32_t owner = 0;
    bool listed = false;
};

// A networked spawn: the template spawned by name through the world's own spawner, then its root's network view
// (one is added when the template has none) given `viewId` and `ownerPlayer`. One view per networked entity: views
// below the root stay without an id. Null (with a log line) when the template is missing or the id is taken.
Entity* spawnNetworked(World& world, std::string_view templateName, Vec3 position, Quat rotation, int32_t viewId,
                       int32_t ownerPlayer);

}  // namespace crown
