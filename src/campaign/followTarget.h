#pragma once
// Keeps its entity at a fixed offset from another one.
#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/math/vec.h"

class followTarget : public crown::Component {
    CROWN_COMPONENT(followTarget)
public:
    crown::Ref<crown::Entity> targetToFollow;
    crown::Vec3 offset;

    void update() override;
};
