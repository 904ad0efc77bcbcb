#pragma once
// One part of a castle (tagged "Player Castle" or "Enemy Castle"); soldiers drain its lives, and when they are
// gone the part breaks into its fracture and leaves the navigation mesh.
#include "platform/core/component.h"
#include "platform/core/values.h"

class Castle : public crown::Component {
    CROWN_COMPONENT(Castle)
public:
    float lives = 100;
    // Added to a soldier's castle stopping distance: how far from its centre the part can be hit.
    float size = 0;
    // The broken part spawned where this one falls; optional.
    crown::TemplateRef fracture;

    void update() override;
};
