/*
 * Formats numbers independently of the locale and reads hexadecimal digits. A floating-point value
 * becomes its shortest scientific text, is spelled out as a plain decimal and is then rounded as
 * text, so the rounding sees decimal digits and not the binary value. The sign is taken off first
 * and put back last, which lets the text helpers assume digits and at most one point. Float and
 * double share a template but keep their own type, because the shortest digits depend on it.
 */
#include "platform/text/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace tw {

namespace {

std::string NonFinite(double value) {
    // NaN must be tested first: it compares false with 0 and would come out as "inf".
    if (std::isnan(value)) {
        return "nan";
    }
    return value < 0 ? "-inf" : "inf";
}

// Rounds a plain "123.456" text (no sign) to `decimals` places, half away from zero.
std::string RoundDecimalText(std::string_view digits, int decimals) {
    const std::size_t point = digits.find('.');
    std::string whole(digits.substr(0, point));
    std::string fraction =
        point == std::string_view::npos ? std::string() : std::string(digits.substr(point + 1));
    const auto keep = static_cast<std::size_t>(decimals);

    bool roundUp = false;
    if (fraction.size() > keep) {
        // Digits past the first dropped one only matter for "more than a half", which also rounds up.
        roundUp = fraction[keep] >= '5';
        fraction.resize(keep);
    }
    // The fraction is at most `keep` long by now, so the subtraction cannot wrap.
    fraction.append(keep - fraction.size(), '0');

    // Joined without the point so that a carry can run from the fraction into the whole part:
    // "9.96" to one place is "99" with a round up, which becomes "00", then "100", and prints as
    // "10.0".
    std::string number = whole + fraction;
    if (roundUp) {
        std::size_t i = number.size();
        while (i > 0) {
            --i;
            if (number[i] == '9') {
                number[i] = '0';
                continue;
            }
            ++number[i];
            roundUp = false;
            break;
        }
        // Still set only when every digit was a 9, so the carry needs a new leading digit.
        if (roundUp) {
            number.insert(number.begin(), '1');
        }
    }

    // Counted from the end, so a digit added by the carry lands in the whole part.
    const std::size_t wholeDigits = number.size() - keep;
    std::string out = number.substr(0, wholeDigits);
    if (out.empty()) {
        out = "0";
    }
    if (keep > 0) {
        out += '.';
        out += number.substr(wholeDigits);
    }
    return out;
}

// The shortest scientific text ("1.2345e+02") spelled out as plain "123.45".
std::string ExpandScientific(std::string_view scientific) {
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (const char c : scientific.substr(0, e)) {
        if (c != '.') {
            digits += c;
        }
    }
    int exponent = 0;
    const std::string_view exponentText = scientific.substr(e + 1);
    // from_chars accepts a minus sign but not a plus, so the plus is skipped.
    const char* begin = exponentText.data() + (exponentText.front() == '+' ? 1 : 0);
    std::from_chars(begin, exponentText.data() + exponentText.size(), exponent);

    // The point goes after this many digits of `digits`.
    const int point = exponent + 1;
    // For "5e-02" the point is -1, giving "0." + "0" + "5", or "0.05".
    if (point <= 0) {
        return "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    }
    const auto wholeDigits = static_cast<std::size_t>(point);
    // For "1e+20" the point is 21 and there is one digit, so 20 zeros follow and no point is
    // written.
    if (wholeDigits >= digits.size()) {
        return digits + std::string(wholeDigits - digits.size(), '0');
    }
    return digits.substr(0, wholeDigits) + "." + digits.substr(wholeDigits);
}

template <typename Float> std::string FormatFixedImpl(Float value, int decimals) {
    if (!std::isfinite(value)) {
        return NonFinite(static_cast<double>(value));
    }
    if (decimals < 0) {
        decimals = 0;
    }
    // Shortest digits that read back as this exact value of this type; scientific so that 1e20f gives
    // "1e+20" rather than every digit of its binary value.
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                            std::chars_format::scientific);
    if (error != std::errc()) {
        return "nan";
    }
    std::string out = RoundDecimalText(
        ExpandScientific(std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data()))),
        decimals);
    // Checked after rounding, so -0.04 to one place gives "0.0" and not "-0.0".
    const bool allZero = out.find_first_not_of("0.") == std::string::npos;
    if (std::signbit(value) && !allZero) {
        out.insert(out.begin(), '-');
    }
    return out;
}

} // namespace

std::string FormatInt(long long value) {
    // A 64-bit value needs at most 20 characters with its sign, so the conversion has room.
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string FormatFixed(float value, int decimals) {
    return FormatFixedImpl(value, decimals);
}

std::string FormatFixed(double value, int decimals) {
    return FormatFixedImpl(value, decimals);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace tw
