/*
 * Checks the properties that SynthesizeSound must have for each name in SOUND_EFFECT_NAMES, and
 * the decibel curve of DecibelsToGain at chosen points. The sound tests compare length, loudness
 * and repeatability rather than stored samples, so an effect may be retuned within these limits.
 */
#include "platform/backend/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace tw {
namespace {

class SoundEffects : public testing::TestWithParam<std::string_view> {};

TEST_P(SoundEffects, AreShortAudibleAndInRange) {
    const std::vector<float> samples = SynthesizeSound(GetParam(), 44100);
    ASSERT_FALSE(samples.empty());
    EXPECT_LE(samples.size(), 44100u * 3 / 2) << "effects stay under 1.5 s";
    float peak = 0.0f;
    double energy = 0.0;
    for (const float s : samples) {
        // Tested before the maximum is taken, because std::max(peak, NaN) keeps peak and would
        // hide a broken sample.
        ASSERT_TRUE(std::isfinite(s));
        peak = std::max(peak, std::abs(s));
        energy += static_cast<double>(s) * s;
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.3f);
    // The mean square must exceed 1e-4, an RMS level of 0.01, so one loud spike in a long silence
    // is not enough.
    EXPECT_GT(energy / static_cast<double>(samples.size()), 1e-4);
    // No click at the end: the last few milliseconds fade to near silence.
    EXPECT_LT(std::abs(samples.back()), 0.02f);
}

TEST_P(SoundEffects, AreTheSameEveryTime) {
    EXPECT_EQ(SynthesizeSound(GetParam(), 22050), SynthesizeSound(GetParam(), 22050));
}

TEST_P(SoundEffects, ScaleWithTheSampleRate) {
    const std::size_t low = SynthesizeSound(GetParam(), 22050).size();
    const std::size_t high = SynthesizeSound(GetParam(), 44100).size();
    // Twice the rate gives twice the samples; the slack of 2 allows for rounding to whole samples.
    EXPECT_NEAR(static_cast<double>(high), 2.0 * static_cast<double>(low), 2.0);
}

INSTANTIATE_TEST_SUITE_P(Audio, SoundEffects, testing::ValuesIn(SOUND_EFFECT_NAMES),
                         [](const testing::TestParamInfo<std::string_view>& caseInfo) {
                             return std::string(caseInfo.param);
                         });

TEST(SoundSynth, UnknownNamesAndBadRatesGiveNothing) {
    EXPECT_TRUE(SynthesizeSound("trumpet", 44100).empty());
    EXPECT_TRUE(SynthesizeSound("coin", 0).empty());
}

struct GainCase {
    float decibels;
    float gain;
};

void PrintTo(const GainCase& c, std::ostream* os) {
    *os << c.decibels << " dB";
}

class DecibelGain : public testing::TestWithParam<GainCase> {};

TEST_P(DecibelGain, FollowsTenToTheDbOverTwenty) {
    EXPECT_NEAR(DecibelsToGain(GetParam().decibels), GetParam().gain, 1e-5f);
}

// -20 dB gives 10^(-20/20) = 0.1. From -80 dB down the gain is exactly 0, though -79.9 dB still
// gives about 1e-4. Positive values stop at 1, and NaN gives silence.
INSTANTIATE_TEST_SUITE_P(Audio, DecibelGain,
                         testing::Values(GainCase{0.0f, 1.0f}, GainCase{-6.0f, 0.5011872f},
                                         GainCase{-20.0f, 0.1f}, GainCase{-40.0f, 0.01f},
                                         GainCase{-79.9f, 1.0115795e-4f}, GainCase{-80.0f, 0.0f},
                                         GainCase{-120.0f, 0.0f}, GainCase{6.0f, 1.0f}, GainCase{NAN, 0.0f}));

} // namespace
} // namespace tw
