#include "platform/backend/sdl/sdlAudio.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>

#include "platform/audio/clipLibrary.h"

namespace crown {
namespace {

constexpr int bufferFrames = 1024;
// A voice id carries its channel in the low bits and a serial above them, so an old id never matches the
// voice that took its channel later.
constexpr int channelBits = 6;
constexpr int32_t unityGain = 1 << 15;
static_assert(SdlAudioDevice::channelCount <= (1 << channelBits));

// ALSA writes its own complaints to stderr while SDL looks for a device; the one line below says it all.
extern "C" void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
    using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    if (auto setHandler = reinterpret_cast<int (*)(ErrorHandler)>(dlsym(alsa, "snd_lib_error_set_handler")))
        setHandler(ignoreAlsaError);
}

// Holds the device's lock for a scope: the sound thread mixes only between these.
class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID d) : device(d) { SDL_LockAudioDevice(device); }
    ~DeviceLock() { SDL_UnlockAudioDevice(device); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID device;
};

// SDL's audio starts once a process and stays up to its end: stopping it waits out SDL's device watcher (a
// tenth of a second with ALSA, even when no device opened), which every start without sound and every close of
// the game would pay for nothing. Empty when it started; else why not.
const std::string& startSdlAudio() {
    static const std::string problem = [] {
        quietAlsa();
        return SDL_AudioInit(nullptr) == 0 ? std::string() : std::string(SDL_GetError());
    }();
    return problem;
}

}  // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::open() {
    if (const std::string& problem = startSdlAudio(); !problem.empty()) {
        std::cerr << "crownmarch: no sound device (" << problem << "); playing without sound\n";
        return nullptr;
    }
    std::unique_ptr<SdlAudioDevice> d(new SdlAudioDevice());
    SDL_AudioSpec wanted{};
    wanted.freq = deviceRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = deviceChannels;
    wanted.samples = bufferFrames;
    wanted.callback = fillBuffer;
    wanted.userdata = d.get();
    // No changes allowed: SDL converts to whatever the hardware wants, so the mixer always works in one format.
    d->device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (d->device == 0) {
        std::cerr << "crownmarch: no sound device (" << SDL_GetError() << "); playing without sound\n";
        return nullptr;
    }
    d->sums.resize(static_cast<size_t>(bufferFrames) * deviceChannels);
    SDL_PauseAudioDevice(d->device, 0);
    return d;
}

void SdlAudioDevice::stopForExit(std::unique_ptr<SdlAudioDevice> device) {
    if (!device) return;
    // Once paused, the sound thread mixes nothing more, so nothing of ours is touched while the process ends.
    SDL_PauseAudioDevice(device->device, 1);
    // Held where the leak checker of sanitizer builds still finds it, and never destroyed.
    static auto* leftToTheSystem = new std::vector<SdlAudioDevice*>();
    leftToTheSystem->push_back(device.release());
}

SdlAudioDevice::~SdlAudioDevice() {
    // Closing waits for the sound thread, so no buffer is mixed from clips that are going away.
    if (device) SDL_CloseAudioDevice(device);
}

void SdlAudioDevice::fillBuffer(void* self, Uint8* stream, int bytes) {
    const int frames = bytes / static_cast<int>(sizeof(int16_t) * deviceChannels);
    static_cast<SdlAudioDevice*>(self)->mix(reinterpret_cast<int16_t*>(stream), frames);
}

void SdlAudioDevice::mix(int16_t* out, int frames) {
    DeviceLock lock(device);  // SDL's device lock nests, so the sound thread may take it again here
    const size_t values = static_cast<size_t>(std::max(0, frames)) * deviceChannels;
    if (sums.size() < values) sums.resize(values);
    std::fill_n(sums.begin(), values, 0);
    for (Voice& v : voices) {
        if (v.id == 0) continue;
        const Converted& c = *v.clip;
        // Gain in 1/32768ths: integer sums keep the mix exact and cheap on the sound thread.
        const int32_t gain = static_cast<int32_t>(std::lround(v.volume * master * unityGain));
        const size_t right = c.channels == 2 ? 1 : 0;  // a mono clip plays the same on both sides
        for (size_t i = 0; i < values; i += deviceChannels) {
            if (v.frame >= c.frames) {
                if (!v.loop) break;
                v.frame = 0;
            }
            const int16_t* s = &c.samples[v.frame * static_cast<size_t>(c.channels)];
            sums[i] += (s[0] * gain) / unityGain;
            sums[i + 1] += (s[right] * gain) / unityGain;
            ++v.frame;
        }
        // A one-shot is over once its last frame is mixed, not one buffer later.
        if (!v.loop && v.frame >= c.frames) v.id = 0;
    }
    constexpr int32_t low = std::numeric_limits<int16_t>::min(), high = std::numeric_limits<int16_t>::max();
    for (size_t i = 0; i < values; ++i) out[i] = static_cast<int16_t>(std::clamp(sums[i], low, high));
}

const SdlAudioDevice::Converted* SdlAudioDevice::convertedClip(const std::string& clip) {
    if (auto it = clips.find(clip); it != clips.end()) return it->second.frames > 0 ? &it->second : nullptr;
    Converted& c = clips[clip];  // a clip that cannot be played is remembered as such
    std::shared_ptr<const AudioClip> source = ClipLibrary::instance().share(clip);
    if (!source || source->samples.empty() || source->channels < 1 || source->channels > 2 || source->sampleRate <= 0)
        return nullptr;
    const auto channels = static_cast<size_t>(source->channels);
    if (source->sampleRate == deviceRate) {
        c.samples = source->samples.data();
        c.frames = source->samples.size() / channels;
        c.channels = source->channels;
        c.shared = std::move(source);
        return c.frames > 0 ? &c : nullptr;
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(channels), source->sampleRate, AUDIO_S16SYS,
                          static_cast<Uint8>(channels), deviceRate) < 0) {
        std::cerr << "crownmarch: cannot convert the sound " << clip << ": " << SDL_GetError() << '\n';
        return nullptr;
    }
    const size_t bytes = source->samples.size() * sizeof(int16_t);
    std::vector<Uint8> buffer(bytes * static_cast<size_t>(std::max(1, cvt.len_mult)));
    std::memcpy(buffer.data(), source->samples.data(), bytes);
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(bytes);
    if (SDL_ConvertAudio(&cvt) != 0) {
        std::cerr << "crownmarch: cannot convert the sound " << clip << ": " << SDL_GetError() << '\n';
        return nullptr;
    }
    c.own.resize(static_cast<size_t>(cvt.len_cvt) / sizeof(int16_t) / channels * channels);
    std::memcpy(c.own.data(), buffer.data(), c.own.size() * sizeof(int16_t));
    c.samples = c.own.data();
    c.frames = c.own.size() / channels;
    c.channels = source->channels;
    return c.frames > 0 ? &c : nullptr;
}

int SdlAudioDevice::channelOf(int voice) const {
    if (voice <= 0) return -1;
    int channel = voice & ((1 << channelBits) - 1);
    return channel < channelCount && voices[static_cast<size_t>(channel)].id == voice ? channel : -1;
}

int SdlAudioDevice::play(const std::string& clip, float volume, bool loop) {
    const Converted* converted = convertedClip(clip);
    if (!converted) return 0;
    DeviceLock lock(device);
    auto free = std::find_if(voices.begin(), voices.end(), [](const Voice& v) { return v.id == 0; });
    if (free == voices.end()) return 0;  // every channel is busy
    const int channel = static_cast<int>(free - voices.begin());
    serial = (serial + 1) & 0xFFFFFF;
    int id = (serial << channelBits) | channel;
    if (id == 0) id = (++serial << channelBits) | channel;
    *free = {converted, 0, std::clamp(volume, 0.0f, 1.0f), loop, id};
    return id;
}

void SdlAudioDevice::stop(int voice) {
    DeviceLock lock(device);
    if (int channel = channelOf(voice); channel >= 0) voices[static_cast<size_t>(channel)].id = 0;
}

bool SdlAudioDevice::isPlaying(int voice) const {
    DeviceLock lock(device);
    return channelOf(voice) >= 0;
}

void SdlAudioDevice::setVolume(int voice, float volume) {
    DeviceLock lock(device);
    if (int channel = channelOf(voice); channel >= 0)
        voices[static_cast<size_t>(channel)].volume = std::clamp(volume, 0.0f, 1.0f);
}

void SdlAudioDevice::setMasterVolume(float volume) {
    DeviceLock lock(device);
    master = std::clamp(volume, 0.0f, 1.0f);
}

}  // namespace crown
