/*
 * Checks ReadDuration against a table of texts, each paired with the seconds it must give or with
 * an empty optional where the text must be refused.
 */
#include "app/FlagChecks.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

namespace tw::test {
namespace {

struct DurationCase {
    const char* text;
    std::optional<std::uint64_t> seconds;
};
// gtest finds this through argument-dependent lookup, so it has to stay in the namespace of
// DurationCase; a failing case then shows its text in quotes.
void PrintTo(const DurationCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class Durations : public ::testing::TestWithParam<DurationCase> {};

TEST_P(Durations, ReadAsGameSecondsOrRefused) {
    EXPECT_EQ(ReadDuration(GetParam().text), GetParam().seconds);
}

// The limit of 46 hours is itself allowed: 46 * 3600 and 2760 * 60 both give 165600, while 165601
// and 2761m (165660) are refused. The last text has a number too large for 64 bits, which must be
// refused and not wrap round to a small value. The index in the case name tells apart texts that
// differ only in signs or spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, Durations,
    ::testing::Values(DurationCase{"120", 120}, DurationCase{"90s", 90}, DurationCase{"30m", 1800},
                      DurationCase{"2h", 7200}, DurationCase{"1", 1}, DurationCase{"46h", 46 * 3600},
                      DurationCase{"165600", 165600}, DurationCase{"2760m", 165600},
                      // Refused: nothing, no number, zero, past the limit, signs, fractions, other units,
                      // spaces, two units.
                      DurationCase{"", std::nullopt}, DurationCase{"h", std::nullopt},
                      DurationCase{"0", std::nullopt}, DurationCase{"0m", std::nullopt},
                      DurationCase{"47h", std::nullopt}, DurationCase{"165601", std::nullopt},
                      DurationCase{"2761m", std::nullopt}, DurationCase{"-5", std::nullopt},
                      DurationCase{"+5", std::nullopt}, DurationCase{"1.5h", std::nullopt},
                      DurationCase{"2d", std::nullopt}, DurationCase{"2H", std::nullopt},
                      DurationCase{"2 h", std::nullopt}, DurationCase{" 2h", std::nullopt},
                      DurationCase{"1h30m", std::nullopt},
                      DurationCase{"99999999999999999999h", std::nullopt}),
    [](const auto& param) { return CaseName(std::to_string(param.index) + "_" + param.param.text); });

} // namespace
} // namespace tw::test
