#include "platform/random/Random.h"

#include <cmath>

namespace tw {

namespace {

std::uint64_t SplitMix64(std::uint64_t& state) {
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

constexpr std::uint32_t RotateLeft(std::uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

constexpr std::uint32_t UNIT_STEPS = 1U << 24;

} // namespace

void Random::Seed(std::uint64_t seed) {
    std::uint64_t mix = seed;
    const std::uint64_t a = SplitMix64(mix);
    const std::uint64_t b = SplitMix64(mix);
    m_State = {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(a >> 32),
               static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(b >> 32)};
    // xoshiro must never sit in the all-zero state; splitmix64 practically never gives it, but be sure.
    if (m_State[0] == 0 && m_State[1] == 0 && m_State[2] == 0 && m_State[3] == 0) {
        m_State[0] = 1;
    }
}

std::uint32_t Random::NextU32() {
    const std::uint32_t result = RotateLeft(m_State[1] * 5, 7) * 9;
    const std::uint32_t t = m_State[1] << 9;
    m_State[2] ^= m_State[0];
    m_State[3] ^= m_State[1];
    m_State[1] ^= m_State[2];
    m_State[0] ^= m_State[3];
    m_State[2] ^= t;
    m_State[3] = RotateLeft(m_State[3], 11);
    return result;
}

std::uint32_t Random::Below(std::uint32_t bound) {
    if (bound == 0) {
        return 0;
    }
    // Reject the lowest (2^32 mod bound) values: what is left is whole blocks of bound, so no bias.
    const std::uint32_t rejectBelow = (0U - bound) % bound; // 2^32 mod bound
    for (;;) {
        const std::uint32_t x = NextU32();
        if (x >= rejectBelow) {
            return x % bound;
        }
    }
}

float Random::Value() {
    const std::uint32_t k = Below(UNIT_STEPS + 1);
    return static_cast<float>(k) * (1.0F / static_cast<float>(UNIT_STEPS));
}

float Random::Range(float min, float max) {
    const float t = Value();
    if (t == 1.0F) {
        return max;
    }
    const float result = min + (max - min) * t;
    // Rounding in the sum may step one ulp past an end; keep the result inside [lo, hi].
    const float lo = min < max ? min : max;
    const float hi = min < max ? max : min;
    if (result < lo) {
        return lo;
    }
    if (result > hi) {
        return hi;
    }
    return result;
}

int Random::Range(int min, int max) {
    if (max <= min) {
        return min;
    }
    const auto span =
        static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - static_cast<std::int64_t>(min));
    return static_cast<int>(static_cast<std::int64_t>(min) + Below(span));
}

glm::vec3 Random::InsideUnitSphere() {
    for (;;) {
        const glm::vec3 p(Range(-1.0F, 1.0F), Range(-1.0F, 1.0F), Range(-1.0F, 1.0F));
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0F) {
            return p;
        }
    }
}

glm::vec2 Random::InsideUnitCircle() {
    for (;;) {
        const glm::vec2 p(Range(-1.0F, 1.0F), Range(-1.0F, 1.0F));
        if (p.x * p.x + p.y * p.y <= 1.0F) {
            return p;
        }
    }
}

glm::vec3 Random::OnUnitSphere() {
    for (;;) {
        const glm::vec3 p = InsideUnitSphere();
        const float lengthSquared = p.x * p.x + p.y * p.y + p.z * p.z;
        // Points very near the centre have a badly rounded direction; draw again.
        if (lengthSquared > 1e-6F) {
            return p / std::sqrt(lengthSquared);
        }
    }
}

} // namespace tw
