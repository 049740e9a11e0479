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
    void Advance(double realSeconds) override {
        if (!m_Held) {
            m_Now = m_Now.Plus(realSeconds);
        }
    }
    void Jump(double seconds) { m_Now = m_Now.Plus(seconds); }
    // Held, the clock moves only when it is set: a recorded session sets it to the moment each frame read.
    void Hold(bool held) { m_Held = held; }
    bool IsHeld() const { return m_Held; }
    void Set(UtcTime now) { m_Now = now; }

private:
    UtcTime m_Now;
    bool m_Held = false;
};

} // namespace tw
