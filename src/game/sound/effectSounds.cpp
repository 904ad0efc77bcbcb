/*
 * Builds each one-shot sound by adding layers into a buffer that starts silent. The helpers for
 * tones, noise bursts, bells and horns mix into what is already there, starting at a given sample
 * and stopping at the buffer's end, so a layer placed past the end adds nothing. Gains set the
 * balance between layers rather than the final loudness, since the clip is normalised afterwards.
 * Where a sound has a room effect, it is applied last, over the finished mix.
 */
#include "game/sound/effectSounds.h"

#include <algorithm>
#include <array>

namespace crown::synth {
namespace {

// A decaying sine that may glide from `from` to `to` Hz over its first `glide` seconds.
void addTone(Buffer& b, size_t at, float from, float to, float glide, float tau, float gain) {
    float phase = 0, env = gain;
    const float decay = decayFactor(tau);
    // Stops after seven times tau, so a short click costs little even in a long buffer.
    const size_t end = std::min(b.size(), at + samplesFor(tau * 7));
    for (size_t i = at; i < end; ++i) {
        float t = static_cast<float>(secondsAt(i - at));
        // With a glide of 0 the test is never true, so nothing is divided by zero and the pitch
        // stays at `to`; addBell relies on this. For 1900 to 1700 Hz over 0.01 s, the pitch at
        // 0.005 s is 1800 Hz.
        float f = t < glide ? from + (to - from) * (t / glide) : to;
        // Adding up the phase step by step keeps the wave unbroken while the pitch moves; working
        // it out afresh from f * t would make it jump.
        phase += f / sampleRate;
        if (phase >= 1) phase -= 1;
        b[i] += sineOf(phase) * env;
        env *= decay;
    }
}

// Filtered noise with an attack and exponential decay.
void addNoiseBurst(Buffer& b, size_t at, Biquad filter, float attack, float tau, float gain, uint32_t seed) {
    Noise noise(seed);
    const float decay = decayFactor(tau);
    // At least one sample, because the attack below divides by it.
    const size_t rise = std::max<size_t>(1, samplesFor(attack));
    const size_t end = std::min(b.size(), at + rise + samplesFor(tau * 7));
    float env = gain;
    for (size_t i = at; i < end; ++i) {
        size_t k = i - at;
        float shape = k < rise ? static_cast<float>(k) / static_cast<float>(rise) : 1.0f;
        b[i] += filter.process(noise.next()) * env * shape;
        // Decay waits until the attack is over, so the burst reaches its full gain however long
        // the rise is.
        if (k >= rise) env *= decay;
    }
}

// Ringing metal: inharmonic partials that die away at different rates.
void addBell(Buffer& b, size_t at, float base, float tau, float gain) {
    static constexpr std::array<float, 5> ratios{1.0f, 2.76f, 5.4f, 8.93f, 13.34f};
    // Higher partials are both quieter and shorter: for a tau of 0.55 and a gain of 0.22, the
    // second gets about 0.34 and 0.11, the fifth about 0.16 and 0.044.
    for (size_t k = 0; k < ratios.size(); ++k)
        addTone(b, at, base * ratios[k], base * ratios[k], 0, tau / (1 + static_cast<float>(k) * 0.6f),
                gain / (1 + static_cast<float>(k)));
}

// A brass-like horn note: harmonics that brighten as it swells, with vibrato and a little breath.
void addHorn(Buffer& b, size_t at, size_t length, float from, float to, float gain, uint32_t seed) {
    Noise breath(seed);
    OnePole breathTone(1800);
    constexpr int partials = 14;
    std::array<float, partials> sines{}, weights{};
    float phase = 0, vibrato = 1;
    const size_t end = std::min(b.size(), at + length);
    const float attack = 0.08f, fall = 0.16f;
    for (size_t i = at; i < end; ++i) {
        float t = static_cast<float>(secondsAt(i - at)), len = static_cast<float>(secondsAt(length));
        float u = t / len;
        // Rises over 0.08 s and falls over the last 0.16 s. In a shorter note the two overlap: at
        // 0.13 s long, the swell peaks near 0.33, halfway through.
        float swell = std::min(1.0f, t / attack) * std::min(1.0f, (len - t) / fall);
        float glide = u < 0.35f ? u / 0.35f : 1.0f;
        glide = glide * glide * (3 - 2 * glide);
        if ((i - at) % 32 == 0) vibrato = 1 + 0.006f * sineOf(5.2f * t) * std::min(1.0f, t * 3);
        float f = (from + (to - from) * glide) * vibrato;
        phase += f / sampleRate;
        if (phase >= 1) phase -= 1;
        Harmonics::at(phase, sines.data(), partials);
        // Brass brightens as it swells: upper partials come in with the breath.
        if ((i - at) % 32 == 0) {
            float bright = 2.0f + 5.0f * swell;
            for (int k = 0; k < partials; ++k) {
                float n = static_cast<float>(k + 1);
                weights[static_cast<size_t>(k)] = f * n < 9000 ? std::exp(-n / bright) / std::sqrt(n) : 0.0f;
            }
        }
        float v = 0;
        for (int k = 0; k < partials; ++k) v += sines[static_cast<size_t>(k)] * weights[static_cast<size_t>(k)];
        v += breathTone.lowpass(breath.next()) * 0.06f * swell;
        // Breath noise already carries one factor of swell, so it fades with the square of it,
        // faster than the tone.
        b[i] += v * swell * gain;
    }
}

}  // namespace

Buffer menuClick(size_t length) {
    Buffer b(length, 0.0f);
    addNoiseBurst(b, 0, Biquad::bandpass(2600, 1.6f), 0.0004f, 0.0018f, 1.0f, 11);
    addTone(b, 0, 1900, 1700, 0.01f, 0.009f, 0.45f);
    addTone(b, 0, 210, 170, 0.02f, 0.018f, 0.35f);
    return b;
}

Buffer tap(size_t length) {
    Buffer b(length, 0.0f);
    addNoiseBurst(b, 0, Biquad::bandpass(3500, 1.2f), 0.0003f, 0.0012f, 0.5f, 12);
    addTone(b, 0, 1050, 930, 0.015f, 0.022f, 0.8f);
    addTone(b, 0, 2600, 2500, 0.01f, 0.01f, 0.25f);
    return b;
}

Buffer warHorn(size_t length) {
    Buffer b(length, 0.0f);
    // Two calls, the second higher and longer, over a low drone of a second horn.
    addHorn(b, samplesFor(0.02), samplesFor(0.95), 98, 131, 0.8f, 31);
    addHorn(b, samplesFor(1.1), samplesFor(1.2), 110, 147, 0.9f, 32);
    // The drone starts 0.05 s into the second call and ends with it at 2.3 s, about an octave
    // below the pitch that call rises to.
    addHorn(b, samplesFor(1.15), samplesFor(1.15), 73.4f, 73.4f, 0.35f, 33);
    addRoom(b, 0.85f, 0.4f, 0.35f, false);
    return b;
}

Buffer captureFanfare(size_t length) {
    Buffer b(length, 0.0f);
    // D, A, then the high D held: the same fifths the music is built on.
    struct Note {
        float at, seconds, hz;
    };
    // Each note starts 0.01 s before the previous one ends, so the fanfare runs on without a gap.
    static constexpr std::array<Note, 3> notes{{{0.0f, 0.13f, 293.7f}, {0.12f, 0.13f, 440.0f}, {0.24f, 0.55f, 587.3f}}};
    for (size_t k = 0; k < notes.size(); ++k)
        addHorn(b, samplesFor(notes[k].at), samplesFor(notes[k].seconds), notes[k].hz, notes[k].hz, 0.6f,
                40 + static_cast<uint32_t>(k));
    addBell(b, samplesFor(0.24), 1174.7f, 0.5f, 0.18f);
    addRoom(b, 0.7f, 0.45f, 0.3f, false);
    return b;
}

Buffer badgeBoom(size_t length) {
    Buffer b(length, 0.0f);
    addTone(b, 0, 120, 42, 0.25f, 0.32f, 1.0f);
    addNoiseBurst(b, 0, Biquad::lowpass(900, 0.7f), 0.002f, 0.06f, 0.6f, 51);
    addBell(b, samplesFor(0.01), 523.3f, 0.55f, 0.22f);
    addRoom(b, 0.8f, 0.5f, 0.3f, false);
    return b;
}

Buffer explosion(size_t length) {
    Buffer b(length, 0.0f);
    // The blast: noise whose brightness falls away as it decays, over a deep thump.
    Noise noise(61);
    Biquad low = Biquad::lowpass(4000, 0.7f);
    const size_t rise = samplesFor(0.004);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = static_cast<float>(secondsAt(i));
        // The cutoff slides from 4000 Hz towards 300 Hz and is about 1660 Hz at 0.18 s. Renewing
        // it every 64 samples saves an exponential on each one.
        if (i % 64 == 0) low.retune(Biquad::lowpass(300 + 3700 * std::exp(-t / 0.18f), 0.7f));
        float env = (i < rise ? static_cast<float>(i) / static_cast<float>(rise) : 1.0f) *
                    (0.75f * std::exp(-t / 0.22f) + 0.25f * std::exp(-t / 0.9f));
        b[i] += low.process(noise.next()) * env;
    }
    addTone(b, 0, 70, 32, 0.4f, 0.45f, 0.9f);
    // Crackles of debris in the first half second.
    Noise place(62);
    for (int k = 0; k < 22; ++k) {
        // Multiplying two draws crowds the crackles towards the start: 0.5 and 0.5 give 0.155 s,
        // where a single 0.5 would give 0.28 s.
        float at = 0.03f + 0.5f * place.unit() * place.unit();
        addNoiseBurst(b, samplesFor(at), Biquad::bandpass(1500 + 2500 * place.unit(), 2.0f), 0.0005f, 0.006f,
                      0.25f + 0.3f * place.unit(), 70 + static_cast<uint32_t>(k));
    }
    addRoom(b, 0.75f, 0.6f, 0.2f, false);
    return b;
}

Buffer crumble(size_t length) {
    Buffer b(length, 0.0f);
    // Masonry giving way: a low rumble that swells and settles, stones knocking on stones all through it.
    Noise noise(81);
    Biquad low = Biquad::lowpass(260, 0.8f);
    const float seconds = static_cast<float>(secondsAt(length));
    for (size_t i = 0; i < b.size(); ++i) {
        float t = static_cast<float>(secondsAt(i));
        // The decay scales with the clip, so a longer crumble settles more slowly: at 2.4 s the
        // time constant is 0.84 s, and about 6% of the level is left at the end.
        float env = std::min(1.0f, t / 0.08f) * std::exp(-t / (0.35f * seconds));
        b[i] += low.process(noise.next()) * env * 1.6f;
    }
    addTone(b, 0, 55, 38, 0.5f, 0.5f, 0.7f);
    Noise place(82);
    for (int k = 0; k < 40; ++k) {
        // Knocks are kept to roughly the first three quarters, up to 1.82 s of a 2.4 s clip, which
        // leaves the end to the dying rumble.
        float at = 0.02f + 0.75f * seconds * place.unit() * place.unit();
        addNoiseBurst(b, samplesFor(at), Biquad::bandpass(500 + 1400 * place.unit(), 3.0f), 0.001f,
                      0.012f + 0.02f * place.unit(), 0.2f + 0.35f * place.unit(), 90 + static_cast<uint32_t>(k));
    }
    addRoom(b, 0.8f, 0.55f, 0.25f, false);
    return b;
}

}  // namespace crown::synth
