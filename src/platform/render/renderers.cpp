/*
 * Registers the fields of the drawable components under string names and holds the few pieces of
 * behaviour they have: finding the animator that poses a skinned model, turning an entity's
 * rotation into a light direction, and running a particle effect's clock. ParticleEffect keeps its
 * state in playing and elapsed: play starts both, update moves the clock on, and stop or the end
 * of the duration clears playing. Nothing here draws.
 */
#include "platform/render/renderers.h"

#include "platform/anim/animator.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"
#include "platform/render/skinnedModels.h"
#include "platform/scene/checker.h"

namespace crown {

void MeshRenderer::declare(ClassBuilder<MeshRenderer>& b) {
    b.field("mesh", &MeshRenderer::mesh)
        .field("material", &MeshRenderer::material)
        .field("visible", &MeshRenderer::visible)
        .field("sortingOrder", &MeshRenderer::sortingOrder)
        .field("castShadows", &MeshRenderer::castShadows);
}

void SkinnedMeshRenderer::declare(ClassBuilder<SkinnedMeshRenderer>& b) {
    b.field("model", &SkinnedMeshRenderer::model)
        .field("material", &SkinnedMeshRenderer::material)
        .field("visible", &SkinnedMeshRenderer::visible)
        .field("castShadows", &SkinnedMeshRenderer::castShadows)
        .check([](SkinnedMeshRenderer& r, CheckContext& ctx) {
            // Models are made by the game's art at start-up; a run with none registered cannot judge the name.
            if (r.model.empty())
                ctx.fail("model", "names no model");
            else if (!ModelLibrary::instance().all().empty() && !ModelLibrary::instance().find(r.model))
                ctx.fail("model", "there is no skinned model named \"" + r.model + "\"");
        });
}

const Animator* SkinnedMeshRenderer::animator() const {
    // The one found is kept while it lives: the walk up would otherwise run for every drawn soldier. A model
    // without one searches again, so an animator added later is found.
    if (found) return found.get();
    // The walk starts at this entity itself, so its own animator wins over an ancestor's, and a
    // nearer ancestor's over a farther one's.
    for (const Entity* e = &entity(); e; e = e->parent())
        if (Animator* a = e->get<Animator>()) {
            found = a;
            return a;
        }
    return nullptr;
}

void TextMesh::declare(ClassBuilder<TextMesh>& b) {
    b.field("text", &TextMesh::text)
        .field("color", &TextMesh::color)
        .field("characterSize", &TextMesh::characterSize)
        .field("fontSize", &TextMesh::fontSize)
        .field("alignment", &TextMesh::alignment)
        .field("visible", &TextMesh::visible);
}

void SpotLight::declare(ClassBuilder<SpotLight>& b) {
    b.field("color", &SpotLight::color)
        .field("intensity", &SpotLight::intensity)
        .field("range", &SpotLight::range)
        .field("spotAngle", &SpotLight::spotAngle);
}

void DirectionalLight::declare(ClassBuilder<DirectionalLight>& b) {
    b.field("color", &DirectionalLight::color)
        .field("intensity", &DirectionalLight::intensity)
        .field("shadows", &DirectionalLight::shadows);
}

// Turns the local forward axis by the entity's rotation; normalising removes the small length
// error that a not quite unit rotation would leave.
Vec3 DirectionalLight::direction() const {
    return (entity().rotation() * Vec3::forward()).normalized();
}

void ParticleEffect::declare(ClassBuilder<ParticleEffect>& b) {
    b.field("effect", &ParticleEffect::effect)
        .field("color", &ParticleEffect::color)
        .field("duration", &ParticleEffect::duration)
        .field("loop", &ParticleEffect::loop)
        .field("playOnAwake", &ParticleEffect::playOnAwake)
        .method("Play", &ParticleEffect::play)
        .method("Stop", &ParticleEffect::stop);
}

void ParticleEffect::awake() {
    if (playOnAwake) play();
}

void ParticleEffect::update() {
    if (!playing) return;
    elapsed += world().time.deltaTime;
    // A one-shot of duration 1 with steps of 0.4 reaches 0.4, 0.8, then 1.2 and ends there, so
    // playTime can pass the duration. A looping effect's clock is not wrapped; it grows until the
    // next play.
    if (!loop && elapsed >= duration) playing = false;
}

void ParticleEffect::play() {
    playing = true;
    elapsed = 0;
}

// The clock keeps its value, but a later play starts again from 0 rather than resuming.
void ParticleEffect::stop() {
    playing = false;
}

}  // namespace crown
