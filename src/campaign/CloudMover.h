#pragma once
// A cloud drifting across the map, away from the side it entered on, until it leaves the view.
#include "platform/core/component.h"

class CloudMover : public crown::Component {
    CROWN_COMPONENT(CloudMover)
public:
    void awake() override;
    void update() override;

private:
    float speed = 0;
    float dir = 0;
};
