#pragma once
// The base of every component: lifecycle hooks, timed routines and repeated calls.
#include <string_view>

#include "platform/core/componentClass.h"
#include "platform/core/routine.h"

namespace crown {

class Entity;
class World;
class Collider;

class Component : public Anchored {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    virtual const ComponentClass& componentClass() const = 0;

    // Lifecycle, in the order the world calls them.
    virtual void awake() {}  // when the component is created (inside the spawn or the scene load)
    virtual void start() {}  // first tick
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void onGUI() {}
    virtual void onTriggerEnter(Collider& other) { (void)other; }
    virtual void onDestroy() {}

    Entity& entity() const { return *owner; }
    World& world() const;

    bool enabled() const { return enabledFlag; }
    bool isDestroyed() const { return destroyed; }
    void setEnabled(bool on);
    // Enabled and on an entity that is active with all its parents.
    bool isActiveAndEnabled() const;

    // Runs the routine at once until its first wait.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(RoutineHandle handle);
    void stopAllRoutines();

    // Calls a declared operation by name after `delay` seconds of game time, or every `period` seconds.
    void invoke(std::string_view method, float delay);
    void invokeRepeating(std::string_view method, float delay, float period);
    void cancelInvoke(std::string_view method);
    void cancelInvoke();
    bool isInvoking(std::string_view method) const;

private:
    friend class World;
    friend class Entity;
    Entity* owner = nullptr;
    uint32_t liveRoutines = 0;  // runs filed with the world and not yet reaped
    bool enabledFlag = true;
    bool awoken = false;
    bool started = false;
    bool destroyed = false;
    bool startQueued = false;
    // Made by a loader that wakes it once its fields are set: activating its entity before then must not.
    bool wakeDeferred = false;
};

template <class T>
const ComponentClass& classOf() {
    static const ComponentClass& cls = Registry::instance().add<T>();
    return cls;
}

template <class T>
const ComponentClass& Registry::add() {
    static_assert(std::is_base_of_v<Component, T>);
    ComponentClass& c = insert(std::string(T::className));
    if (c.create) return c;  // already declared
    c.create = [] { return std::make_unique<T>(); };
    using Base = void (Component::*)();
    if (!std::is_same_v<decltype(&T::update), Base>) c.hooks |= hookUpdate;
    if (!std::is_same_v<decltype(&T::fixedUpdate), Base>) c.hooks |= hookFixedUpdate;
    if (!std::is_same_v<decltype(&T::lateUpdate), Base>) c.hooks |= hookLateUpdate;
    if (!std::is_same_v<decltype(&T::onGUI), Base>) c.hooks |= hookGui;
    if (!std::is_same_v<decltype(&T::onTriggerEnter), void (Component::*)(Collider&)>) c.hooks |= hookTrigger;
    ClassBuilder<T> builder(c);
    T::declare(builder);
    return c;
}

}  // namespace crown

// Inside a component class: its registry name and class record.
#define CROWN_COMPONENT(T)                                           \
public:                                                              \
    static constexpr std::string_view className = #T;                \
    const ::crown::ComponentClass& componentClass() const override { \
        return ::crown::classOf<T>();                                \
    }                                                                \
    static void declare(::crown::ClassBuilder<T>& b);                \
                                                                     \
private:
