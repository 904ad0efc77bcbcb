#include "platform/backend/sdl/sdlAudio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

#include "platform/audio/clipLibrary.h"

namespace crown {
namespace {

constexpr int deviceRate = 44100;
constexpr int deviceChannels = 2;
constexpr int bufferFrames = 1024;
// A voice id carries its channel in the low bits and a serial above them, so an old id never matches the
// voice that took its channel later.
constexpr int channelBits = 6;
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

int mixerVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::open() {
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::cerr << "crownmarch: no sound device (" << SDL_GetError() << "); playing without sound\n";
        return nullptr;
    }
    if (Mix_OpenAudio(deviceRate, AUDIO_S16SYS, deviceChannels, bufferFrames) != 0) {
        std::cerr << "crownmarch: no sound device (" << Mix_GetError() << "); playing without sound\n";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<SdlAudioDevice> d(new SdlAudioDevice());
    Mix_QuerySpec(&d->rate, &d->format, &d->channels);
    Mix_AllocateChannels(channelCount);
    return d;
}

SdlAudioDevice::~SdlAudioDevice() {
    Mix_HaltChannel(-1);
    for (auto& [name, c] : chunks) Mix_FreeChunk(c.chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudioDevice::chunkFor(const std::string& clip) {
    if (auto it = chunks.find(clip); it != chunks.end()) return it->second.chunk;
    Converted& c = chunks[clip];  // a clip that cannot be played is remembered as such
    const AudioClip* source = ClipLibrary::instance().get(clip);
    if (!source || source->samples.empty() || source->channels < 1 || source->channels > 2 || source->sampleRate <= 0)
        return nullptr;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(source->channels), source->sampleRate, format,
                          static_cast<Uint8>(channels), rate) < 0) {
        std::cerr << "crownmarch: cannot convert the sound " << clip << ": " << SDL_GetError() << '\n';
        return nullptr;
    }
    const size_t bytes = source->samples.size() * sizeof(int16_t);
    c.bytes.resize(bytes * static_cast<size_t>(std::max(1, cvt.len_mult)));
    std::memcpy(c.bytes.data(), source->samples.data(), bytes);
    if (cvt.needed) {
        cvt.buf = c.bytes.data();
        cvt.len = static_cast<int>(bytes);
        if (SDL_ConvertAudio(&cvt) != 0) {
            std::cerr << "crownmarch: cannot convert the sound " << clip << ": " << SDL_GetError() << '\n';
            c.bytes.clear();
            return nullptr;
        }
        c.bytes.resize(static_cast<size_t>(cvt.len_cvt));
    } else {
        c.bytes.resize(bytes);
    }
    c.chunk = Mix_QuickLoad_RAW(c.bytes.data(), static_cast<Uint32>(c.bytes.size()));
    return c.chunk;
}

int SdlAudioDevice::channelOf(int voice) const {
    if (voice <= 0) return -1;
    int channel = voice & ((1 << channelBits) - 1);
    return channel < channelCount && channelVoice[static_cast<size_t>(channel)] == voice ? channel : -1;
}

int SdlAudioDevice::play(const std::string& clip, float volume, bool loop) {
    Mix_Chunk* chunk = chunkFor(clip);
    if (!chunk) return 0;
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || channel >= channelCount) return 0;  // every channel is busy
    Mix_Volume(channel, mixerVolume(volume));
    serial = (serial + 1) & 0xFFFFFF;
    int voice = (serial << channelBits) | channel;
    if (voice == 0) voice = (++serial << channelBits) | channel;
    channelVoice[static_cast<size_t>(channel)] = voice;
    return voice;
}

void SdlAudioDevice::stop(int voice) {
    if (int channel = channelOf(voice); channel >= 0) {
        Mix_HaltChannel(channel);
        channelVoice[static_cast<size_t>(channel)] = 0;
    }
}

bool SdlAudioDevice::isPlaying(int voice) const {
    int channel = channelOf(voice);
    return channel >= 0 && Mix_Playing(channel) != 0;
}

void SdlAudioDevice::setVolume(int voice, float volume) {
    if (int channel = channelOf(voice); channel >= 0) Mix_Volume(channel, mixerVolume(volume));
}

void SdlAudioDevice::setMasterVolume(float volume) {
    master = std::clamp(volume, 0.0f, 1.0f);
    Mix_MasterVolume(mixerVolume(master));
}

}  // namespace crown
