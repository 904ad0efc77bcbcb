/*
 * Keeps an entity's local transform and derives its world values through its parents. Setters
 * change a local value and call transformChanged, which notifies the tag grid and physics and
 * marks caches stale down the tree; the next world read recomputes what it needs, parents first.
 * Name, tag and activity changes are reported to the World in `home`, which also hands out the
 * cache slots. Activity is stored per entity, so a change of flag or parent has to be pushed down
 * to the children.
 */
#include "platform/core/entity.h"

#include <algorithm>
#include <unordered_set>

#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace crown {

const std::string& internText(std::string_view text) {
    // The set is node-based, so references into it stay valid as it grows; entities rely on this
    // when they keep a text's address.
    static std::unordered_set<std::string, TextHash, std::equal_to<>> pool;
    // Looked up first: emplacing builds a node even for a text the pool holds already.
    if (auto it = pool.find(text); it != pool.end()) return *it;
    return *pool.emplace(text).first;
}

// Members are initialized in declaration order, so tagText has to stay declared before fileIdText,
// which copies it.
Entity::Entity(World& world, std::string name)
    : home(&world), nameText(std::move(name)), tagText(&internText({})), fileIdText(tagText) {}

void Entity::setName(std::string name) {
    if (!destroyedFlag) {
        // Both counts are reported before the move below takes the text out of `name`.
        home->noteName(nameText, -1);
        home->noteName(name, 1);
    }
    nameText = std::move(name);
}

Entity::~Entity() {
    // Components go first, while refs to this entity still resolve and its cache slot is still
    // held.
    componentList.clear();
    detachRefs();
    if (cacheSlot) home->releaseTransformCache(cacheSlot);
}

void Entity::setTag(const std::string& tag) {
    if (tag == *tagText) return;
    // This reference outlives the pointer change below, because it names the pooled text and not
    // the member.
    const std::string& old = *tagText;
    tagText = &internText(tag);
    home->onTagChanged(this, old);
}

void Entity::setActive(bool active) {
    if (active == activeFlag) return;
    bool wasActive = activeHierarchy;
    activeFlag = active;
    refreshActiveHierarchy();
    // Under an inactive parent activeHierarchy is false before and after, so neither call is made.
    if (wasActive && !activeHierarchy) home->onDeactivated(this);
    if (!wasActive && activeHierarchy) home->onActivated(this);
}

void Entity::refreshActiveHierarchy() {
    activeHierarchy = activeFlag && (!parentEntity || parentEntity->activeHierarchy);
    for (Entity* c : childList) c->refreshActiveHierarchy();
}

void Entity::dontDestroyOnLoad() {
    Entity* root = this;
    while (root->parentEntity) root = root->parentEntity;
    root->persistent = true;
}

// ---- Transform ------------------------------------------------------------------------------------------
// World values are computed exactly as a walk up the parents would compute them, in the same order of
// operations, so that the cache changes no figure; entities with children keep theirs until a change above
// or at them makes it stale.

void Entity::transformChanged() {
    // Both notices come before the stale-cache return, since an entity can move again while its
    // cache is stale.
    if (gridSlot >= 0) home->noteMoved(this);
    if (physicsWatched && !physicsMoved) home->physics().noteMoved(this);
    if (cacheSlot) {
        WorldTransform& cache = home->transformCache(cacheSlot);
        // A stale cache has stale caches (and moved grid members) all the way down already.
        if (cache.dirty) return;
        cache.dirty = true;
    }
    // Below an entity that nothing watches there is nothing to make stale.
    if (!watchedBelow) return;
    for (Entity* c : childList) c->transformChanged();
}

void Entity::watchFromAbove() const {
    // The walk can stop at the first flagged entity, because everything above it is flagged too;
    // setParent keeps this true for new ancestors.
    for (Entity* p = parentEntity; p && !p->watchedBelow; p = p->parentEntity) p->watchedBelow = 1;
}

const WorldTransform& Entity::worldTransform() const {
    if (!cacheSlot) {
        cacheSlot = home->acquireTransformCache();
        watchFromAbove();
    }
    // The reference is held while the parent may acquire a slot of its own, so handing out slots
    // must not move existing ones.
    WorldTransform& cache = home->transformCache(cacheSlot);
    if (!cache.dirty) return cache;
    Mat4 local = Mat4::trs(localPos, localRot, localScl);
    if (parentEntity) {
        const WorldTransform& above = parentEntity->worldTransform();
        cache.matrix = above.matrix * local;
        cache.rotation = above.rotation * localRot;
        cache.scale = scale(above.scale, localScl);
    } else {
        cache.matrix = local;
        cache.rotation = localRot;
        cache.scale = localScl;
    }
    cache.dirty = false;
    return cache;
}

Mat4 Entity::localToWorld() const {
    if (cacheSlot) return worldTransform().matrix;
    Mat4 local = Mat4::trs(localPos, localRot, localScl);
    return parentEntity ? parentEntity->worldTransform().matrix * local : local;
}

Mat4 Entity::worldToLocal() const {
    return localToWorld().inverse();
}

Vec3 Entity::position() const {
    if (!parentEntity) return localPos;
    return parentEntity->worldTransform().matrix.transformPoint(localPos);
}

void Entity::setPosition(Vec3 p) {
    // With an unrotated parent at x = 10 and scale 2, a world x of 14 is stored as (14 - 10) / 2 =
    // 2.
    localPos = parentEntity ? parentEntity->worldToLocal().transformPoint(p) : p;
    transformChanged();
}

Quat Entity::rotation() const {
    return parentEntity ? parentEntity->worldTransform().rotation * localRot : localRot;
}

void Entity::setRotation(Quat q) {
    localRot = parentEntity ? (parentEntity->worldTransform().rotation.inverse() * q).normalized() : q;
    transformChanged();
}

Vec3 Entity::lossyScale() const {
    return parentEntity ? scale(parentEntity->worldTransform().scale, localScl) : localScl;
}

void Entity::lookAt(Vec3 worldPoint, Vec3 worldUp) {
    Vec3 dir = worldPoint - position();
    // The limit is on the squared length: a point within about 1e-6 units gives no usable
    // direction and leaves the rotation alone.
    if (dir.sqrLength() < 1e-12f) return;
    setRotation(Quat::lookRotation(dir, worldUp));
}

void Entity::setParent(Entity* newParent, bool keepWorld) {
    if (newParent == parentEntity || newParent == this) return;
    // Refuse to make an entity its own ancestor.
    for (Entity* p = newParent; p; p = p->parentEntity)
        if (p == this) return;
    // World values are read before relinking, as they still depend on the old parent.
    Vec3 worldPos = position();
    Quat worldRot = rotation();
    Vec3 worldScale = lossyScale();
    bool wasActive = activeHierarchy;
    if (parentEntity) std::erase(parentEntity->childList, this);
    parentEntity = newParent;
    if (newParent) newParent->childList.push_back(this);
    if (cacheSlot || gridSlot >= 0 || watchedBelow || physicsWatched) watchFromAbove();
    // Under a new parent every world value below is stale.
    transformChanged();
    if (keepWorld) {
        setPosition(worldPos);
        setRotation(worldRot);
        Vec3 ps = newParent ? newParent->lossyScale() : Vec3::one();
        auto safeDiv = [](float a, float b) { return b != 0 ? a / b : a; };
        // World scale 6 under a parent scale of 2 becomes local 3; under a parent scale of 0 it
        // stays 6 instead of dividing by zero.
        setLocalScale({safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)});
    }
    refreshActiveHierarchy();
    if (wasActive && !activeHierarchy) home->onDeactivated(this);
    if (!wasActive && activeHierarchy) home->onActivated(this);
}

Entity* Entity::child(int index) const {
    if (index < 0 || index >= static_cast<int>(childList.size())) return nullptr;
    return childList[static_cast<size_t>(index)];
}

Entity* Entity::findChild(std::string_view path) const {
    const Entity* at = this;
    while (!path.empty() && at) {
        size_t slash = path.find('/');
        // For "a/b" this takes "a" and leaves "b" for the next round; without a slash, substr
        // takes the whole rest.
        std::string_view part = path.substr(0, slash);
        const Entity* next = nullptr;
        for (Entity* c : at->childList)
            if (!c->destroyedFlag && c->nameText == part) {
                // The first live match wins and is not reconsidered, even if only a later namesake
                // has the rest of the path.
                next = c;
                break;
            }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Entity*>(at == this ? nullptr : at);
}

Component* Entity::getByClassName(std::string_view className) const {
    for (auto& c : componentList)
        if (!c->destroyed && c->componentClass().name == className) return c.get();
    return nullptr;
}

Component* Entity::addComponent(const ComponentClass& cls, bool wake) {
    componentList.push_back(cls.create());
    // The component is heap-allocated, so this pointer survives growth of the list if waking adds
    // more components.
    Component* c = componentList.back().get();
    c->owner = this;
    c->wakeDeferred = !wake;
    if (wake) home->wakeComponent(c);
    return c;
}

}  // namespace crown
