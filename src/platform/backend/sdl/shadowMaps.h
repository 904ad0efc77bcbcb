#pragma once
// The sun's shadows: depth maps drawn from the scene's DirectionalLight before the camera's pass and read by
// the lit shaders. The distance the shadows reach from the camera is cut along the view into cascades (one map
// for all of it, or 2 or 4 of growing depth), each a tile of one depth texture. A cascade's map is fitted
// either tight to what its slice of the view holds (close fit: the sharpest, but the texels swim as the camera
// moves) or to the sphere around its slice, moved in whole texels (stable fit: a still shadow under a moving
// camera, a little softer). Edges are softened by comparing neighbouring texels (percentage-closer filtering)
// and fade out towards the shadow distance.
//
// Per frame: beginFrame, addBox for every opaque thing drawn, plan; when it plans any cascade, draw the maps
// (the renderer draws its casters with the caster programs), then apply the uniforms to each receiving program.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend/sdl/glApi.h"
#include "platform/math/vec.h"

namespace crown {

class Camera;
class DirectionalLight;
struct QualityLevel;

class ShadowMaps {
public:
    static constexpr int mostCascades = 4;
    static constexpr int cascadeTexels = 1024;  // each cascade's tile is this many texels square
    static constexpr int textureUnit = 2;       // the texture unit receivers read the maps from

    // The lines a lit fragment shader puts before its main: `float sunShadow(vec3 world, vec3 normal, float
    // depth)` gives 0 in full shadow to 1 in full light for a point at `depth` along the camera's view.
    static const char* receiverShaderLines();

    ShadowMaps() = default;
    ~ShadowMaps();
    ShadowMaps(const ShadowMaps&) = delete;
    ShadowMaps& operator=(const ShadowMaps&) = delete;

    // Links the meshes' depth-only program with their vertex shader; makes the caster fragment shader that the
    // skinned models' caster program links with. False with the reason in `error`.
    bool init(GLuint meshVertexShader, std::string& error);
    GLuint casterFragmentShader() const { return casterShader; }
    GLuint meshCasterProgram() const { return meshProgram; }
    GLint meshCasterViewProjection() const { return meshViewProjection; }
    GLint meshCasterAlphaCutoff() const { return meshAlphaCutoff; }

    void beginFrame();
    // A world box holding something drawn that casts and receives.
    void addBox(Vec3 low, Vec3 high);
    // This frame's cascades from the settings, the sun and the camera; 0 when no shadow is drawn.
    int plan(const QualityLevel& quality, const DirectionalLight* sun, const Camera& camera);
    int cascadeCount() const { return cascades; }

    // Draws every planned cascade's map: `drawCasters` draws the casters with the caster programs through the
    // cascade's view-projection, and may leave out those that cannot shade its slice (see shades). The
    // framebuffer and viewport in use before are restored.
    void draw(const std::function<void(int cascade, const Mat4& lightViewProjection)>& drawCasters);
    // Whether a caster held by the sphere can throw a shadow on anything of the cascade's slice: false when the
    // sphere, swept along the light until it leaves the scene's box, stays wholly outside the slice.
    bool shades(int cascade, Vec3 centre, float radius) const;

    // A receiving program's shadow uniforms.
    struct Receiver {
        GLint count = -1, matrices = -1, splits = -1, offsets = -1, fade = -1;
    };
    // Looks the uniforms up and points the program's map at textureUnit; leaves the program in use.
    Receiver receiverOf(GLuint program) const;
    // Sets the uniforms of the receiving program in use: this frame's cascades, or none.
    void applyTo(const Receiver& receiver, bool withShadows) const;

    // A planned cascade: the view depths of its slice and how its map is laid over the world.
    struct Cascade {
        float nearDepth = 0, farDepth = 0;
        Mat4 viewProjection;  // world to the map's clip space
        Mat4 lookup;          // world to the tile's [0, 1] texture coordinates and depth
        float texelWorld = 0;
    };
    const Cascade& cascade(int i) const { return planned[static_cast<size_t>(i)]; }

private:
    bool allocate(int count);

    GLuint casterShader = 0;
    GLuint meshProgram = 0;
    GLint meshViewProjection = -1, meshAlphaCutoff = -1;
    GLuint depthTexture = 0, framebuffer = 0;
    int tilesAcross = 0, tilesDown = 0;  // of the texture as allocated
    bool haveBox = false;
    Vec3 boxLow, boxHigh;
    int cascades = 0;
    std::array<Cascade, mostCascades> planned{};
    struct SlicePlanes {
        Vec3 normal[6];
        float d[6];
    };
    std::array<SlicePlanes, mostCascades> slicePlanes{};
    Vec3 lightTravels;
    std::vector<Vec3> points;  // corners of the view and the scene's box in common, kept between frames
    float fadeStart = 0, fadeLength = 1;
};

}  // namespace crown
