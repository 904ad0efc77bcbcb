#include "platform/render/renderers.h"

#include "platform/core/world.h"

namespace crown {

void MeshRenderer::declare(ClassBuilder<MeshRenderer>& b) {
    b.field("mesh", &MeshRenderer::mesh)
        .field("material", &MeshRenderer::material)
        .field("visible", &MeshRenderer::visible)
        .field("sortingOrder", &MeshRenderer::sortingOrder);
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
    if (!loop && elapsed >= duration) playing = false;
}

void ParticleEffect::play() {
    playing = true;
    elapsed = 0;
}

void ParticleEffect::stop() {
    playing = false;
}

}  // namespace crown
