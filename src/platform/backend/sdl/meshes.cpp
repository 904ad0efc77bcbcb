#include "platform/backend/sdl/meshes.h"

#include <cmath>

#include "platform/math/vec.h"

namespace crown {
namespace {

constexpr int circleSegments = 48;
constexpr int sphereRings = 16;
constexpr int capsuleCapRings = 8;

class MeshBuilder {
public:
    MeshData data;

    uint16_t vertex(Vec3 p, Vec3 n, float u, float v) {
        data.vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {u, v}});
        return static_cast<uint16_t>(data.vertices.size() - 1);
    }
    void triangle(uint16_t a, uint16_t b, uint16_t c) { data.indices.insert(data.indices.end(), {a, b, c}); }
    void square(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }

    // A flat face: `origin` is its centre, `u` and `v` its half extents along the texture's axes.
    void face(Vec3 origin, Vec3 u, Vec3 v) {
        Vec3 n = cross(v, u).normalized();
        uint16_t a = vertex(origin - u - v, n, 0, 0);
        uint16_t b = vertex(origin + u - v, n, 1, 0);
        uint16_t c = vertex(origin + u + v, n, 1, 1);
        uint16_t d = vertex(origin - u + v, n, 0, 1);
        square(a, b, c, d);
    }

    // A circle in the x-z plane at height y, facing up or down.
    void cap(float y, float radius, bool up) {
        Vec3 n = up ? Vec3::up() : -Vec3::up();
        uint16_t centre = vertex({0, y, 0}, n, 0.5f, 0.5f);
        uint16_t first = static_cast<uint16_t>(data.vertices.size());
        for (int i = 0; i <= circleSegments; ++i) {
            float a = 2 * pi * static_cast<float>(i) / circleSegments;
            float x = std::cos(a) * radius, z = std::sin(a) * radius;
            vertex({x, y, z}, n, 0.5f + x / (2 * radius), 0.5f + z / (2 * radius));
        }
        for (int i = 0; i < circleSegments; ++i)
            triangle(centre, static_cast<uint16_t>(first + i), static_cast<uint16_t>(first + i + 1));
    }

    // Rings of a surface of revolution about y; each ring is (height, radius, normal's y, normal's radial part).
    struct Ring {
        float y, radius, ny, nr;
    };
    void revolve(const std::vector<Ring>& rings) {
        uint16_t first = static_cast<uint16_t>(data.vertices.size());
        const float bottom = rings.front().y, top = rings.back().y;
        for (const Ring& r : rings) {
            for (int i = 0; i <= circleSegments; ++i) {
                float a = 2 * pi * static_cast<float>(i) / circleSegments;
                float c = std::cos(a), s = std::sin(a);
                vertex({c * r.radius, r.y, s * r.radius}, Vec3{c * r.nr, r.ny, s * r.nr}.normalized(),
                       static_cast<float>(i) / circleSegments, (r.y - bottom) / (top - bottom));
            }
        }
        const int stride = circleSegments + 1;
        for (size_t ring = 0; ring + 1 < rings.size(); ++ring) {
            for (int i = 0; i < circleSegments; ++i) {
                auto at = [&](size_t rr, int ii) { return static_cast<uint16_t>(first + rr * stride + ii); };
                square(at(ring, i), at(ring + 1, i), at(ring + 1, i + 1), at(ring, i + 1));
            }
        }
    }
};

// Rings of a half sphere of `radius` centred at height `centreY`, from its pole towards its equator or back.
void addHemisphere(std::vector<MeshBuilder::Ring>& rings, float centreY, float radius, bool lower, int steps) {
    for (int k = 0; k <= steps; ++k) {
        float t = static_cast<float>(k) / static_cast<float>(steps);
        // Angle from the south pole (lower) or from the equator up to the north pole.
        float angle = lower ? -pi / 2 + t * pi / 2 : t * pi / 2;
        rings.push_back(
            {centreY + std::sin(angle) * radius, std::cos(angle) * radius, std::sin(angle), std::cos(angle)});
    }
}

}  // namespace

std::optional<BuiltInMesh> builtInMeshNamed(std::string_view name) {
    if (name == "box") return BuiltInMesh::Box;
    if (name == "disc") return BuiltInMesh::Disc;
    if (name == "quad") return BuiltInMesh::Quad;
    if (name == "sphere") return BuiltInMesh::Sphere;
    if (name == "cylinder") return BuiltInMesh::Cylinder;
    if (name == "capsule") return BuiltInMesh::Capsule;
    return std::nullopt;
}

MeshData makeBuiltInMesh(BuiltInMesh mesh) {
    MeshBuilder b;
    switch (mesh) {
        case BuiltInMesh::Box: {
            const float h = 0.5f;
            b.face({0, 0, -h}, {h, 0, 0}, {0, h, 0});   // front, facing -z
            b.face({0, 0, h}, {-h, 0, 0}, {0, h, 0});   // back
            b.face({h, 0, 0}, {0, 0, h}, {0, h, 0});    // right
            b.face({-h, 0, 0}, {0, 0, -h}, {0, h, 0});  // left
            b.face({0, h, 0}, {h, 0, 0}, {0, 0, h});    // top
            b.face({0, -h, 0}, {h, 0, 0}, {0, 0, -h});  // bottom
            break;
        }
        case BuiltInMesh::Disc:
            b.cap(0, 0.5f, true);
            break;
        case BuiltInMesh::Quad:
            b.face({0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0});
            break;
        case BuiltInMesh::Sphere: {
            std::vector<MeshBuilder::Ring> rings;
            addHemisphere(rings, 0, 0.5f, true, sphereRings / 2);
            rings.pop_back();  // the equator is the first ring of the upper half
            addHemisphere(rings, 0, 0.5f, false, sphereRings / 2);
            b.revolve(rings);
            break;
        }
        case BuiltInMesh::Cylinder:
            b.revolve({{-1, 0.5f, 0, 1}, {1, 0.5f, 0, 1}});
            b.cap(1, 0.5f, true);
            b.cap(-1, 0.5f, false);
            break;
        case BuiltInMesh::Capsule: {
            std::vector<MeshBuilder::Ring> rings;
            addHemisphere(rings, -0.5f, 0.5f, true, capsuleCapRings);
            addHemisphere(rings, 0.5f, 0.5f, false, capsuleCapRings);
            b.revolve(rings);
            break;
        }
    }
    return std::move(b.data);
}

}  // namespace crown
