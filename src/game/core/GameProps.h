#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace tw {
class Transform;
}

// The game's shared arithmetic (how prices, capacities, rates and damage grow with a level), the angle
// helpers, and the wallet's check-and-spend on the save record.
class GameProps {
public:
    GameProps() = delete;

    // Whether haptic pulses are wanted; false until the HUD reads the stored setting.
    inline static bool bUseVibration = false;

    // Level _MultiplyAmount of a quantity that is _DefaultNum at level _StartingAmount and grows by
    // _NumMultiplier per level. Rounded: every level snaps to a multiple of 5 after adding 5 (so 100 at
    // x1.5 gives 155, not 150). Not rounded: the result is rounded up.
    static int CalculateProgressiveInt(int _DefaultNum, float _NumMultiplier, int _MultiplyAmount,
                                       int _StartingAmount, bool _ReturnRoundedNum);
    // The same with no rounding: one single-precision multiplication per level.
    static float CalculateProgressiveFloat(float _DefaultFloat, float _FloatMultiplier, int _MultiplyAmount,
                                           int _StartingAmount);

    // Joystick heading in degrees: 0 up (+y), 90 right (+x), 180 down.
    static float CalculateAngle(glm::vec2 _Input);
    // Angle in the x-z plane in degrees, 0 along +x and 90 along +z, plus _Offset.
    static float CalculateAngleNormalized(glm::vec3 _Dir, float _Offset);
    // _Offset along the object's own unit axes (right, up, forward); its scale does not apply.
    static glm::vec3 GetPersonalizedOffset(const tw::Transform& _Transform, glm::vec3 _Offset);

    // False while there is no save record.
    static bool HasEnoughCoins(int _Price);
    // Spends _Price from the wallet when it holds that much; otherwise changes nothing.
    static bool UseCoins(int _Price);
};
