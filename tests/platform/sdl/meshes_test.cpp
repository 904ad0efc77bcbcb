// The built-in meshes' shapes and facings and the text decoding the 3D text relies on. None of it needs a
// window.
#include "platform/backend/sdl/meshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/backend/sdl/glyphAtlas.h"

namespace crown {
namespace {

// Both corners start inside out, low at 1e9 and high at -1e9, so the first vertex measured
// replaces them on each axis. With no vertices they stay that way and fail the size checks below.
struct Extent {
    float low[3] = {1e9f, 1e9f, 1e9f};
    float high[3] = {-1e9f, -1e9f, -1e9f};
};

Extent extentOf(const MeshData& m) {
    Extent e;
    for (const MeshVertex& v : m.vertices)
        for (int a = 0; a < 3; ++a) {
            e.low[a] = std::min(e.low[a], v.position[static_cast<size_t>(a)]);
            e.high[a] = std::max(e.high[a], v.position[static_cast<size_t>(a)]);
        }
    return e;
}

TEST(BuiltInMeshes, HaveTheSizesAndFacingsTheirNamesPromise) {
    struct Case {
        const char* name;
        float halfX, halfY, halfZ;
        // Every normal of a flat mesh points this way.
        bool flat;
        float nx, ny, nz;
    };
    // Sizes are half extents, so the cylinder and capsule are 1 across and 2 tall. The last three
    // numbers count only where flat is true; the zeros elsewhere are never compared.
    const Case cases[] = {
        {"box", 0.5f, 0.5f, 0.5f, false, 0, 0, 0},   {"disc", 0.5f, 0, 0.5f, true, 0, 1, 0},
        {"quad", 0.5f, 0.5f, 0, true, 0, 0, -1},     {"sphere", 0.5f, 0.5f, 0.5f, false, 0, 0, 0},
        {"cylinder", 0.5f, 1, 0.5f, false, 0, 0, 0}, {"capsule", 0.5f, 1, 0.5f, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto which = builtInMeshNamed(c.name);
        // Has to stop the test here, since the next line dereferences the optional.
        ASSERT_TRUE(which.has_value());
        MeshData m = makeBuiltInMesh(*which);
        ASSERT_FALSE(m.indices.empty());
        // Three indices make a triangle, so a remainder would mean a cut-off one.
        EXPECT_EQ(m.indices.size() % 3, 0u);
        for (uint16_t i : m.indices) ASSERT_LT(i, m.vertices.size());
        Extent e = extentOf(m);
        const float half[3] = {c.halfX, c.halfY, c.halfZ};
        // Checking both ends against plus and minus the same half also proves the mesh is centred
        // on its origin. A flat axis has half 0, so both ends must lie at 0.
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(e.high[a], half[a], 1e-4f) << "axis " << a;
            EXPECT_NEAR(e.low[a], -half[a], 1e-4f) << "axis " << a;
        }
        for (const MeshVertex& v : m.vertices) {
            const auto& n = v.normal;
            EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1, 1e-4f);
            if (c.flat) {
                EXPECT_NEAR(n[0], c.nx, 1e-5f);
                EXPECT_NEAR(n[1], c.ny, 1e-5f);
                EXPECT_NEAR(n[2], c.nz, 1e-5f);
            }
            for (float uv : v.uv) {
                EXPECT_GE(uv, -1e-5f);
                EXPECT_LE(uv, 1 + 1e-5f);
            }
        }
    }
    EXPECT_FALSE(builtInMeshNamed("teapot").has_value());
}

TEST(BuiltInMeshes, FlatMeshesMapTheTextureTopToTheirUpSide) {
    // The quad's v runs along +y; the disc's along +z (up the screen when seen from above).
    for (auto [mesh, axis] : {std::pair{BuiltInMesh::Quad, 1}, std::pair{BuiltInMesh::Disc, 2}}) {
        MeshData m = makeBuiltInMesh(mesh);
        for (const MeshVertex& v : m.vertices) {
            // Positions run from -0.5 to 0.5, so adding 0.5 gives the expected coordinate: the
            // lower edge at -0.5 has v 0, the upper at 0.5 has v 1.
            EXPECT_NEAR(v.uv[1], v.position[static_cast<size_t>(axis)] + 0.5f, 1e-4f);
            EXPECT_NEAR(v.uv[0], v.position[0] + 0.5f, 1e-4f);
        }
    }
}

TEST(TextDecoding, ReadsUtf8AndMarksBrokenBytes) {
    struct Case {
        std::string text;
        std::u32string want;
    };
    // Each broken byte yields its own U+FFFD: F8 starts no valid sequence and the four bytes after
    // it are stray continuations, hence five marks.
    const Case cases[] = {
        {"12", U"12"},
        {"caf\xC3\xA9", U"caf\u00E9"},
        {"\xE2\x9C\x93!", U"\u2713!"},
        {"\xF0\x9F\x8F\xB0", U"\U0001F3F0"},
        {"a\xC3", U"a\uFFFD"},  // cut short
        {"\x80z", U"\uFFFDz"},  // a continuation byte alone
        {"\xF8\x88\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        std::u32string got;
        // The loop has no step of its own: nextCodePoint must move i forward, even on a broken
        // byte, or it would never end.
        for (size_t i = 0; i < c.text.size();) got += nextCodePoint(c.text, i);
        EXPECT_EQ(got, c.want) << c.text;
    }
}

}  // namespace
}  // namespace crown
