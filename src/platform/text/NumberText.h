#pragma once

#include <concepts>
#include <string>

namespace tw {

// Plain decimal with a minus sign and no grouping, whatever the process locale says.
std::string FormatInt(long long value);

// The "0" and "0.0" patterns: at least one digit before the point and exactly `decimals` after it.
// Rounds the shortest decimal text that reads back as the same number, halves away from zero, so a float
// rounds the way it prints (2.35f -> "2.4", though its binary value is a little below 2.35).
// Zero is never written with a minus sign. NaN and infinities come out as "nan", "inf", "-inf".
std::string FormatFixed(float value, int decimals);
std::string FormatFixed(double value, int decimals);

template <std::integral T> std::string FormatFixed(T value, int decimals) {
    return FormatFixed(static_cast<double>(value), decimals);
}

// The value of one hexadecimal digit (0-9, a-f, A-F), or -1 for any other character.
int HexDigit(char c);

} // namespace tw
