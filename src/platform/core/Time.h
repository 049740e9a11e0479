#pragma once

#include <cstdint>

namespace tw {

// The engine's clocks for the current frame. Game time is scaled and stepped by the frame loop; real
// time is unscaled seconds since start. The wall clock (UTC) lives with the backend (Engine::WallClock).
struct Time {
    static constexpr float FIXED_DELTA_TIME = 0.02f;
    static constexpr float MAXIMUM_DELTA_TIME = 1.0f / 3.0f;

    float timeScale = 1.0f;
    float frameDeltaTime = 0.0f;    // scaled duration of this frame
    float unscaledDeltaTime = 0.0f; // real duration of this frame
    double time = 0.0;              // game seconds at the start of this frame
    double fixedTime = 0.0;         // game seconds at the start of the current physics step
    double realTime = 0.0;          // real seconds since start
    std::int64_t frameCount = 0;
    bool inPhysicsStep = false;

    // The step of whatever is running now: the physics step inside physics callbacks, else the frame's.
    float DeltaTime() const { return inPhysicsStep ? FIXED_DELTA_TIME : frameDeltaTime; }
    float FixedDeltaTime() const { return FIXED_DELTA_TIME; }
};

} // namespace tw
