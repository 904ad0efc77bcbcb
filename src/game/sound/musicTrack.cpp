#include "game/sound/musicTrack.h"

#include <algorithm>
#include <array>
#include <map>

namespace crown::synth {
namespace {

constexpr float tonic = 293.66f;  // D4
constexpr std::array<int, 7> dorian{0, 2, 3, 5, 7, 9, 10};
constexpr int eighthsPerBar = musicBeatsPerBar * 2;
constexpr double eighthSeconds = musicBeatSeconds / 2;

// A scale degree of D dorian (0 = D4, 7 = D5, negative below) as a frequency.
float pitchOf(int degree) {
    int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    int step = degree - octave * 7;
    return tonic * std::pow(2.0f, static_cast<float>(12 * octave + dorian[static_cast<size_t>(step)]) / 12.0f);
}

struct Note {
    int degree;
    int eighths;
};
using Bar = std::vector<Note>;

// The tune: A (bars 1-8), A' (9-16) and B (17-24), each bar six eighths long.
const std::array<Bar, musicBars>& tune() {
    static const std::array<Bar, musicBars> bars{{
        {{0, 2}, {1, 2}, {2, 2}},         {{3, 4}, {2, 1}, {1, 1}},
        {{2, 2}, {3, 2}, {4, 2}},         {{4, 6}},
        {{6, 2}, {5, 2}, {4, 2}},         {{3, 2}, {4, 1}, {3, 1}, {2, 2}},
        {{1, 2}, {2, 2}, {1, 2}},         {{0, 6}},
        {{0, 2}, {1, 2}, {2, 2}},         {{3, 4}, {2, 1}, {1, 1}},
        {{2, 2}, {3, 2}, {4, 2}},         {{4, 6}},
        {{7, 2}, {6, 2}, {5, 2}},         {{4, 2}, {6, 1}, {5, 1}, {4, 2}},
        {{3, 2}, {1, 2}, {2, 1}, {1, 1}}, {{0, 6}},
        {{4, 2}, {4, 1}, {5, 1}, {6, 2}}, {{7, 4}, {6, 2}},
        {{5, 2}, {4, 2}, {3, 2}},         {{4, 6}},
        {{6, 2}, {6, 1}, {7, 1}, {8, 2}}, {{7, 2}, {6, 2}, {4, 2}},
        {{3, 2}, {2, 2}, {1, 2}},         {{0, 4}, {-3, 2}},
    }};
    return bars;
}

// The bass note under each bar, as a degree.
constexpr std::array<int, musicBars> roots{0, 3, 0, 4, -1, 3, 4, 0, 0, 3, 0, 4, -1, 4, 3, 0, 0, -1, 3, 4, -1, 0, 3, 0};

size_t at(int bar, double eighth) {
    return samplesFor((bar * eighthsPerBar + eighth) * eighthSeconds);
}

// A recorder-like voice for the last part: a soft, slightly breathy tone with vibrato.
Buffer flute(float hz, float seconds, uint32_t seed) {
    static const Wavetable voice(std::array<float, 3>{1.0f, 0.25f, 0.08f});
    Buffer e(samplesFor(seconds + 0.12), 0.0f);
    Noise noise(seed);
    Biquad breath = Biquad::bandpass(hz * 2, 4);
    double phase = 0;
    const float attack = 0.05f, release = 0.1f;
    float vib = 1;
    for (size_t i = 0; i < e.size(); ++i) {
        float t = static_cast<float>(secondsAt(i));
        float env = std::min(1.0f, t / attack) * std::clamp((seconds + 0.12f - t) / release, 0.0f, 1.0f);
        if (i % 32 == 0) vib = 1 + 0.006f * sineOf(5.0f * t) * std::min(1.0f, std::max(0.0f, t - 0.15f) * 4);
        phase += hz * vib / sampleRate;
        if (phase >= 1) phase -= 1;
        float v = voice.at(phase);
        e[i] = (v + breath.process(noise.next()) * 0.3f) * env;
    }
    return e;
}

// The frame drum: a deep "doum" in the middle of the skin, a dry "tek" at its rim.
Buffer doum(uint32_t seed) {
    Buffer e(samplesFor(0.5), 0.0f);
    Noise noise(seed);
    OnePole soft(500);
    double phase = 0;
    for (size_t i = 0; i < e.size(); ++i) {
        float t = static_cast<float>(secondsAt(i));
        float f = 58 + 40 * std::exp(-t / 0.04f);
        phase += f / sampleRate;
        if (phase >= 1) phase -= 1;
        float env = std::exp(-t / 0.16f) * std::min(1.0f, t / 0.002f);
        e[i] = (sineOf(phase) + soft.lowpass(noise.next()) * 0.6f * std::exp(-t / 0.02f)) * env;
    }
    return e;
}

Buffer tek(uint32_t seed) {
    Buffer e(samplesFor(0.12), 0.0f);
    Noise noise(seed);
    Biquad skin = Biquad::bandpass(2800, 1.4f);
    double phase = 0;
    for (size_t i = 0; i < e.size(); ++i) {
        float t = static_cast<float>(secondsAt(i));
        phase += 680.0 / sampleRate;
        if (phase >= 1) phase -= 1;
        float env = std::min(1.0f, t / 0.001f);
        e[i] =
            (skin.process(noise.next()) * std::exp(-t / 0.018f) + 0.25f * sineOf(phase) * std::exp(-t / 0.03f)) * env;
    }
    return e;
}

// The hurdy-gurdy drone on D and A, the wheel's swell turning once every four bars. It repeats exactly
// every four bars (every rate in it fits them a whole number of times), so four bars are made, with the
// filters settled over their end first, and laid end to end.
void addDrone(Buffer& b) {
    const size_t period = samplesFor(musicBeatSeconds * musicBeatsPerBar * 4);
    const double seconds = secondsAt(period);
    auto fit = [seconds](double hz) { return std::round(hz * seconds) / seconds; };
    const std::array<double, 3> strings{fit(pitchOf(-7) / 2), fit(pitchOf(-3) / 2), fit(pitchOf(-7))};
    const std::array<float, 3> levels{0.5f, 0.35f, 0.2f};
    const double wheel = fit(0.1), buzz = fit(6.0);
    constexpr size_t control = 32;  // the swell changes slowly: worked out every 32 samples
    const size_t settle = std::min(period, samplesFor(0.5));
    Biquad body = Biquad::lowpass(1100, 0.7f), nasal = Biquad::peak(1200, 2.0f, 6);
    std::array<Saw, 3> saws;
    const size_t first = period - settle;
    for (size_t k = 0; k < strings.size(); ++k) {
        double cycles = strings[k] * secondsAt(first);
        saws[k].phase = static_cast<float>(cycles - std::floor(cycles));
    }
    Buffer drone(period, 0.0f);
    float swell = 0;
    for (size_t step = 0; step < settle + period; ++step) {
        const size_t i = (first + step) % period;
        if (i % control == 0 || step == 0) {
            double t = secondsAt(i);
            swell = 0.85f + 0.1f * sineOf(wheel * t) + 0.05f * sineOf(buzz * t);
        }
        float v = 0;
        for (size_t k = 0; k < strings.size(); ++k)
            v += saws[k].next(static_cast<float>(strings[k] / sampleRate)) * levels[k];
        float y = nasal.process(body.process(v * swell));
        if (step >= settle) drone[i] = y * 0.11f;
    }
    for (size_t at = 0; at < b.size(); at += period) addAt(b, drone, at, 1, true);
}

// Plucked notes by pitch and length, each string sound made once and played wherever it recurs, as a
// sampled lute would be: the tune and its accompaniment repeat the same few notes many times.
class PluckBank {
public:
    const Buffer& note(int degree, float seconds, float release, float brightness) {
        const Key key{degree, static_cast<int>(std::lround(seconds * 1000)),
                      static_cast<int>(std::lround(release * 1000)), static_cast<int>(std::lround(brightness * 1000))};
        auto it = notes.find(key);
        if (it == notes.end())
            it = notes
                     .emplace(key, pluck(pitchOf(degree), seconds, release, brightness,
                                         1000 + static_cast<uint32_t>(notes.size())))
                     .first;
        return it->second;
    }

private:
    using Key = std::array<int, 4>;
    std::map<Key, Buffer> notes;
};

// The recorder's notes likewise, by pitch and length.
class RecorderBank {
public:
    const Buffer& note(int degree, float seconds) {
        const std::array<int, 2> key{degree, static_cast<int>(std::lround(seconds * 1000))};
        auto it = notes.find(key);
        if (it == notes.end())
            it = notes
                     .emplace(key,
                              flute(pitchOf(degree) * 2, seconds * 0.92f, 2000 + static_cast<uint32_t>(notes.size())))
                     .first;
        return it->second;
    }

private:
    std::map<std::array<int, 2>, Buffer> notes;
};

}  // namespace

Buffer musicLoop(size_t length) {
    Buffer dry(length, 0.0f);
    const auto& bars = tune();
    PluckBank lute;
    RecorderBank recorder;
    // The drum is a sampler too: two takes of each stroke, alternated.
    const std::array<Buffer, 2> doums{doum(11), doum(12)}, teks{tek(13), tek(14)};
    int stroke = 0;
    auto hit = [&](const std::array<Buffer, 2>& takes, int bar, double eighth, float gain) {
        addAt(dry, takes[static_cast<size_t>(stroke++ % 2)], at(bar, eighth), gain, true);
    };
    for (int bar = 0; bar < musicBars; ++bar) {
        // Melody, doubled an octave up by the recorder in the last part.
        double pos = 0;
        for (const Note& n : bars[static_cast<size_t>(bar)]) {
            const float seconds = static_cast<float>(n.eighths * eighthSeconds);
            addAt(dry, lute.note(n.degree, seconds, 0.25f, 0.45f), at(bar, pos), 0.5f, true);
            if (bar >= 16) addAt(dry, recorder.note(n.degree, seconds), at(bar, pos), 0.09f, true);
            pos += n.eighths;
        }
        // The lute's own accompaniment: the bass on the downbeat, root and fifth on beats two and three.
        const int root = roots[static_cast<size_t>(bar)];
        addAt(dry, lute.note(root - 14, 1.3f, 0.2f, 0.3f), at(bar, 0), 0.3f, true);
        for (int beat = 1; beat < musicBeatsPerBar; ++beat)
            for (int interval : {0, 4})
                addAt(dry, lute.note(root - 7 + interval, 0.32f, 0.12f, 0.3f), at(bar, beat * 2),
                      beat == 1 ? 0.17f : 0.14f, true);
        // The drum: doum on one, tek on two and three, with a little roll into every fourth bar.
        hit(doums, bar, 0, 0.38f);
        hit(teks, bar, 2, 0.22f);
        hit(teks, bar, 4, 0.26f);
        if (bar % 2 == 1) hit(teks, bar, 5, 0.13f);
        if (bar % 4 == 3)
            for (double e : {5.0, 5.5}) hit(teks, bar, e, 0.12f);
    }
    addDrone(dry);
    addRoom(dry, 0.8f, 0.5f, 0.22f, true, 4);
    return dry;
}

}  // namespace crown::synth
