/*
 * Gives an entity an id on the network and moves its components' state in and out as a flat list
 * of values. assign enlists the view with the world and leave takes it out again. writeState and
 * readState visit components through the same eachObserved walk, so both ends need the same
 * streamed components in the same order for the values to line up. spawnNetworked joins the steps:
 * spawn, find or add a view, assign it, and destroy the entity if that fails.
 */
#include "platform/room/networkView.h"

#include "platform/core/entity.h"
#include "platform/core/stateStream.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

namespace crown {

void NetworkView::declare(ClassBuilder<NetworkView>& b) {
    b.field("viewId", &NetworkView::viewId)
        .field("synchronization", &NetworkView::synchronization,
               {"off", "reliable", "unreliable", "unreliableOnChange"})
        .field("observed", &NetworkView::observed);
}

NetworkView::~NetworkView() {
    leave();
}

void NetworkView::awake() {
    // Copied because assign clears viewId on failure and the message still needs the number.
    const int32_t sceneId = viewId;
    if (sceneId != 0 && !assign(sceneId, 0))
        Log::write("Network view " + std::to_string(sceneId) + " of \"" + entity().name() +
                   "\" is already taken; the entity is not networked");
}

void NetworkView::onDestroy() {
    leave();
}

bool NetworkView::assign(int32_t id, int32_t ownerPlayer) {
    leave();
    viewId = 0;
    owner = ownerPlayer;
    if (id <= 0) return false;
    // Set before enlisting, because the world is handed only the view, not the id.
    viewId = id;
    if (!world().enlistNetworkView(this)) {
        viewId = 0;
        return false;
    }
    listed = true;
    return true;
}

void NetworkView::leave() {
    if (!listed) return;
    // onDestroy and the destructor both come here; the flag makes the second call do nothing.
    listed = false;
    world().dropNetworkView(this);
}

template <class Fn>
void NetworkView::eachObserved(Fn&& fn) {
    const auto& list = entity().components();
    if (observed.empty()) {
        for (size_t i = 0; i < list.size(); ++i)
            if (!list[i]->isDestroyed() && list[i]->componentClass().stream) fn(*list[i]);
        return;
    }
    // Named components go in the order of the list. A name the entity lacks, or whose class has no
    // stream function, is skipped and takes no values.
    for (const std::string& className : observed)
        if (Component* c = entity().getByClassName(className); c && c->componentClass().stream) fn(*c);
}

bool NetworkView::streams() const {
    bool any = false;
    const_cast<NetworkView*>(this)->eachObserved([&](Component&) { any = true; });
    return any;
}

void NetworkView::writeState(std::vector<CallValue>& out) {
    StateStream s = StateStream::writer(out);
    eachObserved([&](Component& c) { c.componentClass().stream(c, s); });
}

bool NetworkView::readState(std::span<const CallValue> in, std::string* reason) {
    StateStream s = StateStream::reader(in);
    eachObserved([&](Component& c) {
        // Components read before a failure keep their new values, so a false result does not mean
        // nothing changed.
        if (!s.failed()) c.componentClass().stream(c, s);
    });
    // Values left over mean the two ends differ: if 5 came and the components read 3, the state is
    // refused.
    if (!s.failed() && s.unread() > 0) {
        if (reason)
            *reason = std::to_string(in.size()) + " values came, the components read " + std::to_string(s.count());
        return false;
    }
    if (s.failed() && reason) *reason = s.error();
    return !s.failed();
}

Entity* spawnNetworked(World& world, std::string_view templateName, Vec3 position, Quat rotation, int32_t viewId,
                       int32_t ownerPlayer) {
    Entity* e = world.spawn(templateName, position, rotation);
    if (!e) return nullptr;
    NetworkView* view = e->get<NetworkView>();
    if (!view) view = e->add<NetworkView>();
    if (!view->assign(viewId, ownerPlayer)) {
        Log::write("Cannot spawn \"" + std::string(templateName) + "\" as a networked entity: view " +
                   std::to_string(viewId) + " is already taken");
        world.destroy(e);
        return nullptr;
    }
    return e;
}

}  // namespace crown
