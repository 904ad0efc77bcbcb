#pragma once
// The particles of every playing ParticleEffect, simulated on the CPU in world space so that smoke and trails
// stay behind a moving column. The renderer's own random source keeps the game's random draws untouched.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/math/vec.h"

namespace crown {

class ParticleEffect;

struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age = 0;
    float life = 1;
    float startSize = 0.1f;
    float endSize = 0.1f;
    float spin = 0;  // sparkles twinkle at their own rate
};

struct Tint {
    float r = 1, g = 1, b = 1;
};

// How one of the built-in looks behaves.
struct ParticleLook {
    float ratePerSecond;  // steady emission while playing
    int burstCount;       // emitted at once when a cycle starts
    float life;
    float speed;  // outward, in the x-z plane
    float rise;   // upward speed
    float startSize, endSize;
    float spawnRadius;
    float drag;  // share of the speed lost per second
    bool twinkle;
    float gravity = 0;        // added to the upward speed per second (negative: falls)
    float swirl = 0;          // sideways speed about the emitter's vertical axis, as a share of `speed`
    float riseSpread = 0.4f;  // the upward speed varies down to (1 - this) of `rise`
    float peakOpacity = 1;
    // The particle's colour from birth to death, times the effect's colour.
    Tint startTint{}, endTint{};
};
const ParticleLook& particleLook(const std::string& effect);

class ParticleSystem {
public:
    // Advances one effect by `dt` game seconds at its emitter's world position; returns its live particles.
    // `sizeScale` is the emitter's world scale.
    const std::vector<Particle>& step(const ParticleEffect& effect, Vec3 emitter, float sizeScale, float dt);
    // Forgets the effects that were not stepped since the last call.
    void sweep();
    size_t effectCount() const { return emitters.size(); }

    // Opacity, size and colour of a particle now, from its age.
    static float opacity(const Particle& p, const ParticleLook& look);
    static Tint tint(const Particle& p, const ParticleLook& look);
    static float size(const Particle& p);

private:
    struct Emitter {
        std::vector<Particle> particles;
        float owed = 0;  // particles due but not yet emitted
        float lastPlayTime = -1;
        int lastCycle = -1;
        bool seen = false;
    };
    void emit(Emitter& e, const ParticleLook& look, Vec3 at, float sizeScale, float ageAlready);
    float random01();

    std::unordered_map<const ParticleEffect*, Emitter> emitters;
    uint32_t seed = 0x9e3779b9u;
};

}  // namespace crown
