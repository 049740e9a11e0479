/*
 * Plays short effects that are generated in memory once, when the object is built. The constructor
 * starts SDL audio, opens the mixer, asks which rate, format and channel count it really got, and
 * renders each name in SOUND_EFFECT_NAMES to match, so Play only looks up a ready chunk. Start-up
 * can stop early; m_OwnsSubsystem and m_Open record how far it got, and the other methods and the
 * destructor go by them.
 */
#include "platform/backend/SdlAudio.h"

#include "platform/backend/SoundSynth.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <spdlog/spdlog.h>

namespace tw {

namespace {

constexpr int REQUESTED_RATE = 44100;
constexpr int MIXER_CHANNELS = 16;

// Our mono float samples in whatever format and layout the device opened with.
std::vector<std::uint8_t> ToDeviceFormat(const std::vector<float>& mono, int rate, Uint16 format,
                                         int channels) {
    std::vector<Sint16> pcm(mono.size());
    // Clamping first keeps a sample beyond full scale from overflowing the 16-bit cast: 1.2
    // becomes 32767 and -0.5 becomes -16384.
    std::transform(mono.begin(), mono.end(), pcm.begin(), [](float s) {
        return static_cast<Sint16>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    });
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, rate, format, static_cast<Uint8>(channels), rate) < 0) {
        return {};
    }
    const auto sourceBytes = static_cast<int>(pcm.size() * sizeof(Sint16));
    // SDL converts in place, so the buffer needs room for the largest intermediate size, len_mult
    // times the source.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(sourceBytes) *
                                     static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
    if (sourceBytes > 0) {
        std::memcpy(buffer.data(), pcm.data(), static_cast<std::size_t>(sourceBytes));
    }
    cvt.buf = buffer.data();
    cvt.len = sourceBytes;
    if (cvt.needed != 0 && SDL_ConvertAudio(&cvt) < 0) {
        return {};
    }
    buffer.resize(static_cast<std::size_t>(cvt.needed != 0 ? cvt.len_cvt : sourceBytes));
    return buffer;
}

} // namespace

SdlAudio::SdlAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        spdlog::warn("audio: no audio subsystem ({}); sound effects are off", SDL_GetError());
        return;
    }
    // Set before the mixer opens, so the destructor still quits the subsystem when no device is
    // found.
    m_OwnsSubsystem = true;
    if (Mix_OpenAudio(REQUESTED_RATE, AUDIO_S16SYS, 2, 1024) != 0) {
        spdlog::warn("audio: no audio device ({}); sound effects are off", Mix_GetError());
        return;
    }
    m_Open = true;
    int rate = REQUESTED_RATE;
    Uint16 format = AUDIO_S16SYS;
    int channels = 2;
    Mix_QuerySpec(&rate, &format, &channels);
    Mix_AllocateChannels(MIXER_CHANNELS);
    m_Effects.reserve(SOUND_EFFECT_NAMES.size());
    for (const std::string_view name : SOUND_EFFECT_NAMES) {
        Effect effect;
        effect.name = std::string(name);
        effect.bytes = ToDeviceFormat(SynthesizeSound(name, rate), rate, format, channels);
        if (!effect.bytes.empty()) {
            // The chunk points into our buffer; the buffer lives as long as the effect.
            effect.chunk = Mix_QuickLoad_RAW(effect.bytes.data(), static_cast<Uint32>(effect.bytes.size()));
        }
        // Moving a vector keeps its heap block, so the pointer held by the chunk stays valid.
        m_Effects.push_back(std::move(effect));
    }
    SetMasterVolumeDecibels(m_VolumeDecibels);
}

SdlAudio::~SdlAudio() {
    if (m_Open) {
        // Playback stops first, then the chunks go, then the mixer closes; the sample bytes in
        // m_Effects outlive all three steps.
        Mix_HaltChannel(-1);
        for (Effect& effect : m_Effects) {
            if (effect.chunk != nullptr) {
                Mix_FreeChunk(effect.chunk);
            }
        }
        Mix_CloseAudio();
    }
    if (m_OwnsSubsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudio::Play(std::string_view name) {
    // The negated comparison also turns a NaN volume into silence.
    if (!m_Open || !(m_VolumeDecibels > -80.0f)) {
        return;
    }
    for (const Effect& effect : m_Effects) {
        if (effect.name == name && effect.chunk != nullptr) {
            // Channel -1 picks a free channel; with all 16 busy the sound is dropped.
            Mix_PlayChannel(-1, effect.chunk, 0);
            return;
        }
    }
}

void SdlAudio::SetMasterVolumeDecibels(float decibels) {
    m_VolumeDecibels = decibels;
    if (!m_Open) {
        return;
    }
    const float gain = DecibelsToGain(decibels);
    Mix_MasterVolume(static_cast<int>(std::lround(gain * static_cast<float>(MIX_MAX_VOLUME))));
}

} // namespace tw
