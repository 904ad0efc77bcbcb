#pragma once
// Draws the world through its main camera with OpenGL: mesh renderers with their materials, 3D text, particle
// effects and spot lights. Things that look alike (same mesh, texture and blending) share one instanced draw
// call, so a frame's draw calls follow the number of distinct looks, not the number of things.
//
// Drawing rules:
// - Opaque things (material alpha 1 and a texture without soft alpha) are drawn first with depth writes.
//   Everything else is blended after them: by sorting order, then from far to near in slabs of view depth;
//   within a slab, alike things are drawn together.
// - Particles are blended in sorting order 0 and 3D text in sorting order 10, over the game's sprites and
//   bubbles (a plane covering the whole view, like a fade, uses a higher order). A TextMesh's em is
//   fontSize x characterSize / 16 world units before its entity's scale; the text lies in the entity's x-y
//   plane, readable from -z like a quad, and the alignment also places the text against the entity's origin
//   (left: starts there, right: ends there, center: centred). Lines are centred vertically on the origin.
// - Skinned models (SkinnedMeshRenderer) are opaque and drawn first, one instanced draw per model name; those
//   whose reach lies wholly out of view are skipped, so their pose is never evaluated.
// - Meshes are lit by a soft light from above (a surface facing straight up shows its material's colour
//   unchanged) and up to four spot lights; text and particles are not lit. A scene's first active
//   DirectionalLight takes the soft light's place: its colour times its intensity, from its direction, over the
//   same ambient light. When it casts shadows and world.graphics() allows them, its shadow maps (shadowMaps.h)
//   are drawn before the camera's pass: opaque meshes and skinned models cast (unless `castShadows` is off) and
//   every lit thing receives, up to the shadow distance from the camera. Render textures draw no shadows.
// - A camera with a target texture (see camera.h) is drawn first, into its render texture, which a texture name
//   then finds like any other (the interface's raw images). It is drawn upside down so that its rows, like a
//   texture library image's, run from the top. Cameras are found by each frame's walk of the scene and drawn
//   from the next frame on. There, a skinned model only a few texels across (a soldier on a minimap) is drawn
//   as a box of its material's colour over its bind pose, a few texels wide at least, instead of being skinned.
//   The frame's counts cover every pass.
// - The picture's quality settings (world.graphics()) are applied at the start of each frame where they changed:
//   bone weights, the scene's ambient light (else the soft light's own), the texture limit and anisotropic
//   filtering (see textureQuality.h). The window applies the smoothing and vertical sync.
// - The interface (world.ui().drawList()) is drawn last, in its own order: world panels in the scene with the
//   depth test, then screen layers over everything, in window pixels. An overlay list (setOverlay) is drawn
//   the same way after it, over the whole interface.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/world.h"
#include "platform/ui/uiSystem.h"

namespace crown {

struct RenderStats {
    int drawCalls = 0;
    int instances = 0;
    int meshes = 0;
    int texts = 0;
    int glyphs = 0;
    int particles = 0;
    int skinned = 0;  // skinned models drawn (in view)
    int targets = 0;  // render textures drawn by cameras with a target texture, before the screen
    int markers = 0;  // skinned models too small in a render texture, drawn there as boxes of their colour
    // Walking the scene and building the sorted instance list; then uploading it and issuing the draws, which
    // with a software renderer also holds the time it spends drawing on this thread.
    double prepareMs = 0;
    double submitMs = 0;
    double targetMs = 0;  // the render textures' passes, prepared and submitted
};

class GlRenderer final : public FrameRenderer {
public:
    // Needs a current OpenGL context with its functions loaded. Null with the reason in `error` when the
    // font or the shaders cannot be made.
    static std::unique_ptr<GlRenderer> create(const std::string& assetsRoot, std::string& error);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    void drawFrame(World& world) override;
    // What the engine shows over the interface (adverts, notices): asked for at every frame's draw; a null list
    // or an empty function draws nothing more.
    using OverlaySource = std::function<const UiDrawList*(World&)>;
    void setOverlay(OverlaySource source);
    const RenderStats& lastFrame() const;
    // The width of interface text as this renderer draws it, for world.ui().setTextMeasure.
    UiSystem::TextMeasure textMeasure() const;
    // The most anisotropy the driver filters textures with; 1 when it cannot filter anisotropically at all.
    float driverAnisotropy() const;

    static constexpr float textEmPerPoint = 1.0f / 16;

private:
    struct Impl;
    explicit GlRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

}  // namespace crown
