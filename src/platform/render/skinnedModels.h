#pragma once
// Skinned models: triangle meshes whose vertices follow up to four bones of a rig, made in code by the game's
// art and registered by name (the name a SkinnedMeshRenderer's `model` gives). The renderer skins them on the
// GPU from the bone matrices of the drawn entity's Animator.
//
// A vertex's bone weights are kept heaviest first, so drawing with fewer weights per vertex (a lower graphics
// setting: the quality level's blendWeights) takes the first ones and shares the remainder among them.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace crown {

constexpr int mostBoneWeights = 4;

struct SkinnedVertex {
    std::array<float, 3> position;  // model space, bind pose
    std::array<float, 3> normal;
    // rgb: the surface's own colour; a: how far the material's colour tints it (255: cloth in the side's colour,
    // 0: skin, steel, wood keep their own).
    std::array<uint8_t, 4> color;
    std::array<uint8_t, mostBoneWeights> bones;
    std::array<uint8_t, mostBoneWeights> weights;  // out of 255, heaviest first, summing to 255
};

struct SkinnedModel {
    std::vector<SkinnedVertex> vertices;
    std::vector<uint16_t> indices;  // triangles
    int boneCount = 0;              // the rig's; every vertex's bones are below it
};

// Keeps at most four (bone, weight) pairs, heaviest first, scaled to 255 in whole steps; weights below
// zero count as zero, and a vertex with no weight at all follows bone 0.
void setBoneWeights(SkinnedVertex& v, std::span<const std::pair<int, float>> weights);

class ModelLibrary {
public:
    static ModelLibrary& instance();
    void add(std::string name, std::shared_ptr<const SkinnedModel> model);  // replaces a model of that name
    std::shared_ptr<const SkinnedModel> find(std::string_view name) const;
    const std::vector<std::pair<std::string, std::shared_ptr<const SkinnedModel>>>& all() const { return models; }
    void clear();

private:
    std::vector<std::pair<std::string, std::shared_ptr<const SkinnedModel>>> models;
};

}  // namespace crown
