#pragma once

#include <climits>
#include <cmath>
#include <cstdint>

// Sums and products of stored counts (coins, material, rewards) that stop at the ends of the int range
// instead of wrapping round: a wallet at INT_MAX stays at INT_MAX, never turns negative.
inline int SaturatingAdd(int a, int b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}

inline int SaturatingMul(int a, int b) {
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    return product > INT_MAX ? INT_MAX : product < INT_MIN ? INT_MIN : static_cast<int>(product);
}

// A float cut toward zero into the int range (NaN gives 0): converting a float beyond it is undefined.
inline int SaturatingTrunc(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0f) {
        return INT_MAX;
    }
    if (value <= -2147483648.0f) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}
