#pragma once
// Plays a sprite sheet on its entity's material by moving the texture window from frame to frame.
#include <cstdint>

#include "platform/core/component.h"
#include "platform/math/vec.h"

class AnimatedTextureUV : public crown::Component {
    CROWN_COMPONENT(AnimatedTextureUV)
public:
    int32_t uvAnimationTileX = 1;  // columns of the sheet
    int32_t uvAnimationTileY = 1;  // rows; row 0 is the top one
    float framesPerSecond = 10;

    void update() override;

private:
    int32_t index = 0;
    crown::Vec2 size;
    float uIndex = 0;
    float vIndex = 0;
    crown::Vec2 offset;
};
