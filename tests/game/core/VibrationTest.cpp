/*
 * Checks which pulses reach the recording haptics device when vibration is switched on, off, or
 * reset by a new launch. PulseEverything sends a fixed sequence, and the tests compare the
 * recorded lengths with it. The switch is a static shared by all tests and engines, so each test
 * depends on a fresh engine start to turn it off.
 */
#include "game/core/Vibration.h"

#include "CoreFixture.h"
#include "game/core/GameProps.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// The order matters: the expected pulse lengths are listed in the same sequence.
const VibrationStrength ALL_STRENGTHS[] = {VibrationStrength::Tick, VibrationStrength::VeryLow,
                                           VibrationStrength::Low,  VibrationStrength::Medium,
                                           VibrationStrength::High, VibrationStrength::VeryHigh};

void PulseEverything() {
    for (VibrationStrength s : ALL_STRENGTHS) {
        Vibration::Vibrate(s);
    }
    // The long overload takes the length directly, and a length of 0 is still passed on to the
    // device.
    Vibration::Vibrate(20L);
    Vibration::Vibrate(0L);
}

class Haptics : public ::testing::Test {
protected:
    void SetUp() override {
        core_test::RegisterTypes();
        t.Start();
    }
    tw::test::TestEngine t;
};

TEST_F(Haptics, OffUntilTheSettingIsReadAndThenSilent) {
    EXPECT_FALSE(GameProps::bUseVibration);
    PulseEverything();
    EXPECT_TRUE(t.haptics.pulses.empty());
}

TEST_F(Haptics, EachStrengthIsItsLengthInMilliseconds) {
    GameProps::bUseVibration = true;
    PulseEverything();
    EXPECT_EQ(t.haptics.pulses, (std::vector<int>{30, 80, 200, 400, 750, 1000, 20, 0}));
}

TEST_F(Haptics, SwitchingOffSilencesAnAlreadyUsedVibrator) {
    GameProps::bUseVibration = true;
    Vibration::Vibrate(VibrationStrength::Low);
    GameProps::bUseVibration = false;
    PulseEverything();
    // The 200 is the one Low pulse sent before the switch went off.
    EXPECT_EQ(t.haptics.pulses, (std::vector<int>{200}));
}

TEST_F(Haptics, ANewLaunchStartsSilentAndTakesItsOwnVibrator) {
    GameProps::bUseVibration = true;
    Vibration::Vibrate(VibrationStrength::Tick);
    {
        tw::test::TestEngine second;
        second.Start();
        EXPECT_FALSE(GameProps::bUseVibration);
        GameProps::bUseVibration = true;
        Vibration::Vibrate(VibrationStrength::High);
        EXPECT_EQ(second.haptics.pulses, (std::vector<int>{750}));
    }
    // The second engine's pulse went to its own device, so the first still holds just its Tick.
    EXPECT_EQ(t.haptics.pulses, (std::vector<int>{30}));
}

} // namespace
