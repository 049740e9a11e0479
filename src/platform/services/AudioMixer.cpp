/*
 * Stores mixer parameters in a map that SetFloat fills and GetFloat reads; GetFloat reports
 * success even for a name never set and hands back 0 dB.
 */
#include "platform/services/AudioMixer.h"

namespace tw {

void HeadlessAudioMixer::SetFloat(std::string_view name, float decibels) {
    const auto found = m_Parameters.find(name);
    if (found != m_Parameters.end()) {
        found->second = decibels;
    } else {
        m_Parameters.emplace(std::string(name), decibels);
    }
}

bool HeadlessAudioMixer::GetFloat(std::string_view name, float& decibels) const {
    const auto found = m_Parameters.find(name);
    decibels = found != m_Parameters.end() ? found->second : 0.0F;
    return true;
}

} // namespace tw
