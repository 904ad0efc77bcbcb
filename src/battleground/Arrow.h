#pragma once
// An arrow in flight: it points along its velocity, sticks in the first opposing soldier its trigger meets,
// vanishes on the ground and is gone after a few seconds in any case.
#include <string>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"

namespace crown {
class Rigidbody;
}

class Arrow : public crown::Component {
    CROWN_COMPONENT(Arrow)
public:
    crown::Ref<crown::Entity> arrowOwner;  // the archer that shot it, set when spawned
    std::string archerTag;                 // the owner's side
    crown::Ref<crown::Rigidbody> rb;

    static constexpr float lifetimeSeconds = 5;

    void awake() override;
    void start() override;
    void update() override;
    void onTriggerEnter(crown::Collider& other) override;

private:
    void takeOwnerTag();
};
