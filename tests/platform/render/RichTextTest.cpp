/*
 * Feeds markup strings to the rich text parser and compares the resulting runs, each a piece of
 * text with one colour. A table covers well-formed tags, nesting, merging and malformed tags,
 * which must come through as literal text. Separate tests cover refilling an existing run list and
 * nesting far deeper than normal use. White is passed as the base colour throughout, so text
 * outside a tag is expected in white.
 */
#include "platform/render/RichText.h"

#include <glm/vec4.hpp>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace tw {
namespace {

const glm::vec4 WHITE{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 RED{1.0f, 0.0f, 0.0f, 1.0f};
const glm::vec4 GREEN{0.0f, 1.0f, 0.0f, 1.0f};
// The alpha byte 80 in hex is 128, and 128/255 is about 0.502, so writing 0.5 here would miss the
// tolerance used below.
const glm::vec4 HALF_BLUE{0.0f, 0.0f, 1.0f, 128.0f / 255.0f};

struct ExpectedRun {
    std::string text;
    glm::vec4 color;
};

struct RichTextCase {
    std::string name;
    std::string markup;
    std::vector<ExpectedRun> runs;
};

// Keeps the case name, not a byte dump, in the test listing.
void PrintTo(const RichTextCase& c, std::ostream* os) {
    *os << c.name;
}

class RichTextParse : public testing::TestWithParam<RichTextCase> {};

TEST_P(RichTextParse, SplitsIntoColouredRuns) {
    const RichTextCase& c = GetParam();
    const std::vector<TextRun> runs = ParseRichText(c.markup, WHITE);
    // The loop indexes both lists by the parsed size, so a mismatch has to end the test here. The
    // parsed text is printed to show what went wrong.
    ASSERT_EQ(runs.size(), c.runs.size()) << PlainText(runs);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].text, c.runs[i].text) << "run " << i;
        for (int channel = 0; channel < 4; ++channel) {
            EXPECT_NEAR(runs[i].color[channel], c.runs[i].color[channel], 1e-6f) << "run " << i;
        }
    }
}

// In the nested case the inner close must bring back the enclosing red for "d", not the white
// base, so open colours behave as a stack. Neighbouring runs of equal colour join into one, and a
// tag pair with no text yields no run. A tag that fails to parse keeps all its characters, as does
// a close with nothing open.
INSTANTIATE_TEST_SUITE_P(
    Render, RichTextParse,
    testing::Values(
        RichTextCase{"PlainText", "Battle 3", {{"Battle 3", WHITE}}}, RichTextCase{"Empty", "", {}},
        RichTextCase{"OneTag",
                     "Cost <color=#FF0000>120</color> coins",
                     {{"Cost ", WHITE}, {"120", RED}, {" coins", WHITE}}},
        RichTextCase{"WithAlpha", "<color=#0000FF80>faded</color>", {{"faded", HALF_BLUE}}},
        RichTextCase{"LowerCaseHexAndTagName", "<COLOR=#00ff00>go</Color>", {{"go", GREEN}}},
        RichTextCase{"QuotedValue", "<color=\"#FF0000\">hot</color>", {{"hot", RED}}},
        RichTextCase{"Nested",
                     "a<color=#FF0000>b<color=#00FF00>c</color>d</color>e",
                     {{"a", WHITE}, {"b", RED}, {"c", GREEN}, {"d", RED}, {"e", WHITE}}},
        RichTextCase{"SameColourMerges", "<color=#FFFFFF>x</color>y", {{"xy", WHITE}}},
        RichTextCase{"EmptyTagBodyDropped", "<color=#FF0000></color>z", {{"z", WHITE}}},
        RichTextCase{"UnclosedColoursTheRest", "lvl <color=#FF0000>5", {{"lvl ", WHITE}, {"5", RED}}},
        RichTextCase{"StrayCloseIsText", "a</color>b", {{"a</color>b", WHITE}}},
        RichTextCase{"ShortHexIsText", "<color=#FFF>x</color>", {{"<color=#FFF>x</color>", WHITE}}},
        RichTextCase{"BadHexDigitIsText", "<color=#GG0000>x", {{"<color=#GG0000>x", WHITE}}},
        RichTextCase{"NoHashIsText", "<color=red>x", {{"<color=red>x", WHITE}}},
        RichTextCase{"UnterminatedTagIsText", "<color=#FF0000", {{"<color=#FF0000", WHITE}}},
        RichTextCase{"OtherTagsAreText", "<b>bold</b> 3 < 4 > 2", {{"<b>bold</b> 3 < 4 > 2", WHITE}}},
        RichTextCase{"LoneBracketAtEnd", "x<", {{"x<", WHITE}}},
        RichTextCase{"Utf8Survives",
                     "<color=#FF0000>\xC3\xA9t\xC3\xA9</color> \xE2\x9C\x93",
                     {{"\xC3\xA9t\xC3\xA9", RED}, {" \xE2\x9C\x93", WHITE}}}),
    [](const testing::TestParamInfo<RichTextCase>& caseInfo) { return caseInfo.param.name; });

// The first parse leaves four runs in the list: a, b, c and d. The second must replace them, not
// append to them, and end with its single run.
TEST(RichText, ReusedRunsMatchAFreshParse) {
    std::vector<TextRun> runs;
    ParseRichText("a<color=#FF0000>b</color>c<color=#00FF00>d</color>", WHITE, runs);
    ParseRichText("<color=#00FF00>only</color>", WHITE, runs);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "only");
    EXPECT_EQ(runs[0].color, GREEN);
}

// Forty opens are followed by forty-five closes, so five closes have no partner. The check asks
// just that the inner text survives, leaving the colours and the treatment of the surplus tags
// open.
TEST(RichText, DeepNestingNeverCrashes) {
    std::string markup;
    for (int i = 0; i < 40; ++i) {
        markup += "<color=#FF0000>";
    }
    markup += "deep";
    for (int i = 0; i < 45; ++i) {
        markup += "</color>";
    }
    const std::vector<TextRun> runs = ParseRichText(markup, WHITE);
    EXPECT_NE(PlainText(runs).find("deep"), std::string::npos);
}

} // namespace
} // namespace tw
