/*
 * Supplies what the generators are built from: filter designs, a plucked string, mixing with
 * wrap-around, a room, and the finishing steps that end in 16-bit samples. Everything before
 * toClip works in place or by value on mono float buffers that may exceed 1, so any levelling has
 * to come before toClip, which cuts off the excess. The sine table is the only state shared
 * between calls, and it is filled once.
 */
#include "game/sound/synth.h"

#include <algorithm>
#include <array>

namespace crown::synth {
namespace {

// How long addRoom lets a loop's echoes ring after its input ends; whatever is left then is
// dropped.
constexpr double loopTailSeconds = 2.5;

struct Shape {
    float cosw, alpha;
};
Shape shapeOf(float hz, float q) {
    // The clamp keeps the angle strictly between 0 and pi. At or beyond those ends alpha would be
    // zero or negative and the filters would no longer settle. q must be above zero.
    float w = twoPi * std::clamp(hz, 10.0f, sampleRate * 0.49f) / sampleRate;
    return {std::cos(w), std::sin(w) / (2 * q)};
}

}  // namespace

// The extra last entry repeats the start of the cycle, so a reader can interpolate from the last
// step without wrapping. The table is built on the first call and the pointer stays good until the
// program exits.
const float* sineTable() {
    static const std::vector<float> table = [] {
        std::vector<float> t(sineTableSize + 1);
        for (int i = 0; i <= sineTableSize; ++i)
            t[static_cast<size_t>(i)] = static_cast<float>(std::sin(2 * 3.14159265358979323846 * i / sineTableSize));
        return t;
    }();
    return table.data();
}

// Dividing by a0 scales the filter so that 0 Hz passes at gain 1, whatever hz and q are.
Biquad Biquad::lowpass(float hz, float q) {
    Shape s = shapeOf(hz, q);
    float a0 = 1 + s.alpha;
    Biquad f;
    f.b0 = (1 - s.cosw) / 2 / a0;
    f.b1 = (1 - s.cosw) / a0;
    f.b2 = f.b0;
    f.a1 = -2 * s.cosw / a0;
    f.a2 = (1 - s.alpha) / a0;
    return f;
}

// The centre passes at gain 1 for every q and 0 Hz is blocked. A higher q therefore lets less
// noise through and sounds quieter.
Biquad Biquad::bandpass(float hz, float q) {
    Shape s = shapeOf(hz, q);
    float a0 = 1 + s.alpha;
    Biquad f;
    f.b0 = s.alpha / a0;
    f.b1 = 0;
    f.b2 = -s.alpha / a0;
    f.a1 = -2 * s.cosw / a0;
    f.a2 = (1 - s.alpha) / a0;
    return f;
}

Biquad Biquad::peak(float hz, float q, float gainDb) {
    Shape s = shapeOf(hz, q);
    // The square root of the wanted gain, since it acts once above and once below the fraction: 6
    // dB gives about 1.41, and 1.41 squared is 2 at the centre.
    float a = std::pow(10.0f, gainDb / 40);
    float a0 = 1 + s.alpha / a;
    Biquad f;
    f.b0 = (1 + s.alpha * a) / a0;
    f.b1 = -2 * s.cosw / a0;
    f.b2 = (1 - s.alpha * a) / a0;
    f.a1 = f.b1;
    f.a2 = (1 - s.alpha / a) / a0;
    return f;
}

// Without wrap, whatever falls past the end is dropped; with it, an event longer than the buffer
// goes round as often as it needs.
void addAt(Buffer& into, const Buffer& event, size_t at, float gain, bool wrap) {
    const size_t n = into.size();
    if (n == 0) return;
    size_t i = 0, j = wrap ? at % n : at;
    while (i < event.size() && j < n) {
        // Copying in unbroken runs spares a wrap test per sample: 250 samples laid at 900 of 1000
        // go in as 100, then 150 from the start.
        size_t run = std::min(event.size() - i, n - j);
        for (size_t k = 0; k < run; ++k) into[j + k] += event[i + k] * gain;
        i += run;
        j = 0;
        if (!wrap) break;
    }
}

// Sends a burst of noise round a delay line one period long. Each trip averages neighbouring
// samples and loses a little level, so the high partials die first, as on a string. The result
// lasts seconds plus release.
Buffer pluck(float frequency, float seconds, float release, float brightness, uint32_t seed) {
    // The loop delay is the string: whole samples, half a sample more in the averaging filter, and an
    // allpass for the fraction left over.
    const float period = static_cast<float>(sampleRate) / frequency;
    // A period of 100.7 samples gives whole = 100, frac = 0.2 and tune = 0.667.
    const int whole = std::max(2, static_cast<int>(period - 0.5f));
    // A fraction of zero would make tune 1, and the allpass would never settle.
    const float frac = std::clamp(period - 0.5f - static_cast<float>(whole), 0.05f, 0.999f);
    const float tune = (1 - frac) / (1 + frac);
    std::vector<float> line(static_cast<size_t>(whole));
    Noise noise(seed);
    OnePole soften(400 + 7000 * brightness);
    for (float& v : line) v = soften.lowpass(noise.next());
    // Plucking near the bridge: a comb takes out the lowest partials' sharpness.
    const size_t pickAt = static_cast<size_t>(whole) / 7 + 1;
    std::vector<float> picked(line.size());
    for (size_t i = 0; i < line.size(); ++i)
        picked[i] = line[i] - 0.6f * line[(i + line.size() - pickAt) % line.size()];
    // The averaging passes a constant offset untouched, so it would linger as long as the note; it
    // is taken out first.
    float mean = 0;
    for (float v : picked) mean += v;
    mean /= static_cast<float>(picked.size());
    for (size_t i = 0; i < line.size(); ++i) line[i] = picked[i] - mean;

    const size_t held = samplesFor(seconds), total = held + samplesFor(release);
    // Losses a trip round the string: low strings ring longer, and a released string dies out (-40 dB)
    // over its release.
    const float sustain = 1.3f * std::sqrt(220.0f / frequency);
    // One trip lasts one period, so at 220 Hz the level falls to 37% over 286 trips, or 1.3 s.
    const float ring = std::exp(-1.0f / (sustain * frequency));
    // A release of 0.2 s at 220 Hz is 44 trips at about 0.9 each. The floor of 0.01 s avoids
    // dividing by zero.
    const float damped = std::exp(std::log(0.01f) / (std::max(release, 0.01f) * frequency));
    Buffer out(total);
    size_t at = 0;
    float last = 0, apIn = 0, apOut = 0;
    for (size_t n = 0; n < total; ++n) {
        float cur = line[at];
        float avg = 0.5f * (cur + last) * (n < held ? ring : damped);
        last = cur;
        // The allpass delays by the leftover fraction without changing any partial's level, so
        // tuning does not affect the decay.
        float y = tune * avg + apIn - tune * apOut;
        apIn = avg;
        apOut = y;
        line[at] = y;
        if (++at == line.size()) at = 0;
        out[n] = cur;
    }
    // A pick takes a moment to let go of the string, and a released one never stops on a step.
    const size_t attack = std::min<size_t>(total, samplesFor(0.0015));
    for (size_t i = 0; i < attack; ++i) out[i] *= static_cast<float>(i) / static_cast<float>(attack);
    const size_t fade = std::min<size_t>(total, samplesFor(0.01));
    for (size_t i = 0; i < fade; ++i) out[total - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    return out;
}

// Works at a half or a quarter of the sample rate to save time, then adds the echoes to b, leaving
// the dry sound at full level.
void addRoom(Buffer& b, float size, float damping, float mix, bool loop, int rateDivisor) {
    // With loop set, an empty buffer would keep the wrap at the end of this function going
    // forever.
    if (b.empty()) return;
    const Buffer& dry = b;
    // Delay lengths for half the sample rate, scaled for the rate chosen.
    static constexpr std::array<int, 4> halfRateCombs{558, 594, 638, 678};
    static constexpr std::array<int, 2> halfRateAllpasses{278, 220};
    const size_t step = rateDivisor >= 4 ? 4 : 2;
    std::array<int, 4> combs{};
    std::array<int, 2> allpasses{};
    // Dividing by the step keeps the delays equal in time: 558 stays 558 at half rate and becomes
    // 279 at a quarter.
    for (size_t k = 0; k < combs.size(); ++k) combs[k] = halfRateCombs[k] * 2 / static_cast<int>(step);
    for (size_t k = 0; k < allpasses.size(); ++k) allpasses[k] = halfRateAllpasses[k] * 2 / static_cast<int>(step);
    // A loop's room rings on past its end; that tail is laid over the start.
    const size_t n = dry.size() + (loop ? samplesFor(loopTailSeconds) : 0);
    const size_t half = (n + step - 1) / step;
    Buffer in(half, 0.0f), wet(half, 0.0f);
    for (size_t i = 0; i < half; ++i) {
        float sum = 0;
        for (size_t k = 0; k < step; ++k) sum += step * i + k < dry.size() ? dry[step * i + k] : 0.0f;
        in[i] = sum / static_cast<float>(step);
    }
    // Runs from 0.7 to 0.98, staying below 1 so the echoes die away; size 0.8 gives 0.924.
    const float feedback = 0.7f + 0.28f * std::clamp(size, 0.0f, 1.0f);
    const float keep = 1 - damping;
    // All the delay lines step together, sample by sample: four combs side by side, then the allpasses.
    std::array<std::vector<float>, 4> combLines;
    std::array<size_t, 4> combAt{};
    std::array<float, 4> low{};
    for (size_t k = 0; k < combs.size(); ++k) combLines[k].assign(static_cast<size_t>(combs[k]), 0.0f);
    std::array<std::vector<float>, 2> passLines;
    std::array<size_t, 2> passAt{};
    for (size_t k = 0; k < allpasses.size(); ++k) passLines[k].assign(static_cast<size_t>(allpasses[k]), 0.0f);
    for (size_t i = 0; i < half; ++i) {
        float sum = 0;
        for (size_t k = 0; k < combs.size(); ++k) {
            std::vector<float>& line = combLines[k];
            float y = line[combAt[k]];
            // Smoothing inside the feedback path makes high echoes fade faster than low ones;
            // damping 0 turns it off.
            low[k] = y * keep + low[k] * damping;
            line[combAt[k]] = in[i] + low[k] * feedback;
            if (++combAt[k] == line.size()) combAt[k] = 0;
            sum += y;
        }
        float x = sum * 0.25f;
        for (size_t k = 0; k < allpasses.size(); ++k) {
            std::vector<float>& line = passLines[k];
            float y = line[passAt[k]];
            // The store must come before x is overwritten, or the line would be fed its own
            // output.
            line[passAt[k]] = x + y * 0.5f;
            x = y - x * 0.5f;
            if (++passAt[k] == line.size()) passAt[k] = 0;
        }
        wet[i] = x;
    }
    // The room is read back at full rate; `in` has taken all it needs from `b` before `b` is added to.
    const float inv = 1.0f / static_cast<float>(step);
    for (size_t j = 0, i = 0; j < half; ++j) {
        // Straight lines between the low-rate samples avoid steps; the last one has no successor
        // and is held.
        const float from = wet[j], to = j + 1 < half ? wet[j + 1] : wet[j];
        for (size_t k = 0; k < step && i < n; ++k, ++i) {
            if (i >= b.size() && !loop) return;
            // A loop shorter than the tail is gone round more than once.
            size_t at = i;
            while (at >= b.size()) at -= b.size();
            b[at] += (from + (to - from) * (static_cast<float>(k) * inv)) * mix;
        }
    }
}

// Scales up as well as down until the loudest sample equals peak; silence is left alone, as there
// is nothing to divide by.
void normalise(Buffer& b, float peak) {
    float top = 0;
    for (float v : b) top = std::max(top, std::fabs(v));
    if (top <= 0) return;
    const float k = peak / top;
    for (float& v : b) v *= k;
}

// The outermost samples become exactly zero. Fades that together outlast the buffer overlap and
// multiply.
void fadeEdges(Buffer& b, float inSeconds, float outSeconds) {
    const size_t in = std::min(b.size(), samplesFor(inSeconds)), out = std::min(b.size(), samplesFor(outSeconds));
    for (size_t i = 0; i < in; ++i) b[i] *= static_cast<float>(i) / static_cast<float>(in);
    for (size_t i = 0; i < out; ++i) b[b.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

// The samples beyond length continue the loop's end, so fading them out over its start lets the
// last sample run on naturally into the first. Callers should render length + cross samples;
// missing ones count as silence.
void crossfadeLoop(Buffer& b, size_t length, size_t cross) {
    cross = std::min(cross, length);
    if (b.size() < length + cross) b.resize(length + cross, 0.0f);
    for (size_t i = 0; i < cross; ++i) {
        // Equal power: the two ends are unrelated noise as often as not.
        float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(cross);
        // The squares add up to 1 throughout; halfway both gains are 0.707.
        float in = std::sin(t * twoPi / 4), out = std::cos(t * twoPi / 4);
        b[i] = b[i] * in + b[length + i] * out;
    }
    b.resize(length);
}

AudioClip toClip(const Buffer& b) {
    AudioClip clip;
    clip.sampleRate = sampleRate;
    clip.channels = 1;
    clip.samples.resize(b.size());
    for (size_t i = 0; i < b.size(); ++i) {
        float v = std::clamp(b[i], -1.0f, 1.0f) * 32767.0f;
        // The cast cuts towards zero, so half is added away from it: 100.6 becomes 101 and -100.6
        // becomes -101. Full scale, 32767.5, still fits.
        clip.samples[i] = static_cast<int16_t>(v + (v < 0 ? -0.5f : 0.5f));
    }
    return clip;
}

}  // namespace crown::synth
