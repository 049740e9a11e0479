#pragma once

namespace tw {

// Rumble on every connected game controller that has a motor; without one a pulse does nothing.
class SdlHaptics {
public:
    SdlHaptics();
    ~SdlHaptics();
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

    // One pulse of the given length; returns how many controllers took it.
    int Pulse(int milliseconds);

private:
    bool m_OwnsSubsystem = false;
};

} // namespace tw
