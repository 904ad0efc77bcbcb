/*
 * Advances particles one step at a time and works out how each one looks from its age alone. A
 * step looks up the effect's emitter by address, moves and expires the particles it already has,
 * then adds bursts and steady emission while the effect plays. The look chosen by name supplies
 * the rates, speeds and sizes for both halves. Opacity, tint and size are computed on request and
 * store nothing. Sweeping after a round of steps drops the emitters that the round did not touch.
 */
#include "platform/backend/sdl/particles.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/render/renderers.h"

namespace crown {
namespace {

// Rate, burst, life, speed, rise, start and end size, spawn radius, drag, twinkle: as in ParticleLook.
constexpr ParticleLook smokeLook{14, 0, 1.0f, 0.22f, 0.35f, 0.14f, 0.42f, 0.05f, 0.8f, false};
constexpr ParticleLook trailLook{26, 0, 0.45f, 0.03f, 0.0f, 0.09f, 0.02f, 0.01f, 0.0f, false};
// A zero rate leaves only the burst, so nothing appears between cycle starts.
constexpr ParticleLook burstLook{0, 28, 0.7f, 2.2f, 0.4f, 0.22f, 0.05f, 0.05f, 2.5f, false};
constexpr ParticleLook sparkleLook{18, 0, 0.55f, 0.1f, 0.2f, 0.12f, 0.06f, 0.5f, 0.0f, true};
// A summoning: violet motes spiral up around the caster and fade to cyan.
constexpr ParticleLook spawnLook{60,
                                 10,
                                 1.0f,
                                 0.5f,
                                 1.5f,
                                 0.3f,
                                 0.08f,
                                 0.7f,
                                 0.6f,
                                 true,
                                 0.0f,
                                 2.5f,
                                 0.5f,
                                 1.0f,
                                 {0.85f, 0.55f, 1.0f},
                                 {0.4f, 1.0f, 1.0f}};
// Dust kicked up by running feet: slow, wide, pale brown puffs.
constexpr ParticleLook dustLook{14,
                                0,
                                0.9f,
                                0.4f,
                                0.22f,
                                0.2f,
                                0.7f,
                                0.25f,
                                1.6f,
                                false,
                                -0.05f,
                                0.0f,
                                0.5f,
                                0.7f,
                                {0.76f, 0.66f, 0.5f},
                                {0.62f, 0.57f, 0.48f}};
// A soldier's end: a pale burst that rises, then drifts down as grey ash.
constexpr ParticleLook deathLook{0,
                                 36,
                                 1.2f,
                                 1.8f,
                                 1.6f,
                                 0.24f,
                                 0.06f,
                                 0.2f,
                                 1.4f,
                                 false,
                                 -2.5f,
                                 0.4f,
                                 0.7f,
                                 0.9f,
                                 {1.0f, 0.96f, 0.82f},
                                 {0.42f, 0.4f, 0.46f}};
// A blast: a hot yellow flash thrown out and up, cooling to dark smoke that swells as it slows.
constexpr ParticleLook explosionLook{0,
                                     80,
                                     1.2f,
                                     3.2f,
                                     4.0f,
                                     0.55f,
                                     1.5f,
                                     0.5f,
                                     2.2f,
                                     false,
                                     -2.5f,
                                     0.0f,
                                     1.0f,
                                     1.0f,
                                     {1.0f, 0.9f, 0.45f},
                                     {0.22f, 0.19f, 0.17f}};

// No effect owes more than this many particles in one step, so a long frame cannot flood the list.
constexpr float mostOwed = 16;

}  // namespace

// Names match exactly, and an unknown or empty one gets the burst look. The reference stays valid
// for the whole run, since the looks are constants.
const ParticleLook& particleLook(const std::string& effect) {
    if (effect == "smoke") return smokeLook;
    if (effect == "trail") return trailLook;
    if (effect == "sparkle") return sparkleLook;
    if (effect == "spawn") return spawnLook;
    if (effect == "dust") return dustLook;
    if (effect == "death") return deathLook;
    if (effect == "explosion") return explosionLook;
    return burstLook;
}

// The result is at least 0 and below 1: the top 24 bits of the seed are divided by 2^24, which a
// float holds exactly. The seed must never be zero, because these shifts would then yield zero for
// ever.
float ParticleSystem::random01() {
    // xorshift32: plenty for the spread of particles.
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
}

// The scale stretches the spawn radius, the horizontal speed and the sizes, but not the rise or
// the life.
void ParticleSystem::emit(Emitter& e, const ParticleLook& look, Vec3 at, float sizeScale, float ageAlready) {
    Particle p;
    float angle = random01() * 2 * pi;
    float spread = 0.5f + 0.5f * random01();
    Vec3 outward{std::sin(angle), 0, std::cos(angle)};
    p.position = at + outward * (look.spawnRadius * random01() * sizeScale);
    // The outward direction turned a quarter circle in the x-z plane, which makes the swirl.
    const Vec3 around{outward.z, 0, -outward.x};
    p.velocity = outward * (look.speed * spread * sizeScale) + around * (look.speed * look.swirl * sizeScale) +
                 Vec3{0, look.rise * (1 - look.riseSpread + look.riseSpread * random01()), 0};
    // Lives vary from 0.75 to 1.25 of the look's, so a burst does not vanish all at once.
    p.life = look.life * (0.75f + 0.5f * random01());
    p.age = ageAlready;
    p.startSize = look.startSize * sizeScale * (0.8f + 0.4f * random01());
    p.endSize = look.endSize * sizeScale;
    p.spin = 6 + 10 * random01();
    e.particles.push_back(p);
}

// The returned list is the emitter's own: the next step of the same effect changes it, and a sweep
// may destroy it.
const std::vector<Particle>& ParticleSystem::step(const ParticleEffect& effect, Vec3 emitter, float sizeScale,
                                                  float dt) {
    Emitter& e = emitters[&effect];
    e.seen = true;
    const ParticleLook& look = particleLook(effect.effect);
    // Room for the usual load, reserved on first use: smoke gets 14 * 1.0 * 1.5 + 0 + 4 = 25
    // places.
    if (e.particles.capacity() == 0)
        e.particles.reserve(static_cast<size_t>(look.ratePerSecond * look.life * 1.5f) + look.burstCount + 4);

    for (Particle& p : e.particles) {
        p.age += dt;
        p.position += p.velocity * dt;
        // Without the floor, a long step would reverse the motion: drag 2.5 over 0.5 s gives 1 -
        // 1.25, below zero.
        p.velocity *= std::max(0.0f, 1 - look.drag * dt);
        p.velocity.y += look.gravity * dt;
    }
    std::erase_if(e.particles, [](const Particle& p) { return p.age >= p.life; });

    if (effect.isPlaying()) {
        float t = effect.playTime();
        // A duration of zero or less counts as one second, which also avoids dividing by zero.
        float cycleLength = effect.duration > 0 ? effect.duration : 1;
        int cycle = static_cast<int>(t / cycleLength);
        // Play time running backwards means the effect was started again; -1 marks one that was
        // not playing at the last step.
        bool restarted = t < e.lastPlayTime || e.lastPlayTime < 0;
        // One burst per step at most, even if several cycles passed during it.
        if (look.burstCount > 0 && (restarted || cycle != e.lastCycle))
            for (int i = 0; i < look.burstCount; ++i) emit(e, look, emitter, sizeScale, 0);
        // The fraction carries over: 14 per second at 0.02 s adds 0.28, so a particle comes out
        // about every fourth step.
        e.owed = std::min(mostOwed, e.owed + look.ratePerSecond * dt);
        while (e.owed >= 1) {
            e.owed -= 1;
            // Spread the step's particles over the step, so a fast emitter leaves a line, not clumps.
            emit(e, look, emitter, sizeScale, dt * random01());
        }
        e.lastPlayTime = t;
        e.lastCycle = cycle;
    } else {
        // Resetting these makes the next play burst at once, while particles already in the air
        // live out their lives.
        e.lastPlayTime = -1;
        e.lastCycle = -1;
        e.owed = 0;
    }
    return e.particles;
}

void ParticleSystem::sweep() {
    for (auto it = emitters.begin(); it != emitters.end();) {
        if (!it->second.seen) {
            it = emitters.erase(it);
        } else {
            // Cleared here so that the effect must be stepped again before the next sweep to
            // survive it.
            it->second.seen = false;
            ++it;
        }
    }
}

// Opacity peaks at an eighth of the life, at 0.875 of the look's peak, and is zero at both ends.
float ParticleSystem::opacity(const Particle& p, const ParticleLook& look) {
    float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
    // A quick fade in, a long fade out.
    float a = std::min(1.0f, t * 8) * (1 - t);
    // The factor swings between 0.1 and 1, so a twinkling particle never goes fully dark from this
    // alone.
    if (look.twinkle) a *= 0.55f + 0.45f * std::sin(p.age * p.spin);
    return a * look.peakOpacity;
}

Tint ParticleSystem::tint(const Particle& p, const ParticleLook& look) {
    float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
    const Tint& a = look.startTint;
    const Tint& b = look.endTint;
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

float ParticleSystem::size(const Particle& p) {
    // The clamp matters for a particle born in a step longer than its life, which is returned
    // before it can be expired.
    float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
    return p.startSize + (p.endSize - p.startSize) * t;
}

}  // namespace crown
