#pragma once
// One part of a castle (tagged "Player Castle" or "Enemy Castle"); soldiers drain its lives.
#include "platform/core/component.h"

class Castle : public crown::Component {
    CROWN_COMPONENT(Castle)
public:
    float lives = 100;
    // Added to a soldier's castle stopping distance: how far from its centre the part can be hit.
    float size = 0;
};
