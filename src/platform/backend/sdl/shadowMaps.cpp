/*
 * Draws the sun's shadows into one depth texture cut into tiles, one for each cascade, that is,
 * for each stretch of view depth. After init, a frame runs in a fixed order: beginFrame, addBox
 * for what is in the scene, plan to fit the cascades, draw to fill the tiles, then applyTo for the
 * programs that receive shadows. plan leaves its matrices, depths and slice faces in members that
 * shades, draw and applyTo read, so those need a plan of the same frame. A cascade count of zero
 * means no shadows: draw does nothing and receivers are fully lit.
 */
#include "platform/backend/sdl/shadowMaps.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <span>
#include <vector>

#include "platform/core/entity.h"
#include "platform/render/camera.h"
#include "platform/render/graphicsSettings.h"
#include "platform/render/renderers.h"

namespace crown {
namespace {

// Gives 1 for full sun and 0 for full shadow. The view depth picks the cascade, whose tile lies in
// column i modulo 2 and row i / 2, so cascade 3 is at (1, 1); draw must use the same layout.
// Points past the last split, at a tile's rim or behind its depth range count as lit. The rim of
// 1.5 texels keeps the filtered looks from reading a neighbouring tile.
constexpr const char* receiverLines = R"(
uniform int uShadowCount;
uniform mat4 uShadowMatrices[4];
uniform vec4 uShadowSplits;   // the far view depth of each cascade
uniform vec4 uShadowOffsets;  // a texel of each cascade in world units: how far a point is moved off its surface
uniform vec4 uShadowFade;     // view depth where shadows start to fade, 1 / the fade's length, tiles across, down
uniform highp sampler2DShadow uShadowMap;
float sunShadow(vec3 world, vec3 normal, vec3 towardsSun, float depth) {
    if (uShadowCount == 0 || depth >= uShadowSplits[uShadowCount - 1]) return 1.0;
    int i = 0;
    while (i < uShadowCount - 1 && depth > uShadowSplits[i]) ++i;
    // Moved off the surface along its normal and towards the sun by a texel or so, so that a surface never
    // shadows itself where its map's texels cut through it.
    vec3 p = world + (normal * 1.5 + towardsSun) * uShadowOffsets[i];
    vec3 local = (uShadowMatrices[i] * vec4(p, 1.0)).xyz;
    const float edge = 1.5 / 1024.0;
    if (any(lessThan(local.xy, vec2(edge))) || any(greaterThan(local.xy, vec2(1.0 - edge))) || local.z >= 1.0)
        return 1.0;
    vec2 tile = vec2(float(i - (i / 2) * 2), float(i / 2));
    vec2 scale = vec2(1.0 / uShadowFade.z, 1.0 / uShadowFade.w);
    vec2 uv = (tile + local.xy) * scale;
    vec2 texel = scale / 1024.0;
    // Four filtered looks half a texel apart: each compares and blends four texels, so the edge is a soft ramp.
    float lit = texture(uShadowMap, vec3(uv + vec2(-0.5, -0.5) * texel, local.z)) +
                texture(uShadowMap, vec3(uv + vec2(0.5, -0.5) * texel, local.z)) +
                texture(uShadowMap, vec3(uv + vec2(-0.5, 0.5) * texel, local.z)) +
                texture(uShadowMap, vec3(uv + vec2(0.5, 0.5) * texel, local.z));
    return mix(lit * 0.25, 1.0, clamp((depth - uShadowFade.x) * uShadowFade.y, 0.0, 1.0));
}
)";

static_assert(ShadowMaps::cascadeTexels == 1024, "the receiver lines spell a tile's texels out");

// Casters write depth only; a texture with holes cuts them out of its shadow too.
constexpr const char* casterFragmentBody = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform float uAlphaCutoff;
void main() {
    if (uAlphaCutoff > 0.0 && texture(uTexture, vUv).a * vColor.a < uAlphaCutoff) discard;
}
)";

// The share of a cascade's depth laid out by the ratio of its ends rather than evenly: near cascades are
// short and sharp, far ones long.
constexpr float logarithmicShare = 0.6f;
// The last share of the shadow distance over which shadows fade out.
constexpr float fadeShare = 0.1f;
// A stable fit starts its cascades at a whole number of these units of depth, so that the spheres keep their
// size while the camera moves over uneven ground; their radius is rounded up to the same step's fraction.
constexpr float stableStartStep = 4;
constexpr float stableRadiusStep = 1.0f / 16;
// Room left around a close fit for the filter's reach and the points moved off their surfaces.
constexpr float closeFitMarginTexels = 4;
// Casters a little beyond the scene's box towards the sun (a rounding's worth) still cast.
constexpr float casterMargin = 1;

// With a normal of unit length, at gives the signed distance to the plane, positive inside the
// volume.
struct Plane {
    Vec3 normal;  // into the volume
    float d = 0;
    float at(Vec3 p) const { return dot(normal, p) + d; }
};

// A convex solid of eight corners: bit 0 of the index picks the +x side, bit 1 +y, bit 2 +z (or far).
using Corners = std::array<Vec3, 8>;

// Builds each face's plane from three of its corners, in the index order of Corners: {0, 2, 4} is
// the low x side, for instance. The winding of the three does not matter, because the solid's
// middle decides which way is in.
std::array<Plane, 6> facesOf(const Corners& c) {
    static constexpr int faces[6][3] = {{0, 1, 2}, {4, 6, 5}, {0, 2, 4}, {1, 5, 3}, {0, 4, 1}, {2, 3, 6}};
    Vec3 middle{};
    for (const Vec3& p : c) middle += p * 0.125f;
    std::array<Plane, 6> planes{};
    for (int f = 0; f < 6; ++f) {
        const Vec3 a = c[static_cast<size_t>(faces[f][0])], b = c[static_cast<size_t>(faces[f][1])],
                   e = c[static_cast<size_t>(faces[f][2])];
        Vec3 n = cross(b - a, e - a);
        const float len = n.length();
        // A face shrunk to a line or a point gets a zero normal and distance, so it shuts nothing
        // out.
        n = len > 0 ? n * (1 / len) : Vec3{};
        Plane p{n, -dot(n, a)};
        if (p.at(middle) < 0) p = {-n, dot(n, a)};
        planes[static_cast<size_t>(f)] = p;
    }
    return planes;
}

// Index 5 is binary 101, so it takes the high x, the low y and the high z.
Corners boxCorners(Vec3 low, Vec3 high) {
    Corners c{};
    for (int i = 0; i < 8; ++i)
        c[static_cast<size_t>(i)] = {i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z};
    return c;
}

// Keeps the part of the segment inside every plane; false when none is.
bool clipSegment(Vec3& from, Vec3& to, std::span<const Plane> planes) {
    // The kept part is held as fractions of the whole segment. A segment starting 1 outside a
    // plane and ending 3 inside has start -1 and along 4, so it enters at 0.25 and t0 rises to
    // that; a plane it leaves through lowers t1 instead.
    float t0 = 0, t1 = 1;
    const Vec3 d = to - from;
    for (const Plane& p : planes) {
        const float start = p.at(from), along = dot(p.normal, d);
        // Parallel to the plane: the segment is wholly in or wholly out, and dividing by along
        // would blow up.
        if (std::fabs(along) < 1e-12f) {
            if (start < 0) return false;
            continue;
        }
        const float t = -start / along;
        if (along > 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // Both ends are worked out before either is stored, since each is measured from the original
    // start.
    const Vec3 a = from + d * t0, b = from + d * t1;
    from = a;
    to = b;
    return true;
}

// The corners of the solid both hold: each lies on an edge of one of them, so the edges of each clipped by
// the other find them all.
void commonCorners(const Corners& a, const Corners& b, std::vector<Vec3>& out) {
    // The same corner may be added several times, once for each edge that meets there. The callers
    // take only minima and maxima, so repeats do no harm. An empty result means the solids do not
    // meet.
    out.clear();
    const auto aFaces = facesOf(a), bFaces = facesOf(b);
    for (const auto& [solid, other] : {std::pair{&a, &bFaces}, std::pair{&b, &aFaces}})
        for (int i = 0; i < 8; ++i)
            for (int bit = 1; bit < 8; bit <<= 1) {
                // Takes each of a solid's twelve edges once, from the corner without the bit to
                // the one with it.
                if (i & bit) continue;
                Vec3 from = (*solid)[static_cast<size_t>(i)], to = (*solid)[static_cast<size_t>(i | bit)];
                if (!clipSegment(from, to, *other)) continue;
                out.push_back(from);
                out.push_back(to);
            }
}

// The camera reduced to what the fitting needs: its place, its axes and how wide it sees.
struct ViewShape {
    Vec3 eye, forward, right, up;
    bool orthographic = false;
    float halfWidth = 0, halfHeight = 0;  // at depth 1 (perspective) or everywhere (orthographic)
};

ViewShape viewOf(const Camera& camera) {
    const Entity& e = camera.entity();
    const Quat turn = e.rotation();
    ViewShape v{e.position(), turn * Vec3::forward(), turn * Vec3::right(), turn * Vec3::up(), camera.orthographic};
    // For a field of view of 60 degrees this is tan 30, about 0.577 for each unit of depth;
    // sliceCorners multiplies it by the depth.
    v.halfHeight = camera.orthographic ? camera.orthographicSize : std::tan(camera.fieldOfView * degToRad * 0.5f);
    v.halfWidth = v.halfHeight * camera.aspect();
    return v;
}

// The part of the view between two depths, with its corners numbered as facesOf expects. In
// perspective the half sizes grow with depth: 0.577 at depth 1 is 5.77 at depth 10.
Corners sliceCorners(const ViewShape& v, float nearDepth, float farDepth) {
    Corners c{};
    for (int i = 0; i < 8; ++i) {
        const float depth = i & 4 ? farDepth : nearDepth;
        const float spread = v.orthographic ? 1 : depth;
        c[static_cast<size_t>(i)] = v.eye + v.forward * depth + v.right * ((i & 1 ? 1 : -1) * v.halfWidth * spread) +
                                    v.up * ((i & 2 ? 1 : -1) * v.halfHeight * spread);
    }
    return c;
}

// Three axes without an origin of their own: coordinates are measured from the world's origin, so
// they do not shift with the camera. The stable fit needs this for its texel grid to stay put.
struct LightBasis {
    Vec3 x, y, z;  // z: the way the light travels
    Vec3 of(Vec3 p) const { return {dot(x, p), dot(y, p), dot(z, p)}; }
};

// Takes a direction of unit length. For light that falls almost straight down or up, the world's
// up would be nearly parallel to it and the cross product would vanish, so forward stands in.
LightBasis basisOf(Vec3 travels) {
    const Vec3 up = std::fabs(travels.y) > 0.99f ? Vec3::forward() : Vec3::up();
    const Vec3 x = cross(up, travels).normalized();
    return {x, cross(travels, x), travels};
}

// Rows scale * axis . p + offset for x, y and z: a box in light space to [low, high] of each axis.
Mat4 boxMatrix(const LightBasis& b, Vec3 low, Vec3 high, bool clip) {
    // For an axis from 10 to 30 the span is 20. The clip form has scale 0.1 and offset -2, which
    // sends 10 to -1 and 30 to 1; the lookup form has scale 0.05 and offset -0.5, which sends them
    // to 0 and 1. Both forms must come from the same box, or receivers would look in the wrong
    // place.
    Mat4 m;
    const Vec3 axes[3] = {b.x, b.y, b.z};
    const float lows[3] = {low.x, low.y, low.z}, highs[3] = {high.x, high.y, high.z};
    for (int k = 0; k < 3; ++k) {
        const float span = std::max(highs[k] - lows[k], 1e-6f);
        // Clip space runs from -1 to 1, texture coordinates and depth from 0 to 1.
        const float scale = clip ? 2 / span : 1 / span;
        const float offset = clip ? -(highs[k] + lows[k]) / span : -lows[k] / span;
        // The matrix is indexed column first, so an axis lies along a row and its offset goes in
        // the last column.
        m.m[0][k] = axes[k].x * scale;
        m.m[1][k] = axes[k].y * scale;
        m.m[2][k] = axes[k].z * scale;
        m.m[3][k] = offset;
    }
    return m;
}

}  // namespace

const char* ShadowMaps::receiverShaderLines() {
    return receiverLines;
}

// Each id is tested because init can stop halfway. The GL context must still be current here.
ShadowMaps::~ShadowMaps() {
    if (framebuffer) gl::DeleteFramebuffers(1, &framebuffer);
    if (depthTexture) gl::DeleteTextures(1, &depthTexture);
    if (meshProgram) gl::DeleteProgram(meshProgram);
    if (casterShader) gl::DeleteShader(casterShader);
}

// Builds the program that draws casters from the caller's vertex shader, which stays the caller's
// to delete, and a fragment shader of its own. On failure it fills error and returns false,
// leaving what was already made to the destructor. The depth texture gets its real size later, in
// allocate.
bool ShadowMaps::init(GLuint meshVertexShader, std::string& error) {
    casterShader = gl::CreateShader(GL_FRAGMENT_SHADER);
    const char* parts[] = {gl::shaderPrefix, casterFragmentBody};
    gl::ShaderSource(casterShader, 2, parts, nullptr);
    gl::CompileShader(casterShader);
    GLint ok = 0;
    gl::GetShaderiv(casterShader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl::GetShaderInfoLog(casterShader, sizeof log, nullptr, log);
        error = std::string("the shadow caster shader did not compile: ") + log;
        return false;
    }
    meshProgram = gl::CreateProgram();
    gl::AttachShader(meshProgram, meshVertexShader);
    gl::AttachShader(meshProgram, casterShader);
    gl::LinkProgram(meshProgram);
    gl::GetProgramiv(meshProgram, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl::GetProgramInfoLog(meshProgram, sizeof log, nullptr, log);
        error = std::string("the shadow caster shaders did not link: ") + log;
        return false;
    }
    gl::UseProgram(meshProgram);
    gl::Uniform1i(gl::GetUniformLocation(meshProgram, "uTexture"), 0);
    meshViewProjection = gl::GetUniformLocation(meshProgram, "uViewProjection");
    meshAlphaCutoff = gl::GetUniformLocation(meshProgram, "uAlphaCutoff");

    gl::GenTextures(1, &depthTexture);
    gl::GenFramebuffers(1, &framebuffer);
    // The depth texture stays bound to a unit of its own, apart from the casters' texture on unit
    // 0.
    gl::ActiveTexture(GL_TEXTURE0 + textureUnit);
    gl::BindTexture(GL_TEXTURE_2D, depthTexture);
    // Read as comparisons: a filtered look answers how much of the texels around it are lit.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    // A texel of full depth until the first shadow is drawn: receivers have a complete texture to name.
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // Unit 0 is made active again, so that later texture binds do not replace the shadow map.
    gl::ActiveTexture(GL_TEXTURE0);
    return true;
}

// Lays the tiles out two across at most: 1 cascade gives 1 by 1, 2 give 2 by 1 and 4 give 2 by 2.
// The texture is made anew only when that layout changes. Returns false when the framebuffer
// cannot be used.
bool ShadowMaps::allocate(int count) {
    const int across = std::min(count, 2), down = (count + 1) / 2;
    if (across == tilesAcross && down == tilesDown) return true;
    tilesAcross = across;
    tilesDown = down;
    gl::ActiveTexture(GL_TEXTURE0 + textureUnit);
    gl::BindTexture(GL_TEXTURE_2D, depthTexture);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, across * cascadeTexels, down * cascadeTexels, 0,
                   GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    gl::ActiveTexture(GL_TEXTURE0);
    GLint before = 0;
    gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &before);
    gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture, 0);
    // There is no colour attachment, so drawing and reading colour are switched off for this
    // framebuffer.
    const GLenum none = GL_NONE;
    gl::DrawBuffers(1, &none);
    gl::ReadBuffer(GL_NONE);
    const bool complete = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(before));
    if (!complete) {
        static bool told = false;
        if (!told)
            std::cerr << "crownmarch: the shadow maps cannot be drawn into; the scene is drawn without shadows\n";
        told = true;
        // Forgetting the layout makes the next call try again instead of taking the early return
        // above.
        tilesAcross = tilesDown = 0;
    }
    return complete;
}

// Has to come before the frame's first addBox, which otherwise would go on growing the last
// frame's box.
void ShadowMaps::beginFrame() {
    haveBox = false;
    cascades = 0;
}

// Grows one box around all that is added. plan cuts the cascades to it, and shades uses it to end
// a shadow's path, so anything left out may lose its shadow.
void ShadowMaps::addBox(Vec3 low, Vec3 high) {
    if (!haveBox) {
        boxLow = low;
        boxHigh = high;
        haveBox = true;
        return;
    }
    boxLow = {std::min(boxLow.x, low.x), std::min(boxLow.y, low.y), std::min(boxLow.z, low.z)};
    boxHigh = {std::max(boxHigh.x, high.x), std::max(boxHigh.y, high.y), std::max(boxHigh.z, high.z)};
}

// Fits the cascades for this frame and returns how many there are, or 0 when there is nothing to
// shade or no map to draw into. Each early return leaves cascades at 0, which the later steps read
// as no shadows.
int ShadowMaps::plan(const QualityLevel& quality, const DirectionalLight* sun, const Camera& camera) {
    cascades = 0;
    if (!sun || !sun->shadows || sun->intensity <= 0 || !quality.shadows || !(quality.shadowDistance > 0) || !haveBox)
        return 0;
    const ViewShape view = viewOf(camera);
    const float farthest = std::min(quality.shadowDistance, camera.farClipPlane);
    // Kept above zero because the split depths below divide by the start and take powers of the
    // ratio.
    const float nearest = std::max(camera.nearClipPlane, 1e-3f);
    if (!(farthest > nearest)) return 0;
    const bool stable = quality.shadowProjection == ShadowProjection::stableFit;
    // Only 1, 2 or 4 cascades are used, so a setting of 3 gives 2.
    const int count = quality.shadowCascades >= 4 ? 4 : quality.shadowCascades >= 2 ? 2 : 1;

    // Only the depths where the view meets the scene's box need maps.
    const Corners box = boxCorners(boxLow - Vec3{casterMargin, casterMargin, casterMargin},
                                   boxHigh + Vec3{casterMargin, casterMargin, casterMargin});
    commonCorners(sliceCorners(view, nearest, farthest), box, points);
    if (points.empty()) return 0;
    float low = farthest, high = nearest;
    for (const Vec3& p : points) {
        const float depth = dot(p - view.eye, view.forward);
        low = std::min(low, depth);
        high = std::max(high, depth);
    }
    float start = std::max(nearest, low);
    float end = std::min(farthest, high);
    if (stable) {
        // Rounded down to a multiple of 4, so a start of 13.7 becomes 12, though not below the
        // near plane. With the end fixed as well, the slices keep their depths while the scene's
        // nearest point shifts a little.
        start = std::max(nearest, std::floor(start / stableStartStep) * stableStartStep);
        end = farthest;
    }
    if (!(end > start)) return 0;
    // Comes after all the other reasons to give up, so no texture is made for a frame without
    // shadows.
    if (!allocate(count)) return 0;

    const LightBasis light = basisOf(sun->direction());
    lightTravels = light.z;
    // The box's extent along the light, shared by all the cascades when their depth ranges are
    // set.
    float boxNearestLight = 1e30f, boxFarthestLight = -1e30f;
    for (const Vec3& c : box) {
        const float z = dot(light.z, c);
        boxNearestLight = std::min(boxNearestLight, z);
        boxFarthestLight = std::max(boxFarthestLight, z);
    }
    float sliceStart = start;
    for (int i = 0; i < count; ++i) {
        // With depths from 1 to 100 and 4 cascades, the first has share 0.25: evenly it would end
        // at 25.75, by ratio at 3.16, and the 0.6 to 0.4 blend ends it at about 12.2. The last one
        // takes the end itself, so rounding leaves no gap.
        const float share = static_cast<float>(i + 1) / static_cast<float>(count);
        const float even = start + (end - start) * share;
        const float ratio = start * std::pow(end / start, share);
        const float sliceEnd = i == count - 1 ? end : logarithmicShare * ratio + (1 - logarithmicShare) * even;
        const Corners slice = sliceCorners(view, sliceStart, sliceEnd);
        Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        auto take = [&](Vec3 p) {
            const Vec3 q = light.of(p);
            lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
            hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
        };
        Cascade& c = planned[static_cast<size_t>(i)];
        if (stable) {
            // The sphere around the slice keeps its size however the camera turns; its centre moves in whole
            // texels, so every texel stays on the same spot of the ground.
            Vec3 middle{};
            for (const Vec3& p : slice) middle += p * 0.125f;
            float radius = 0;
            for (const Vec3& p : slice) radius = std::max(radius, distance(p, middle));
            // Small rounding differences in the corners would change the texel size and make the
            // shadows shimmer, so the radius goes up to the next sixteenth: 10.03 becomes 10.0625.
            radius = std::ceil(radius / stableRadiusStep) * stableRadiusStep;
            const float texel = 2 * radius / cascadeTexels;
            Vec3 centre = light.of(middle);
            centre.x = std::floor(centre.x / texel) * texel;
            centre.y = std::floor(centre.y / texel) * texel;
            lo = {centre.x - radius, centre.y - radius, centre.z - radius};
            hi = {centre.x + radius, centre.y + radius, centre.z + radius};
            c.texelWorld = texel;
        } else {
            commonCorners(slice, box, points);
            // A slice can miss the box although the whole view meets it; its own corners then give
            // the cascade a usable size.
            if (points.empty()) points.assign(slice.begin(), slice.end());
            for (const Vec3& p : points) take(p);
            const float width = std::max(hi.x - lo.x, hi.y - lo.y);
            // For a width of 1024 units a texel is 1 unit, so the margin is 4 on each side, the
            // size is 1032 and the final texel is about 1.008.
            const float margin = width / cascadeTexels * closeFitMarginTexels;
            // Square texels: the longer side sets the size, the shorter is widened around its middle.
            const float size = width + 2 * margin;
            const float mx = (lo.x + hi.x) * 0.5f, my = (lo.y + hi.y) * 0.5f;
            lo.x = mx - size * 0.5f;
            hi.x = mx + size * 0.5f;
            lo.y = my - size * 0.5f;
            hi.y = my + size * 0.5f;
            c.texelWorld = size / cascadeTexels;
        }
        // Whatever stands between the sun and the slice casts into it: the map reaches back to the box's edge.
        lo.z = boxNearestLight;
        // Nothing past the box's far side needs a depth, so the range ends there if the slice
        // reaches further. When that leaves no range at all, one unit is kept so the matrix stays
        // usable.
        hi.z = std::min(hi.z, boxFarthestLight);
        if (!(hi.z > lo.z)) hi.z = lo.z + 1;
        c.nearDepth = sliceStart;
        c.farDepth = sliceEnd;
        c.viewProjection = boxMatrix(light, lo, hi, true);
        c.lookup = boxMatrix(light, lo, hi, false);
        const auto faces = facesOf(slice);
        for (size_t f = 0; f < faces.size(); ++f) {
            // The normals point inwards with unit length, so adding to d below moves each face
            // outwards by that distance, here four texels. shades tests against these widened
            // faces.
            slicePlanes[static_cast<size_t>(i)].normal[f] = faces[f].normal;
            // A texel's width of room for the filter's reach and the moved points.
            slicePlanes[static_cast<size_t>(i)].d[f] = faces[f].d + c.texelWorld * closeFitMarginTexels;
        }
        // Each slice starts where the one before ended, so the cascades cover the depths without a
        // gap.
        sliceStart = sliceEnd;
    }
    cascades = count;
    // With shadows reaching to 50, the fade starts at 45 and lasts 5.
    fadeStart = farthest * (1 - fadeShare);
    fadeLength = farthest * fadeShare;
    return cascades;
}

// Tells whether a caster's sphere, swept along the light until it leaves the scene's box, may
// touch a cascade's slice. It says no only when both ends of the sweep lie wholly outside the same
// face, so it may keep a caster that casts nothing there. The cascade must be below the count plan
// returned.
bool ShadowMaps::shades(int cascade, Vec3 centre, float radius) const {
    // Where the sphere's centre leaves the scene's box, carried along the light.
    float reach = 1e30f;
    const float lows[3] = {boxLow.x, boxLow.y, boxLow.z}, highs[3] = {boxHigh.x, boxHigh.y, boxHigh.z};
    const float from[3] = {centre.x, centre.y, centre.z}, along[3] = {lightTravels.x, lightTravels.y, lightTravels.z};
    // Each axis gives the distance to the side the light leaves by, and the shortest wins. From x
    // = 2 with the box ending at 10 and the light moving 0.5 along x, that is 16. A centre already
    // past that side gives 0.
    for (int k = 0; k < 3; ++k)
        if (std::fabs(along[k]) > 1e-6f)
            reach = std::min(reach, std::max(0.0f, ((along[k] > 0 ? highs[k] : lows[k]) - from[k]) / along[k]));
    if (reach > 1e29f) reach = 0;
    const Vec3 end = centre + lightTravels * (reach + radius);
    const SlicePlanes& planes = slicePlanes[static_cast<size_t>(cascade)];
    for (int f = 0; f < 6; ++f) {
        const Vec3 n = planes.normal[f];
        if (dot(n, centre) + planes.d[f] < -radius && dot(n, end) + planes.d[f] < -radius) return false;
    }
    return true;
}

// Calls drawCasters once for each cascade, with its index and matrix, after its tile is set as the
// viewport. The caller's framebuffer and viewport are put back at the end; depth writing, the
// depth test and blending stay as they are set here.
void ShadowMaps::draw(const std::function<void(int, const Mat4&)>& drawCasters) {
    if (cascades == 0) return;
    GLint before = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    gl::GetIntegerv(GL_FRAMEBUFFER_BINDING, &before);
    gl::GetIntegerv(GL_VIEWPORT, viewport);
    gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl::Viewport(0, 0, tilesAcross * cascadeTexels, tilesDown * cascadeTexels);
    // Needed before the clear as well, since clearing depth obeys the depth mask.
    gl::DepthMask(GL_TRUE);
    gl::Enable(GL_DEPTH_TEST);
    gl::Disable(GL_BLEND);
    // One clear covers all the tiles, as it is not limited by the viewport.
    gl::Clear(GL_DEPTH_BUFFER_BIT);
    for (int i = 0; i < cascades; ++i) {
        // Cascade 2 goes to column 0, row 1, at pixel (0, 1024), which is where the receiver lines
        // look for it.
        gl::Viewport((i % 2) * cascadeTexels, (i / 2) * cascadeTexels, cascadeTexels, cascadeTexels);
        drawCasters(i, planned[static_cast<size_t>(i)].viewProjection);
    }
    gl::BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(before));
    gl::Viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// Looks the uniforms up once for a program, so that applyTo need not search by name. The program
// is left in use.
ShadowMaps::Receiver ShadowMaps::receiverOf(GLuint program) const {
    auto at = [&](const char* name) { return gl::GetUniformLocation(program, name); };
    Receiver r{at("uShadowCount"), at("uShadowMatrices[0]"), at("uShadowSplits"), at("uShadowOffsets"),
               at("uShadowFade")};
    gl::UseProgram(program);
    // Set even while there are no shadows: GL refuses to draw when a comparing sampler and an
    // ordinary one name the same unit.
    gl::Uniform1i(at("uShadowMap"), textureUnit);
    // Until applyTo says otherwise the program draws fully lit.
    gl::Uniform1i(r.count, 0);
    return r;
}

// The receiver's program must be in use, since uniforms go to the current one. With a count of 0
// the shader returns before it reads the rest, so the old values can stay.
void ShadowMaps::applyTo(const Receiver& r, bool withShadows) const {
    const int count = withShadows ? cascades : 0;
    gl::Uniform1i(r.count, count);
    if (count == 0) return;
    float matrices[mostCascades * 16];
    float splits[4] = {0, 0, 0, 0}, offsets[4] = {0, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
        const Cascade& c = planned[static_cast<size_t>(i)];
        // The sixteen numbers already lie column by column, as GL wants them, so the upload below
        // does not transpose.
        std::copy(&c.lookup.m[0][0], &c.lookup.m[0][0] + 16, matrices + i * 16);
        splits[i] = c.farDepth;
        offsets[i] = c.texelWorld;
    }
    gl::UniformMatrix4fv(r.matrices, count, GL_FALSE, matrices);
    gl::Uniform4fv(r.splits, 1, splits);
    gl::Uniform4fv(r.offsets, 1, offsets);
    // The length is sent as its inverse, for the shader to multiply by: with a start of 45 and a
    // length of 5, depth 47.5 gives 2.5 * 0.2, a shadow half faded. The lower limit keeps the
    // division finite.
    const float fade[4] = {fadeStart, 1 / std::max(fadeLength, 1e-3f), static_cast<float>(tilesAcross),
                           static_cast<float>(tilesDown)};
    gl::Uniform4fv(r.fade, 1, fade);
}

}  // namespace crown
