#pragma once
// A scene object: name, tag, active flag, transform hierarchy and components.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/textHash.h"
#include "platform/math/vec.h"

namespace crown {

class World;
struct ColliderProxy;

// The world values of an entity, kept for entities with children.
struct WorldTransform {
    Mat4 matrix;  // local to world
    Quat rotation;
    Vec3 scale;  // lossy scale
    uint32_t dirty : 1 = 1;
    uint32_t nextFree : 31 = 0;  // the world's free slots chain through this
};

// The one copy of a text shared by every entity that uses it; the pool lives as long as the program.
const std::string& internText(std::string_view text);

class Entity final : public Anchored {
public:
    Entity(World& world, std::string name);
    ~Entity();
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    World& world() const { return *home; }

    const std::string& name() const { return nameText; }
    void setName(std::string name);
    const std::string& tag() const { return *tagText; }
    void setTag(const std::string& tag);
    bool compareTag(std::string_view tag) const { return *tagText == tag; }

    // The id the entity had in its scene or template file; used by scripts and the checker.
    const std::string& fileId() const { return *fileIdText; }
    void setFileId(std::string_view id) { fileIdText = &internText(id); }

    bool activeSelf() const { return activeFlag; }
    bool activeInHierarchy() const { return activeHierarchy; }
    // Deactivating stops the routines of this entity's components and its children's ticks.
    void setActive(bool active);

    bool isDestroyed() const { return destroyedFlag; }
    bool survivesSceneLoad() const { return persistent; }
    // Keeps the entity (and its children) when a scene load replaces the scene.
    void dontDestroyOnLoad();

    // Transform. Local values are relative to the parent; the others are in world space.
    Vec3 localPosition() const { return localPos; }
    Quat localRotation() const { return localRot; }
    Vec3 localScale() const { return localScl; }
    void setLocalPosition(Vec3 p) {
        localPos = p;
        transformChanged();
    }
    void setLocalRotation(Quat q) {
        localRot = q;
        transformChanged();
    }
    void setLocalScale(Vec3 s) {
        localScl = s;
        transformChanged();
    }
    Vec3 localEulerAngles() const { return localRot.eulerAngles(); }
    void setLocalEulerAngles(Vec3 degrees) { setLocalRotation(Quat::euler(degrees)); }

    Vec3 position() const;
    void setPosition(Vec3 worldPosition);
    Quat rotation() const;
    void setRotation(Quat worldRotation);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vec3 degrees) { setRotation(Quat::euler(degrees)); }
    Vec3 lossyScale() const;
    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }
    void translate(Vec3 worldOffset) { setPosition(position() + worldOffset); }
    void lookAt(Vec3 worldPoint, Vec3 worldUp = Vec3::up());
    Mat4 localToWorld() const;
    Mat4 worldToLocal() const;

    Entity* parent() const { return parentEntity; }
    // Keeps the world position, rotation and scale unless `keepWorld` is false.
    void setParent(Entity* newParent, bool keepWorld = true);
    const std::vector<Entity*>& children() const { return childList; }
    int childCount() const { return static_cast<int>(childList.size()); }
    Entity* child(int index) const;
    // A direct child by name, or a path "a/b/c" of names below this entity.
    Entity* findChild(std::string_view path) const;

    // Components.
    const std::vector<std::unique_ptr<Component>>& components() const { return componentList; }
    template <class T>
    T* get() const {
        const ComponentClass* want = &classOf<T>();
        for (auto& c : componentList)
            if (!c->destroyed && &c->componentClass() == want) return static_cast<T*>(c.get());
        return nullptr;
    }
    template <class T>
    T* getInChildren(bool includeInactive = false) const {
        if (T* own = get<T>()) return own;
        for (Entity* c : childList)
            if (includeInactive || c->activeInHierarchy())
                if (T* found = c->getInChildren<T>(includeInactive)) return found;
        return nullptr;
    }
    Component* getByClassName(std::string_view className) const;
    // Adds a component; "when created" runs at once if the entity is active.
    template <class T>
    T* add() {
        return static_cast<T*>(addComponent(classOf<T>()));
    }
    Component* addComponent(const ComponentClass& cls, bool wake = true);
    // Room for what a loader knows is coming, so that the lists grow once.
    void reserve(size_t children, size_t components) {
        childList.reserve(children);
        componentList.reserve(components);
    }

private:
    friend class World;
    friend class TagGrid;
    friend class PhysicsScene;
    void refreshActiveHierarchy();
    // A local value, the parent or a parent's transform changed: cached world values below are stale.
    void transformChanged();
    // The world values of an entity with children, recomputed only when stale.
    const WorldTransform& worldTransform() const;
    // Tells every entity above that this one keeps world values, so that their changes reach it.
    void watchFromAbove() const;

    World* home;
    std::string nameText;
    // Tags and file ids repeat across many entities (every column of a template has the same ones), so
    // entities point into one shared pool of texts instead of holding copies.
    const std::string* tagText;
    const std::string* fileIdText;
    Vec3 localPos{};
    Quat localRot{};
    Vec3 localScl{1, 1, 1};
    Entity* parentEntity = nullptr;
    std::vector<Entity*> childList;
    std::vector<std::unique_ptr<Component>> componentList;
    // Packed into the word the flags share: an entity is no bigger for its transform cache and grid slot.
    // The cache slot (0 for none) is given to an entity when an entity below it first reads its world values,
    // as only parents are read again and again by the entities below them.
    mutable uint32_t cacheSlot : 24 = 0;
    // Something below keeps world values (a cache or a grid slot) that a change here makes stale.
    mutable uint32_t watchedBelow : 1 = 0;
    uint32_t activeFlag : 1 = 1;
    uint32_t activeHierarchy : 1 = 1;
    uint32_t destroyedFlag : 1 = 0;
    uint32_t persistent : 1 = 0;
    // Carries a collider, so that the physics world hears of its moves; and is waiting in its list of moved ones.
    mutable uint32_t physicsWatched : 1 = 0;
    uint32_t physicsMoved : 1 = 0;
    // Where the entity stands in its tag's spatial grid, or -1 when its tag has none.
    int32_t gridSlot = -1;
    // The physics world's objects for the colliders here, chained in the components' order: a move reaches
    // them without a look at every component.
    ColliderProxy* colliderChain = nullptr;
};

}  // namespace crown
