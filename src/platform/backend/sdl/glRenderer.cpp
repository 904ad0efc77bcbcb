/*
 * Draws the world's frame with OpenGL: render textures, sun shadows, the scene and the interface.
 * A walk of the entity tree turns visible components into sort items; sorting them and expanding
 * them into one array of instances gives runs that share mesh, texture and mode, each drawn with
 * one instanced call. Render textures come first, for cameras found by the previous frame's walk,
 * and every pass starts by clearing the lists all passes share. Within a pass the order is fixed:
 * view, walk, build, upload, submit. All of it needs the OpenGL context current and the functions
 * of glApi loaded.
 */
#include "platform/backend/sdl/glRenderer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/backend/sdl/glApi.h"
#include "platform/backend/sdl/glyphAtlas.h"
#include "platform/backend/sdl/meshes.h"
#include "platform/backend/sdl/mipmaps.h"
#include "platform/backend/sdl/particles.h"
#include "platform/backend/sdl/shadowMaps.h"
#include "platform/backend/sdl/skinnedDrawing.h"
#include "platform/backend/sdl/textureQuality.h"
#include "platform/core/entity.h"
#include "platform/core/ref.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/render/skinnedModels.h"
#include "platform/render/textureLibrary.h"
#include "platform/ui/uiDrawList.h"
#include "platform/ui/uiSystem.h"

namespace crown {
namespace {

// Places an instance by three matrix rows, as the fourth row of an affine transform is 0 0 0 1.
// Texture v is flipped at the end because images keep their top row first, while the uv rectangle
// counts from the bottom. vLocal keeps the unflipped position for the pie cut. The attribute
// locations must agree with init and drawBatch.
constexpr const char* vertexShaderBody = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iRow0;
layout(location = 4) in vec4 iRow1;
layout(location = 5) in vec4 iRow2;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iUvRect;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec2 vLocal;
out vec4 vColor;
void main() {
    vec4 p = vec4(aPosition, 1.0);
    vWorld = vec3(dot(iRow0, p), dot(iRow1, p), dot(iRow2, p));
    vec3 c0 = vec3(iRow0.x, iRow1.x, iRow2.x);
    vec3 c1 = vec3(iRow0.y, iRow1.y, iRow2.y);
    vec3 c2 = vec3(iRow0.z, iRow1.z, iRow2.z);
    // The cofactor matrix turns normals right under any scale, flat discs included.
    vNormal = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1)) * aNormal;
    vec2 uv = iUvRect.xy + aUv * iUvRect.zw;
    vUv = vec2(uv.x, 1.0 - uv.y);
    vLocal = aUv;
    vColor = iColor;
    gl_Position = uViewProjection * vec4(vWorld, 1.0);
}
)";

// One shader serves three modes, numbered as in DrawMode: 1 is text, 2 is unlit, anything else is
// lit. sunShadow comes from the ShadowMaps lines that init puts in front. A normal facing away
// from the eye is turned round, so both sides of a flat mesh are lit, which suits drawing without
// face culling. The summed light is capped at 1.6 per channel.
constexpr const char* fragmentShaderBody = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec2 vLocal;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D uTexture;
uniform int uMode;
uniform float uAlphaCutoff;
uniform float uEdge;
uniform vec3 uRadial;
uniform vec3 uEye;
uniform vec3 uForward;
uniform int uOrthographic;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform int uSpotCount;
uniform vec4 uSpots[12];
void main() {
    if (uRadial.x < 1.0) {
        // A pie of the rect: uRadial is (share shown, starting angle, +1 anticlockwise or -1 clockwise).
        vec2 d = vLocal - 0.5;
        float turn = mod((atan(d.y, d.x) - uRadial.y) * uRadial.z, 6.2831853);
        if (turn > uRadial.x * 6.2831853) discard;
    }
    vec4 tex = texture(uTexture, vUv);
    if (uMode == 1) {
        // Text: red is the glyph, green its outline, which contrasts with the text's own colour.
        float light = dot(vColor.rgb, vec3(0.299, 0.587, 0.114));
        vec3 edgeColor = light > 0.5 ? vec3(0.0) : vec3(1.0);
        float edge = tex.g * (light > 0.5 ? 0.6 : 0.45) * uEdge;
        float a = tex.r + edge * (1.0 - tex.r);
        if (a * vColor.a < uAlphaCutoff) discard;
        vec3 rgb = (vColor.rgb * tex.r + edgeColor * edge * (1.0 - tex.r)) / max(a, 0.0001);
        fragColor = vec4(rgb, a * vColor.a);
        return;
    }
    vec4 base = tex * vColor;
    if (base.a < uAlphaCutoff) discard;
    if (uMode == 2) {
        fragColor = base;
        return;
    }
    vec3 n = dot(vNormal, vNormal) > 1e-20 ? normalize(vNormal) : vec3(0.0, 1.0, 0.0);
    vec3 toEye = uOrthographic == 1 ? -uForward : normalize(uEye - vWorld);
    if (dot(n, toEye) < 0.0) n = -n;
    float sun = max(dot(n, uSunDirection), 0.0);
    if (sun > 0.0) sun *= sunShadow(vWorld, n, uSunDirection, dot(vWorld - uEye, uForward));
    vec3 light = uAmbient + uSunColor * sun;
    for (int i = 0; i < uSpotCount; ++i) {
        vec4 place = uSpots[i * 3];
        vec4 aim = uSpots[i * 3 + 1];
        vec4 colour = uSpots[i * 3 + 2];
        vec3 d = place.xyz - vWorld;
        float dist = length(d);
        vec3 l = d / max(dist, 0.0001);
        float cone = smoothstep(aim.w, colour.w, dot(-l, aim.xyz));
        float fall = clamp(1.0 - dist / place.w, 0.0, 1.0);
        light += colour.rgb * cone * fall * fall * max(dot(n, l), 0.0);
    }
    fragColor = vec4(base.rgb * min(light, vec3(1.6)), base.a);
}
)";

// A soft light from above and slightly behind: a surface facing straight up gets ambient + sun = 1.
constexpr Vec3 sunTowards{0.25f, 1.0f, -0.35f};
constexpr float sunStrength = 0.42f;
// Tied to the shader, whose uSpots array holds 12 vectors, three for each light.
constexpr int mostSpotLights = 4;
// A cone of 60 degrees has a half angle of 30 and is fully lit up to 24.
constexpr float spotInnerShare = 0.8f;  // of the cone's half angle, fully lit
// Blended things closer than this in view depth are drawn as one layer, so alike things stay in one draw.
constexpr float depthSlab = 0.02f;
// A slab number takes 24 bits of the sort key. Floats hold every whole number up to here, so the
// clamp in blendedKey converts back exactly. At 0.02 a slab this reaches about 335,500 units;
// anything farther shares the last slab.
constexpr uint32_t deepestSlab = (1u << 24) - 1;
// Less than one step of an 8-bit channel, so dropping such fragments hardly shows.
constexpr float softAlphaCutoff = 1.0f / 255;
constexpr float hardAlphaCutoff = 0.5f;
constexpr int glyphPixels = 64;
// Numbers sit on bubbles (order 1) and column sprites (order 2) and must stay readable over them; a plane meant
// to cover the whole view (a fade) goes above this.
constexpr int textSortingOrder = 10;
constexpr int particleTexturePixels = 64;
// In a render texture, a skinned model less than this many texels across is drawn as a box of its colour, at
// least this many texels wide.
constexpr float markerBelowTexels = 12;
constexpr float markerLeastTexels = 3;

// A plane a x + b y + c z + d = 0 with a unit normal pointing into the view.
struct Vec4Plane {
    Vec3 normal;
    float d = 0;
};

// The six planes of the view volume from its clip matrix (rows combined as w +- x, y, z).
std::array<Vec4Plane, 6> viewPlanes(const Mat4& clip) {
    // Mat4 is stored as m[column][row], so a row has to be gathered across the four columns.
    auto row = [&](int r) { return std::array<float, 4>{clip.m[0][r], clip.m[1][r], clip.m[2][r], clip.m[3][r]}; };
    const auto w = row(3);
    std::array<Vec4Plane, 6> planes{};
    int k = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const auto a = row(axis);
        for (float sign : {1.0f, -1.0f}) {
            // A point is in view when w + x and w - x are both at least 0, and likewise for y and
            // z, so the coefficients of each sum are a plane. Dividing by the length below makes
            // the plane give true distances, which culling compares with a radius.
            Vec3 n{w[0] + sign * a[0], w[1] + sign * a[1], w[2] + sign * a[2]};
            float d = w[3] + sign * a[3];
            float len = n.length();
            // A plane without a direction becomes 0 0 0 with d = 1, which has every point on its
            // inner side and so culls nothing.
            planes[static_cast<size_t>(k++)] = len > 0 ? Vec4Plane{n * (1 / len), d / len} : Vec4Plane{{0, 0, 0}, 1};
        }
    }
    return planes;
}

struct Instance {
    float rows[3][4];
    float color[4];
    float uvRect[4];
};
// The attribute pointers use fixed steps of 16 bytes, so the struct must stay five packed groups
// of four floats: three rows, a colour and a uv rectangle, 20 * 4 = 80 bytes.
static_assert(sizeof(Instance) == 80);

// Opaque and cutout things write depth and need no sorting by distance; blended ones are drawn
// after them, far to near.
enum class AlphaKind : uint8_t { Opaque, Cutout, Blended };
// The values go to the shader as uMode and into two bits of a batch, so there is room for four
// modes.
enum class DrawMode : uint32_t { Lit = 0, Text = 1, Unlit = 2 };
enum class ItemKind : uint8_t { Mesh, Text, Particles };

struct GpuMesh {
    GLuint vao = 0, vertices = 0, indices = 0;
    GLsizei indexCount = 0;
};

struct GpuTexture {
    GLuint id = 0;
    AlphaKind alpha = AlphaKind::Opaque;
    // For the texture settings: the library image it was stored from (empty: made here), its full size, how it
    // is drawn, and the limit and filtering it was last given.
    std::string name;
    int width = 0, height = 0;
    TextureUse use;
    int dropped = 0;
    float anisotropy = 1;
};

// A render texture a camera draws into: its colour is a texture slot, its depth a renderbuffer.
struct RenderTarget {
    std::string name;
    int width = 0, height = 0;
    GLuint framebuffer = 0, depth = 0;
    uint32_t slot = 0;
    // False until the first pass and again after a resize, which makes the next pass ignore the
    // camera's interval.
    bool drawn = false;
};

// Positions in slots. init must create these four textures first and in this order.
constexpr uint32_t whiteSlot = 0, glyphSlot = 1, particleSlot = 2, regularGlyphSlot = 3;

// Low 22 bits of a sort key: what a draw call shares.
constexpr uint32_t batchOf(DrawMode mode, BuiltInMesh mesh, uint32_t textureSlot) {
    // From the top: 2 bits of mode, 4 of mesh, 16 of texture slot. Unlit (2) with mesh number 3
    // and slot 5 gives 0x230005.
    return (static_cast<uint32_t>(mode) << 20) | (static_cast<uint32_t>(mesh) << 16) | (textureSlot & 0xFFFF);
}
constexpr DrawMode modeOf(uint32_t batch) {
    return static_cast<DrawMode>(batch >> 20);
}
constexpr BuiltInMesh meshOf(uint32_t batch) {
    return static_cast<BuiltInMesh>((batch >> 16) & 0xF);
}
constexpr uint32_t slotOf(uint32_t batch) {
    return batch & 0xFFFF;
}
// Above every other field of a key, so all blended things sort after all opaque ones and are
// tested against a finished depth buffer.
constexpr uint64_t blendedBit = 1ull << 62;
// On an opaque thing's key: it casts no shadow, so it is drawn apart from alike things that do.
constexpr uint64_t castsNoShadowBit = 1ull << 61;

// A small handle for sorting: index points into the pass list that kind selects, so the sort moves
// no matrices or text.
struct Item {
    uint64_t key;
    uint32_t index;
    ItemKind kind;
};

// Borrows the component for one pass, so the scene must not lose it between the walk and
// buildDraws.
struct TextItem {
    const TextMesh* text;
    Mat4 matrix;
};

// Points at a list the ParticleSystem returned, which must stay in place from the walk, through
// sweep, until buildDraws reads it.
struct ParticleItem {
    const std::vector<Particle>* particles;
    const ParticleLook* look;
    Color color;
};

// A run of neighbouring instances in uploads, starting at first, that goes out as one instanced
// call.
struct DrawCall {
    uint32_t batch;
    bool blended;
    uint32_t first, count;
    bool casts = true;  // a shadow, when opaque and lit
};

// A run of interface items drawn together: same layer kind, texture, text edge and clip, no pie.
constexpr float noRadial[3] = {1, 0, 1};

struct InterfaceDraw {
    bool worldLayer = false;
    uint32_t batch = 0;
    float edge = 0;  // interface text has no automatic outline: UiOutline draws its own
    bool clipped = false;
    int clip[4] = {0, 0, 0, 0};  // scissor box in pixels: x, y, width, height
    float radial[3] = {noRadial[0], noRadial[1], noRadial[2]};
    uint32_t first = 0, count = 0;
};

// Pixels of the window to clip space, origin at the bottom left.
Mat4 pixelProjection(Screen screen) {
    // Maps 0 to -1 and the full width to 1: at 1920 wide, pixel 960 lands on 960 * 2 / 1920 - 1 =
    // 0. The zero for z flattens depth, and a size of 0 counts as 1 so that nothing is divided by
    // zero.
    Mat4 p;
    p.m[0][0] = 2.0f / static_cast<float>(std::max(1, screen.width));
    p.m[1][1] = 2.0f / static_cast<float>(std::max(1, screen.height));
    p.m[2][2] = 0;
    p.m[3][0] = -1;
    p.m[3][1] = -1;
    return p;
}

// A single texel of middling alpha makes the whole image blended. Alpha up to 4 or from 251 counts
// as clear or solid, so an image whose lowest alpha is 252 is a cutout and needs no sorting. An
// image without pixels is opaque.
AlphaKind alphaKindOf(const Image& image) {
    AlphaKind kind = AlphaKind::Opaque;
    for (size_t i = 3; i < image.rgba.size(); i += 4) {
        uint8_t a = image.rgba[i];
        if (a == 255) continue;
        if (a > 4 && a < 251) return AlphaKind::Blended;
        kind = AlphaKind::Cutout;
    }
    return kind;
}

// The full-size pixels and every smaller level below them into the bound texture; the first `dropped` of them
// are left out, the texture then starting at the next level.
void storeWithMipLevels(GLint internalFormat, GLenum format, const uint8_t* pixels, int w, int h, int channels,
                        bool replace, int dropped = 0) {
    // Rows are tightly packed. With the default alignment of 4, a level one texel wide with two
    // channels would have its 2-byte rows read as 4 bytes apart.
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    auto store = [&](GLint level, int lw, int lh, const uint8_t* data) {
        if (level < dropped) return;
        // With two levels dropped, level 2 of the image becomes level 0 of the texture.
        level -= dropped;
        // Replacing writes into storage that must already have the same level sizes; for the glyph
        // textures allocateMipLevels has made it.
        if (replace)
            gl::TexSubImage2D(GL_TEXTURE_2D, level, 0, 0, lw, lh, format, GL_UNSIGNED_BYTE, data);
        else
            gl::TexImage2D(GL_TEXTURE_2D, level, internalFormat, lw, lh, 0, format, GL_UNSIGNED_BYTE, data);
    };
    store(0, w, h, pixels);
    GLint level = 1;
    for (const MipLevel& m : makeMipLevels(pixels, w, h, channels)) store(level++, m.width, m.height, m.pixels.data());
}

// Halves each side down to 1x1, holding a side at 1 once it gets there: 8x2 goes on to 4x1, 2x1
// and 1x1. The sizes must agree with those of makeMipLevels, whose pixels are later stored into
// this room.
void allocateMipLevels(GLint internalFormat, GLenum format, int w, int h) {
    for (GLint level = 0;; ++level) {
        gl::TexImage2D(GL_TEXTURE_2D, level, internalFormat, w, h, 0, format, GL_UNSIGNED_BYTE, nullptr);
        if (w == 1 && h == 1) break;
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
}

// The bound texture repeats and is filtered through its mip levels.
void repeatWithMipLevels() {
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

// The most anisotropy the driver filters with; 1 when it cannot.
float driverMostAnisotropy() {
    if (!gl::hasExtension("GL_EXT_texture_filter_anisotropic") &&
        !gl::hasExtension("GL_ARB_texture_filter_anisotropic"))
        return 1;
    GLint most = 1;
    // Asked only after the extension check. A driver that does not know the number would record an
    // error, which the check at the end of init would then report.
    gl::GetIntegerv(gl::maxTextureMaxAnisotropy, &most);
    return static_cast<float>(std::max(most, 1));
}

GLuint compileShader(GLenum type, const char* body, std::string& error) {
    GLuint shader = gl::CreateShader(type);
    // The version line is a separate string ahead of the body, so one body serves both the desktop
    // and ES.
    const char* parts[] = {gl::shaderPrefix, body};
    gl::ShaderSource(shader, 2, parts, nullptr);
    gl::CompileShader(shader);
    GLint ok = 0;
    gl::GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    char log[2048] = {};
    gl::GetShaderInfoLog(shader, sizeof log, nullptr, log);
    error = std::string(type == GL_VERTEX_SHADER ? "the vertex" : "the fragment") + " shader did not compile: " + log;
    gl::DeleteShader(shader);
    // Zero is no valid shader name, so it marks failure; the caller finds the reason in error.
    return 0;
}

// Turns column storage into the rows the shader reads. The translation ends up as the fourth
// number of each row, and the matrix's own fourth row is dropped.
void setRows(Instance& out, const Mat4& m) {
    for (int r = 0; r < 3; ++r) {
        out.rows[r][0] = m.m[0][r];
        out.rows[r][1] = m.m[1][r];
        out.rows[r][2] = m.m[2][r];
        out.rows[r][3] = m.m[3][r];
    }
}

void setLook(Instance& out, Color c, float u, float v, float du, float dv) {
    out.color[0] = c.r;
    out.color[1] = c.g;
    out.color[2] = c.b;
    out.color[3] = c.a;
    out.uvRect[0] = u;
    out.uvRect[1] = v;
    out.uvRect[2] = du;
    out.uvRect[3] = dv;
}

// Columns 0 to 2 are the transform's axes with their scale; column 3 is its position.
Vec3 column(const Mat4& m, int c) {
    return {m.m[c][0], m.m[c][1], m.m[c][2]};
}

// Rows of an affine transform given by its three axes and its origin.
void setAxes(Instance& out, Vec3 x, Vec3 y, Vec3 z, Vec3 origin) {
    const Vec3 cols[4] = {x, y, z, origin};
    for (int c = 0; c < 4; ++c) {
        out.rows[0][c] = cols[c].x;
        out.rows[1][c] = cols[c].y;
        out.rows[2][c] = cols[c].z;
    }
}

Image particleDot() {
    Image img;
    img.width = img.height = particleTexturePixels;
    img.rgba.resize(static_cast<size_t>(img.width) * img.height * 4);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            float dx = (static_cast<float>(x) + 0.5f) / img.width * 2 - 1;
            float dy = (static_cast<float>(y) + 0.5f) / img.height * 2 - 1;
            // Fades from the middle to nothing at the edge of the circle, and the corners clamp to
            // 0. Texel (47, 32) of 64 has a squared distance of about 0.235, a fade of 0.765 and,
            // squared again, an alpha of 149.
            float fade = std::clamp(1 - (dx * dx + dy * dy), 0.0f, 1.0f);
            uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<uint8_t>(std::lround(fade * fade * 255));
        }
    }
    return img;
}

}  // namespace

struct GlRenderer::Impl {
    // Shared with the interface's text measure, which may outlive the renderer.
    std::shared_ptr<GlyphAtlas> atlas;         // bold: 3D text and bold interface text
    std::shared_ptr<GlyphAtlas> regularAtlas;  // interface text
    GLuint program = 0;
    GLuint instanceBuffer = 0;
    size_t instanceCapacity = 0;  // in instances
    std::array<GpuMesh, builtInMeshCount> meshes{};
    std::vector<GpuTexture> slots;
    std::map<std::string, uint32_t, std::less<>> slotByName;
    // Names already reported, so an unknown mesh is logged once and not on every frame.
    std::set<std::string, std::less<>> unknownMeshes;
    // The last answer of textureSlot. It has to be dropped when a name changes its meaning, as
    // targetFor does.
    std::string lastTextureName;
    uint32_t lastTextureSlot = whiteSlot;
    bool lastTextureValid = false;

    struct Uniforms {
        GLint viewProjection, mode, alphaCutoff, eye, forward, orthographic, spotCount, spots, edge, radial;
    } u{}, skinnedU{};
    SkinnedDrawing skinned;
    std::array<Vec4Plane, 6> frustum{};
    // The scene's sun: this pass's first DirectionalLight, none for the renderer's own soft light.
    ShadowMaps shadows;
    // OpenGL ignores values set at location -1, so a program that lacks one of these uniforms
    // needs no special case.
    struct SunUniforms {
        GLint direction = -1, color = -1;
        ShadowMaps::Receiver shadows;
    } sunU{}, skinnedSunU{};
    // Borrowed from the scene for one pass: clearPass resets it and visit keeps the first one it
    // meets.
    const DirectionalLight* sun = nullptr;

    // Looked up once, so that visit can tell components apart by comparing pointers.
    const ComponentClass* meshClass = &classOf<MeshRenderer>();
    const ComponentClass* skinnedClass = &classOf<SkinnedMeshRenderer>();
    const ComponentClass* textClass = &classOf<TextMesh>();
    const ComponentClass* particleClass = &classOf<ParticleEffect>();
    const ComponentClass* spotClass = &classOf<SpotLight>();
    const ComponentClass* sunClass = &classOf<DirectionalLight>();
    const ComponentClass* cameraClass = &classOf<Camera>();

    std::vector<RenderTarget> targets;
    // Cameras with a target texture met by the last walk of the scene; this frame's walk fills `foundCameras`.
    std::vector<Ref<const Camera>> targetCameras, foundCameras;
    // A render texture's pass leaves out particles (they step once a frame, with the screen's pass) and text.
    bool targetPass = false;
    // The world size of one of its texels: at one metre's depth for a perspective camera.
    float targetTexel = 0;
    bool targetOrthographic = false;

    // Per frame; cleared, never shrunk.
    Vec3 eye, forward, cameraRight, cameraUp;
    float frameSeconds = 0;
    std::vector<Item> items;
    std::vector<Instance> meshInstances;
    std::vector<TextItem> texts;
    std::vector<ParticleItem> particleItems;
    // Every instance of the current pass in drawing order, the scene's before the interface's. The
    // first and count of both draw lists refer to it.
    std::vector<Instance> uploads;
    std::vector<DrawCall> draws;
    std::vector<InterfaceDraw> interfaceDraws;
    std::vector<TextLine> lines;
    std::array<float, mostSpotLights * 12> spots{};
    int spotCount = 0;
    ParticleSystem particles;
    RenderStats stats;
    GlRenderer::OverlaySource overlay;

    ~Impl();
    bool init(const std::string& assetsRoot, std::string& error);
    void draw(World& world);

    uint32_t uploadTexture(const Image& image, AlphaKind alpha, int dropped = 0);
    uint32_t textureSlot(std::string_view name, bool forInterface = false);

    // The picture's quality settings, applied where they changed: the bone weights, the ambient light and each
    // texture's limit and filtering.
    void applyGraphics(const GraphicsSettings& graphics);
    void applyAmbient(const std::optional<Color>& ambient);
    void noteTextureUse(uint32_t slot, bool forInterface);
    void fitTexture(uint32_t slot);
    int boneWeights = mostBoneWeights;
    int textureLimit = 0;
    AnisotropicMode anisotropicMode = AnisotropicMode::off;
    float driverAnisotropy = 1;  // 1: the driver cannot filter anisotropically
    std::optional<Color> ambientApplied;
    const GpuMesh* meshFor(const std::string& name, BuiltInMesh& which);

    void setView(const Camera& camera, float deltaTime);
    void clearPass();
    void walkScene(World& world);
    RenderTarget* targetFor(const Camera& camera);
    void drawTargets(World& world);
    void visit(const Entity& e, const Mat4& parent);
    void addMesh(const MeshRenderer& r, const Mat4& m);
    void addSkinned(const SkinnedMeshRenderer& r, const Mat4& m);
    void addMarker(const SkinnedDrawing::Bounds& bounds, Color color, const Mat4& m, float least);
    void setSceneUniforms(const Uniforms& which, const Camera& camera, const Mat4& viewProjection);
    void addText(const TextMesh& t, const Mat4& m);
    void addParticles(const ParticleEffect& p, const Mat4& m);
    void addSpot(const SpotLight& s, const Mat4& m);
    void drawSunShadows(const World& world, const Camera& camera);
    void addShadowBounds();
    void drawMeshCasters(const Mat4& lightViewProjection);
    void applySun(bool withShadows);
    uint64_t blendedKey(int sortingOrder, const Mat4& m, uint32_t batch) const;

    void buildDraws();
    void appendText(const TextItem& t);
    void appendParticles(const ParticleItem& p);

    void buildInterface(const UiDrawList& list, const Camera* camera, Screen screen);
    void appendInterfaceRect(const UiDrawItem& item, const Mat4& place);
    void appendInterfaceText(const UiDrawItem& item, const Mat4& place, bool screenLayer);

    void refreshGlyphTextures();
    void uploadInstances();
    void drawBatch(BuiltInMesh mesh, uint32_t first, uint32_t count);
    void submitScene(const Camera& camera, bool flipped = false);
    void submitInterface(const Camera* camera, Screen screen);
    UiSystem::TextMeasure textMeasure() const;
};

// Needs the OpenGL context still current. Ids that are 0 were not created and are skipped, so this
// also clears up after an init that stopped halfway.
GlRenderer::Impl::~Impl() {
    for (auto& m : meshes) {
        if (m.vao) gl::DeleteVertexArrays(1, &m.vao);
        if (m.vertices) gl::DeleteBuffers(1, &m.vertices);
        if (m.indices) gl::DeleteBuffers(1, &m.indices);
    }
    for (auto& t : slots)
        if (t.id) gl::DeleteTextures(1, &t.id);
    for (auto& t : targets) {
        if (t.framebuffer) gl::DeleteFramebuffers(1, &t.framebuffer);
        if (t.depth) gl::DeleteRenderbuffers(1, &t.depth);
    }
    if (instanceBuffer) gl::DeleteBuffers(1, &instanceBuffer);
    if (program) gl::DeleteProgram(program);
}

bool GlRenderer::Impl::init(const std::string& assetsRoot, std::string& error) {
    atlas = GlyphAtlas::open(findFontFile(assetsRoot, boldFontFile), glyphPixels, error);
    if (!atlas) return false;
    regularAtlas = GlyphAtlas::open(findFontFile(assetsRoot, regularFontFile), glyphPixels, error);
    if (!regularAtlas) return false;

    GLuint vs = compileShader(GL_VERTEX_SHADER, vertexShaderBody, error);
    if (!vs) return false;
    // The receiver lines declare what the body calls, so they go ahead of it; compileShader puts
    // the version line before both.
    const std::string fragmentSource = std::string(ShadowMaps::receiverShaderLines()) + fragmentShaderBody;
    GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragmentSource.c_str(), error);
    if (!fs) {
        gl::DeleteShader(vs);
        return false;
    }
    program = gl::CreateProgram();
    gl::AttachShader(program, vs);
    gl::AttachShader(program, fs);
    gl::LinkProgram(program);
    // The shadow and skinning programs reuse these shaders, so each is deleted only after its last
    // user has been set up. Deleting a shader that is attached to a program only marks it; it
    // lives until the program lets go.
    const bool casting = shadows.init(vs, error);
    gl::DeleteShader(vs);
    const bool skinning = casting && skinned.init(fs, shadows.casterFragmentShader(), error);
    gl::DeleteShader(fs);
    if (!skinning) return false;
    GLint linked = 0;
    gl::GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[2048] = {};
        gl::GetProgramInfoLog(program, sizeof log, nullptr, log);
        error = std::string("the shaders did not link: ") + log;
        return false;
    }
    // Both programs share the fragment shader and so its lighting.
    auto setUp = [](GLuint which, Uniforms& into) {
        auto at = [&](const char* name) { return gl::GetUniformLocation(which, name); };
        // Filled by position, so the names must follow the order of the fields in Uniforms.
        into = {at("uViewProjection"), at("uMode"),      at("uAlphaCutoff"), at("uEye"),  at("uForward"),
                at("uOrthographic"),   at("uSpotCount"), at("uSpots[0]"),    at("uEdge"), at("uRadial")};
        gl::UseProgram(which);
        gl::Uniform1i(at("uTexture"), 0);
        Vec3 sun = sunTowards.normalized();
        gl::Uniform3f(at("uSunDirection"), sun.x, sun.y, sun.z);
        gl::Uniform3f(at("uSunColor"), sunStrength, sunStrength, sunStrength);
        const float ambient = 1 - sunStrength * sun.y;
        gl::Uniform3f(at("uAmbient"), ambient, ambient, ambient);
        gl::Uniform1f(into.edge, 1);
        gl::Uniform3f(into.radial, noRadial[0], noRadial[1], noRadial[2]);
    };
    setUp(skinned.program(), skinnedU);
    // OpenGL sets uniforms of the program in use, so these two lines must come before setUp
    // switches to the other program. Skinned models are drawn lit and opaque, and submitScene does
    // not set these values again.
    gl::Uniform1i(skinnedU.mode, static_cast<int>(DrawMode::Lit));
    gl::Uniform1f(skinnedU.alphaCutoff, softAlphaCutoff);
    setUp(program, u);
    for (auto [which, into] : {std::pair{skinned.program(), &skinnedSunU}, std::pair{program, &sunU}}) {
        *into = {gl::GetUniformLocation(which, "uSunDirection"), gl::GetUniformLocation(which, "uSunColor"),
                 shadows.receiverOf(which)};
    }

    driverAnisotropy = driverMostAnisotropy();

    gl::GenBuffers(1, &instanceBuffer);
    for (int i = 0; i < builtInMeshCount; ++i) {
        MeshData data = makeBuiltInMesh(static_cast<BuiltInMesh>(i));
        GpuMesh& m = meshes[static_cast<size_t>(i)];
        gl::GenVertexArrays(1, &m.vao);
        gl::GenBuffers(1, &m.vertices);
        gl::GenBuffers(1, &m.indices);
        // The vertex array records the index buffer and attribute pointers set while it is bound.
        // It is therefore bound first, and released after the loop so that later index buffers do
        // not end up in the last mesh.
        gl::BindVertexArray(m.vao);
        gl::BindBuffer(GL_ARRAY_BUFFER, m.vertices);
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                       data.vertices.data(), GL_STATIC_DRAW);
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                       data.indices.data(), GL_STATIC_DRAW);
        const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
        gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
        gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
        gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
        // Attributes 0 to 2 belong to the mesh and step with each vertex; 3 to 7 step once per
        // instance. The pointers of the second group are not set here: drawBatch does that before
        // each draw.
        for (GLuint a = 0; a < 8; ++a) gl::EnableVertexAttribArray(a);
        for (GLuint a = 3; a < 8; ++a) gl::VertexAttribDivisor(a, 1);
        m.indexCount = static_cast<GLsizei>(data.indices.size());
    }
    gl::BindVertexArray(0);

    // Multiplying by white leaves a colour as it is, so things without a texture can use the same
    // shader.
    Image white;
    white.width = white.height = 1;
    white.rgba = {255, 255, 255, 255};
    uploadTexture(white, AlphaKind::Opaque);  // whiteSlot

    auto glyphTexture = [&] {
        GpuTexture glyphs;
        gl::GenTextures(1, &glyphs.id);
        gl::BindTexture(GL_TEXTURE_2D, glyphs.id);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glyphs.alpha = AlphaKind::Blended;
        slots.push_back(glyphs);
        // Room for every level; the glyphs are stored with the first frame that draws text.
        allocateMipLevels(GL_RG8, GL_RG, GlyphAtlas::width, GlyphAtlas::height);
    };
    glyphTexture();                                    // glyphSlot
    uploadTexture(particleDot(), AlphaKind::Blended);  // particleSlot
    glyphTexture();                                    // regularGlyphSlot

    // OpenGL holds an error until it is read, so one check here covers the calls above.
    if (GLenum e = gl::GetError(); e != GL_NO_ERROR) {
        error = "OpenGL reported error " + std::to_string(e) + " while the renderer was set up";
        return false;
    }
    return true;
}

// Appends a slot and returns its index. Slots are not removed, so an index stays good for the
// renderer's life, even when fitTexture puts another texture object behind it.
uint32_t GlRenderer::Impl::uploadTexture(const Image& image, AlphaKind alpha, int dropped) {
    GpuTexture t;
    t.alpha = alpha;
    t.width = image.width;
    t.height = image.height;
    t.dropped = dropped;
    gl::GenTextures(1, &t.id);
    gl::BindTexture(GL_TEXTURE_2D, t.id);
    storeWithMipLevels(GL_RGBA8, GL_RGBA, image.rgba.data(), image.width, image.height, 4, false, dropped);
    repeatWithMipLevels();
    slots.push_back(t);
    return static_cast<uint32_t>(slots.size() - 1);
}

uint32_t GlRenderer::Impl::textureSlot(std::string_view name, bool forInterface) {
    if (name.empty()) return whiteSlot;
    // Alike things come in runs (every column, every base), so the last name answers most lookups.
    if (lastTextureValid && name == lastTextureName) {
        noteTextureUse(lastTextureSlot, forInterface);
        return lastTextureSlot;
    }
    uint32_t slot = whiteSlot;
    if (auto it = slotByName.find(name); it != slotByName.end()) {
        slot = it->second;
    } else {
        const Image* image = TextureLibrary::instance().get(name);
        const size_t needed =
            image && !image->empty() ? static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4 : 0;
        // The upload reads width * height * 4 bytes, so an image with fewer must not get that far:
        // 2x2 needs 16. The slot must also fit the 16 bits a batch has for it.
        if (image && needed > 0 && image->rgba.size() >= needed && slots.size() <= 0xFFFF) {
            const TextureUse use{true, !forInterface, forInterface};
            slot = uploadTexture(*image, alphaKindOf(*image),
                                 mipsDroppedFor(use, textureLimit, image->width, image->height));
            slots[slot].name = std::string(name);
            slots[slot].use = use;
            fitTexture(slot);
        } else if (image) {
            std::cerr << "crownmarch: the texture " << name << " is " << image->width << "x" << image->height
                      << " with " << image->rgba.size() << " bytes; drawing flat colour instead\n";
        }
        // Failures are kept as well: the name then stands for white, so the library is asked, and
        // a bad size reported, only once. A render texture of the same name replaces this entry in
        // targetFor.
        slotByName.emplace(std::string(name), slot);
    }
    noteTextureUse(slot, forInterface);
    lastTextureName = name;
    lastTextureSlot = slot;
    lastTextureValid = true;
    return slot;
}

// ---- The picture's quality settings -------------------------------------------------------------------------

// Each frame compares the few values it applies with those in force and changes only what moved. (The settings'
// revision cannot tell: a renderer outlives worlds, and a new world's settings may sit where an old one's were.)
void GlRenderer::Impl::applyGraphics(const GraphicsSettings& graphics) {
    const QualityLevel& wanted = graphics.current();
    boneWeights = wanted.blendWeights;
    applyAmbient(graphics.ambientLight());
    // Visiting every texture is left for frames on which a texture setting really changed.
    if (wanted.textureLimit == textureLimit && wanted.anisotropicFiltering == anisotropicMode) return;
    textureLimit = wanted.textureLimit;
    anisotropicMode = wanted.anisotropicFiltering;
    for (uint32_t slot = 0; slot < slots.size(); ++slot) fitTexture(slot);
}

// A scene's own ambient light in place of the renderer's soft light's.
void GlRenderer::Impl::applyAmbient(const std::optional<Color>& ambient) {
    // Starts out empty, which matches the soft light that init wrote, so a scene without its own
    // ambient light changes nothing here.
    if (ambient == ambientApplied) return;
    ambientApplied = ambient;
    const float soft = 1 - sunStrength * sunTowards.normalized().y;
    const Vec3 rgb = ambient ? Vec3{ambient->r, ambient->g, ambient->b} : Vec3{soft, soft, soft};
    for (GLuint which : {program, skinned.program()}) {
        gl::UseProgram(which);
        gl::Uniform3f(gl::GetUniformLocation(which, "uAmbient"), rgb.x, rgb.y, rgb.z);
    }
}

// A texture met in a new use (a scene texture also shown as a sprite) may want another limit or filtering.
void GlRenderer::Impl::noteTextureUse(uint32_t slot, bool forInterface) {
    TextureUse& use = slots[slot].use;
    bool& seen = forInterface ? use.interface : use.scene;
    if (seen) return;
    seen = true;
    fitTexture(slot);
}

void GlRenderer::Impl::fitTexture(uint32_t slot) {
    GpuTexture& t = slots[slot];
    const int dropped = mipsDroppedFor(t.use, textureLimit, t.width, t.height);
    // A new limit needs the full image again, since the levels left out are not on the GPU.
    // Textures without a name, such as white, glyphs and render textures, have no library image
    // and keep their size.
    if (dropped != t.dropped && !t.name.empty()) {
        const Image* image = TextureLibrary::instance().get(t.name);
        if (image && !image->empty() &&
            image->rgba.size() >= static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4) {
            // A fresh texture object, so that no level of the old sizes is left behind.
            gl::DeleteTextures(1, &t.id);
            gl::GenTextures(1, &t.id);
            gl::BindTexture(GL_TEXTURE_2D, t.id);
            t.width = image->width;
            t.height = image->height;
            // Worked out again, because the library's image may have another size than the one
            // uploaded before.
            t.dropped = mipsDroppedFor(t.use, textureLimit, t.width, t.height);
            storeWithMipLevels(GL_RGBA8, GL_RGBA, image->rgba.data(), t.width, t.height, 4, false, t.dropped);
            repeatWithMipLevels();
            // A new texture object starts at 1, so the comparison below sets its filtering again
            // where needed.
            t.anisotropy = 1;
        }
    }
    const float anisotropy = anisotropyFor(t.use, anisotropicMode, driverAnisotropy, t.width, t.height);
    if (anisotropy != t.anisotropy && driverAnisotropy > 1) {
        gl::BindTexture(GL_TEXTURE_2D, t.id);
        gl::TexParameterf(GL_TEXTURE_2D, gl::textureMaxAnisotropy, anisotropy);
        t.anisotropy = anisotropy;
    }
}

const GpuMesh* GlRenderer::Impl::meshFor(const std::string& name, BuiltInMesh& which) {
    if (auto mesh = builtInMeshNamed(name)) {
        which = *mesh;
        return &meshes[static_cast<size_t>(*mesh)];
    }
    if (unknownMeshes.insert(name).second)
        std::cerr << "crownmarch: there is no mesh named \"" << name << "\"; renderers using it are not drawn\n";
    return nullptr;
}

// Bits 0 to 21 hold the batch, 22 to 45 the reversed depth, 46 to 61 the sorting order and 62 the
// blended mark, so order outranks depth and depth outranks batching. Reversing puts far things
// first: depth 10 is slab 500 and depth 5 is slab 250, and taking away 500 leaves the smaller key.
// Things behind the eye count as depth 0, and sorting orders are held to -32768 to 32767.
uint64_t GlRenderer::Impl::blendedKey(int sortingOrder, const Mat4& m, uint32_t batch) const {
    float depth = dot(column(m, 3) - eye, forward);
    uint32_t slab =
        depth <= 0 ? 0 : static_cast<uint32_t>(std::min(depth / depthSlab, static_cast<float>(deepestSlab)));
    uint64_t order = static_cast<uint64_t>(std::clamp(sortingOrder + 32768, 0, 65535));
    return blendedBit | (order << 46) | (static_cast<uint64_t>(deepestSlab - slab) << 22) | batch;
}

// Collects one entity and then its children, which get its matrix as their parent. The class test
// is exact, so a component of a derived class matches no branch. The caller checks whether the
// entity itself is active, and an inactive child takes its whole subtree out of the walk.
void GlRenderer::Impl::visit(const Entity& e, const Mat4& parent) {
    const Mat4 m = parent * Mat4::trs(e.localPosition(), e.localRotation(), e.localScale());
    for (const auto& c : e.components()) {
        if (c->isDestroyed() || !c->enabled()) continue;
        const ComponentClass* cls = &c->componentClass();
        if (cls == meshClass)
            addMesh(static_cast<const MeshRenderer&>(*c), m);
        else if (cls == skinnedClass)
            addSkinned(static_cast<const SkinnedMeshRenderer&>(*c), m);
        else if (cls == textClass)
            addText(static_cast<const TextMesh&>(*c), m);
        else if (cls == particleClass)
            addParticles(static_cast<const ParticleEffect&>(*c), m);
        else if (cls == spotClass)
            addSpot(static_cast<const SpotLight&>(*c), m);
        else if (cls == sunClass && !sun)
            sun = static_cast<const DirectionalLight*>(c.get());
        else if (cls == cameraClass && !targetPass)
            if (const auto& camera = static_cast<const Camera&>(*c); !camera.targetTexture.empty())
                foundCameras.emplace_back(&camera);
    }
    for (const Entity* child : e.children())
        if (!child->isDestroyed() && child->activeSelf()) visit(*child, m);
}

void GlRenderer::Impl::addMesh(const MeshRenderer& r, const Mat4& m) {
    const Material& mat = r.material;
    if (!r.visible || mat.color.a <= 0) return;
    BuiltInMesh which{};
    if (!meshFor(r.mesh, which)) return;
    uint32_t slot = textureSlot(mat.texture);
    AlphaKind alpha = slots[slot].alpha;
    uint32_t batch = batchOf(DrawMode::Lit, which, slot);
    // Either the tint or the texture can make a mesh see-through. A cutout texture with a solid
    // tint stays opaque and has its holes cut in the shader.
    bool blended = mat.color.a < 1 || alpha == AlphaKind::Blended;
    Instance& inst = meshInstances.emplace_back();
    setRows(inst, m);
    setLook(inst, mat.color, mat.textureOffset.x, mat.textureOffset.y, mat.textureScale.x, mat.textureScale.y);
    // An opaque key carries no depth: things sort by batch to share draw calls, and the depth
    // buffer settles what is in front.
    uint64_t key = blended ? blendedKey(r.sortingOrder, m, batch) : batch | (r.castShadows ? 0 : castsNoShadowBit);
    items.push_back({key, static_cast<uint32_t>(meshInstances.size() - 1), ItemKind::Mesh});
    ++stats.meshes;
}

void GlRenderer::Impl::addSkinned(const SkinnedMeshRenderer& r, const Mat4& m) {
    if (!r.visible || r.material.color.a <= 0) return;
    const SkinnedDrawing::Bounds* bounds = skinned.bounds(r.model);
    if (!bounds) return;
    // Culled when the sphere that holds the model (times its scale) is out of view.
    const Vec3 middle = m.transformPoint(bounds->middle);
    // The largest axis scale keeps the sphere around a model stretched unevenly: scales 1, 3 and 1
    // with a radius of 2 give a reach of 6.
    const float scale = std::max({column(m, 0).length(), column(m, 1).length(), column(m, 2).length()});
    const float reach = bounds->radius * scale;
    // Normals point into the view, so a sphere is wholly outside once its middle lies more than
    // its reach behind one plane. Near the corners of the view a hidden sphere can still pass,
    // which costs a draw but loses nothing visible.
    for (const Vec4Plane& p : frustum)
        if (dot(p.normal, middle) + p.d < -reach) return;
    if (targetPass) {
        // In a render texture (a minimap) a model a few texels big is a box of its colour: the crowd shows without
        // skinning every soldier again.
        const float depth = std::max(dot(middle - eye, forward), 1e-3f);
        // For a perspective camera a texel covers more world the farther away it is. At 0.01 per
        // unit and depth 50 it spans 0.5, so a model under 12 * 0.5 = 6 units becomes a marker.
        // The floor on depth keeps the size above zero for a model around or behind the eye.
        const float texel = targetTexel * (targetOrthographic ? 1 : depth);
        const Vec3 size = bounds->high - bounds->low;
        if (std::max({size.x, size.y, size.z}) * scale < markerBelowTexels * texel) {
            // The entity's matrix scales the box again, so the least size is given in the model's
            // own space: 3 texels of 0.5 at scale 2 ask for 0.75.
            addMarker(*bounds, r.material.color, m, scale > 0 ? markerLeastTexels * texel / scale : 0);
            return;
        }
    }
    if (skinned.add(r, m)) ++stats.skinned;
}

void GlRenderer::Impl::addMarker(const SkinnedDrawing::Bounds& b, Color color, const Mat4& m, float least) {
    const Vec3 size = b.high - b.low;
    const Vec3 shown{std::max(size.x, least), std::max(size.y, least), std::max(size.z, least)};
    // The box is centred on the model's bounds in its own space first, and then carried along by
    // the entity's matrix.
    const Mat4 place = m * Mat4::trs((b.low + b.high) * 0.5f, Quat::identity(), shown);
    Instance& inst = meshInstances.emplace_back();
    setRows(inst, place);
    // Alpha is set to 1 because the key below is an opaque one, even for a model with a
    // half-transparent colour.
    setLook(inst, {color.r, color.g, color.b, 1}, 0, 0, 1, 1);
    items.push_back({batchOf(DrawMode::Lit, BuiltInMesh::Box, whiteSlot),
                     static_cast<uint32_t>(meshInstances.size() - 1), ItemKind::Mesh});
    ++stats.markers;
}

void GlRenderer::Impl::addText(const TextMesh& t, const Mat4& m) {
    if (targetPass) return;
    if (!t.visible || t.text.empty() || t.color.a <= 0) return;
    texts.push_back({&t, m});
    // A text takes part in sorting as a whole, by the depth of its origin; its glyphs are made
    // later in appendText.
    items.push_back({blendedKey(textSortingOrder, m, batchOf(DrawMode::Text, BuiltInMesh::Quad, glyphSlot)),
                     static_cast<uint32_t>(texts.size() - 1), ItemKind::Text});
    ++stats.texts;
}

void GlRenderer::Impl::addParticles(const ParticleEffect& p, const Mat4& m) {
    if (targetPass) return;
    // The mean of the x and z scale, leaving y out: scales 2, 9 and 4 give 3.
    float scale = (column(m, 0).length() + column(m, 2).length()) * 0.5f;
    const std::vector<Particle>& live = particles.step(p, column(m, 3), scale, frameSeconds);
    if (live.empty()) return;
    particleItems.push_back({&live, &particleLook(p.effect), p.color});
    // All particles of an effect sort at the depth of the effect's origin, so one effect is drawn
    // as a block.
    items.push_back({blendedKey(0, m, batchOf(DrawMode::Unlit, BuiltInMesh::Quad, particleSlot)),
                     static_cast<uint32_t>(particleItems.size() - 1), ItemKind::Particles});
}

void GlRenderer::Impl::addSpot(const SpotLight& s, const Mat4& m) {
    // Lights are taken in the order of the walk until the array is full. One without strength or
    // range takes no place, which also keeps the shader from dividing by a range of 0.
    if (spotCount >= mostSpotLights || s.intensity <= 0 || s.range <= 0) return;
    Vec3 p = column(m, 3);
    Vec3 d = column(m, 2).normalized();
    // The clamp holds the half angle below 90 degrees and keeps the outer and inner cosines apart,
    // as the shader fades between the two.
    float halfAngle = std::clamp(s.spotAngle, 1.0f, 179.0f) * 0.5f * degToRad;
    float* out = &spots[static_cast<size_t>(spotCount) * 12];
    // Laid out as the shader's three vectors: place and range, aim and outer cosine, colour and
    // inner cosine.
    const float values[12] = {p.x,
                              p.y,
                              p.z,
                              s.range,
                              d.x,
                              d.y,
                              d.z,
                              std::cos(halfAngle),
                              s.color.r * s.intensity,
                              s.color.g * s.intensity,
                              s.color.b * s.intensity,
                              std::cos(halfAngle * spotInnerShare)};
    std::copy(std::begin(values), std::end(values), out);
    ++spotCount;
}

void GlRenderer::Impl::appendText(const TextItem& item) {
    const TextMesh& t = *item.text;
    const float em = static_cast<float>(t.fontSize) * t.characterSize * textEmPerPoint;
    // Written this way round so that a size that is not a number stops here too.
    if (!(em > 0)) return;
    // World units for one atlas pixel; the layout below runs in atlas pixels and is scaled at the
    // end.
    const float unit = em / static_cast<float>(atlas->pixelSize());
    breakLines(*atlas, t.text, 0, lines);

    const float align = t.alignment == "left" ? 0.0f : t.alignment == "right" ? 1.0f : 0.5f;
    const float capHeight = static_cast<float>(atlas->capHeight());
    const float lineSkip = static_cast<float>(atlas->lineSkip());
    // Pixels measured down from the block's top edge: the first line's capitals start there.
    const float blockHeight = static_cast<float>(lines.size() - 1) * lineSkip + capHeight;
    const Vec3 xAxis = column(item.matrix, 0), yAxis = column(item.matrix, 1), zAxis = column(item.matrix, 2);
    const Vec3 origin = column(item.matrix, 3);
    const float atlasW = static_cast<float>(GlyphAtlas::width), atlasH = static_cast<float>(GlyphAtlas::height);

    for (size_t l = 0; l < lines.size(); ++l) {
        const float baseline = capHeight + static_cast<float>(l) * lineSkip;
        // Shifts the line about the origin: 0 starts it there, 0.5 centres it and 1 ends it there.
        float penX = -static_cast<float>(lines[l].width) * align;
        const std::string_view text = std::string_view(t.text).substr(lines[l].begin, lines[l].end - lines[l].begin);
        for (size_t i = 0; i < text.size();) {
            // Moves i past the character it read, which is why the loop has no step of its own.
            char32_t cp = nextCodePoint(text, i);
            if (cp == U'\r') continue;
            const Glyph& g = atlas->glyph(cp);
            if (g.drawn) {
                float cellTop = baseline - static_cast<float>(atlas->ascent()) + static_cast<float>(g.top);
                float w = static_cast<float>(g.width), h = static_cast<float>(g.height);
                float cx = (penX + static_cast<float>(g.left) + w * 0.5f) * unit;
                // Atlas pixels count downwards and yAxis points up, hence the subtractions. cx and
                // cy give the middle of the cell, as the quad is centred on its own origin.
                float cy = (blockHeight * 0.5f - cellTop - h * 0.5f) * unit;
                Instance& inst = uploads.emplace_back();
                setAxes(inst, xAxis * (w * unit), yAxis * (h * unit), zAxis, origin + xAxis * cx + yAxis * cy);
                // v is measured from the bottom of the atlas because the shader flips it. A glyph
                // at row 64, 32 high, in an atlas of 1024 rows gets 1 - 96 / 1024 = 0.90625, which
                // the shader turns back into row 96, the glyph's lower edge.
                setLook(inst, t.color, static_cast<float>(g.x) / atlasW, 1 - (static_cast<float>(g.y) + h) / atlasH,
                        w / atlasW, h / atlasH);
                ++stats.glyphs;
            }
            // Outside the test above, so that a glyph with nothing to draw, such as a space, still
            // takes up its width.
            penX += static_cast<float>(g.advance);
        }
    }
}

void GlRenderer::Impl::appendParticles(const ParticleItem& item) {
    for (const Particle& p : *item.particles) {
        float a = ParticleSystem::opacity(p, *item.look) * item.color.a;
        if (a < softAlphaCutoff) continue;
        float s = ParticleSystem::size(p);
        Instance& inst = uploads.emplace_back();
        // Spanned by the camera's right and up axes, so the quad faces the viewer whichever way
        // the effect is turned.
        setAxes(inst, cameraRight * s, cameraUp * s, forward * s, p.position);
        const Tint t = ParticleSystem::tint(p, *item.look);
        setLook(inst, {item.color.r * t.r, item.color.g * t.g, item.color.b * t.b, a}, 0, 0, 1, 1);
        ++stats.particles;
    }
}

// Sorts the pass's items and expands them into uploads, starting a new draw call wherever batch,
// blending or shadow casting changes.
void GlRenderer::Impl::buildDraws() {
    // The index settles the last ties. std::sort may reorder equal items, and without it
    // overlapping things in one slab could trade places from frame to frame.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.key != b.key) return a.key < b.key;
        if (a.kind != b.kind) return a.kind < b.kind;
        return a.index < b.index;
    });
    for (const Item& item : items) {
        const uint32_t batch = static_cast<uint32_t>(item.key & 0x3FFFFF);
        const bool blended = (item.key & blendedBit) != 0;
        // On a blended key bit 61 is the top bit of the sorting order, so it can be read as the
        // shadow mark on opaque keys only.
        const bool casts = blended || (item.key & castsNoShadowBit) == 0;
        const auto first = static_cast<uint32_t>(uploads.size());
        switch (item.kind) {
            case ItemKind::Mesh:
                uploads.push_back(meshInstances[item.index]);
                break;
            case ItemKind::Text:
                appendText(texts[item.index]);
                break;
            case ItemKind::Particles:
                appendParticles(particleItems[item.index]);
                break;
        }
        const auto added = static_cast<uint32_t>(uploads.size()) - first;
        // Text of blanks or fully faded particles can add nothing, and must not open a draw call
        // without instances.
        if (added == 0) continue;
        if (draws.empty() || draws.back().batch != batch || draws.back().blended != blended ||
            draws.back().casts != casts)
            draws.push_back({batch, blended, first, 0, casts});
        // The instances were appended just now, so they follow the draw's earlier ones and its
        // range has no gaps.
        draws.back().count += added;
    }
}

// ---- The interface ---------------------------------------------------------------------------------------

void GlRenderer::Impl::buildInterface(const UiDrawList& list, const Camera* camera, Screen screen) {
    const Mat4 viewProjection = camera ? camera->projectionMatrix() * camera->viewMatrix() : Mat4{};
    for (const UiDrawItem& item : list.items) {
        if (item.layer >= list.layers.size()) continue;
        const UiDrawLayer& layer = list.layers[item.layer];
        // A world panel needs a camera to be seen through.
        if (layer.worldSpace && !camera) continue;
        const Mat4 place = layer.worldSpace ? layer.toWorld : Mat4{};

        InterfaceDraw d;
        d.worldLayer = layer.worldSpace;
        d.clipped = item.clipped;
        d.first = static_cast<uint32_t>(uploads.size());
        if (item.kind == UiDrawKind::text) {
            d.batch = batchOf(DrawMode::Text, BuiltInMesh::Quad, item.bold ? glyphSlot : regularGlyphSlot);
            appendInterfaceText(item, place, !layer.worldSpace);
        } else {
            d.batch = batchOf(DrawMode::Unlit, BuiltInMesh::Quad, textureSlot(item.texture, true));
            if (item.radialFill < 1) {
                // Down, right, up and left as angles around the rectangle's middle. A fill of 0.25
                // from origin 2, clockwise, shows the quarter between up and right.
                static constexpr float startAngle[] = {-pi / 2, 0, pi / 2, pi};
                d.radial[0] = std::max(0.0f, item.radialFill);
                d.radial[1] = startAngle[std::clamp(static_cast<int>(item.radialOrigin), 0, 3)];
                d.radial[2] = item.radialClockwise ? -1.0f : 1.0f;
            }
            appendInterfaceRect(item, place);
        }
        d.count = static_cast<uint32_t>(uploads.size()) - d.first;
        if (d.count == 0) continue;
        if (item.clipped) {
            ScreenRect c = item.clip;
            if (layer.worldSpace) {
                // The panel's clip box as the camera sees it: the screen box around its corners.
                float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
                for (Vec2 corner : {c.min(), c.max(), Vec2{c.x, c.yMax()}, Vec2{c.xMax(), c.y}}) {
                    Vec3 ndc = (viewProjection * place).transformHomogeneous({corner.x, corner.y, 0});
                    float px = (ndc.x + 1) * 0.5f * static_cast<float>(screen.width);
                    float py = (ndc.y + 1) * 0.5f * static_cast<float>(screen.height);
                    x0 = std::min(x0, px), y0 = std::min(y0, py), x1 = std::max(x1, px), y1 = std::max(y1, py);
                }
                c = ScreenRect::fromCorners({x0, y0}, {x1, y1});
            }
            // Rounded outwards so that partly covered pixels stay: x from 10.3 to 20.2 gives a box
            // at 10 that is 11 wide. The sizes are held at 0 or more because OpenGL refuses a
            // negative scissor size.
            d.clip[0] = static_cast<int>(std::floor(c.x));
            d.clip[1] = static_cast<int>(std::floor(c.y));
            d.clip[2] = std::max(0, static_cast<int>(std::ceil(c.xMax())) - d.clip[0]);
            d.clip[3] = std::max(0, static_cast<int>(std::ceil(c.yMax())) - d.clip[1]);
        }
        if (!interfaceDraws.empty()) {
            InterfaceDraw& last = interfaceDraws.back();
            // Only the draw just before can take the item in, since interface items must keep
            // their order. The radial values hold for a whole call, so pies stay on their own.
            const bool alike = last.worldLayer == d.worldLayer && last.batch == d.batch && last.clipped == d.clipped &&
                               (!d.clipped || std::equal(std::begin(d.clip), std::end(d.clip), last.clip)) &&
                               last.radial[0] >= 1 && d.radial[0] >= 1 && last.first + last.count == d.first;
            if (alike) {
                last.count += d.count;
                continue;
            }
        }
        interfaceDraws.push_back(d);
    }
}

void GlRenderer::Impl::appendInterfaceRect(const UiDrawItem& item, const Mat4& place) {
    const ScreenRect& r = item.rect;
    if (r.empty() || item.color.a <= 0) return;
    const Vec3 x = column(place, 0), y = column(place, 1), z = column(place, 2);
    const Vec2 c = r.center();
    Instance& inst = uploads.emplace_back();
    // Scales the centred quad to the rectangle and moves it to the rectangle's middle along the
    // layer's axes.
    setAxes(inst, x * r.width, y * r.height, z, column(place, 3) + x * c.x + y * c.y);
    setLook(inst, item.color, item.uvMin.x, item.uvMin.y, item.uvMax.x - item.uvMin.x, item.uvMax.y - item.uvMin.y);
}

void GlRenderer::Impl::appendInterfaceText(const UiDrawItem& item, const Mat4& place, bool screenLayer) {
    if (item.text.empty() || item.fontSize <= 0 || item.color.a <= 0) return;
    GlyphAtlas& font = item.bold ? *atlas : *regularAtlas;
    const float unit = item.fontSize / static_cast<float>(font.pixelSize());
    const ScreenRect& r = item.rect;
    // The wrap width goes in as atlas pixels, the measure the line widths come back in: 200 at a
    // unit of 0.25 is 800. Zero means no wrapping.
    breakLines(font, item.text, item.wrap && r.width > 0 ? r.width / unit : 0, lines);

    const int align = static_cast<int>(item.alignment);
    // The alignment number runs through a grid of three by three: 5 gives 5 % 3 = 2, right, and 5
    // / 3 = 1, middle.
    const float across = static_cast<float>(align % 3) * 0.5f;  // 0 left, 0.5 centre, 1 right
    const int row = align / 3;                                  // 0 upper, 1 middle, 2 lower
    const float lineHeight = static_cast<float>(font.lineSkip()) * unit;
    const float blockHeight = lineHeight * static_cast<float>(lines.size());
    // y points up, so the block hangs down from top. Text taller than its rectangle overflows at
    // the bottom when upper, at both ends when middle and at the top when lower.
    float top = row == 0 ? r.yMax() : row == 1 ? r.center().y + blockHeight * 0.5f : r.y + blockHeight;

    const Vec3 x = column(place, 0), y = column(place, 1), z = column(place, 2), origin = column(place, 3);
    const float atlasW = static_cast<float>(GlyphAtlas::width), atlasH = static_cast<float>(GlyphAtlas::height);
    for (const TextLine& line : lines) {
        float left = r.x + (r.width - static_cast<float>(line.width) * unit) * across;
        float lineTop = top;
        // Whole pixels keep small screen text sharp.
        if (screenLayer) {
            left = std::round(left);
            lineTop = std::round(lineTop);
        }
        float pen = 0;
        const std::string_view text = item.text.substr(line.begin, line.end - line.begin);
        for (size_t i = 0; i < text.size();) {
            char32_t cp = nextCodePoint(text, i);
            if (cp == U'\r') continue;
            const Glyph& g = font.glyph(cp);
            if (g.drawn) {
                const float w = static_cast<float>(g.width) * unit, h = static_cast<float>(g.height) * unit;
                const float cx = left + (pen + static_cast<float>(g.left)) * unit + w * 0.5f;
                const float cy = lineTop - static_cast<float>(g.top) * unit - h * 0.5f;
                Instance& inst = uploads.emplace_back();
                setAxes(inst, x * w, y * h, z, origin + x * cx + y * cy);
                setLook(inst, item.color, static_cast<float>(g.x) / atlasW,
                        1 - (static_cast<float>(g.y) + static_cast<float>(g.height)) / atlasH,
                        static_cast<float>(g.width) / atlasW, static_cast<float>(g.height) / atlasH);
                ++stats.glyphs;
            }
            pen += static_cast<float>(g.advance);
        }
        top -= lineHeight;
    }
}

// ---- Submitting ------------------------------------------------------------------------------------------

void GlRenderer::Impl::refreshGlyphTextures() {
    for (auto [font, slot] : {std::pair{atlas.get(), glyphSlot}, std::pair{regularAtlas.get(), regularGlyphSlot}}) {
        if (!font->takeChanged()) continue;
        gl::BindTexture(GL_TEXTURE_2D, slots[slot].id);
        storeWithMipLevels(GL_RG8, GL_RG, font->pixels().data(), GlyphAtlas::width, GlyphAtlas::height, 2, true);
    }
}

void GlRenderer::Impl::uploadInstances() {
    gl::BindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // Grows at least twofold, so a slowly growing scene does not resize each frame: from 1024,
    // 1500 instances give 2048 and 5000 give 5000.
    if (uploads.size() > instanceCapacity) {
        instanceCapacity = std::max(uploads.size(), instanceCapacity * 2);
        instanceCapacity = std::max<size_t>(instanceCapacity, 1024);
    }
    // A fresh store each frame lets the driver keep drawing from last frame's while this one fills.
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity * sizeof(Instance)), nullptr,
                   GL_STREAM_DRAW);
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(uploads.size() * sizeof(Instance)), uploads.data());
}

void GlRenderer::Impl::drawBatch(BuiltInMesh which, uint32_t first, uint32_t count) {
    const GpuMesh& mesh = meshes[static_cast<size_t>(which)];
    gl::BindVertexArray(mesh.vao);
    for (GLuint r = 0; r < 5; ++r)
        gl::VertexAttribPointer(3 + r, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                reinterpret_cast<const void*>(first * sizeof(Instance) + r * 16));
    gl::DrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(count));
    ++stats.drawCalls;
}

// Sets values on the program in use, so which must hold that program's locations. The eye, forward
// and spots are those left by setView and the walk.
void GlRenderer::Impl::setSceneUniforms(const Uniforms& which, const Camera& camera, const Mat4& viewProjection) {
    gl::UniformMatrix4fv(which.viewProjection, 1, GL_FALSE, &viewProjection.m[0][0]);
    gl::Uniform3f(which.eye, eye.x, eye.y, eye.z);
    gl::Uniform3f(which.forward, forward.x, forward.y, forward.z);
    gl::Uniform1i(which.orthographic, camera.orthographic ? 1 : 0);
    gl::Uniform1i(which.spotCount, spotCount);
    if (spotCount > 0) gl::Uniform4fv(which.spots, spotCount * 3, spots.data());
    gl::Uniform1f(which.edge, 1);
}

void GlRenderer::Impl::submitScene(const Camera& camera, bool flipped) {
    Mat4 viewProjection = camera.projectionMatrix() * camera.viewMatrix();
    // Negating clip y stores the picture's top row first, as in a loaded image, so the flip in the
    // vertex shader suits both. It also reverses the winding of triangles, which has no effect
    // with face culling off.
    if (flipped)
        for (auto& col : viewProjection.m) col[1] = -col[1];
    gl::Enable(GL_DEPTH_TEST);
    if (skinned.instanceCount() > 0) {
        // Opaque, so first: they fill the depth buffer that blended things are tested against.
        gl::UseProgram(skinned.program());
        setSceneUniforms(skinnedU, camera, viewProjection);
        gl::Disable(GL_BLEND);
        gl::DepthMask(GL_TRUE);
        gl::BindTexture(GL_TEXTURE_2D, slots[whiteSlot].id);
        stats.drawCalls += skinned.submit(boneWeights);
        // Back to the program and buffer the draws below rely on: the uniforms in u belong to this
        // program, and drawBatch points into this buffer.
        gl::UseProgram(program);
        gl::BindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    }
    setSceneUniforms(u, camera, viewProjection);

    // Starting values that no draw can have, so the first draw sets every state. After that a
    // state is set only when it changes, which sorting by batch keeps rare.
    int blending = -1;
    int mode = -1;
    float cutoff = -1;
    uint32_t texture = UINT32_MAX;
    for (const DrawCall& d : draws) {
        if (blending != static_cast<int>(d.blended)) {
            blending = d.blended;
            if (d.blended) {
                gl::Enable(GL_BLEND);
                // Blended things are tested against depth but do not write it, so overlapping ones
                // do not cut pieces out of each other.
                gl::DepthMask(GL_FALSE);
            } else {
                gl::Disable(GL_BLEND);
                gl::DepthMask(GL_TRUE);
            }
        }
        const uint32_t slot = slotOf(d.batch);
        if (texture != slot) {
            texture = slot;
            gl::BindTexture(GL_TEXTURE_2D, slots[slot].id);
        }
        const auto drawMode = static_cast<int>(modeOf(d.batch));
        if (mode != drawMode) {
            mode = drawMode;
            gl::Uniform1i(u.mode, mode);
        }
        // Opaque draws of textures with holes cut them; blended draws only drop what cannot be seen.
        float wantCutoff = !d.blended && slots[slot].alpha == AlphaKind::Cutout ? hardAlphaCutoff : softAlphaCutoff;
        if (cutoff != wantCutoff) {
            cutoff = wantCutoff;
            gl::Uniform1f(u.alphaCutoff, cutoff);
        }
        drawBatch(meshOf(d.batch), d.first, d.count);
    }
}

void GlRenderer::Impl::submitInterface(const Camera* camera, Screen screen) {
    if (interfaceDraws.empty()) return;
    const Mat4 sceneProjection = camera ? camera->projectionMatrix() * camera->viewMatrix() : Mat4{};
    const Mat4 screenProjection = pixelProjection(screen);
    // Holds for the whole interface: items blend in list order and leave depth alone, so a later
    // screen item covers an earlier one.
    gl::Enable(GL_BLEND);
    gl::DepthMask(GL_FALSE);
    gl::Uniform1f(u.alphaCutoff, softAlphaCutoff);
    gl::Uniform1i(u.spotCount, 0);
    int worldLayer = -1;
    for (const InterfaceDraw& d : interfaceDraws) {
        if (worldLayer != static_cast<int>(d.worldLayer)) {
            worldLayer = d.worldLayer;
            // World panels hide behind what stands in front of them; screen layers lie over everything.
            if (d.worldLayer)
                gl::Enable(GL_DEPTH_TEST);
            else
                gl::Disable(GL_DEPTH_TEST);
            const Mat4& p = d.worldLayer ? sceneProjection : screenProjection;
            gl::UniformMatrix4fv(u.viewProjection, 1, GL_FALSE, &p.m[0][0]);
        }
        if (d.clipped) {
            gl::Enable(GL_SCISSOR_TEST);
            gl::Scissor(d.clip[0], d.clip[1], d.clip[2], d.clip[3]);
        } else {
            gl::Disable(GL_SCISSOR_TEST);
        }
        gl::Uniform3f(u.radial, d.radial[0], d.radial[1], d.radial[2]);
        gl::Uniform1f(u.edge, d.edge);
        gl::Uniform1i(u.mode, static_cast<int>(modeOf(d.batch)));
        gl::BindTexture(GL_TEXTURE_2D, slots[slotOf(d.batch)].id);
        drawBatch(meshOf(d.batch), d.first, d.count);
    }
    // A scissor box left on would also limit the next Clear, and a leftover pie would cut into the
    // next scene's meshes.
    gl::Disable(GL_SCISSOR_TEST);
    gl::Uniform3f(u.radial, noRadial[0], noRadial[1], noRadial[2]);
}

// Must run before the walk, since sort depths, culling, particle quads and particle steps read
// what it stores.
void GlRenderer::Impl::setView(const Camera& camera, float deltaTime) {
    const Entity& view = camera.entity();
    eye = view.position();
    const Quat turn = view.rotation();
    forward = turn * Vec3::forward();
    cameraRight = turn * Vec3::right();
    cameraUp = turn * Vec3::up();
    frameSeconds = deltaTime;
    frustum = viewPlanes(camera.projectionMatrix() * camera.viewMatrix());
}

// Empties what a pass collects while the vectors keep their memory. The render textures and the
// screen fill the same lists, so each starts with this call. The two camera lists are left alone,
// as drawTargets is going through one of them.
void GlRenderer::Impl::clearPass() {
    items.clear();
    meshInstances.clear();
    texts.clear();
    particleItems.clear();
    uploads.clear();
    draws.clear();
    interfaceDraws.clear();
    spotCount = 0;
    sun = nullptr;
    skinned.beginFrame();
}

// Starts at the active entities without a parent; visit reaches the others from there, so each is
// met once.
void GlRenderer::Impl::walkScene(World& world) {
    const Mat4 identity;
    for (const auto& e : world.allEntities())
        if (!e->parent() && !e->isDestroyed() && e->activeSelf()) visit(*e, identity);
}

// Finds a camera's render texture by name, creates it on first use and gives it new storage when
// its size changes. Cameras naming the same texture share one target. The result points into
// targets, so it must not be kept past the next call, which may move the vector.
RenderTarget* GlRenderer::Impl::targetFor(const Camera& camera) {
    const int w = std::clamp(static_cast<int>(camera.targetSize.x), 1, Camera::maxTargetPixels);
    const int h = std::clamp(static_cast<int>(camera.targetSize.y), 1, Camera::maxTargetPixels);
    auto it = std::find_if(targets.begin(), targets.end(),
                           [&](const RenderTarget& t) { return t.name == camera.targetTexture; });
    if (it == targets.end()) {
        if (slots.size() > 0xFFFF) return nullptr;
        RenderTarget& t = targets.emplace_back();
        t.name = camera.targetTexture;
        GpuTexture colour;
        gl::GenTextures(1, &colour.id);
        slots.push_back(colour);
        t.slot = static_cast<uint32_t>(slots.size() - 1);
        gl::GenFramebuffers(1, &t.framebuffer);
        gl::GenRenderbuffers(1, &t.depth);
        // The name now finds the render texture, even where it was looked up before and found nothing.
        slotByName.insert_or_assign(t.name, t.slot);
        lastTextureValid = false;
        it = targets.end() - 1;
    }
    RenderTarget& t = *it;
    if (t.width != w || t.height != h) {
        t.width = w;
        t.height = h;
        gl::BindTexture(GL_TEXTURE_2D, slots[t.slot].id);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // There is a single level here. The default minifying filter wants mip levels, and without
        // them the texture would be incomplete and could not be sampled.
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl::BindRenderbuffer(GL_RENDERBUFFER, t.depth);
        // Zero samples make an ordinary depth buffer, matching the colour texture beside it.
        gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, 0, GL_DEPTH_COMPONENT24, w, h);
        gl::BindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
        gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, slots[t.slot].id, 0);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            std::cerr << "crownmarch: the render texture " << t.name << " (" << w << "x" << h
                      << ") cannot be drawn into; it stays blank\n";
            gl::DeleteFramebuffers(1, &t.framebuffer);
            t.framebuffer = 0;
        }
        t.drawn = false;
    }
    return t.framebuffer ? &t : nullptr;
}

// Works on the cameras found by the previous frame's walk, so a new camera's picture starts one
// frame late. In return the textures are finished before the screen's pass samples them.
void GlRenderer::Impl::drawTargets(World& world) {
    GLint screenFramebuffer = -1;
    for (const Ref<const Camera>& ref : targetCameras) {
        const Camera* camera = ref.get();
        // A camera switched off or hidden since the walk that found it draws nothing.
        if (!camera || camera->isDestroyed() || !camera->enabled() || camera->entity().isDestroyed() ||
            !camera->entity().activeInHierarchy() || camera->targetTexture.empty())
            continue;
        // Remembers what is bound instead of assuming framebuffer 0, and asks only when there is a
        // camera to draw. The value stays -1 when nothing was touched, which skips the restore at
        // the end.
        if (screenFramebuffer < 0) gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &screenFramebuffer);
        RenderTarget* target = targetFor(*camera);
        if (!target) continue;
        const auto every = static_cast<uint64_t>(std::max(1, camera->targetInterval));
        // An interval of 3 redraws on frames whose count divides by 3; in between, the texture
        // keeps its last picture.
        if (target->drawn && world.time.frameCount % every != 0) continue;
        clearPass();
        // Switches the walk to its reduced form and must be off again before the screen's pass,
        // which would otherwise lose its text and particles.
        targetPass = true;
        setView(*camera, world.time.deltaTime);
        targetOrthographic = camera->orthographic;
        // The world height in view divided by the rows of the texture: an orthographicSize of 32
        // on 128 rows gives 64 / 128 = 0.5. A perspective camera gets the height at depth 1, which
        // addSkinned multiplies by the model's depth.
        targetTexel =
            2 * (camera->orthographic ? camera->orthographicSize : std::tan(camera->fieldOfView * degToRad * 0.5f)) /
            static_cast<float>(target->height);
        walkScene(world);
        buildDraws();
        targetPass = false;
        gl::BindFramebuffer(GL_FRAMEBUFFER, target->framebuffer);
        gl::Viewport(0, 0, target->width, target->height);
        // Clear obeys the depth mask, so depth would not be cleared while writing is off.
        gl::DepthMask(GL_TRUE);
        const Color sky = camera->backgroundColor;
        gl::ClearColor(sky.r, sky.g, sky.b, 1);
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (!uploads.empty() || skinned.instanceCount() > 0) {
            uploadInstances();
            gl::UseProgram(program);
            gl::ActiveTexture(GL_TEXTURE0);
            gl::DepthFunc(GL_LEQUAL);
            gl::Disable(GL_CULL_FACE);
            gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            // Render textures take the sun's light without shadow maps. applySun moves between
            // programs, so the main one is chosen again after it.
            applySun(false);
            gl::UseProgram(program);
            submitScene(*camera, true);
            gl::BindVertexArray(0);
            gl::DepthMask(GL_TRUE);
            gl::Disable(GL_BLEND);
        }
        target->drawn = true;
        ++stats.targets;
    }
    if (screenFramebuffer >= 0) gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screenFramebuffer));
}

void GlRenderer::Impl::draw(World& world) {
    applyGraphics(world.graphics());
    // Reset before the render textures, so that counters such as drawCalls and skinned cover those
    // passes too.
    stats = {};
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    if (!targetCameras.empty()) drawTargets(world);
    const auto targetsDone = Clock::now();

    clearPass();
    foundCameras.clear();
    Camera* camera = world.mainCamera();
    if (camera) {
        setView(*camera, world.time.deltaTime);
        walkScene(world);
        particles.sweep();
        buildDraws();
    }
    // What this walk found is drawn by the next frame's drawTargets. Without a main camera there
    // is no walk, so the list becomes empty and no render texture is redrawn next time.
    std::swap(targetCameras, foundCameras);
    // Comes after buildDraws, so the interface's instances follow the scene's in uploads and one
    // upload serves both. The overlay is added last and so drawn last.
    buildInterface(world.ui().drawList(), camera, world.screen);
    if (overlay)
        if (const UiDrawList* over = overlay(world)) buildInterface(*over, camera, world.screen);
    const auto prepared = Clock::now();

    gl::Viewport(0, 0, world.screen.width, world.screen.height);
    gl::DepthMask(GL_TRUE);
    const Color sky = camera ? camera->backgroundColor : Color::black();
    gl::ClearColor(sky.r, sky.g, sky.b, 1);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    refreshGlyphTextures();
    if (!uploads.empty() || skinned.instanceCount() > 0) {
        uploadInstances();
        gl::UseProgram(program);
        gl::ActiveTexture(GL_TEXTURE0);
        gl::DepthFunc(GL_LEQUAL);
        gl::Disable(GL_CULL_FACE);
        gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        if (camera) drawSunShadows(world, *camera);
        if (camera) submitScene(*camera);
        submitInterface(camera, world.screen);
        gl::BindVertexArray(0);
        gl::DepthMask(GL_TRUE);
        gl::Disable(GL_BLEND);
    }
    // Covers the screen's pass alone, as clearPass emptied uploads after the render textures.
    stats.instances = static_cast<int>(uploads.size());
    stats.targetMs = std::chrono::duration<double, std::milli>(targetsDone - started).count();
    stats.prepareMs = std::chrono::duration<double, std::milli>(prepared - targetsDone).count();
    // The time taken to issue the commands; OpenGL may carry them out later.
    stats.submitMs = std::chrono::duration<double, std::milli>(Clock::now() - prepared).count();
}

// ---- The sun and its shadows ------------------------------------------------------------------------------

// The maps are drawn after the frame's instances are uploaded and before the camera's pass, which reads them.
void GlRenderer::Impl::drawSunShadows(const World& world, const Camera& camera) {
    shadows.beginFrame();
    // The boxes go in before plan is asked for the number of cascades. With none, the casters are
    // skipped altogether.
    if (sun) addShadowBounds();
    const int cascades = shadows.plan(world.graphics().current(), sun, camera);
    if (cascades > 0) {
        shadows.draw([&](int cascade, const Mat4& lightViewProjection) {
            if (skinned.instanceCount() > 0) {
                gl::UseProgram(skinned.casterProgram());
                gl::UniformMatrix4fv(skinned.casterViewProjection(), 1, GL_FALSE, &lightViewProjection.m[0][0]);
                gl::BindTexture(GL_TEXTURE_2D, slots[whiteSlot].id);
                stats.drawCalls += skinned.submitCasters(
                    boneWeights, [&](Vec3 centre, float radius) { return shadows.shades(cascade, centre, radius); });
            }
            drawMeshCasters(lightViewProjection);
        });
    }
    // Needed without shadows as well, since both programs must still take this pass's sun and
    // forget the maps of an earlier one.
    applySun(cascades > 0);
    gl::UseProgram(program);
    gl::BindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
}

// The box around every opaque thing of the pass: what can cast, and where shadows can fall.
void GlRenderer::Impl::addShadowBounds() {
    // Starts inside out, so the first box sets both ends. If nothing is added, low stays above
    // high and the last line adds no box.
    Vec3 low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
    for (const Item& item : items) {
        if (item.kind != ItemKind::Mesh || (item.key & blendedBit) != 0) continue;
        const Instance& inst = meshInstances[item.index];
        const BuiltInMesh which = meshOf(static_cast<uint32_t>(item.key & 0x3FFFFF));
        // Every built-in mesh lies in the unit box around its origin, but cylinders and capsules are 2 high.
        const float halfHeight = which == BuiltInMesh::Cylinder || which == BuiltInMesh::Capsule ? 1.0f : 0.5f;
        float* lows[3] = {&low.x, &low.y, &low.z};
        float* highs[3] = {&high.x, &high.y, &high.z};
        for (int k = 0; k < 3; ++k) {
            const float* row = inst.rows[k];
            // Half the size of the turned box along one world axis: each axis's part, without its
            // sign, times the half extent on that axis. A unit box turned by 45 degrees about y
            // has parts of 0.707, giving (0.707 + 0.707) * 0.5 = 0.707 along x.
            const float reach = (std::fabs(row[0]) + std::fabs(row[2])) * 0.5f + std::fabs(row[1]) * halfHeight;
            *lows[k] = std::min(*lows[k], row[3] - reach);
            *highs[k] = std::max(*highs[k], row[3] + reach);
        }
    }
    skinned.addFrameBounds(low, high);
    if (low.x <= high.x) shadows.addBox(low, high);
}

// Draws the shadow casters from the same draws and instances as the camera's pass, so the uploads
// must already be in instanceBuffer. It runs once for each cascade, with that cascade's matrix.
void GlRenderer::Impl::drawMeshCasters(const Mat4& lightViewProjection) {
    gl::UseProgram(shadows.meshCasterProgram());
    gl::UniformMatrix4fv(shadows.meshCasterViewProjection(), 1, GL_FALSE, &lightViewProjection.m[0][0]);
    gl::BindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    float cutoff = -1;
    uint32_t texture = UINT32_MAX;
    for (const DrawCall& d : draws) {
        // Opaque lit things cast; blended ones, text and particles do not.
        if (d.blended || !d.casts || modeOf(d.batch) != DrawMode::Lit) continue;
        const uint32_t slot = slotOf(d.batch);
        const bool holes = slots[slot].alpha == AlphaKind::Cutout;
        // A shadow needs the texture only for its holes, so solid things skip the change of
        // texture.
        if (holes && texture != slot) {
            texture = slot;
            gl::BindTexture(GL_TEXTURE_2D, slots[slot].id);
        }
        const float wantCutoff = holes ? hardAlphaCutoff : 0;
        if (cutoff != wantCutoff) {
            cutoff = wantCutoff;
            gl::Uniform1f(shadows.meshCasterAlphaCutoff(), cutoff);
        }
        drawBatch(meshOf(d.batch), d.first, d.count);
    }
}

// Both lit programs take the pass's sun, or the renderer's own soft light without one, and this frame's shadow
// maps or none.
void GlRenderer::Impl::applySun(bool withShadows) {
    Vec3 towards = sunTowards.normalized();
    Vec3 colour{sunStrength, sunStrength, sunStrength};
    if (sun) {
        // direction is the way the light travels, while the shader wants the way towards it. A
        // negative intensity counts as 0.
        towards = -sun->direction();
        colour = Vec3{sun->color.r, sun->color.g, sun->color.b} * std::max(sun->intensity, 0.0f);
    }
    for (auto [which, uniforms] : {std::pair{skinned.program(), &skinnedSunU}, std::pair{program, &sunU}}) {
        gl::UseProgram(which);
        gl::Uniform3f(uniforms->direction, towards.x, towards.y, towards.z);
        gl::Uniform3f(uniforms->color, colour.x, colour.y, colour.z);
        shadows.applyTo(uniforms->shadows, withShadows);
    }
}

UiSystem::TextMeasure GlRenderer::Impl::textMeasure() const {
    std::shared_ptr<GlyphAtlas> bold = atlas, regular = regularAtlas;
    return [bold, regular](std::string_view text, float pixelSize, bool wantBold) {
        GlyphAtlas& font = wantBold ? *bold : *regular;
        // Scales atlas pixels to the asked size, as appendInterfaceText does when it draws: a
        // width of 128 from an atlas of size 64 becomes 32 at size 16.
        return static_cast<float>(lineWidth(font, text)) * pixelSize / static_cast<float>(font.pixelSize());
    };
}

GlRenderer::GlRenderer(std::unique_ptr<Impl> i) : impl(std::move(i)) {}
// Defined here because the unique_ptr needs the complete Impl to delete it.
GlRenderer::~GlRenderer() = default;

std::unique_ptr<GlRenderer> GlRenderer::create(const std::string& assetsRoot, std::string& error) {
    auto impl = std::make_unique<Impl>();
    // On failure the half-built Impl is destroyed on return and frees what it had made.
    if (!impl->init(assetsRoot, error)) return nullptr;
    return std::unique_ptr<GlRenderer>(new GlRenderer(std::move(impl)));
}

void GlRenderer::drawFrame(World& world) {
    impl->draw(world);
}

void GlRenderer::setOverlay(OverlaySource source) {
    // An empty source turns the overlay off, as draw tests it before the call.
    impl->overlay = std::move(source);
}

const RenderStats& GlRenderer::lastFrame() const {
    // Refers to the live counters, so the values change with the next drawFrame; copy them to keep
    // them.
    return impl->stats;
}

UiSystem::TextMeasure GlRenderer::textMeasure() const {
    return impl->textMeasure();
}

float GlRenderer::driverAnisotropy() const {
    return impl->driverAnisotropy;
}

}  // namespace crown
