#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// A mixer with named exposed parameters in decibels, and one-shot sound effects by name.
class IAudioMixer {
public:
    virtual ~IAudioMixer() = default;
    virtual void SetFloat(std::string_view name, float decibels) = 0;
    // False when the mixer has no such parameter.
    virtual bool GetFloat(std::string_view name, float& decibels) const = 0;
    virtual void PlaySound(std::string_view effectName) = 0;
};

// Keeps the values and the names of the sounds played last (the newest KEPT_SOUNDS, oldest first, so an
// hours-long headless run holds no more than that). Every name is a parameter; one never set reads 0 dB.
class HeadlessAudioMixer final : public IAudioMixer {
public:
    static constexpr std::size_t KEPT_SOUNDS = 256;

    HeadlessAudioMixer() { m_PlayedSounds.reserve(KEPT_SOUNDS); }
    void SetFloat(std::string_view name, float decibels) override;
    bool GetFloat(std::string_view name, float& decibels) const override;
    void PlaySound(std::string_view effectName) override {
        if (m_PlayedSounds.size() == KEPT_SOUNDS) {
            m_PlayedSounds.erase(m_PlayedSounds.begin());
        }
        m_PlayedSounds.emplace_back(effectName);
    }

    const std::vector<std::string>& PlayedSounds() const { return m_PlayedSounds; }

private:
    std::map<std::string, float, std::less<>> m_Parameters;
    std::vector<std::string> m_PlayedSounds;
};

} // namespace tw
