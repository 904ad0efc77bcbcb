#pragma once
// A battle field's ground made in code: a rectangle with round hills and an optional river, written into the
// MeshCollider of its entity when created, so that rays and the navigation mesh (built after the scene's
// components are created) see the relief. List it before the MeshCollider so the collider wakes with its
// triangles in place.
//
// The river runs across the field along x, bending as a sine about `riverZ`. Its water is left out of the
// collider, so nothing walks, deploys or roams there; a bridge keeps the ground whole across the river for
// `bridgeWidth` about each x in `bridges`. With a `model` name the ground is also registered as a model of that
// name (grass, banks and water in their colours) for a SkinnedMeshRenderer to draw.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/math/vec.h"

namespace crown {
struct SkinnedModel;
}

class GroundMesh : public crown::Component {
    CROWN_COMPONENT(GroundMesh)
public:
    crown::Vec2 size{60, 40};      // along x and z, centred on the entity
    int32_t cells = 30;            // squares along each side
    crown::Vec2 hillCenter{0, 0};  // x and z in the entity's space
    float hillRadius = 10;         // where the slope meets the flat ground
    float hillHeight = 3;
    // More hills: the tops as (x, height, z) and their radii, one per top.
    std::vector<crown::Vec3> hillTops;
    std::vector<float> hillRadii;

    float riverWidth = 0;  // 0: no river
    float riverZ = 0;
    float riverBend = 0;   // how far the river swings to either side of riverZ
    float riverBends = 1;  // whole swings across the field's width
    float riverDepth = 1;  // the water's surface below the banks (drawn only)
    std::vector<float> bridges;
    float bridgeWidth = 5;

    std::string model;  // empty: no model

    void awake() override;

    // Height of the ground above the entity at (x, z) of its space; on the water, the water's surface.
    float heightAt(float x, float z) const;
    // Whether (x, z) of the entity's space lies on the river's water (not on a bridge).
    bool isWater(float x, float z) const;
    // The river's middle at x.
    float riverCentreAt(float x) const;

    // The ground as drawn, in the entity's space.
    std::shared_ptr<const crown::SkinnedModel> makeModel() const;

private:
    float landHeightAt(float x, float z) const;
};
