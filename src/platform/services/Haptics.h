#pragma once

#include <vector>

namespace tw {

class IHaptics {
public:
    virtual ~IHaptics() = default;
    virtual void Pulse(int milliseconds) = 0;
};

// No device: each pulse becomes a debug line.
class HeadlessHaptics final : public IHaptics {
public:
    void Pulse(int milliseconds) override;
};

class RecordingHaptics final : public IHaptics {
public:
    void Pulse(int milliseconds) override { pulses.push_back(milliseconds); }

    std::vector<int> pulses;
};

} // namespace tw
