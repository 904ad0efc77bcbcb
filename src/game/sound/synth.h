#pragma once
// A small synthesiser for the game's sounds: float buffers at 44.1 kHz mono, a few oscillators, filters
// and envelopes, a plucked string, a room, and the finishing steps that turn a buffer into a clip.
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/audio/clipLibrary.h"

namespace crown::synth {

constexpr int sampleRate = 44100;
constexpr float twoPi = 6.28318530718f;

using Buffer = std::vector<float>;

inline size_t samplesFor(double seconds) {
    return static_cast<size_t>(std::llround(seconds * sampleRate));
}
inline double secondsAt(size_t i) {
    return static_cast<double>(i) / sampleRate;
}

// White noise in [-1, 1], repeatable from its seed.
class Noise {
public:
    explicit Noise(uint32_t seed) : state(seed ? seed : 0x2545f491u) {}
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(static_cast<int32_t>(state)) * (1.0f / 2147483648.0f);
    }
    float unit() { return 0.5f * (next() + 1); }

private:
    uint32_t state;
};

// One-pole smoothing.
class OnePole {
public:
    explicit OnePole(float cutoffHz = 1000) { setCutoff(cutoffHz); }
    void setCutoff(float hz) { k = 1 - std::exp(-twoPi * hz / sampleRate); }
    float lowpass(float x) { return z += k * (x - z); }

private:
    float k = 0, z = 0;
};

// Second-order filter (RBJ cookbook shapes), transposed direct form II.
class Biquad {
public:
    static Biquad lowpass(float hz, float q);
    // Unity gain at the centre.
    static Biquad bandpass(float hz, float q);
    static Biquad peak(float hz, float q, float gainDb);
    void retune(const Biquad& shape) {
        b0 = shape.b0;
        b1 = shape.b1;
        b2 = shape.b2;
        a1 = shape.a1;
        a2 = shape.a2;
    }
    float process(float x) {
        float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

private:
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
};

// A sawtooth with its step smoothed over a sample (polyBLEP), so high notes do not alias.
class Saw {
public:
    // `phase` in cycles; advance by frequency / sampleRate.
    float next(float increment) {
        float t = phase;
        float v = 2 * t - 1;
        if (t < increment) {
            float u = t / increment;
            v -= u + u - u * u - 1;
        } else if (t > 1 - increment) {
            float u = (t - 1) / increment;
            v -= u * u + u + u + 1;
        }
        phase += increment;
        if (phase >= 1) phase -= 1;
        return v;
    }
    float phase = 0;
};

// sin(2 pi cycles) from a table: accurate to a millionth and far cheaper than the library's.
const float* sineTable();  // sineTableSize + 1 entries, the last repeating the first
constexpr int sineTableSize = 4096;
inline float sineOf(double cycles) {
    static const float* const table = sineTable();
    int64_t whole = static_cast<int64_t>(cycles);
    double f = (cycles - static_cast<double>(whole)) * sineTableSize;
    if (f < 0) f += sineTableSize;
    int i = static_cast<int>(f);
    float frac = static_cast<float>(f - i);
    return table[i] + (table[i + 1] - table[i]) * frac;
}

// A saturating curve close to tanh, for loud voices.
inline float softClip(float x) {
    if (x > 3) return 1;
    if (x < -3) return -1;
    return x * (27 + x * x) / (27 + 9 * x * x);
}

// Sines of a phase and its whole multiples, from one sine and cosine: harmonics at the cost of one.
class Harmonics {
public:
    // Fills out[k] with sin((k + 1) * 2 pi * phase) for k < count.
    static void at(float phase, float* out, int count) {
        float s1 = sineOf(phase), c2 = 2 * sineOf(phase + 0.25);
        float prev = 0, cur = s1;
        for (int k = 0; k < count; ++k) {
            out[k] = cur;
            float next = c2 * cur - prev;
            prev = cur;
            cur = next;
        }
    }
};

// One period of a waveform from its harmonic amplitudes, read back at any rate.
class Wavetable {
public:
    template <class Amplitudes>
    explicit Wavetable(const Amplitudes& harmonics) : table(size + 1, 0.0f) {
        for (size_t k = 0; k < harmonics.size(); ++k)
            for (size_t i = 0; i < size; ++i)
                table[i] += harmonics[k] *
                            std::sin(twoPi * static_cast<float>(((k + 1) * i) % size) / static_cast<float>(size));
        table[size] = table[0];
    }
    // `cycles` counts periods; only its fraction matters.
    float at(double cycles) const {
        double whole = static_cast<double>(static_cast<int64_t>(cycles));
        if (cycles < whole) whole -= 1;
        double f = (cycles - whole) * size;
        size_t i = static_cast<size_t>(f);
        float t = static_cast<float>(f - static_cast<double>(i));
        return table[i] + (table[i + 1] - table[i]) * t;
    }

private:
    static constexpr size_t size = 2048;
    std::vector<float> table;
};

// exp(-t / tau), sample by sample.
inline float decayFactor(float tauSeconds) {
    return std::exp(-1.0f / (tauSeconds * sampleRate));
}

// Adds `event` into `into` at sample `at`; with `wrap`, what runs past the end comes round to the start,
// which is how a loop keeps the tails of its last notes.
void addAt(Buffer& into, const Buffer& event, size_t at, float gain = 1, bool wrap = false);

// A plucked string (Karplus-Strong), tuned with a fractional delay. `brightness` 0..1 shapes the pluck;
// the string rings for `seconds`, then is damped over `release` seconds.
Buffer pluck(float frequency, float seconds, float release, float brightness, uint32_t seed);

// Adds the sound of a small room (parallel combs, then allpasses) to `b`, `mix` of it. In a loop the
// room's tail runs on over the start; in a one-shot what rings past the end is left out. The room runs
// at a `rateDivisor`th of the sample rate (2 or 4): its tail is dark, and long clips need not pay for
// detail nobody hears in it.
void addRoom(Buffer& b, float size, float damping, float mix, bool loop, int rateDivisor = 2);

// Finishing.
void normalise(Buffer& b, float peak);
void fadeEdges(Buffer& b, float inSeconds, float outSeconds);
// Makes a loop of `length` from a continuous signal rendered `length + cross` long: the first `cross`
// samples fade in while the overrun fades out over them, so the end runs straight into the start.
void crossfadeLoop(Buffer& b, size_t length, size_t cross);
AudioClip toClip(const Buffer& b);

}  // namespace crown::synth
