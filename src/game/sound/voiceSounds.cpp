/*
 * Builds a shout by adding three singers' passes over one phrase into a single buffer, then
 * putting a room on the mix. For each singer, a sawtooth and noise form the excitation, which runs
 * through three parallel bandpass filters whose centres glide from vowel to vowel. Oscillator,
 * filters and write position carry on from segment to segment, so the joins do not restart the
 * voice.
 */
#include "game/sound/voiceSounds.h"

#include <algorithm>
#include <array>

namespace crown::synth {
namespace {

struct Vowel {
    float f1, f2, f3;
};
// Shouted vowels: the jaw opens wider, so the first resonance sits higher than in speech.
constexpr Vowel vowelA{800, 1250, 2600};
constexpr Vowel vowelU{360, 820, 2300};
constexpr Vowel vowelI{300, 2200, 2950};
constexpr Vowel vowelR{520, 1300, 1650};

// One sound of a cry. Pitch follows start -> peak -> end; loudness runs from `loudFrom` to `loudTo`.
struct Segment {
    float seconds;
    Vowel vowel;
    float pitchFrom, pitchPeak, pitchTo;
    float loudFrom, loudTo;
    float breath;        // 0 voiced .. 1 whispered ("h")
    bool trill = false;  // a rolled "r"
};

using Phrase = std::vector<Segment>;

// Any number other than 1 or 2 gives the "Haaa!" phrase. No phrase is empty, which `sing` needs as
// it reads the first segment, and each ends at loudness 0, so the cry does not stop with a click.
Phrase phraseFor(int which) {
    switch (which) {
        case 1:  // "Hoo-rah!"
            return {{0.06f, vowelU, 165, 168, 170, 0.3f, 0.7f, 1.0f},
                    {0.2f, vowelU, 170, 182, 185, 0.8f, 0.9f, 0.1f},
                    {0.07f, vowelR, 190, 195, 200, 0.8f, 0.8f, 0.15f, true},
                    {0.52f, vowelA, 210, 248, 165, 1.0f, 0.0f, 0.12f}};
        case 2:  // "Ya-hah!"
            return {{0.08f, vowelI, 185, 190, 195, 0.4f, 0.9f, 0.1f},
                    {0.26f, vowelA, 200, 232, 190, 1.0f, 0.35f, 0.1f},
                    {0.05f, vowelA, 200, 200, 200, 0.4f, 0.6f, 1.0f},
                    {0.36f, vowelA, 215, 242, 160, 0.95f, 0.0f, 0.12f}};
        default:  // "Haaa!"
            return {{0.07f, vowelA, 180, 185, 195, 0.3f, 0.8f, 1.0f}, {0.6f, vowelA, 200, 238, 158, 1.0f, 0.0f, 0.12f}};
    }
}

struct Singer {
    float pitch;     // scales the phrase's pitches
    float formants;  // scales the resonances: a bigger or smaller man
    float delay;     // seconds behind the first
    float gain;
    uint32_t seed;
};
// Separate seeds keep the singers' breath and pitch drift from moving in step. The last one starts
// 0.055 s late, so the 0.85 s "Hoo-rah!" needs 0.905 s of buffer to finish.
constexpr std::array<Singer, 3> troop{
    {{1.0f, 1.0f, 0.0f, 1.0f, 7}, {0.84f, 0.94f, 0.03f, 0.8f, 8}, {1.12f, 1.05f, 0.055f, 0.7f, 9}}};

void sing(Buffer& out, const Phrase& phrase, const Singer& singer) {
    Noise noise(singer.seed);
    OnePole drift(3);  // slow wander of the pitch
    OnePole tone(3200);
    Saw source;
    std::array<Biquad, 3> formants{Biquad::bandpass(500, 5), Biquad::bandpass(1500, 10), Biquad::bandpass(2500, 15)};
    constexpr std::array<float, 3> formantGain{1.0f, 0.55f, 0.28f};
    constexpr std::array<float, 3> bandwidth{90, 110, 160};
    size_t at = samplesFor(singer.delay);
    // Starting from the first segment's own vowel means that segment has no glide.
    Vowel was = phrase.front().vowel;
    float vibratoPhase = 0;
    for (const Segment& seg : phrase) {
        const size_t n = samplesFor(seg.seconds);
        for (size_t i = 0; i < n && at < out.size(); ++i, ++at) {
            float u = static_cast<float>(i) / static_cast<float>(n);
            // The tongue moves to the new vowel over the first part of the sound.
            float m = std::min(1.0f, u / 0.4f);
            m = m * m * (3 - 2 * m);
            // New coefficients every 32 samples, about 0.7 ms, spare the cost of working them out
            // per sample. `retune` leaves the filter's memory alone; assigning a new filter would
            // clear it and click.
            if (i % 32 == 0)
                for (size_t k = 0; k < 3; ++k) {
                    float from = k == 0 ? was.f1 : (k == 1 ? was.f2 : was.f3);
                    float to = k == 0 ? seg.vowel.f1 : (k == 1 ? seg.vowel.f2 : seg.vowel.f3);
                    float f = (from + (to - from) * m) * singer.formants;
                    // Centre over bandwidth gives the filter's q, so a resonance keeps its width
                    // in hertz as it moves: 360 Hz over 90 gives 4, 800 Hz gives about 8.9.
                    formants[k].retune(Biquad::bandpass(f, f / bandwidth[k]));
                }
            float contour = u < 0.35f ? seg.pitchFrom + (seg.pitchPeak - seg.pitchFrom) * (u / 0.35f)
                                      : seg.pitchPeak + (seg.pitchTo - seg.pitchPeak) * ((u - 0.35f) / 0.65f);
            vibratoPhase += 5.3f / sampleRate;
            float pitch =
                contour * singer.pitch * (1 + 0.015f * sineOf(vibratoPhase) + 0.03f * drift.lowpass(noise.next()));
            float loud = seg.loudFrom + (seg.loudTo - seg.loudFrom) * u;
            // Loudness swings between 0.1 and 1, 26 times a second, counted from the segment's
            // start.
            if (seg.trill) loud *= 0.55f + 0.45f * sineOf(26 * secondsAt(i));
            float voiced = tone.lowpass(source.next(pitch / sampleRate)) * (1 - seg.breath);
            float excitation = voiced + noise.next() * (0.12f + 0.9f * seg.breath);
            float v = 0;
            for (size_t k = 0; k < 3; ++k) v += formants[k].process(excitation) * formantGain[k];
            // The clip bounds each singer before the gain, so the three together stay within 2.5
            // before the room is added.
            out[at] += softClip(v * loud * 2.2f) * singer.gain;
        }
        was = seg.vowel;
    }
}

}  // namespace

// `length` is fixed by the caller: a longer cry is cut off, and a shorter one leaves space for the
// room's tail.
Buffer warCry(int which, size_t length) {
    Buffer b(length, 0.0f);
    const Phrase phrase = phraseFor(which);
    for (const Singer& s : troop) sing(b, phrase, s);
    addRoom(b, 0.6f, 0.5f, 0.22f, false);
    return b;
}

}  // namespace crown::synth
