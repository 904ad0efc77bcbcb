/*
 * Draws skinned models with one instanced call per model that has instances. beginFrame empties
 * the frame's lists, add appends an instance's bones and record to them, and the first submit or
 * submitCasters after that sends them to the GPU, so a frame's adds must all come before either.
 * The bones of all instances lie in one float texture, where the vertex shader finds them by the
 * instance's first bone. The scene's program and the shadow caster program share that vertex
 * shader and texture; the submits set only the weight count, so the caller must have the right
 * program in use with its view-projection set.
 */
#include "platform/backend/sdl/skinnedDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <span>

#include "platform/anim/animator.h"
#include "platform/render/renderers.h"
#include "platform/render/skinnedModels.h"

namespace crown {
namespace {

// Bones are fetched as three texels each, running on from one texture row to the next: bone 341
// starts at texel 1023, the last of row 0, and goes on at the start of row 1. Dividing by the
// total makes up for weights that were left out. The cross products turn normals rightly even when
// the placement scales its axes unevenly, but leave them unnormalised. A vertex colour's alpha
// says how far the instance's colour tints it: 0 keeps the vertex colour, 1 multiplies it fully.
constexpr const char* skinningShaderBody = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in uvec4 aBones;
layout(location = 4) in vec4 aWeights;
layout(location = 5) in vec4 iRow0;
layout(location = 6) in vec4 iRow1;
layout(location = 7) in vec4 iRow2;
layout(location = 8) in vec4 iColor;
layout(location = 9) in int iFirstBone;
uniform mat4 uViewProjection;
uniform sampler2D uBones;
uniform int uWeights;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec2 vLocal;
out vec4 vColor;
vec4 boneRow(int texel) {
    int width = textureSize(uBones, 0).x;
    return texelFetch(uBones, ivec2(texel % width, texel / width), 0);
}
void main() {
    vec4 p = vec4(aPosition, 1.0);
    vec4 n = vec4(aNormal, 0.0);
    vec3 skinned = vec3(0.0);
    vec3 normal = vec3(0.0);
    float total = 0.0;
    for (int i = 0; i < 4; ++i) {
        float w = aWeights[i];
        // Heaviest first: past the setting's count, or at the first empty weight, the rest add nothing.
        if (i >= uWeights || w <= 0.0) break;
        int t = (iFirstBone + int(aBones[i])) * 3;
        vec4 r0 = boneRow(t);
        vec4 r1 = boneRow(t + 1);
        vec4 r2 = boneRow(t + 2);
        skinned += w * vec3(dot(r0, p), dot(r1, p), dot(r2, p));
        normal += w * vec3(dot(r0, n), dot(r1, n), dot(r2, n));
        total += w;
    }
    skinned /= max(total, 0.0001);
    vec4 q = vec4(skinned, 1.0);
    vWorld = vec3(dot(iRow0, q), dot(iRow1, q), dot(iRow2, q));
    vec3 c0 = vec3(iRow0.x, iRow1.x, iRow2.x);
    vec3 c1 = vec3(iRow0.y, iRow1.y, iRow2.y);
    vec3 c2 = vec3(iRow0.z, iRow1.z, iRow2.z);
    vNormal = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1)) * normal;
    vUv = vec2(0.5);
    vLocal = vec2(0.5);
    vColor = vec4(aColor.rgb * mix(vec3(1.0), iColor.rgb, aColor.a), 1.0);
    gl_Position = uViewProjection * vec4(vWorld, 1.0);
}
)";

// Per instance: three rows of the placement, the colour, the first bone (as an int's bits), whether it casts a
// shadow (1 or 0) and padding.
constexpr int instanceFloats = 20;
// Twelve floats of rows and four of colour put the first bone at 16 and this flag at 17. No vertex
// attribute reads it; submitCasters tests it on the CPU.
constexpr int castsFloat = 17;
// 80 bytes, the stride of the instance attributes.
constexpr size_t instanceBytes = instanceFloats * sizeof(float);
constexpr int boneTextureWidth = 1024;  // texels
// The upper three rows of the matrix; the fourth is taken to be 0, 0, 0, 1, so bones must be
// affine.
constexpr int texelsPerBone = 3;
// A sphere this big around this point holds a soldier in any pose, lying included.
constexpr Vec3 soldierMiddle{0, 0.9f, 0};
// Also the limit by which makeGpuModel decides whether a model counts as a soldier or is held by
// its own box.
constexpr float soldierReach = 1.6f;

// Returns 0 with the reason in `error` on failure. GL joins the two strings in order, so the
// shared prefix comes ahead of the body.
GLuint compile(const char* body, std::string& error) {
    GLuint shader = gl::CreateShader(GL_VERTEX_SHADER);
    const char* parts[] = {gl::shaderPrefix, body};
    gl::ShaderSource(shader, 2, parts, nullptr);
    gl::CompileShader(shader);
    GLint ok = 0;
    gl::GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    char log[2048] = {};
    gl::GetShaderInfoLog(shader, sizeof log, nullptr, log);
    error = std::string("the skinning shader did not compile: ") + log;
    gl::DeleteShader(shader);
    return 0;
}

// Mat4 is indexed column first, so this transposes: each row goes out as x, y, z and then the
// translation, twelve floats in all, ready for a dot product with a point in the shader.
void pushRows(std::vector<float>& out, const Mat4& m) {
    for (int r = 0; r < 3; ++r) out.insert(out.end(), {m.m[0][r], m.m[1][r], m.m[2][r], m.m[3][r]});
}

}  // namespace

// Needs the GL context still current. The checks skip whatever was never made, such as the buffers
// of a model whose name was not found or the programs after a failed init.
SkinnedDrawing::~SkinnedDrawing() {
    for (auto& m : models) {
        if (m->vao) gl::DeleteVertexArrays(1, &m->vao);
        if (m->vertices) gl::DeleteBuffers(1, &m->vertices);
        if (m->indices) gl::DeleteBuffers(1, &m->indices);
    }
    if (instanceBuffer) gl::DeleteBuffers(1, &instanceBuffer);
    if (casterBuffer) gl::DeleteBuffers(1, &casterBuffer);
    if (boneTexture) gl::DeleteTextures(1, &boneTexture);
    if (shaderProgram) gl::DeleteProgram(shaderProgram);
    if (casterShaderProgram) gl::DeleteProgram(casterShaderProgram);
}

// Links one vertex shader with two fragment shaders. The caster's is the one ShadowMaps::init
// makes, so that has to run first. On success the caster program is left in use.
bool SkinnedDrawing::init(GLuint fragmentShader, GLuint casterFragmentShader, std::string& error) {
    GLuint vs = compile(skinningShaderBody, error);
    if (!vs) return false;
    auto link = [&](GLuint fs, const char* what) -> GLuint {
        GLuint program = gl::CreateProgram();
        gl::AttachShader(program, vs);
        gl::AttachShader(program, fs);
        gl::LinkProgram(program);
        GLint linked = 0;
        gl::GetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) {
            char log[2048] = {};
            gl::GetProgramInfoLog(program, sizeof log, nullptr, log);
            error = std::string("the ") + what + " did not link: " + log;
            gl::DeleteProgram(program);
            return 0;
        }
        // Uniform1i acts on the program in use. Unit 1 must match the unit uploadBones binds the
        // bone texture to.
        gl::UseProgram(program);
        gl::Uniform1i(gl::GetUniformLocation(program, "uBones"), 1);
        return program;
    };
    shaderProgram = link(fragmentShader, "skinning shaders");
    if (shaderProgram) casterShaderProgram = link(casterFragmentShader, "skinned shadow caster shaders");
    // The linked programs still hold the shader, so GL only marks it and frees it along with them.
    // Doing this before the check covers the failing path too.
    gl::DeleteShader(vs);
    if (!shaderProgram || !casterShaderProgram) return false;
    // Each program has its own uniform locations, so the same name is looked up once in each.
    weightsUniform = gl::GetUniformLocation(shaderProgram, "uWeights");
    casterWeightsUniform = gl::GetUniformLocation(casterShaderProgram, "uWeights");
    casterViewProjectionUniform = gl::GetUniformLocation(casterShaderProgram, "uViewProjection");
    gl::UseProgram(casterShaderProgram);
    // Casters are opaque: their texture is the white one, and nothing is cut out.
    gl::Uniform1f(gl::GetUniformLocation(casterShaderProgram, "uAlphaCutoff"), 0);
    gl::Uniform1i(gl::GetUniformLocation(casterShaderProgram, "uTexture"), 0);
    gl::GenBuffers(1, &instanceBuffer);
    gl::GenBuffers(1, &casterBuffer);
    gl::GenTextures(1, &boneTexture);
    gl::BindTexture(GL_TEXTURE_2D, boneTexture);
    // Float textures are read texel by texel: no filtering, no mip levels.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

// The models and their GPU buffers stay from frame to frame; only the instances go. Clearing
// `uploaded` is what lets uploadFrame send the new frame's data.
void SkinnedDrawing::beginFrame() {
    for (auto& m : models) m->instanceData.clear();
    boneTexels.clear();
    instances = 0;
    uploaded = false;
}

// Never returns null: callers test `data` to learn whether the name is known. A first lookup may
// create GL objects, so the context must be current.
SkinnedDrawing::Model* SkinnedDrawing::modelNamed(std::string_view name) {
    // Soldiers of a kind come in runs, so the last name answers most lookups.
    if (lastModel && lastModel->name == name) return lastModel;
    for (auto& m : models)
        if (m->name == name) return lastModel = m.get();
    // An unknown name is stored as well, so the library is searched and the message printed once
    // for it rather than at every lookup.
    auto m = std::make_unique<Model>();
    m->name = std::string(name);
    m->data = ModelLibrary::instance().find(name);
    if (m->data && !m->data->indices.empty())
        makeGpuModel(*m);
    else
        std::cerr << "crownmarch: there is no skinned model named \"" << name
                  << "\"; renderers using it are not drawn\n";
    // The vector owns the models through pointers, so its growth leaves `lastModel` and pointers
    // handed out by bounds valid.
    models.push_back(std::move(m));
    return lastModel = models.back().get();
}

// Records the per-vertex attributes 0 to 4 in the model's vertex array. Attributes 5 to 9 are only
// switched on here; drawModels points them at the instances, whose place changes from draw to
// draw.
void SkinnedDrawing::makeGpuModel(Model& m) {
    const SkinnedModel& data = *m.data;
    gl::GenVertexArrays(1, &m.vao);
    gl::GenBuffers(1, &m.vertices);
    gl::GenBuffers(1, &m.indices);
    gl::BindVertexArray(m.vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, m.vertices);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(SkinnedVertex)),
                   data.vertices.data(), GL_STATIC_DRAW);
    // The vertex array remembers this binding, so it must be bound first; drawModels then gets the
    // indices by binding the vertex array alone.
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
    // 16-bit indices, which the GL_UNSIGNED_SHORT in drawModels has to match.
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                   data.indices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(SkinnedVertex));
    auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(SkinnedVertex, position)));
    gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(SkinnedVertex, normal)));
    gl::VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(SkinnedVertex, color)));
    gl::VertexAttribIPointer(3, 4, GL_UNSIGNED_BYTE, stride, at(offsetof(SkinnedVertex, bones)));
    gl::VertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(SkinnedVertex, weights)));
    for (GLuint a = 0; a < 10; ++a) gl::EnableVertexAttribArray(a);
    // A divisor of 1 moves these on once per instance instead of once per vertex.
    for (GLuint a = 5; a < 10; ++a) gl::VertexAttribDivisor(a, 1);
    gl::BindVertexArray(0);
    m.indexCount = static_cast<GLsizei>(data.indices.size());
    m.boneCount = data.boneCount;
    // A soldier's bones swing it well past its bind pose, so it keeps a reach that holds any pose, lying down
    // included; a model too big for that reach (a castle part) is held by the box around its vertices.
    Vec3 low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
    for (const SkinnedVertex& v : data.vertices) {
        const Vec3 p{v.position[0], v.position[1], v.position[2]};
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    // Without this an empty model would keep the inverted box of 1e30 to -1e30.
    if (data.vertices.empty()) low = high = Vec3{};
    m.bounds = {soldierMiddle, soldierReach, low, high};
    const Vec3 centre = (low + high) * 0.5f;
    const float around = ((high - low) * 0.5f).length();
    // Asks whether the sphere around the box fits inside the soldier's sphere. A box 0.8 wide, 1.8
    // high and 0.6 deep standing at the origin has its centre at 0.9 and a radius of 1.03, so it
    // stays posed; a cube of side 4 gives 1.1 + 3.46 = 4.56, over 1.6, and is held by its box.
    if (distance(centre, soldierMiddle) + around > soldierReach) {
        m.posed = false;
        m.bounds.middle = centre;
        m.bounds.radius = around;
    }
}

// In the model's own space. Null when the name is unknown.
const SkinnedDrawing::Bounds* SkinnedDrawing::bounds(std::string_view name) {
    Model* m = modelNamed(name);
    return m->data ? &m->bounds : nullptr;
}

// Each instance gets its own copy of its bones, even when several share a pose. An unknown model
// adds nothing and returns false.
bool SkinnedDrawing::add(const SkinnedMeshRenderer& r, const Mat4& world) {
    Model* m = modelNamed(r.model);
    if (!m->data) return false;
    // Twelve floats make a bone, so 480 floats already gathered mean this instance's bones start
    // at 40.
    const int firstBone = static_cast<int>(boneTexels.size() / (4 * texelsPerBone));
    const Animator* animator = r.animator();
    std::span<const Mat4> bones = animator ? animator->boneMatrices() : std::span<const Mat4>{};
    // An animator on another rig than the model's, or none, leaves the model in its bind pose.
    if (bones.size() < static_cast<size_t>(m->boneCount)) bones = {};
    for (int b = 0; b < m->boneCount; ++b) pushRows(boneTexels, bones.empty() ? Mat4{} : bones[static_cast<size_t>(b)]);

    std::vector<float>& out = m->instanceData;
    pushRows(out, world);
    const Color c = r.material.color;
    out.insert(out.end(), {c.r, c.g, c.b, c.a});
    // Copies the int's bits, which attribute 9 reads back as an int. A plain conversion would turn
    // 40 into the bits of 40.0, read as 1109393408.
    float first;
    static_assert(sizeof first == sizeof firstBone);
    std::memcpy(&first, &firstBone, sizeof first);
    out.insert(out.end(), {first, r.castShadows ? 1.0f : 0.0f, 0, 0});
    ++instances;
    return true;
}

void SkinnedDrawing::uploadBones() {
    const int texels = static_cast<int>(boneTexels.size() / 4);
    // Rounds up to whole rows, as the upload below reads full ones: 7200 texels take 8 rows, and
    // the list is padded with zeros to 8192 texels.
    const int rows = std::max(1, (texels + boneTextureWidth - 1) / boneTextureWidth);
    boneTexels.resize(static_cast<size_t>(rows) * boneTextureWidth * 4, 0.0f);
    gl::ActiveTexture(GL_TEXTURE1);
    gl::BindTexture(GL_TEXTURE_2D, boneTexture);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // New storage loses the old contents, which is harmless because every row in use is sent right
    // after. Doubling keeps this rare: needing 9 rows with 8 allocated makes 16.
    if (rows > boneRowsAllocated) {
        boneRowsAllocated = std::max(rows, boneRowsAllocated * 2);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, boneTextureWidth, boneRowsAllocated, 0, GL_RGBA, GL_FLOAT,
                       nullptr);
    }
    gl::TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, boneTextureWidth, rows, GL_RGBA, GL_FLOAT, boneTexels.data());
    // The bone texture stays bound to unit 1 for all of the frame's draws, so nothing else may be
    // bound there until they are done.
    gl::ActiveTexture(GL_TEXTURE0);
}

// Runs once per frame, however many cascades and passes are drawn. Instances are laid end to end
// in the order of `models`, which drawModels relies on to find each model's share.
void SkinnedDrawing::uploadFrame() {
    if (uploaded) return;
    uploaded = true;
    uploadBones();
    uploads.clear();
    for (auto& m : models) uploads.insert(uploads.end(), m->instanceData.begin(), m->instanceData.end());
    gl::BindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const size_t bytes = uploads.size() * sizeof(float);
    if (bytes > instanceCapacity) instanceCapacity = std::max(bytes, instanceCapacity * 2);
    // Asking for fresh storage lets the driver keep the old one for draws still reading it,
    // instead of waiting for them.
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), uploads.data());
}

// Returns the number of draw calls made.
int SkinnedDrawing::submit(int weightsPerVertex) {
    if (instances == 0) return 0;
    uploadFrame();
    gl::Uniform1i(weightsUniform, weightsPerVertex);
    return drawModels(instanceBuffer, nullptr);
}

// Called once per map, with `shades` answering for that map's slice. The chosen instances go to a
// buffer of their own, leaving the full list in instanceBuffer whole for submit.
int SkinnedDrawing::submitCasters(int weightsPerVertex, const std::function<bool(Vec3, float)>& shades) {
    if (instances == 0) return 0;
    uploadFrame();
    casterUploads.clear();
    casterCounts.clear();
    for (auto& m : models) {
        const size_t before = casterUploads.size();
        const Vec3 middle = m->posed ? m->bounds.middle : (m->bounds.low + m->bounds.high) * 0.5f;
        const float radius = m->posed ? m->bounds.radius : ((m->bounds.high - m->bounds.low) * 0.5f).length();
        for (size_t at = 0; at + instanceFloats <= m->instanceData.size(); at += instanceFloats) {
            const float* rows = &m->instanceData[at];
            if (rows[castsFloat] == 0) continue;
            // The largest squared length of the placement's columns, that is of its scaled axes. A
            // soldier placed at scale 2 gives 4, so its reach becomes 1.6 * 2 = 3.2.
            float scale = 0;
            for (int c = 0; c < 3; ++c)
                scale = std::max(scale, rows[c] * rows[c] + rows[4 + c] * rows[4 + c] + rows[8 + c] * rows[8 + c]);
            const float reach = radius * std::sqrt(scale);
            const Vec3 centre{rows[0] * middle.x + rows[1] * middle.y + rows[2] * middle.z + rows[3],
                              rows[4] * middle.x + rows[5] * middle.y + rows[6] * middle.z + rows[7],
                              rows[8] * middle.x + rows[9] * middle.y + rows[10] * middle.z + rows[11]};
            // Only what can shade the map's slice casts into it: each soldier goes into the cascades it stands in.
            if (!shades(centre, reach)) continue;
            casterUploads.insert(casterUploads.end(), rows, rows + instanceFloats);
        }
        // Pushed for a model with no casters too, so that the counts line up with `models` by
        // index.
        casterCounts.push_back((casterUploads.size() - before) / instanceFloats);
    }
    if (casterUploads.empty()) return 0;
    gl::BindBuffer(GL_ARRAY_BUFFER, casterBuffer);
    const size_t bytes = casterUploads.size() * sizeof(float);
    if (bytes > casterCapacity) casterCapacity = std::max(bytes, casterCapacity * 2);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(casterCapacity), nullptr, GL_STREAM_DRAW);
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), casterUploads.data());
    gl::Uniform1i(casterWeightsUniform, weightsPerVertex);
    return drawModels(casterBuffer, casterCounts.data());
}

// Widens the box the caller passes in, which must already hold a starting value. Every instance
// counts, whether or not it casts.
void SkinnedDrawing::addFrameBounds(Vec3& low, Vec3& high) const {
    for (const auto& m : models) {
        if (m->instanceData.empty()) continue;
        // A soldier reaches as far as its sphere in any pose; a bigger model keeps to its bind pose's box.
        const Vec3 reach{m->bounds.radius, m->bounds.radius, m->bounds.radius};
        const Vec3 middle = m->posed ? m->bounds.middle : (m->bounds.low + m->bounds.high) * 0.5f;
        const Vec3 half = m->posed ? reach : (m->bounds.high - m->bounds.low) * 0.5f;
        for (size_t at = 0; at + instanceFloats <= m->instanceData.size(); at += instanceFloats) {
            const float* rows = &m->instanceData[at];
            for (int k = 0; k < 3; ++k) {
                const float* row = rows + k * 4;
                const float centre = row[0] * middle.x + row[1] * middle.y + row[2] * middle.z + row[3];
                // Absolute values give the half-size of the upright box around the turned one.
                // With half sizes 2, 1, 0.5 and a quarter turn about y, the x row is 0, 0, 1 (or
                // -1), so the reach along x is 0.5.
                const float reach =
                    std::fabs(row[0]) * half.x + std::fabs(row[1]) * half.y + std::fabs(row[2]) * half.z;
                float& lo = k == 0 ? low.x : k == 1 ? low.y : low.z;
                float& hi = k == 0 ? high.x : k == 1 ? high.y : high.z;
                lo = std::min(lo, centre - reach);
                hi = std::max(hi, centre + reach);
            }
        }
    }
}

// Draws from a buffer whose records are packed in the order of `models`. Null `counts` means every
// instance of the frame; otherwise it holds one count per model.
int SkinnedDrawing::drawModels(GLuint buffer, const size_t* counts) {
    // The instance attributes below point into the buffer bound now.
    gl::BindBuffer(GL_ARRAY_BUFFER, buffer);
    int draws = 0;
    size_t first = 0;  // instances before this model's
    for (size_t i = 0; i < models.size(); ++i) {
        const auto& m = models[i];
        const size_t count = counts ? counts[i] : m->instanceData.size() / instanceFloats;
        if (count == 0) continue;
        gl::BindVertexArray(m->vao);
        // The attributes are pointed anew at each model's first record: after a model with 3
        // instances the next starts at byte 240.
        const size_t base = first * instanceBytes;
        for (GLuint r = 0; r < 4; ++r)
            gl::VertexAttribPointer(5 + r, 4, GL_FLOAT, GL_FALSE, instanceBytes,
                                    reinterpret_cast<const void*>(base + r * 16));
        // Byte 64 follows the sixteen floats of rows and colour.
        gl::VertexAttribIPointer(9, 1, GL_INT, instanceBytes, reinterpret_cast<const void*>(base + 64));
        gl::DrawElementsInstanced(GL_TRIANGLES, m->indexCount, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(count));
        ++draws;
        first += count;
    }
    // Unbinding keeps later buffer and attribute calls from changing the last model's vertex
    // array.
    gl::BindVertexArray(0);
    return draws;
}

}  // namespace crown
