#pragma once

#include <array>
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace tw {

// The game's one seeded generator: xoshiro128** seeded through splitmix64, with our own mapping to
// ranges so that a seed replays the same numbers with any standard library or platform.
class Random {
public:
    explicit Random(std::uint64_t seed = 0) { Seed(seed); }

    void Seed(std::uint64_t seed);
    std::uint32_t NextU32();

    // k / 2^24 for a uniform k in 0 .. 2^24: 2^24 + 1 evenly spaced floats, every one exact, so both
    // 0 and 1 come out (each with chance 1 / (2^24 + 1)) and no rounding happens in the mapping.
    float Value();
    // Both ends included, exactly: Value() == 1 returns max itself, and rounding never steps outside.
    // With min > max it still returns min + (max - min) * Value(), like a lerp.
    float Range(float min, float max);
    // The maximum is excluded; returns min when max <= min. Unbiased (rejection).
    int Range(int min, int max);
    // Uniform in [0, bound), unbiased; 0 when bound is 0.
    std::uint32_t Below(std::uint32_t bound);

    // Uniform in the ball / disc (rejection from the enclosing cube / square).
    glm::vec3 InsideUnitSphere();
    glm::vec2 InsideUnitCircle();
    // Uniform direction: a point inside the ball pushed out to the surface.
    glm::vec3 OnUnitSphere();

private:
    std::array<std::uint32_t, 4> m_State{};
};

} // namespace tw
