#pragma once

#include "platform/text/UtcTime.h"

namespace tw {

// The UTC wall clock the game reads; the only way game code learns the date and time.
class IWallClock {
public:
    virtual ~IWallClock() = default;
    virtual UtcTime Now() const = 0;
    // Called once per frame with the real seconds the frame took.
    virtual void Advance(double /*realSeconds*/) {}
};

// The machine's clock.
class SystemWallClock final : public IWallClock {
public:
    UtcTime Now() const override;
};

// A clock that starts at a given moment and moves only with simulated time and explicit jumps, so a
// headless run is reproducible and a test can say "the app stayed closed for an hour".
class SimulatedWallClock final : public IWallClock {
public:
    explicit SimulatedWallClock(UtcTime start) : m_Now(start) {}
    UtcTime Now() const override { return m_Now; }
    void Advance(double realSeconds) override { m_Now = m_Now.Plus(realSeconds); }
    void Jump(double seconds) { m_Now = m_Now.Plus(seconds); }

private:
    UtcTime m_Now;
};

} // namespace tw
