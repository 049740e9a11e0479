/*
 * Feeds a fresh FrameMeter a number of equal frames, then checks whether it has a reading yet and
 * what text it shows, with dashes standing in until enough time has gone by.
 */
#include "app/FrameMeter.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

struct MeterCase {
    std::string label;
    double frameSeconds;
    double cpuSeconds;
    int frames;
    bool known;
    std::string text;
};

class FrameMeterReadout : public ::testing::TestWithParam<MeterCase> {};

TEST_P(FrameMeterReadout, AveragesOverHalfASecond) {
    const MeterCase& c = GetParam();
    FrameMeter meter;
    for (int i = 0; i < c.frames; ++i) {
        meter.Add(c.frameSeconds, c.cpuSeconds);
    }
    EXPECT_EQ(meter.Known(), c.known);
    EXPECT_EQ(meter.Text(), c.text);
}

// 29 frames of 1/60 s make 0.483 s, too little for a reading; 31 of 0.0166 s make 0.515 s. Five of
// 0.1 s come to 0.5 s, so reaching the half second is enough. One frame of 4 s is 0.25 a second,
// shown as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameMeterReadout,
    ::testing::Values(MeterCase{"nothing yet", 1.0 / 60.0, 0.002, 0, false, "-- fps  -- ms"},
                      MeterCase{"short of half a second", 1.0 / 60.0, 0.002, 29, false, "-- fps  -- ms"},
                      MeterCase{"sixty a second", 0.0166, 0.0015, 31, true, "60 fps  1.50 ms"},
                      MeterCase{"a slow machine", 0.1, 0.09, 5, true, "10 fps  90.00 ms"},
                      MeterCase{"one long frame", 4.0, 1.5, 1, true, "0 fps  1500.00 ms"}),
    [](const auto& test) { return CaseName(test.param.label); });

} // namespace
} // namespace tw::test
