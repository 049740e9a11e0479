#pragma once

namespace tw {

// The game's one rounding rule: to the nearest integer, a half to the even neighbour
// (22.5 -> 22, 49.5 -> 50, -2.5 -> -2). Independent of the floating-point rounding mode.
double RoundHalfEven(double value);
// Clamps to the int range; NaN gives 0.
int RoundHalfEven(float value);

} // namespace tw
