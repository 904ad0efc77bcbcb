#pragma once
// Fits the results panel to the level's camera. The panel shows itself at a fixed point of the world, which
// each level's camera sees somewhere else (often near the top edge). This stage turns the panel to face the
// camera, makes its backdrop cover the whole view, and centres the panel's contents on the screen.
#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/math/vec.h"

class winPlaneLayout : public crown::Component {
    CROWN_COMPONENT(winPlaneLayout)
public:
    // The entity with the results panel, a child of this stage.
    crown::Ref<crown::Entity> panel;
    // The child of the panel that carries its contents and its badge.
    crown::Ref<crown::Entity> contents;
    // The contents' width and height in their own units, and the share of the screen they may fill.
    crown::Vec2 contentSize{18, 11};
    float screenShare = 0.92f;
    // How far the backdrop reaches past the edges of the view, as a factor.
    float backdropMargin = 1.05f;
    // How far in front of the panel its contents show, in world units: nearer the camera, they look bigger.
    float contentLift = 1;

    void start() override;
    // Every frame, as the camera may have moved or the window changed its shape.
    void lateUpdate() override;

    void fitToCamera();
};
