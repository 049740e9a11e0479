/*
 * Works out level growth, headings and offsets without keeping state, and hands coin checks and
 * payments on to Wallet. Growth multiplies a float once per level, so each level builds on the one
 * before. The int form then converts back to a whole number.
 */
#include "game/core/GameProps.h"

#include "game/core/Wallet.h"
#include "platform/core/Transform.h"
#include "platform/text/Rounding.h"

#include <climits>
#include <cmath>
#include <glm/geometric.hpp>

namespace {

constexpr float RADIANS_TO_DEGREES = 57.29578f;

// Results must fit an int; one that does not saturates rather than being undefined.
int SaturatedInt(float whole) {
    // Negated so that NaN, which fails every comparison, lands here too.
    if (!(whole > static_cast<float>(INT_MIN))) {
        return std::isnan(whole) ? 0 : INT_MIN;
    }
    // INT_MAX becomes 2147483648 as a float, so equality must already saturate.
    if (whole >= static_cast<float>(INT_MAX)) {
        return INT_MAX;
    }
    return static_cast<int>(whole);
}

} // namespace

int GameProps::CalculateProgressiveInt(int _DefaultNum, float _NumMultiplier, int _MultiplyAmount,
                                       int _StartingAmount, bool _ReturnRoundedNum) {
    float r = static_cast<float>(_DefaultNum);
    if (_StartingAmount < _MultiplyAmount) {
        for (int level = _StartingAmount; level < _MultiplyAmount; ++level) {
            r *= _NumMultiplier;
            if (_ReturnRoundedNum) {
                // From 155 at x1.5: 232.5 gives c = 47.5, rounded to 48, so 240.
                const float c = (r + 5.0f) / 5.0f;
                r = static_cast<float>(tw::RoundHalfEven(c)) * 5.0f;
            }
        }
    }
    if (_ReturnRoundedNum) {
        return SaturatedInt(r);
    }
    const int nearest = tw::RoundHalfEven(r);
    // Rounds up: 7.2 gives nearest 7, then 8, while 7.8 stays at 8.
    return r > static_cast<float>(nearest) && nearest < INT_MAX ? nearest + 1 : nearest;
}

float GameProps::CalculateProgressiveFloat(float _DefaultFloat, float _FloatMultiplier, int _MultiplyAmount,
                                           int _StartingAmount) {
    float r = _DefaultFloat;
    for (int level = _StartingAmount; level < _MultiplyAmount; ++level) {
        r *= _FloatMultiplier;
    }
    return r;
}

float GameProps::CalculateAngle(glm::vec2 _Input) {
    return std::atan2(_Input.x, _Input.y) * RADIANS_TO_DEGREES;
}

float GameProps::CalculateAngleNormalized(glm::vec3 _Dir, float _Offset) {
    const float length = glm::length(_Dir);
    // A zero vector stays zero instead of dividing into NaN, so the result is just _Offset.
    const glm::vec3 dir = length > 0.0f ? _Dir / length : glm::vec3(0.0f);
    return std::atan2(dir.z, dir.x) * RADIANS_TO_DEGREES + _Offset;
}

glm::vec3 GameProps::GetPersonalizedOffset(const tw::Transform& _Transform, glm::vec3 _Offset) {
    // Unit axes make an _Offset.x of 2 move exactly two units.
    return glm::normalize(_Transform.Right()) * _Offset.x + glm::normalize(_Transform.Up()) * _Offset.y +
           glm::normalize(_Transform.Forward()) * _Offset.z;
}

bool GameProps::HasEnoughCoins(int _Price) {
    return Wallet::CanPay(_Price);
}

bool GameProps::UseCoins(int _Price) {
    return Wallet::Pay(_Price);
}
