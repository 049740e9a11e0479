#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Mix_Chunk;

namespace tw {

// Sound effects through SDL2_mixer. With no audio device it stays silent: it says so in the log once
// and every call after that does nothing.
class SdlAudio {
public:
    SdlAudio();
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool IsOpen() const { return m_Open; }
    // One of SOUND_EFFECT_NAMES; other names are ignored.
    void Play(std::string_view name);
    // The mixer's exposed volume; -80 dB or less is silence.
    void SetMasterVolumeDecibels(float decibels);
    float MasterVolumeDecibels() const { return m_VolumeDecibels; }

private:
    struct Effect {
        std::string name;
        std::vector<std::uint8_t> bytes;
        Mix_Chunk* chunk = nullptr;
    };

    bool m_Open = false;
    bool m_OwnsSubsystem = false;
    float m_VolumeDecibels = 0.0f;
    std::vector<Effect> m_Effects;
};

} // namespace tw
