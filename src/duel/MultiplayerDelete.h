#pragma once
// A networked effect that the master removes from both devices once it has lived its lifetime.
#include "platform/core/component.h"
#include "platform/core/routine.h"

class MultiplayerDelete : public crown::Component {
    CROWN_COMPONENT(MultiplayerDelete)
public:
    float lifetime = 2;  // seconds, as measured on the master

    void start() override;

private:
    crown::Routine deleteAfterLifetime();
};
