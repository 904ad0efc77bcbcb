/*
 * Shows one frame of a sprite sheet by setting the material's texture scale and offset on each
 * update. The frame follows from world time alone, so components with equal settings run in step.
 */
#include "campaign/AnimatedTextureUV.h"

#include <cmath>
#include <string>

#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/render/renderers.h"
#include "platform/scene/checker.h"

void AnimatedTextureUV::declare(crown::ClassBuilder<AnimatedTextureUV>& b) {
    b.field("uvAnimationTileX", &AnimatedTextureUV::uvAnimationTileX)
        .field("uvAnimationTileY", &AnimatedTextureUV::uvAnimationTileY)
        .field("framesPerSecond", &AnimatedTextureUV::framesPerSecond)
        .check([](AnimatedTextureUV& c, crown::CheckContext& ctx) {
            if (c.uvAnimationTileX < 1)
                ctx.fail("uvAnimationTileX",
                         "is " + std::to_string(c.uvAnimationTileX) + "; a sheet has at least 1 column");
            if (c.uvAnimationTileY < 1)
                ctx.fail("uvAnimationTileY",
                         "is " + std::to_string(c.uvAnimationTileY) + "; a sheet has at least 1 row");
            if (c.framesPerSecond < 0)
                ctx.fail("framesPerSecond", "is negative; the sheet would play backwards into negative frames");
        });
}

void AnimatedTextureUV::update() {
    if (uvAnimationTileX < 1 || uvAnimationTileY < 1) return;
    // Multiplied in 64 bits, since two large 32-bit tile counts could overflow.
    const int64_t frames = int64_t{uvAnimationTileX} * uvAnimationTileY;
    const auto whole = static_cast<int64_t>(std::floor(world().time.time * framesPerSecond));
    // The second modulo brings negative counts into range: -3 on 8 frames becomes 5.
    index = static_cast<int32_t>(((whole % frames) + frames) % frames);
    size = {1.0f / static_cast<float>(uvAnimationTileX), 1.0f / static_cast<float>(uvAnimationTileY)};
    uIndex = static_cast<float>(index % uvAnimationTileX);
    vIndex = static_cast<float>(index / uvAnimationTileX);
    // Rows count from the top but the offset from the bottom. On a 4 by 2 sheet, frame 5 is column
    // 1, row 1, giving size (0.25, 0.5) and offset (0.25, 0).
    offset = {uIndex * size.x, 1.0f - size.y - vIndex * size.y};
    if (crown::MeshRenderer* r = entity().get<crown::MeshRenderer>()) {
        r->material.textureOffset = offset;
        r->material.textureScale = size;
    }
}
