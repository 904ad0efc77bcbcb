#pragma once
// Skinned models on the GPU: each frame every drawn model's bone matrices go into one float texture (three
// texels per bone: the rows of its 3 x 4 matrix), and each model name is one instanced draw whose instances
// carry their placement, their material colour and where their bones start in that texture. Draw calls thus
// follow the number of model names on screen, never the number of soldiers.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend/sdl/glApi.h"
#include "platform/math/vec.h"

namespace crown {

class SkinnedMeshRenderer;
struct SkinnedModel;

class SkinnedDrawing {
public:
    SkinnedDrawing() = default;
    ~SkinnedDrawing();
    SkinnedDrawing(const SkinnedDrawing&) = delete;
    SkinnedDrawing& operator=(const SkinnedDrawing&) = delete;

    // Links the skinning vertex shader with the scene's fragment shader, and with the shadow casters' one into
    // the caster program; false with the reason in `error`.
    bool init(GLuint fragmentShader, GLuint casterFragmentShader, std::string& error);
    GLuint program() const { return shaderProgram; }
    GLuint casterProgram() const { return casterShaderProgram; }
    GLint casterViewProjection() const { return casterViewProjectionUniform; }

    void beginFrame();
    // One model to draw this frame at `world`; false when no model of its name exists.
    bool add(const SkinnedMeshRenderer& renderer, const Mat4& world);
    // Where a model reaches, in model space: a sphere that holds it in any pose (a soldier's reach, or for a
    // bigger model, a building, the sphere around its bind pose) and the box around its bind pose.
    struct Bounds {
        Vec3 middle;
        float radius = 0;
        Vec3 low, high;
    };
    // Null when no model of that name exists.
    const Bounds* bounds(std::string_view name);
    // Uploads the frame's bones and instances; the program must be in use, with the scene's uniforms set.
    // Returns the draw calls issued.
    int submit(int weightsPerVertex);
    // Draws into one shadow map, with the caster program in use and its view set, the frame's models that cast
    // and for whose world sphere `shades` says true; the bones go up once a frame, whichever pass comes first.
    // Returns the draw calls issued.
    int submitCasters(int weightsPerVertex, const std::function<bool(Vec3 centre, float radius)>& shades);
    int instanceCount() const { return instances; }
    // Widens `low`-`high` by the world box of every model drawn this frame (in any pose it may take).
    void addFrameBounds(Vec3& low, Vec3& high) const;

private:
    struct Model {
        std::string name;
        std::shared_ptr<const SkinnedModel> data;  // null: no model of that name (reported once)
        GLuint vao = 0, vertices = 0, indices = 0;
        GLsizei indexCount = 0;
        int boneCount = 0;
        Bounds bounds;
        bool posed = true;                // held by the soldier's reach in any pose, else by its bind pose's box
        std::vector<float> instanceData;  // this frame's, instanceFloats per instance
    };
    Model* modelNamed(std::string_view name);
    void makeGpuModel(Model& m);
    void uploadBones();
    void uploadFrame();
    // Each model's instances, from the start of `buffer`: all of this frame's, or counts[i] of the i-th model.
    int drawModels(GLuint buffer, const size_t* counts);

    GLuint shaderProgram = 0, casterShaderProgram = 0;
    GLint weightsUniform = -1, casterWeightsUniform = -1, casterViewProjectionUniform = -1;
    bool uploaded = false;  // this frame's bones and instances
    GLuint instanceBuffer = 0;
    size_t instanceCapacity = 0;  // bytes
    GLuint boneTexture = 0;
    int boneRowsAllocated = 0;
    std::vector<std::unique_ptr<Model>> models;
    Model* lastModel = nullptr;
    std::vector<float> boneTexels;  // this frame's, 4 floats per texel
    std::vector<float> uploads;
    GLuint casterBuffer = 0;
    size_t casterCapacity = 0;  // bytes
    std::vector<float> casterUploads;
    std::vector<size_t> casterCounts;
    int instances = 0;
};

}  // namespace crown
