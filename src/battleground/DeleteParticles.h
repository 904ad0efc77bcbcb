#pragma once
// An effect entity that removes itself `lifetime` seconds after it is created.
#include "platform/core/component.h"

class DeleteParticles : public crown::Component {
    CROWN_COMPONENT(DeleteParticles)
public:
    float lifetime = 1;

    void awake() override;
};
