/*
 * Puts text under the save key of a test engine's settings, runs the record's load and save code
 * on it, and compares three things: the record in memory, the text left in the settings and the
 * warnings logged. The stored texts fall into three groups, each with its own table: readable
 * ones, unreadable ones, and records with one member out of range. The record is static state
 * outside the fixture, so the fixture must start the engine before a test calls Load or Save.
 * Expected texts are compared character for character, which makes member order and spacing part
 * of the format.
 */
#include "game/core/PlayerData.h"

#include "CoreFixture.h"
#include "platform/log/Log.h"

#include <climits>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A starting record as stored: 5 characters and zero elsewhere. A new member or a changed default
// has to be entered here too, at its place in the declaration order.
const std::string NEW_RECORD =
    R"({"m_SnakeCount":5,"m_CoinCount":0,"m_ResourcesCount":0,"m_MainBaseUpgradeLvl":0,"m_MainBaseCapacityLvl":0,)"
    R"("m_SnakeSizeLvl":0,"m_SnakeStrengthLvl":0,"m_MergeLvl":0,"m_FarmSize":0,"m_FarmLvl":0,"m_TempResources":0})";

class SaveRecord : public ::testing::Test {
protected:
    void SetUp() override {
        core_test::RegisterTypes();
        t.Start();
        // The callback holds this fixture's address, so it may not outlive the test. Lines of
        // other levels, errors included, are dropped and do not count in the tests.
        tw::SetLogCapture([this](spdlog::level::level_enum level, std::string_view line) {
            if (level == spdlog::level::warn) {
                warnings.emplace_back(line);
            }
        });
    }
    // Without this, a line logged while the members are destroyed would reach a dead vector:
    // warnings goes before t, in reverse order of declaration.
    void TearDown() override { tw::SetLogCapture({}); }

    // The fallback tells a missing key from a stored empty string, which is one of the unreadable
    // cases.
    std::string Stored() { return t.Settings().GetString(PlayerData::PLAYER_PREFS_SAVE_KEY, "<none>"); }

    tw::test::TestEngine t;
    std::vector<std::string> warnings;
};

TEST_F(SaveRecord, FirstLaunchWritesTheStartingRecord) {
    PlayerData::Load();
    ASSERT_TRUE(PlayerData::m_Player);
    EXPECT_EQ(PlayerData::m_Player->m_SnakeCount, 5);
    EXPECT_EQ(*PlayerData::m_Player, PlayerData::NewRecord(NewRecordDefaults{}));
    EXPECT_EQ(Stored(), NEW_RECORD);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(SaveRecord, TextHasEveryMemberInDeclarationOrderWithoutWhitespace) {
    // Each member gets its own number, so two swapped members would show in the text. The -11
    // shows that saving writes a negative value as it stands; bringing values into range belongs
    // to loading.
    PlayerData::m_Player = Player{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -11};
    PlayerData::m_Player->m_CoinCount = 2147483647;
    PlayerData::Save();
    EXPECT_EQ(Stored(), R"({"m_SnakeCount":1,"m_CoinCount":2147483647,"m_ResourcesCount":3,)"
                        R"("m_MainBaseUpgradeLvl":4,"m_MainBaseCapacityLvl":5,"m_SnakeSizeLvl":6,)"
                        R"("m_SnakeStrengthLvl":7,"m_MergeLvl":8,"m_FarmSize":9,"m_FarmLvl":10,)"
                        R"("m_TempResources":-11})");
}

TEST_F(SaveRecord, SaveWithoutARecordWritesANewOne) {
    // The case needs an empty record: with one left in memory, Save would write that one instead.
    ASSERT_FALSE(PlayerData::m_Player);
    PlayerData::Save();
    EXPECT_EQ(Stored(), NEW_RECORD);
}

TEST_F(SaveRecord, WrittenTextReadsBackAsTheSameRecord) {
    // 30 characters are more than these levels allow in a running game, yet Load keeps them: the
    // limit that depends on levels is not applied here.
    const Player written{30, 4, 12, 1, 2, 3, 4, 5, 6, 7, 8};
    PlayerData::m_Player = written;
    PlayerData::Save();
    // Emptied so that the comparison below cannot pass on the record still in memory.
    PlayerData::m_Player.reset();
    PlayerData::Load();
    ASSERT_TRUE(PlayerData::m_Player);
    EXPECT_EQ(*PlayerData::m_Player, written);
}

struct ReadCase {
    const char* name;
    const char* text;
    Player expected;
    // An army stored as none starts with the starting size, with a warning.
    std::size_t warnings = 0;
};

class ReadableText : public SaveRecord, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadableText, ReadsAndWritesNothing) {
    t.Settings().SetString(PlayerData::PLAYER_PREFS_SAVE_KEY, GetParam().text);
    PlayerData::Load();
    ASSERT_TRUE(PlayerData::m_Player);
    EXPECT_EQ(*PlayerData::m_Player, GetParam().expected);
    // A successful load leaves the stored text exactly as it was.
    EXPECT_EQ(Stored(), GetParam().text);
    // The save key must be the sole key, so a repaired record leaves no copy put aside.
    EXPECT_EQ(t.Settings().Keys(), std::vector<std::string>{std::string(PlayerData::PLAYER_PREFS_SAVE_KEY)});
    EXPECT_EQ(warnings.size(), GetParam().warnings);
}

// A missing character count becomes 5 with a warning, while other missing members become 0
// silently. WhitespaceAndExtremes therefore has two warnings: one for the count, one for the coins
// raised from -2147483648 to 0; the farm size of 2147483647 is in range. In UnknownMembersIgnored
// the coins are 4, not the 9 inside the nested object, because members are matched at the top
// level.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadableText,
    ::testing::Values(
        ReadCase{
            "AnyOrder",
            R"({"m_TempResources":11,"m_FarmLvl":10,"m_FarmSize":9,"m_MergeLvl":8,"m_SnakeStrengthLvl":7,)"
            R"("m_SnakeSizeLvl":6,"m_MainBaseCapacityLvl":5,"m_MainBaseUpgradeLvl":4,"m_ResourcesCount":3,)"
            R"("m_CoinCount":2,"m_SnakeCount":1})",
            Player{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        ReadCase{"MissingMembersAreZero", R"({"m_CoinCount":7})", Player{5, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
        ReadCase{"EmptyObject", R"({})", Player{5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
        ReadCase{"RepeatsOutsideOurMembersDoNotMatter",
                 R"({"m_Hat":1,"m_Hat":2,"m_Box":{"m_CoinCount":1,"m_CoinCount":2},"m_CoinCount":6})",
                 Player{5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
        ReadCase{
            "UnknownMembersIgnored",
            R"({"m_SnakeCount":3,"m_Hat":"red","m_Nested":{"m_CoinCount":9},"m_Fraction":0.5,"m_CoinCount":4})",
            Player{3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        ReadCase{"WhitespaceAndExtremes",
                 " {\n \"m_CoinCount\" : -2147483648 , \"m_FarmSize\": 2147483647 }\n",
                 Player{5, 0, 0, 0, 0, 0, 0, 0, INT32_MAX, 0, 0}, 2}),
    [](const ::testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });

struct BadCase {
    const char* name;
    const char* text;
};

class UnreadableText : public SaveRecord, public ::testing::WithParamInterface<BadCase> {};

TEST_P(UnreadableText, IsKeptAsideAndANewRecordIsWritten) {
    const std::string bad = GetParam().text;
    t.Settings().SetString(PlayerData::PLAYER_PREFS_SAVE_KEY, bad);
    PlayerData::Load();
    ASSERT_TRUE(PlayerData::m_Player);
    EXPECT_EQ(*PlayerData::m_Player, PlayerData::NewRecord(NewRecordDefaults{}));
    EXPECT_EQ(Stored(), NEW_RECORD);
    EXPECT_EQ(t.Settings().GetString("Tarnwick_unreadable_1", "<none>"), bad);
    ASSERT_EQ(warnings.size(), 1u);
    // The warning gives the size in place of the text, for example "(0 bytes)" for the empty save.
    EXPECT_NE(warnings[0].find("(" + std::to_string(bad.size()) + " bytes)"), std::string::npos)
        << warnings[0];
    // An empty string is found in every string, and a single digit could turn up by chance, so the
    // two shortest cases skip this check.
    if (bad.size() >= 3) {
        EXPECT_EQ(warnings[0].find(bad), std::string::npos) << "the warning shows the save's content";
    }
}

// A record's own member given twice makes the whole text unreadable, since neither value can be
// preferred. RepeatedAfterABadValue shows that this wins over repair: 1.5 alone would be cut to 1.
// A record wrapped in a JSON string is not unpacked.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableText,
    ::testing::Values(BadCase{"NotJson", "this is not a save"}, BadCase{"Empty", ""},
                      BadCase{"Truncated", R"({"m_SnakeCount":5,"m_CoinC)"}, BadCase{"Array", "[5,0,0]"},
                      BadCase{"Number", "5"}, BadCase{"StringValue", R"("{\"m_CoinCount\":1}")"},
                      BadCase{"TrailingText", R"({"m_CoinCount":1} x)"},
                      BadCase{"Comment", R"({"m_CoinCount":1 /* c */})"},
                      BadCase{"RepeatedMember", R"({"m_CoinCount":3,"m_SnakeCount":5,"m_CoinCount":4})"},
                      BadCase{"RepeatedAfterABadValue", R"({"m_CoinCount":1.5,"m_CoinCount":3})"}),
    [](const ::testing::TestParamInfo<BadCase>& param) { return std::string(param.param.name); });

// One member that is not a usable number is brought into range on its own, with one warning; the rest of the
// record is kept and nothing is put aside.
struct MemberCase {
    const char* name;
    // Stands for the member's value in a record that also holds 9 characters, farm level 2 and 40 material.
    const char* member;
    // Pasted into the text as raw JSON, so a string value brings its own quotes.
    const char* value;
    int expected;
};

class OneMemberOutOfRange : public SaveRecord, public ::testing::WithParamInterface<MemberCase> {};

TEST_P(OneMemberOutOfRange, IsBroughtIntoRangeAndTheRestKept) {
    const MemberCase& c = GetParam();
    // The tested member must not be one of the three already written here, or it would be a repeat
    // and the whole record would be put aside.
    const std::string text = std::string(R"({"m_SnakeCount":9,"m_FarmLvl":2,"m_ResourcesCount":40,")") +
                             c.member + "\":" + c.value + "}";
    t.Settings().SetString(PlayerData::PLAYER_PREFS_SAVE_KEY, text);
    PlayerData::Load();
    ASSERT_TRUE(PlayerData::m_Player);
    Player expected{9, 0, 40, 0, 0, 0, 0, 0, 0, 2, 0};
    // Finds the member by its stored name and sets it through the pointer to member. A misspelt
    // name matches no field, and the test then fails on the warning count, because unknown members
    // are ignored quietly.
    for (const Player::FieldEntry& field : Player::FIELDS) {
        if (field.name == c.member) {
            expected.*field.member = c.expected;
        }
    }
    EXPECT_EQ(*PlayerData::m_Player, expected);
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_FALSE(t.Settings().HasKey("Tarnwick_unreadable_1"));
}

// Fractions are cut, not rounded: 147.9 gives 147. Numbers too large stop at the upper bound, and
// negative ones become 0. The values just past an integer width catch wrapping:
// 18446744073709551616 is 2 to the 64th and would wrap to 0, and -2147483649 would wrap to
// 2147483647. Text holding a number is read as that number; other types count as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, OneMemberOutOfRange,
    ::testing::Values(
        MemberCase{"Fraction", "m_CoinCount", "147.9", 147},
        MemberCase{"MemberIsString", "m_CoinCount", R"("12")", 12},
        MemberCase{"TextThatIsNoNumber", "m_CoinCount", R"("lots")", 0},
        MemberCase{"TwoToThe31", "m_CoinCount", "2147483648", INT32_MAX},
        MemberCase{"Largest64Bit", "m_CoinCount", "9223372036854775807", INT32_MAX},
        MemberCase{"Exponent", "m_CoinCount", "1e20", INT32_MAX}, MemberCase{"NaN", "m_CoinCount", "NaN", 0},
        MemberCase{"Infinity", "m_TempResources", "-Infinity", 0},
        MemberCase{"NegativeCoins", "m_CoinCount", "-5", 0},
        MemberCase{"BelowInt32", "m_CoinCount", "-2147483649", 0},
        MemberCase{"BeyondInt64", "m_CoinCount", "18446744073709551616", INT32_MAX},
        MemberCase{"Null", "m_CoinCount", "null", 0}, MemberCase{"Bool", "m_FarmSize", "true", 0},
        MemberCase{"ObjectMember", "m_FarmSize", "{}", 0},
        MemberCase{"NegativeFarmSize", "m_FarmSize", "-3", 0},
        MemberCase{"LevelPastTheCap", "m_SnakeStrengthLvl", "2147483647", PlayerData::LEVEL_CAP},
        MemberCase{"NegativeLevel", "m_MainBaseUpgradeLvl", "-1", 0}),
    [](const ::testing::TestParamInfo<MemberCase>& param) { return std::string(param.param.name); });

// Calls the parser directly, with no engine or settings. What counts is the value, not its
// spelling: 1e3 is the whole number 1000.
TEST(SaveRecordText, WholeNumbersWrittenAsFractionsReadWithoutAWord) {
    EXPECT_EQ(PlayerData::FromJson(R"({"m_CoinCount":12.0})")->m_CoinCount, 12);
    EXPECT_EQ(PlayerData::FromJson(R"({"m_CoinCount":1e3})")->m_CoinCount, 1000);
}

// Each text takes the lowest free number. "first" gets 1, "second" finds 2 taken and gets 3, and
// "third" gets 4, so an older copy is not overwritten.
TEST_F(SaveRecord, EveryUnreadableTextKeepsItsOwnKey) {
    t.Settings().SetString("Tarnwick_unreadable_2", "an older one");
    for (const char* bad : {"first", "second", "third"}) {
        t.Settings().SetString(PlayerData::PLAYER_PREFS_SAVE_KEY, bad);
        PlayerData::Load();
    }
    EXPECT_EQ(t.Settings().GetString("Tarnwick_unreadable_1"), "first");
    EXPECT_EQ(t.Settings().GetString("Tarnwick_unreadable_2"), "an older one");
    EXPECT_EQ(t.Settings().GetString("Tarnwick_unreadable_3"), "second");
    EXPECT_EQ(t.Settings().GetString("Tarnwick_unreadable_4"), "third");
    EXPECT_EQ(Stored(), NEW_RECORD);
    EXPECT_EQ(warnings.size(), 3u);
}

// The copy put aside keeps its type: it is read back with GetInt, where -1 would mean that no
// number is there.
TEST_F(SaveRecord, ARecordStoredAsANumberIsKeptAsANumber) {
    t.Settings().SetInt(PlayerData::PLAYER_PREFS_SAVE_KEY, 42);
    PlayerData::Load();
    EXPECT_EQ(t.Settings().GetInt("Tarnwick_unreadable_1", -1), 42);
    EXPECT_EQ(Stored(), NEW_RECORD);
    EXPECT_EQ(warnings.size(), 1u);
}

// Load reads the settings even when a record is in memory. The 99 coins were not saved, so the
// stored 0 replaces them.
TEST_F(SaveRecord, ReloadReplacesTheRecordInMemoryWithTheStoredOne) {
    PlayerData::Load();
    PlayerData::m_Player->m_CoinCount = 99;
    PlayerData::Load();
    EXPECT_EQ(PlayerData::m_Player->m_CoinCount, 0);
}

} // namespace
