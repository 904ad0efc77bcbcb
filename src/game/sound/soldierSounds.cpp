/*
 * Builds each soldier loop by rendering short events, such as knocks, rings and swishes, into
 * buffers of their own and mixing them into silence of the requested length. Whatever runs past
 * the end comes round to the start, so long tails overlap the next pass instead of being cut.
 * Attacks place their events at fixed times in seconds, while the runs derive their timing from
 * the loop's length. Gains are relative, and overlapping events may add up to more than 1.
 */
#include "game/sound/soldierSounds.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace crown::synth {
namespace {

constexpr size_t attackRamp = 44;  // samples: no event starts on a step

// The first sample becomes exactly zero and sample 22 is halved; an event shorter than the ramp is
// still only touched within its bounds.
void rampIn(Buffer& e) {
    for (size_t i = 0; i < std::min(e.size(), attackRamp); ++i) e[i] *= static_cast<float>(i) / attackRamp;
}

// A pitched knock: a sine falling from `from` to `to` Hz, with a burst of band-passed noise on top.
Buffer knock(float from, float to, float tau, float noiseHz, float noiseGain, float noiseTau, uint32_t seed) {
    // Six times the longer decay setting leaves room for the slower of tone and noise to die away:
    // 0.05 and 0.03 give 0.3 s.
    Buffer e(samplesFor(std::max(tau, noiseTau) * 6), 0.0f);
    float phase = 0, env = 1;
    const float decay = decayFactor(tau);
    for (size_t i = 0; i < e.size(); ++i) {
        const float t = static_cast<float>(secondsAt(i));
        // The phase is summed in cycles, so the gliding pitch never makes the wave jump. From 220
        // to 90 Hz, the pitch has reached about 138 Hz after 25 ms.
        phase += (to + (from - to) * std::exp(-t / 0.025f)) / sampleRate;
        if (phase >= 1) phase -= 1;
        e[i] = sineOf(phase) * env;
        env *= decay;
    }
    Noise noise(seed);
    Biquad band = Biquad::bandpass(noiseHz, 1.2f);
    float nenv = noiseGain;
    const float ndecay = decayFactor(noiseTau);
    for (float& s : e) {
        s += band.process(noise.next()) * nenv;
        nenv *= ndecay;
    }
    rampIn(e);
    return e;
}

// Metal: a few inharmonic partials ringing down, struck by a click of noise.
Buffer ring(float hz, std::initializer_list<float> ratios, float tau, uint32_t seed) {
    Buffer e(samplesFor(tau * 6), 0.0f);
    Noise noise(seed);
    // Divides both level and decay time, so later partials are quieter and shorter: the second has
    // k = 1.6, giving 0.625 of each. The first rings longest and sets the buffer's length.
    float k = 1;
    for (float ratio : ratios) {
        const float decay = decayFactor(tau / k);
        float env = 1 / k, phase = noise.unit();
        for (float& s : e) {
            s += sineOf(phase) * env;
            phase += hz * ratio / sampleRate;
            if (phase >= 1) phase -= 1;
            env *= decay;
        }
        k += 0.6f;
    }
    // The click draws on from the noise that gave the partials their phases, so adding a ratio
    // changes the click as well.
    Biquad click = Biquad::bandpass(hz * 2.5f, 0.8f);
    float cenv = 1.5f;
    const float cdecay = decayFactor(0.004f);
    for (float& s : e) {
        s += click.process(noise.next()) * cenv;
        cenv *= cdecay;
    }
    rampIn(e);
    return e;
}

// Noise through a band whose centre glides from `fromHz` to `toHz`, swelling and fading: a swish or a hiss.
Buffer swish(float seconds, float fromHz, float toHz, float q, uint32_t seed) {
    Buffer e(samplesFor(seconds), 0.0f);
    Noise noise(seed);
    Biquad band = Biquad::bandpass(fromHz, q);
    for (size_t i = 0; i < e.size(); ++i) {
        const float x = static_cast<float>(i) / static_cast<float>(e.size());
        // New coefficients cost a sine and a cosine, so the centre moves in steps of 32 samples.
        if (i % 32 == 0) band.retune(Biquad::bandpass(fromHz + (toHz - fromHz) * x, q));
        // Squared below, this starts and ends smoothly near zero, which is why no ramp is needed
        // here.
        const float env = std::sin(3.14159265f * x);
        e[i] = band.process(noise.next()) * env * env;
    }
    return e;
}

// A zap: a sine falling from `from` to `to` with a fast waver, fading over its length.
Buffer zap(float seconds, float from, float to, uint32_t seed) {
    Buffer e(samplesFor(seconds), 0.0f);
    Noise noise(seed);
    double phase = 0;
    for (size_t i = 0; i < e.size(); ++i) {
        const float x = static_cast<float>(i) / static_cast<float>(e.size());
        const float t = static_cast<float>(secondsAt(i));
        const float f = (from + (to - from) * x) * (1 + 0.04f * sineOf(t * 23.0));
        // The phase is left unwrapped because the second tone reads it times 2.01: wrapping at 1
        // would make that tone jump.
        phase += f / sampleRate;
        const float tone = sineOf(phase) + 0.35f * sineOf(phase * 2.01) + 0.2f * noise.next();
        e[i] = tone * (1 - x) * (1 - x);
    }
    rampIn(e);
    return e;
}

Buffer silence(size_t length) {
    return Buffer(length, 0.0f);
}

// Lays `event` at `seconds` into a loop, its tail coming round to the start.
void lay(Buffer& loop, const Buffer& event, double seconds, float gain) {
    // The loop must not be empty, since the start is taken modulo its size.
    addAt(loop, event, samplesFor(seconds) % loop.size(), gain, true);
}

// Two steps per loop, a small second event after each when given.
Buffer steps(size_t length, const Buffer& step, const Buffer* after, float afterGain) {
    Buffer b = silence(length);
    // Half the real length keeps the gap across the seam equal to the one inside: a 0.8 s loop
    // steps at 0.02 and 0.42 s.
    const double half = secondsAt(length) / 2;
    for (double at : {0.02, 0.02 + half}) {
        lay(b, step, at, 1);
        if (after) lay(b, *after, at + 0.03, afterGain);
    }
    return b;
}

}  // namespace

Buffer swordsmanAttack(size_t length) {
    Buffer b = silence(length);
    lay(b, swish(0.18, 900, 3500, 1.5f, 11), 0.05, 0.35f);
    // The ring and the knock share a start so they are heard as one blow, just after the swish
    // ends at 0.23 s.
    lay(b, ring(1250, {1.0f, 1.53f, 2.31f, 3.07f}, 0.16f, 12), 0.25, 1);
    lay(b, knock(220, 90, 0.05f, 700, 0.6f, 0.03f, 13), 0.25, 0.5f);
    return b;
}

Buffer swordsmanRun(size_t length) {
    const Buffer step = knock(140, 60, 0.04f, 900, 0.9f, 0.03f, 21);
    const Buffer mail = ring(3200, {1.0f, 1.41f, 1.87f}, 0.03f, 22);
    return steps(length, step, &mail, 0.25f);
}

Buffer archerAttack(size_t length) {
    Buffer b = silence(length);
    lay(b, pluck(98, 0.35f, 0.08f, 0.5f, 31), 0.02, 1);
    lay(b, swish(0.3, 2500, 6000, 2.0f, 32), 0.05, 0.4f);
    return b;
}

Buffer archerRun(size_t length) {
    const Buffer step = knock(200, 90, 0.025f, 1400, 0.8f, 0.02f, 41);
    return steps(length, step, nullptr, 0);
}

Buffer wizardAttack(size_t length) {
    Buffer b = silence(length);
    lay(b, zap(0.45, 1300, 280, 51), 0.02, 1);
    lay(b, ring(2600, {1.0f, 1.33f, 1.78f}, 0.08f, 52), 0.1, 0.25f);
    lay(b, ring(3100, {1.0f, 1.29f, 1.61f}, 0.06f, 53), 0.22, 0.2f);
    return b;
}

Buffer wizardRun(size_t length) {
    Buffer b = steps(length, knock(160, 80, 0.03f, 700, 0.5f, 0.025f, 61), nullptr, 0);
    const double half = secondsAt(length) / 2;
    // Each swish fills nine tenths of its half, 0.36 s of 0.4 in a 0.8 s loop, leaving a short gap
    // before the next.
    for (double at : {0.0, half}) lay(b, swish(half * 0.9, 500, 1500, 0.9f, 62), at, 0.5f);
    return b;
}

Buffer skeletonAttack(size_t length) {
    Buffer b = silence(length);
    const Buffer clack = knock(1900, 1500, 0.012f, 2400, 1.0f, 0.01f, 71);
    for (double at : {0.02, 0.1, 0.17}) lay(b, clack, at, 1);
    lay(b, swish(0.15, 1200, 2600, 1.5f, 72), 0.3, 0.3f);
    return b;
}

Buffer skeletonRun(size_t length) {
    Buffer b = silence(length);
    Noise pick(81);
    const Buffer click = knock(2300, 1800, 0.008f, 3000, 1.0f, 0.006f, 82);
    const double seconds = secondsAt(length);
    // One click per fourteenth of the loop, about 57 ms at 0.8 s, shifted by a random part of that
    // slot: uneven, but spread over the whole loop.
    for (int i = 0; i < 14; ++i) lay(b, click, seconds * (i + pick.unit() * 0.6) / 14, 0.5f + 0.5f * pick.unit());
    return b;
}

Buffer heavyAttack(size_t length) {
    Buffer b = silence(length);
    lay(b, swish(0.3, 300, 900, 1.0f, 91), 0.02, 0.3f);
    lay(b, knock(110, 38, 0.12f, 400, 0.7f, 0.06f, 92), 0.33, 1);
    // This rings for 1.2 s from 0.33, so in a one-second loop its last half second sounds under
    // the next swing's start.
    lay(b, ring(620, {1.0f, 1.37f, 2.12f}, 0.2f, 93), 0.33, 0.35f);
    return b;
}

Buffer heavyRun(size_t length) {
    // At 0.48 s a stomp outlasts half a 0.8 s loop, so each one's tail runs under the next.
    const Buffer stomp = knock(95, 40, 0.08f, 500, 0.8f, 0.05f, 101);
    const Buffer plate = ring(900, {1.0f, 1.47f, 2.2f}, 0.06f, 102);
    return steps(length, stomp, &plate, 0.35f);
}

}  // namespace crown::synth
