#pragma once
// What the renderer draws: meshes with materials, 3D text, lights and particle effects. Headless runs keep
// the same state without drawing it.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/values.h"

namespace crown {

class MeshRenderer : public Component {
    CROWN_COMPONENT(MeshRenderer)
public:
    // Built-in meshes: "box", "disc", "quad", "sphere", "capsule", "cylinder"; or a mesh asset's name.
    std::string mesh = "quad";
    Material material;
    bool visible = true;
    int sortingOrder = 0;
    // Off: lit and shadowed like the rest, but casting no shadow of its own (a ground, a backdrop).
    bool castShadows = true;
};

class Animator;

// A model that bends with its rig: `model` names a skinned model of the ModelLibrary, posed by the Animator
// on this entity or the nearest ancestor that has one (the bind pose without). The material's colour tints
// the model's cloth (a side's colour); its texture is not used. All models of one name are drawn together in
// one instanced draw, whatever their colours.
class SkinnedMeshRenderer : public Component {
    CROWN_COMPONENT(SkinnedMeshRenderer)
public:
    std::string model;
    Material material;
    bool visible = true;
    bool castShadows = true;  // as a MeshRenderer's

    // The animator that poses this model, or null.
    const Animator* animator() const;

private:
    mutable Ref<Animator> found;
};

class TextMesh : public Component {
    CROWN_COMPONENT(TextMesh)
public:
    std::string text;
    Color color = Color::white();
    float characterSize = 0.1f;
    int fontSize = 48;
    // "center", "left" or "right"
    std::string alignment = "center";
    bool visible = true;
};

class SpotLight : public Component {
    CROWN_COMPONENT(SpotLight)
public:
    Color color = Color::white();
    float intensity = 1;
    float range = 10;
    float spotAngle = 30;
};

// The scene's sun: light from far away travelling along the entity's forward (+z), the same on everything.
// The renderer lights the scene by the first active one it meets and, when `shadows` is on and the quality
// settings allow, casts shadows from it. A scene without one keeps the renderer's own soft light from above.
class DirectionalLight : public Component {
    CROWN_COMPONENT(DirectionalLight)
public:
    Color color = Color::white();
    float intensity = 1;
    bool shadows = true;

    // The unit direction the light travels in, in world space.
    Vec3 direction() const;
};

class ParticleEffect : public Component {
    CROWN_COMPONENT(ParticleEffect)
public:
    // Built-in looks: "smoke", "trail", "burst", "sparkle", "spawn", "dust", "death", "explosion".
    std::string effect = "burst";
    Color color = Color::white();
    float duration = 1;
    bool loop = false;
    bool playOnAwake = true;

    void awake() override;
    void update() override;
    void play();
    void stop();
    bool isPlaying() const { return playing; }
    float playTime() const { return elapsed; }

private:
    bool playing = false;
    float elapsed = 0;
};

}  // namespace crown
