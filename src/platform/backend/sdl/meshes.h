#pragma once
// The built-in meshes a MeshRenderer names, as vertex and index lists. All are centred on the entity:
//   box       a 1 x 1 x 1 cube
//   disc      a flat circle of radius 0.5 in the x-z plane facing +y; u runs along +x, v along +z
//   quad      a 1 x 1 square in the x-y plane facing -z (a camera looking along +z sees its front); u along +x,
//             v along +y. A 90 degree turn about x lays it on the ground facing up, v then running along +z.
//   sphere    radius 0.5
//   cylinder  radius 0.5, 2 high along y, with caps
//   capsule   radius 0.5, 2 high along y
// Texture v grows upwards: (0, 0) is the texture's bottom left.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace crown {

enum class BuiltInMesh : uint8_t { Box, Disc, Quad, Sphere, Cylinder, Capsule };
constexpr int builtInMeshCount = 6;

struct MeshVertex {
    std::array<float, 3> position;
    std::array<float, 3> normal;
    std::array<float, 2> uv;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;  // triangles
};

std::optional<BuiltInMesh> builtInMeshNamed(std::string_view name);
MeshData makeBuiltInMesh(BuiltInMesh mesh);

}  // namespace crown
