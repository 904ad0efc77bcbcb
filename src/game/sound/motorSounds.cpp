#include "game/sound/motorSounds.h"

#include <algorithm>
#include <array>

namespace crown::synth {
namespace {

// Rates that fit a whole number of times into the loop, so periodic parts join up at its seam.
float fitted(float hz, size_t length) {
    double seconds = secondsAt(length);
    return static_cast<float>(std::max(1.0, std::round(hz * seconds)) / seconds);
}

constexpr double seamSeconds = 0.15;  // the crossfade that joins a loop's noisy bed

// Continuous noise shaped by `filter` and `gain(t)`, already joined into a loop.
template <class Gain>
Buffer noiseBed(size_t length, Biquad filter, uint32_t seed, Gain&& gain) {
    const size_t cross = samplesFor(seamSeconds);
    Buffer b(length + cross);
    Noise noise(seed);
    for (int i = 0; i < 2048; ++i) filter.process(noise.next());  // settle the filter first
    for (size_t i = 0; i < b.size(); ++i) b[i] = filter.process(noise.next()) * gain(static_cast<float>(secondsAt(i)));
    crossfadeLoop(b, length, cross);
    return b;
}

// A short event rendered on its own, to be laid into the loop with wrap-around.
Buffer thud(float from, float to, float tau, float noiseTau, float noiseHz, float noiseGain, uint32_t seed) {
    Buffer e(samplesFor(std::max(tau, noiseTau) * 7), 0.0f);
    float phase = 0, env = 1;
    const float decay = decayFactor(tau);
    for (size_t i = 0; i < e.size(); ++i) {
        float t = static_cast<float>(secondsAt(i));
        float f = to + (from - to) * std::exp(-t / 0.03f);
        phase += f / sampleRate;
        if (phase >= 1) phase -= 1;
        e[i] += sineOf(phase) * env;
        env *= decay;
    }
    Noise noise(seed);
    Biquad band = Biquad::bandpass(noiseHz, 1.0f);
    float nenv = noiseGain;
    const float ndecay = decayFactor(noiseTau);
    for (size_t i = 0; i < e.size(); ++i) {
        e[i] += band.process(noise.next()) * nenv;
        nenv *= ndecay;
    }
    // A few samples of attack keep the event from starting on a step.
    for (size_t i = 0; i < std::min<size_t>(e.size(), 44); ++i) e[i] *= static_cast<float>(i) / 44.0f;
    return e;
}

Buffer tinkle(float hz, float tau, uint32_t seed) {
    Buffer e(samplesFor(tau * 6), 0.0f);
    Noise noise(seed);
    const std::array<float, 3> ratios{1.0f, 1.47f, 2.09f};
    for (size_t k = 0; k < ratios.size(); ++k) {
        float phase = noise.unit(), env = 1.0f / static_cast<float>(k + 1);
        const float decay = decayFactor(tau / static_cast<float>(k + 1));
        for (size_t i = 0; i < e.size(); ++i) {
            phase += hz * ratios[k] / sampleRate;
            if (phase >= 1) phase -= 1;
            e[i] += sineOf(phase) * env;
            env *= decay;
        }
    }
    for (size_t i = 0; i < std::min<size_t>(e.size(), 22); ++i) e[i] *= static_cast<float>(i) / 22.0f;
    return e;
}

}  // namespace

Buffer rollingRam(size_t length) {
    const float wobble = fitted(1.5f, length);
    Buffer b = noiseBed(length, Biquad::lowpass(150, 0.8f), 101,
                        [wobble](float t) { return 1.6f * (0.8f + 0.2f * sineOf(wobble * t)); });
    Buffer grind = noiseBed(length, Biquad::bandpass(520, 1.5f), 102, [](float) { return 0.18f; });
    for (size_t i = 0; i < length; ++i) b[i] += grind[i];
    // Wheels knock over stones four times a second, never quite evenly; the timber creaks now and then.
    Noise jitter(103);
    const int knocks = static_cast<int>(std::lround(secondsAt(length) * 4));
    for (int k = 0; k < knocks; ++k) {
        double at = (k + 0.12 * jitter.next()) / 4.0;
        Buffer e = thud(110, 68, 0.05f, 0.018f, 750, 0.5f, 110 + static_cast<uint32_t>(k));
        addAt(b, e, samplesFor(std::max(0.0, at)), k % 2 == 0 ? 0.55f : 0.35f, true);
    }
    Buffer creak(samplesFor(0.2), 0.0f);
    {
        Saw saw;
        Biquad body = Biquad::bandpass(950, 3.0f);
        for (size_t i = 0; i < creak.size(); ++i) {
            float t = static_cast<float>(secondsAt(i)) / 0.2f;
            float env = sineOf(t / 2);
            creak[i] = body.process(saw.next((360 - 60 * t) / sampleRate)) * env * env;
        }
    }
    addAt(b, creak, samplesFor(0.6), 0.25f, true);
    return b;
}

Buffer marchingColumn(size_t length) {
    Buffer b = noiseBed(length, Biquad::lowpass(320, 0.7f), 201, [](float) { return 0.35f; });
    // A few takes of a boot, a drum stroke and a ring of mail, laid down many times with small shifts,
    // the way a crowd's noise is made of much the same sounds.
    const std::array<Buffer, 3> boots{thud(140, 90, 0.025f, 0.035f, 1900, 0.45f, 301),
                                      thud(150, 95, 0.022f, 0.03f, 2100, 0.45f, 302),
                                      thud(130, 85, 0.028f, 0.04f, 1700, 0.45f, 303)};
    const Buffer drum = thud(95, 62, 0.16f, 0.02f, 400, 0.3f, 400);
    const std::array<Buffer, 4> mail{tinkle(3300, 0.05f, 501), tinkle(4100, 0.05f, 502), tinkle(4900, 0.05f, 503),
                                     tinkle(5500, 0.05f, 504)};
    Noise scatter(202);
    const int steps = static_cast<int>(std::lround(secondsAt(length) * 2));
    for (int s = 0; s < steps; ++s) {
        // Many boots land nearly together; the drum marks every other step.
        for (int man = 0; man < 6; ++man) {
            double at = s * 0.5 + 0.045 * scatter.unit();
            addAt(b, boots[static_cast<size_t>(man) % boots.size()], samplesFor(at), 0.3f + 0.1f * scatter.unit(),
                  true);
        }
        if (s % 2 == 0) addAt(b, drum, samplesFor(s * 0.5), 0.7f, true);
        for (int t = 0; t < 4; ++t) {
            double at = s * 0.5 + 0.03 + 0.12 * scatter.unit();
            addAt(b, mail[static_cast<size_t>(s + t) % mail.size()], samplesFor(at), 0.05f, true);
        }
    }
    return b;
}

Buffer propellerEngine(size_t length) {
    static constexpr std::array<float, 16> harmonics{1.0f,  0.7f,  0.8f,  0.55f, 0.45f, 0.3f,  0.22f, 0.16f,
                                                     0.12f, 0.09f, 0.07f, 0.05f, 0.04f, 0.03f, 0.02f, 0.015f};
    const Wavetable engine(harmonics);
    const float f1 = fitted(52, length), f2 = fitted(55.5f, length), blades = fitted(13, length);
    const float swell = fitted(0.5f, length);
    Buffer b = noiseBed(length, Biquad::bandpass(800, 0.6f), 301,
                        [swell](float t) { return 0.5f * (0.75f + 0.25f * sineOf(swell * t)); });
    Biquad tone = Biquad::lowpass(1400, 0.7f);
    // Settle the filter over one whole loop first, so the pass that is kept starts in its steady state.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < length; ++i) {
            double t = secondsAt(i);
            float chop = 0.7f + 0.3f * sineOf(blades * t);
            float v = (engine.at(f1 * t) + 0.7f * engine.at(f2 * t + 0.25)) * chop * 0.35f;
            float y = tone.process(v);
            if (pass == 1) b[i] += y;
        }
    return b;
}

Buffer flappingWings(size_t length) {
    const float tick = fitted(12, length);
    Buffer b = noiseBed(length, Biquad::bandpass(1200, 0.7f), 401, [](float) { return 0.12f; });
    const int flaps = static_cast<int>(std::lround(secondsAt(length) * 2.5));
    const double every = secondsAt(length) / flaps;
    for (int k = 0; k < flaps; ++k) {
        // Each downstroke is a whoosh that rises and falls in pitch, with a thump of air at its end.
        Buffer whoosh(samplesFor(0.32), 0.0f);
        Noise noise(410 + static_cast<uint32_t>(k));
        Biquad band = Biquad::bandpass(300, 1.2f);
        for (size_t i = 0; i < whoosh.size(); ++i) {
            float u = static_cast<float>(i) / static_cast<float>(whoosh.size());
            if (i % 32 == 0) band.retune(Biquad::bandpass(300 + 700 * sineOf(u / 2), 1.2f));
            float env = sineOf(u / 2);
            whoosh[i] = band.process(noise.next()) * env * env * 1.4f;
        }
        addAt(b, whoosh, samplesFor(k * every), 1.0f, true);
        addAt(b, thud(70, 50, 0.06f, 0.03f, 250, 0.6f, 420 + static_cast<uint32_t>(k)), samplesFor(k * every + 0.24),
              0.5f, true);
    }
    // Clockwork ticks under it all.
    const int ticks = static_cast<int>(std::lround(tick * secondsAt(length)));
    for (int k = 0; k < ticks; ++k)
        addAt(b, tinkle(2300, 0.012f, 450 + static_cast<uint32_t>(k)), samplesFor(k / static_cast<double>(tick)),
              k % 3 == 0 ? 0.09f : 0.05f, true);
    return b;
}

}  // namespace crown::synth
