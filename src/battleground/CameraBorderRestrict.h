#pragma once
// Keeps the entity it sits on (the camera) inside a box over the field: four entities of the scene give the
// lowest and highest x and z. The height is left as it is.
#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"

class CameraBorderRestrict : public crown::Component {
    CROWN_COMPONENT(CameraBorderRestrict)
public:
    // Set in the scene: X1 and X2 give the lowest and highest x, Z1 and Z2 the lowest and highest z.
    crown::Ref<crown::Entity> X1;
    crown::Ref<crown::Entity> X2;
    crown::Ref<crown::Entity> Z1;
    crown::Ref<crown::Entity> Z2;

    // After every tick has moved the camera, so that no frame is drawn from outside the box.
    void lateUpdate() override;
};
