#pragma once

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

// Keeps the values and the names of played sounds. Every name is a parameter; one never set reads 0 dB.
class HeadlessAudioMixer final : public IAudioMixer {
public:
    void SetFloat(std::string_view name, float decibels) override;
    bool GetFloat(std::string_view name, float& decibels) const override;
    void PlaySound(std::string_view effectName) override { m_PlayedSounds.emplace_back(effectName); }

    const std::vector<std::string>& PlayedSounds() const { return m_PlayedSounds; }

private:
    std::map<std::string, float, std::less<>> m_Parameters;
    std::vector<std::string> m_PlayedSounds;
};

} // namespace tw
