#pragma once
// A battle field's ground made in code: a flat rectangle with one round hill, written into the MeshCollider of
// its entity when created, so that rays and the navigation mesh (built after the scene's components are
// created) see the hill. List it before the MeshCollider so the collider wakes with its triangles in place.
#include <cstdint>

#include "platform/core/component.h"
#include "platform/math/vec.h"

class GroundMesh : public crown::Component {
    CROWN_COMPONENT(GroundMesh)
public:
    crown::Vec2 size{60, 40};      // along x and z, centred on the entity
    int32_t cells = 30;            // squares along each side
    crown::Vec2 hillCenter{0, 0};  // x and z in the entity's space
    float hillRadius = 10;         // where the slope meets the flat ground
    float hillHeight = 3;

    void awake() override;

    // Height of the ground above the entity at (x, z) of its space.
    float heightAt(float x, float z) const;
};
