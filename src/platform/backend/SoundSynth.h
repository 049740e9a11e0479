#pragma once

#include <array>
#include <string_view>
#include <vector>

namespace tw {

// The game's sound effects, made in code at start-up so no sample files ship.
inline constexpr std::array<std::string_view, 8> SOUND_EFFECT_NAMES{"coin",  "pop",    "hit", "explosion",
                                                                    "click", "whoosh", "win", "lose"};

// Mono samples in -1..1 at the given rate; empty for an unknown name. The same name always gives the
// same samples.
std::vector<float> SynthesizeSound(std::string_view name, int sampleRate);

// -80 dB and below is silence; otherwise 10^(dB/20), never above 1.
float DecibelsToGain(float decibels);

} // namespace tw
