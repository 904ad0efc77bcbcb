#pragma once
// Sends a cloud across the map now and then; in some levels the sky stays clear throughout.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/core/values.h"

class FXCreator : public crown::Component {
    CROWN_COMPONENT(FXCreator)
public:
    std::vector<crown::TemplateRef> cloudFX;  // entry 0 is the one spawned

    void start() override;
    void update() override;

    crown::Routine allowFirstCloud();
    crown::Routine createCloud();

private:
    float cloudFxCreationChance = 0.3f;
    bool canCreateCloud = false;
    float cloudCreationDelay = 0;
};
