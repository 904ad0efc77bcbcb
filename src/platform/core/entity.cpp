#include "platform/core/entity.h"

#include <algorithm>
#include <unordered_set>

#include "platform/core/world.h"

namespace crown {

const std::string& internText(std::string_view text) {
    static std::unordered_set<std::string> pool;
    return *pool.emplace(text).first;
}

Entity::Entity(World& world, std::string name)
    : home(&world), nameText(std::move(name)), tagText(&internText({})), fileIdText(tagText) {}

Entity::~Entity() {
    componentList.clear();
    detachRefs();
}

void Entity::setTag(const std::string& tag) {
    if (tag == *tagText) return;
    const std::string& old = *tagText;
    tagText = &internText(tag);
    home->onTagChanged(this, old);
}

void Entity::setActive(bool active) {
    if (active == activeFlag) return;
    bool wasActive = activeHierarchy;
    activeFlag = active;
    refreshActiveHierarchy();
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

Mat4 Entity::localToWorld() const {
    Mat4 local = Mat4::trs(localPos, localRot, localScl);
    return parentEntity ? parentEntity->localToWorld() * local : local;
}

Vec3 Entity::position() const {
    if (!parentEntity) return localPos;
    return parentEntity->localToWorld().transformPoint(localPos);
}

void Entity::setPosition(Vec3 p) {
    localPos = parentEntity ? parentEntity->worldToLocal().transformPoint(p) : p;
}

Quat Entity::rotation() const {
    return parentEntity ? parentEntity->rotation() * localRot : localRot;
}

void Entity::setRotation(Quat q) {
    localRot = parentEntity ? (parentEntity->rotation().inverse() * q).normalized() : q;
}

Vec3 Entity::lossyScale() const {
    return parentEntity ? scale(parentEntity->lossyScale(), localScl) : localScl;
}

void Entity::lookAt(Vec3 worldPoint, Vec3 worldUp) {
    Vec3 dir = worldPoint - position();
    if (dir.sqrLength() < 1e-12f) return;
    setRotation(Quat::lookRotation(dir, worldUp));
}

void Entity::setParent(Entity* newParent, bool keepWorld) {
    if (newParent == parentEntity || newParent == this) return;
    // Refuse to make an entity its own ancestor.
    for (Entity* p = newParent; p; p = p->parentEntity)
        if (p == this) return;
    Vec3 worldPos = position();
    Quat worldRot = rotation();
    Vec3 worldScale = lossyScale();
    bool wasActive = activeHierarchy;
    if (parentEntity) std::erase(parentEntity->childList, this);
    parentEntity = newParent;
    if (newParent) newParent->childList.push_back(this);
    if (keepWorld) {
        setPosition(worldPos);
        setRotation(worldRot);
        Vec3 ps = newParent ? newParent->lossyScale() : Vec3::one();
        auto safeDiv = [](float a, float b) { return b != 0 ? a / b : a; };
        localScl = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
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
        std::string_view part = path.substr(0, slash);
        const Entity* next = nullptr;
        for (Entity* c : at->childList)
            if (!c->destroyedFlag && c->nameText == part) {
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
    Component* c = componentList.back().get();
    c->owner = this;
    c->wakeDeferred = !wake;
    if (wake) home->wakeComponent(c);
    return c;
}

}  // namespace crown
