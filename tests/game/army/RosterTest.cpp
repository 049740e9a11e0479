/*
 * Checks how an army is built, resized, loaded with bags, armed and damaged, and that the saved
 * player data stays in step with it. Each test creates an ArmyFixture, fills an ArmySetup where
 * the defaults do not fit, and calls Launch(), so settings and stored record have to be ready
 * before that call. The test then calls the army or a character directly, or presses a key, and
 * compares the live army with PlayerData::m_Player and the stored bag count. Effects that appear
 * only once a frame has run, such as a removed character's object going away, need f.t.Step()
 * before the check.
 */
#include "ArmyFixture.h"
#include "platform/core/Transform.h"
#include "platform/services/InputState.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using army_test::ArmyFixture;
using army_test::ArmySetup;
using army_test::Record;

// Tolerance for positions. The yaw check in degrees uses a wider one, 1e-3.
constexpr float EPS = 1e-4f;

// --- A new army ---------------------------------------------------------------------------------------

struct SpawnCase {
    const char* name;
    // In degrees. Yaw 0 faces +z and yaw 90 faces +x, as the forward vector in the test works it
    // out.
    float spawnYaw;
    float spacing;
};

class NewArmy : public ::testing::TestWithParam<SpawnCase> {};

// The expected line is computed from yaw and spacing alone. For FacingX, forward is (1, 0, 0) and
// the spacing 0.25, so from x = 1 the leader belongs at x = 0.75 and the fifth character at 1 - 5
// x 0.25 = -0.25, with z staying 2.
TEST_P(NewArmy, StartsWithFiveInALineBehindTheSpawnPoint) {
    const SpawnCase& c = GetParam();
    ArmyFixture f;
    ArmySetup s;
    // The settings are fragments of JSON text without the outer braces, so a number has to be
    // written into the text.
    s.spawn = R"("position": [1, 0, 2], "rotation": [0, )" + std::to_string(c.spawnYaw) + ", 0]";
    s.army = R"("m_MinDistanceBetweenCharacters": )" + std::to_string(c.spacing);
    f.Launch(s);

    // An ASSERT, because the loop below indexes five characters and must not run on a shorter
    // army.
    ASSERT_EQ(f.Army().SnakeSize(), 5);
    EXPECT_EQ(f.Army().m_MaxSnakeSize, 5);
    EXPECT_EQ(f.Army().SnakeRefillSize(), 0);
    ASSERT_TRUE(PlayerData::m_Player);
    EXPECT_EQ(PlayerData::m_Player->m_SnakeCount, 5); // rebuilt without saving
    const glm::vec3 spawn(1, 0, 2);
    const float yaw = glm::radians(c.spawnYaw);
    const glm::vec3 forward(std::sin(yaw), 0.0f, std::cos(yaw));
    for (std::size_t i = 0; i < 5; ++i) {
        // The factor is i + 1, not i: the leader stands one spacing behind the spawn point, not on
        // it.
        const glm::vec3 expected = spawn - forward * c.spacing * static_cast<float>(i + 1);
        const glm::vec3 p = f.At(i).Position();
        // The leader has landed on the ground by now: only its height may differ.
        EXPECT_NEAR(p.x, expected.x, EPS) << i;
        EXPECT_NEAR(p.z, expected.z, EPS) << i;
        // The expected yaw is brought into the range from 0 up to 360, so a case with -90 would be
        // compared with 270.
        EXPECT_NEAR(tw::YawDegrees(f.At(i).Rotation()), std::fmod(c.spawnYaw + 360.0f, 360.0f), 1e-3f) << i;
        EXPECT_EQ(f.At(i).Parent(), &f.Army().GetTransform()) << i;
    }
    // The first and last lookups must agree with the order in which the fixture indexes the
    // characters.
    EXPECT_EQ(f.Army().GetFirstCharacter(), &f.Char(0));
    EXPECT_EQ(f.Army().GetLastPlayer(), &f.Char(4));
}

INSTANTIATE_TEST_SUITE_P(Spawn, NewArmy,
                         ::testing::Values(SpawnCase{"FacingZ", 0.0f, 0.25f},
                                           SpawnCase{"FacingX", 90.0f, 0.25f},
                                           SpawnCase{"FacingBackWideSpacing", 180.0f, 0.6f}),
                         army_test::ByName());

TEST(NewArmyParts, ShowTheSkinAndHideTheSeasonalParts) {
    ArmyFixture f;
    ArmySetup s;
    s.army = R"("m_CurrentPlayerSkin": 2)";
    f.Launch(s);
    for (std::size_t i = 0; i < 5; ++i) {
        // The first child of a character holds the skins, and a skin's child index is the number
        // used by m_CurrentPlayerSkin. With skin 2, children 0 and 1 must be off and child 2 on.
        const tw::Transform& skins = *f.At(i).GetChild(0);
        EXPECT_FALSE(skins.GetChild(0)->GetGameObject().ActiveSelf()) << i;
        EXPECT_FALSE(skins.GetChild(1)->GetGameObject().ActiveSelf()) << i;
        EXPECT_TRUE(skins.GetChild(2)->GetGameObject().ActiveSelf()) << i;
        // Gathering: no weapon, no scythe, no ring, no hat at merge level 0; full health.
        EXPECT_FALSE(f.Shown(f.Char(i).m_HandHeldWeapon)) << i;
        EXPECT_FALSE(f.Shown(f.Char(i).m_ScytcheObj)) << i;
        EXPECT_FALSE(f.Char(i).m_RangeIndicator->GetGameObject().ActiveSelf()) << i;
        for (const auto& hat : f.Char(i).m_Hats) {
            EXPECT_FALSE(f.Shown(hat)) << i;
        }
        EXPECT_FLOAT_EQ(f.Char(i).m_CurrentHealth, 100.0f);
        // The range volume is half the attack range (1 by default) on every axis.
        EXPECT_EQ(f.Char(i).m_RangeTrigger->GetTransform().LocalScale(), glm::vec3(0.5f));
    }
}

// --- Maximum size -------------------------------------------------------------------------------------

struct SizeCase {
    const char* name;
    int sizeLvl;
    int mergeLvl;
    // Extra army settings as JSON text; an empty string keeps the defaults.
    std::string army;
    // Can be negative, as the maximum is not cut off at zero.
    int expectedMax;
};

class MaxSize : public ::testing::TestWithParam<SizeCase> {};

// The cases follow one sum: starting size, plus size level times increase per level, minus the
// merge cost. ThreeMerges gives 5 + 10 x 5 - 3 x 15 = 10. MergeCostTruncates gives 5 + 2 x 5 - 7 =
// 8.
TEST_P(MaxSize, FollowsTheSizeAndMergeLevels) {
    const SizeCase& c = GetParam();
    ArmyFixture f;
    ArmySetup s;
    s.record = Record(5, c.sizeLvl, c.mergeLvl);
    s.army = c.army;
    f.Launch(s);
    EXPECT_EQ(f.Army().m_MaxSnakeSize, c.expectedMax);
    // Computing the maximum never trims the army; only loading brings a stored army into 1..the maximum.
    const int army = std::clamp(5, 1, std::max(1, c.expectedMax));
    // The inner max keeps the upper bound of the clamp at 1 or more, as std::clamp needs bounds in
    // order. In MergeBelowZero the maximum is -10, so the clamp runs from 1 to 1 and one character
    // is left.
    EXPECT_EQ(f.Army().SnakeSize(), army);
    // The refill size is the plain difference and goes negative when the maximum lies below the
    // army: MergeBelowZero expects -10 - 1 = -11, while SizeLevelsAdd expects 20 - 5 = 15.
    EXPECT_EQ(f.Army().SnakeRefillSize(), c.expectedMax - army);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, MaxSize,
    ::testing::Values(SizeCase{"Defaults", 0, 0, "", 5},
                      SizeCase{"SizeLevelsAdd", 3, 0, R"("m_SnakeSizeIncreasePerLvl": 5)", 20},
                      // Each merge level costs 30 / 2 = 15 slots with the defaults.
                      SizeCase{"MergeCostsFifteen", 6, 1, R"("m_SnakeSizeIncreasePerLvl": 5)", 20},
                      SizeCase{"MergeBelowZero", 0, 1, "", -10},
                      SizeCase{"ThreeMerges", 10, 3, R"("m_SnakeSizeIncreasePerLvl": 5)", 10},
                      // 30 x 1 / 4 = 7.5, truncated.
                      SizeCase{"MergeCostTruncates", 2, 1,
                               R"("m_SnakeSizeIncreasePerLvl": 5, "m_MultiplierPerMergelvl": 4)", 8},
                      SizeCase{"StartingSize", 0, 0, R"("m_StartingSnakeSize": 8)", 8}),
    army_test::ByName());

struct TrimCase {
    const char* name;
    int snakes;
    int sizeLvl;
    // Applied after the launch. The record itself is stored with merge level 0, so the army loads
    // under the higher maximum first.
    int newMergeLvl;
    int expectedMax;
    int expectedSize;
    GameState expectedState;
};

class MergeTrim : public ::testing::TestWithParam<TrimCase> {};

// Loading keeps at least one character, but trimming after a merge has no such floor: a maximum of
// -10 empties the army and moves the game to BattleEnd.
TEST_P(MergeTrim, RemovesTheLastCharactersUntilTheArmyFits) {
    const TrimCase& c = GetParam();
    ArmyFixture f;
    ArmySetup s;
    s.record = Record(c.snakes, c.sizeLvl, 0);
    s.army = R"("m_SnakeSizeIncreasePerLvl": 5)";
    f.Launch(s);
    // Remembers the characters in order before the trim, so the test can tell that the survivors
    // are the same objects from the front and not new ones.
    std::vector<CharController*> before;
    for (const auto& ref : f.Army().m_SpawnedCharacters) {
        before.push_back(ref.Get());
    }

    // What the barracks' merge does.
    PlayerData::m_Player->m_MergeLvl = c.newMergeLvl;
    // The order matters: UpdateSize() works out the maximum from the new merge level, and
    // AdjustSnakeSizeByMax() then trims to it. The other way round, the trim would still go by the
    // old maximum.
    f.Army().UpdateSize();
    f.Army().AdjustSnakeSizeByMax();

    EXPECT_EQ(f.Army().m_MaxSnakeSize, c.expectedMax);
    ASSERT_EQ(f.Army().SnakeSize(), c.expectedSize);
    EXPECT_EQ(PlayerData::m_Player->m_SnakeCount, c.expectedSize);
    for (int i = 0; i < c.expectedSize; ++i) {
        EXPECT_EQ(&f.Char(static_cast<std::size_t>(i)), before[static_cast<std::size_t>(i)])
            << "the front stays";
    }
    EXPECT_EQ(f.Game().m_CurrentGameState, c.expectedState);
    // A Ref is used because the character may be destroyed during the next step. Get() then gives
    // null, where the raw pointer in the list would dangle.
    const tw::Ref<CharController> removed = before.back();
    f.t.Step(1);
    // Something was removed just when the expected size is below the starting one. In FitsAlready
    // the last character must still exist after the step.
    EXPECT_EQ(removed.Get() == nullptr, c.expectedSize < c.snakes);
}

// All cases start from 5 and gain 5 per size level. LosesFifteenSlots goes from 5 + 4 x 5 = 25 to
// 10, so 20 characters become 10. SecondMerge goes from 35 to 35 - 2 x 15 = 5, so 12 become 5.
INSTANTIATE_TEST_SUITE_P(Merge, MergeTrim,
                         ::testing::Values(TrimCase{"FitsAlready", 10, 4, 1, 10, 10, GameState::Gathering},
                                           TrimCase{"LosesFifteenSlots", 20, 4, 1, 10, 10,
                                                    GameState::Gathering},
                                           TrimCase{"SecondMerge", 12, 6, 2, 5, 5, GameState::Gathering},
                                           // Nothing fits: the army is emptied and the phase ends lost.
                                           TrimCase{"NothingFits", 5, 0, 1, -10, 0, GameState::BattleEnd}),
                         army_test::ByName());

struct MergeEffectCase {
    int mergeLvl;
    int shownHat; // -1: none
    // Multiplies the base health of 100. The cases expect twice the merge level, with 1 at level
    // 0: level 3 gives 6 and level 5 gives 10.
    float healthFactor;
};

class MergeEffects : public ::testing::TestWithParam<MergeEffectCase> {};

// The stored merge level is changed first, then both updates are called by hand, and they must
// reach every character and not just the leader.
TEST_P(MergeEffects, SetHatAndHealthOnEveryCharacter) {
    const MergeEffectCase& c = GetParam();
    ArmyFixture f;
    f.Launch();
    f.Char(0).m_CurrentHealth = 3.0f; // a merge resets wounds too
    PlayerData::m_Player->m_MergeLvl = c.mergeLvl;
    f.Army().UpdateHats();
    f.Army().UpdateHealth();
    for (std::size_t i = 0; i < 5; ++i) {
        const auto& hats = f.Char(i).m_Hats;
        for (std::size_t h = 0; h < hats.size(); ++h) {
            // Compares each hat's visibility with whether it is the expected one, so a second
            // visible hat fails too. With -1 no index matches and all hats must be hidden.
            EXPECT_EQ(f.Shown(hats[h]), static_cast<int>(h) == c.shownHat)
                << "character " << i << " hat " << h;
        }
        EXPECT_FLOAT_EQ(f.Char(i).m_CurrentHealth, 100.0f * c.healthFactor) << i;
    }
}

// Three hats in the fixture: levels past the last keep showing it.
INSTANTIATE_TEST_SUITE_P(Levels, MergeEffects,
                         ::testing::Values(MergeEffectCase{0, -1, 1.0f}, MergeEffectCase{1, 0, 2.0f},
                                           MergeEffectCase{2, 1, 4.0f}, MergeEffectCase{3, 2, 6.0f},
                                           MergeEffectCase{5, 2, 10.0f}));

// Neither UpdateHats() nor UpdateHealth() is called here: loading a record with a merge level must
// already give the right hat and health.
TEST(MergeEffectsAtStart, NewCharactersWearTheHatOfTheStoredLevel) {
    ArmyFixture f;
    ArmySetup s;
    // Size levels enough for three characters at merge level 2: 5 + 6 x 5 - 2 x 15.
    s.army = R"("m_SnakeSizeIncreasePerLvl": 5)";
    s.record = Record(3, 6, 2);
    f.Launch(s);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(f.Shown(f.Char(i).m_Hats[0]));
        // Hat indices run one behind the levels, so level 2 shows index 1. Health at that level is
        // 100 x 4.
        EXPECT_TRUE(f.Shown(f.Char(i).m_Hats[1]));
        EXPECT_FLOAT_EQ(f.Char(i).m_CurrentHealth, 400.0f);
    }
}

// --- Adding and removing ------------------------------------------------------------------------------

TEST(Roster, AddingSavesAndLinesUpBehindTheLast) {
    ArmyFixture f;
    ArmySetup s;
    s.army = R"("m_SnakeSizeIncreasePerLvl": 5)";
    // Two characters and size level 1 give a maximum of 5 + 1 x 5 = 10, which leaves room for the
    // three added below.
    s.record = Record(2, 1);
    f.Launch(s);
    // The last of the two is moved away and turned to face +x, so newcomers can only line up if
    // they take its current place and facing. They belong at x = 3.75, 3.5 and 3.25, with z
    // staying 9.
    f.At(1).SetPosition({4, 0, 9});
    f.At(1).SetRotation(tw::QuatFromEuler({0, 90, 0}));
    f.Army().AddBodyPart(3, true);
    ASSERT_EQ(f.Army().SnakeSize(), 5);
    EXPECT_EQ(PlayerData::m_Player->m_SnakeCount, 5);
    for (std::size_t i = 2; i < 5; ++i) {
        EXPECT_NEAR(glm::distance(f.At(i).Position(), f.At(i - 1).Position()), 0.25f, EPS);
        EXPECT_NEAR(f.At(i).Position().z, 9.0f, EPS) << "behind along the last one's facing";
    }
    // Zero and negative amounts must change neither the army nor the saved count.
    f.Army().AddBodyPart(0, true);
    f.Army().AddBodyPart(-2, true);
    EXPECT_EQ(f.Army().SnakeSize(), 5);
    EXPECT_EQ(PlayerData::m_Player->m_SnakeCount, 5);
}

// Removal is by identity, not by position. The characters behind the gap move up by one index, the
// saved count follows at once, and the bag count stays while the remaining army can still carry
// it.
TEST(Roster, RemovingCountsDownAndKeepsTheBags) {
    ArmyFixture f;
    ArmySetup s;
    s.storedBags = 2;
    f.Launch(s);
    CharController& middle = f.Char(2);
    const CharController* fourth = &f.Char(3);
    f.Army().RemoveBodyPart(&middle);
    EXPECT_EQ(f.Army().SnakeSize(), 4);
    // The former index 3 has moved up into the gap at index 2.
    EXPECT_EQ(&f.Char(2), fourth);
    EXPECT_EQ(PlayerData::m_Player->m_SnakeCount, 4);
    EXPECT_EQ(f.Army().m_ResourceBagCount, 2);
    EXPECT_EQ(f.StoredBags(), 2);
    EXPECT_EQ(f.Game().m_CurrentGameState, GameState::Gathering);
    // Not one of ours any more: nothing happens.
    f.Army().RemoveBodyPart(&middle);
    // Null has to be ignored here and must not act like the call without an argument, which does
    // remove a character.
    f.Army().RemoveBodyPart(nullptr);
    EXPECT_EQ(PlayerData::m_Player->m_SnakeCount, 4);
}

// Five characters start with four bags. The first loss leaves four for four bags, so the count
// stays even though the one removed was at the front, where bags are placed first. Two more losses
// leave two characters, and the count drops to 2.
TEST(Roster, LossesBringTheBagCountDownToTheArmyOnlyWhenItWouldPassIt) {
    ArmyFixture f;
    ArmySetup s;
    s.storedBags = 4;
    f.Launch(s);
    f.Army().RemoveBodyPart(&f.Char(0));
    EXPECT_EQ(f.Army().m_ResourceBagCount, 4);
    EXPECT_EQ(f.StoredBags(), 4);
    // Index 0 names a different character each time, because the next one moves up after a
    // removal.
    f.Army().RemoveBodyPart(&f.Char(0));
    f.Army().RemoveBodyPart(&f.Char(0));
    // Two characters left: the count, stored at once, is never above the army that carries the bags.
    EXPECT_EQ(PlayerData::m_Player->m_SnakeCount, 2);
    EXPECT_EQ(f.Army().m_ResourceBagCount, 2);
    EXPECT_EQ(f.StoredBags(), 2);
}

TEST(Roster, TheLastOneRemovedEndsThePhaseLostEvenAtHome) {
    ArmyFixture f;
    ArmySetup s;
    s.record = Record(2);
    f.Launch(s);
    int lost = 0;
    // Counts the calls, so the final check catches a loss that is reported twice as well as one
    // that never comes.
    f.Game().m_GameLostEvent.Subscribe([&lost] { ++lost; });
    f.Army().RemoveBodyPart();
    EXPECT_EQ(f.Game().m_CurrentGameState, GameState::Gathering);
    f.Army().RemoveBodyPart();
    EXPECT_EQ(f.Army().SnakeSize(), 0);
    EXPECT_EQ(f.Game().m_CurrentGameState, GameState::BattleEnd);
    // The loss is announced only after the game's own delay, so the test runs half a second past
    // it.
    f.t.StepSeconds(f.Game().m_DelayTillGameOverScreen + 0.5);
    EXPECT_EQ(lost, 1) << "the end that follows is a loss";
    EXPECT_EQ(PlayerData::m_Player->m_SnakeCount, 0);
    f.Army().RemoveBodyPart(); // an empty army: nothing
    EXPECT_EQ(PlayerData::m_Player->m_SnakeCount, 0);
    // An empty army has no first or last character, and callers get null for both.
    EXPECT_EQ(f.Army().GetFirstCharacter(), nullptr);
    EXPECT_EQ(f.Army().GetLastPlayer(), nullptr);
}

// --- Bags ---------------------------------------------------------------------------------------------

struct BagCase {
    const char* name;
    int snakes;
    // A negative value means that no count is stored, which differs from a stored 0.
    int storedBags;
    int pickups;             // EnableBagOnSnake(true) calls after the start
    std::vector<bool> shown; // per character
    int expectedCount;
};

class Bags : public ::testing::TestWithParam<BagCase> {};

// Bags go to characters in order from the front, skipping those that already carry one. The
// in-memory count, the stored count and the visible bags are checked together.
TEST_P(Bags, GoOnTheFirstCharactersWithoutOne) {
    const BagCase& c = GetParam();
    ArmyFixture f;
    ArmySetup s;
    s.record = Record(c.snakes);
    s.storedBags = c.storedBags;
    f.Launch(s);
    for (int i = 0; i < c.pickups; ++i) {
        f.Army().EnableBagOnSnake(true);
    }
    for (std::size_t i = 0; i < c.shown.size(); ++i) {
        EXPECT_EQ(f.Shown(f.Char(i).m_BagObj), c.shown[i]) << i;
    }
    EXPECT_EQ(f.Army().m_ResourceBagCount, c.expectedCount);
    // Loading without a stored count must not write one: NoneStored expects -1 in storage although
    // the army counts 0. After a pickup, or with a count stored beforehand, storage must match the
    // army.
    EXPECT_EQ(f.StoredBags(), c.storedBags < 0 && c.pickups == 0 ? -1 : c.expectedCount);
}

INSTANTIATE_TEST_SUITE_P(
    Pickups, Bags,
    ::testing::Values(BagCase{"NoneStored", 5, -1, 0, {false, false, false, false, false}, 0},
                      BagCase{"ThreePickedUp", 5, -1, 3, {true, true, true, false, false}, 3},
                      BagCase{"StoredCountShownAtStart", 5, 2, 0, {true, true, false, false, false}, 2},
                      BagCase{"StoredPlusOne", 5, 2, 1, {true, true, true, false, false}, 3},
                      // Four characters, four bags: one more pickup adds no bag and no count.
                      BagCase{"EveryoneCarriesOne", 4, 4, 1, {true, true, true, true}, 4},
                      // More stored than characters: the count is brought down to the army at load.
                      BagCase{"MoreCountedThanCharacters", 3, 5, 0, {true, true, true}, 3}),
    army_test::ByName());

// The three stored bags are on characters 0, 1 and 2. Taking one off clears character 0 and
// returns it, and the next bag must go back there and not on to character 3.
TEST(BagsOnTheWay, AGapInTheFileIsFilledFirst) {
    ArmyFixture f;
    ArmySetup s;
    s.storedBags = 3;
    f.Launch(s);
    EXPECT_EQ(f.Army().DisableBagOnSnake(false), &f.Char(0));
    EXPECT_EQ(f.Army().m_ResourceBagCount, 3) << "not saving: the count stays";
    f.Army().EnableBagOnSnake(false);
    EXPECT_TRUE(f.Shown(f.Char(0).m_BagObj));
    EXPECT_FALSE(f.Shown(f.Char(3).m_BagObj));
    // Battle begin hides them all without touching the count.
    f.Army().DisableBagOnSnake(f.Army().m_ResourceBagCount, false);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_FALSE(f.Shown(f.Char(i).m_BagObj)) << i;
    }
    // With no bag visible there is nothing to take off, so the call returns null and leaves the
    // count at 3 even though it is asked to save.
    EXPECT_EQ(f.Army().DisableBagOnSnake(true), nullptr);
    EXPECT_EQ(f.Army().m_ResourceBagCount, 3);
    EXPECT_EQ(f.StoredBags(), 3);
}

// Two bags are saved and the game is launched again. Army and characters are looked up afresh
// through the fixture afterwards, as this must show what was loaded and not what was left in
// memory.
TEST(BagsOnTheWay, TheCountSurvivesARestart) {
    ArmyFixture f;
    f.Launch();
    f.Army().EnableBagOnSnake(2, true);
    EXPECT_EQ(f.StoredBags(), 2);
    f.Relaunch();
    EXPECT_EQ(f.Army().m_ResourceBagCount, 2);
    EXPECT_TRUE(f.Shown(f.Char(0).m_BagObj));
    EXPECT_TRUE(f.Shown(f.Char(1).m_BagObj));
    EXPECT_FALSE(f.Shown(f.Char(2).m_BagObj));
}

struct DropCase {
    const char* name;
    int snakes;
    int storedBags;
    int resources;
    // Material already at the exchange, to which the hand-in adds.
    int temp;
    int expectedCount;
    int expectedTemp;
    int expectedResources;
};

class HandIn : public ::testing::TestWithParam<DropCase> {};

// Dropping the bags adds the whole of m_ResourcesCount to m_TempResources and sets it to zero,
// however many bags there are, provided there is at least one. ThreeBags moves 36 on top of 4 and
// expects 40 and 0.
TEST_P(HandIn, MovesTheCarriedMaterialToTheExchange) {
    const DropCase& c = GetParam();
    ArmyFixture f;
    ArmySetup s;
    // The last two arguments are the carried material and the material already at the exchange, in
    // that order.
    s.record = Record(c.snakes, 0, 0, c.resources, c.temp);
    s.storedBags = c.storedBags;
    f.Launch(s);
    f.Army().DropBags();
    EXPECT_EQ(f.Army().m_ResourceBagCount, c.expectedCount);
    EXPECT_EQ(f.StoredBags(), c.expectedCount);
    EXPECT_EQ(PlayerData::m_Player->m_TempResources, c.expectedTemp);
    EXPECT_EQ(PlayerData::m_Player->m_ResourcesCount, c.expectedResources);
    for (int i = 0; i < c.snakes; ++i) {
        EXPECT_FALSE(f.Shown(f.Char(static_cast<std::size_t>(i)).m_BagObj)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Exchange, HandIn,
                         ::testing::Values(DropCase{"ThreeBags", 5, 3, 36, 4, 0, 40, 0},
                                           // No bags: nothing is handed in, the material stays carried.
                                           DropCase{"NoBags", 5, 0, 36, 4, 0, 4, 36},
                                           // More stored than characters: brought down to the army at
                                           // load, so every counted bag is shown and comes off.
                                           DropCase{"MoreCountedThanShown", 3, 5, 50, 0, 0, 50, 0}),
                         army_test::ByName());

// --- Range ring, weapons, dancing ---------------------------------------------------------------------

struct RingCase {
    GameState state;
    bool leaderRing;
};

class RangeRing : public ::testing::TestWithParam<RingCase> {};

// UpdateIndicator() sets the leader's ring from the game state and touches no other. The ring
// switched on for character 1 must therefore stay on in all three states, and character 2's must
// stay off.
TEST_P(RangeRing, OnlyTheLeadersAndOnlyInABattle) {
    ArmyFixture f;
    f.Launch();
    f.Char(1).m_RangeIndicator->GetGameObject().SetActive(true); // shown by mistake: left alone
    // The state is assigned directly and the update called by hand, so the result depends on this
    // one value.
    f.Game().m_CurrentGameState = GetParam().state;
    f.Army().UpdateIndicator();
    EXPECT_EQ(f.Char(0).m_RangeIndicator->GetGameObject().ActiveSelf(), GetParam().leaderRing);
    EXPECT_TRUE(f.Char(1).m_RangeIndicator->GetGameObject().ActiveSelf());
    EXPECT_FALSE(f.Char(2).m_RangeIndicator->GetGameObject().ActiveSelf());
}

INSTANTIATE_TEST_SUITE_P(States, RangeRing,
                         ::testing::Values(RingCase{GameState::Gathering, false},
                                           RingCase{GameState::Battle, true},
                                           RingCase{GameState::BattleEnd, false}));

// The default army is already at its maximum of 5, so the test relies on AddBodyPart() adding a
// sixth character without checking the limit itself.
TEST(BattleBegin, ShowsEveryWeaponAndARecruitInBattleKeepsItsOwn) {
    ArmyFixture f;
    f.Launch();
    f.Game().m_CurrentGameState = GameState::Battle;
    f.Army().ShowHandheldWeapons();
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(f.Shown(f.Char(i).m_HandHeldWeapon)) << i;
    }
    f.Army().AddBodyPart(1, true);
    // The recruit gets a frame before the check, so its weapon must still be visible after its
    // first update.
    f.t.Step(1);
    EXPECT_TRUE(f.Shown(f.Char(5).m_HandHeldWeapon));
}

TEST(BattleWon, EveryoneDances) {
    ArmyFixture f;
    f.Launch();
    f.Army().StartDancing();
    // The animator reports the new state only after a frame has run.
    f.t.Step(1);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(f.Char(i).m_Animator->CurrentStateName(0), "Dance") << i;
    }
}

// --- Developer keys and the last character ------------------------------------------------------------

struct DamageCase {
    const char* name;
    int snakes;
    // Whether the final character survives a deadly hit. It has no effect while others remain.
    bool keepLast;
    int expectedSize;
    // Not read when the expected size is 0.
    float lastHealth; // of the last remaining character
    GameState expectedState;
};

class DeveloperKeyD : public ::testing::TestWithParam<DamageCase> {};

// The hit equals a full unmerged character's health, so it kills the last of two and leaves the
// other at 100. A lone character with m_KeepLastCharAlive set stays in the army at 10; without the
// setting it dies and the phase ends.
TEST_P(DeveloperKeyD, DealsTheLastCharacterItsBaseHealth) {
    const DamageCase& c = GetParam();
    ArmyFixture f;
    ArmySetup s;
    s.record = Record(c.snakes);
    s.army = std::string(R"("m_KeepLastCharAlive": )") + (c.keepLast ? "true" : "false");
    f.Launch(s);
    PlayerController::bDeveloperKeys = true;
    f.t.input.SetKey(tw::Key::D, true);
    f.t.Step(1);
    // Setting the key, stepping once and beginning a new input frame make up one press.
    f.t.input.BeginFrame();
    EXPECT_EQ(f.Army().SnakeSize(), c.expectedSize);
    EXPECT_EQ(PlayerData::m_Player->m_SnakeCount, c.expectedSize);
    EXPECT_EQ(f.Game().m_CurrentGameState, c.expectedState);
    // An emptied army returns null from GetLastPlayer(), so the health can only be read when
    // someone is left.
    if (c.expectedSize > 0) {
        EXPECT_FLOAT_EQ(f.Army().GetLastPlayer()->m_CurrentHealth, c.lastHealth);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DeveloperKeyD,
    ::testing::Values(DamageCase{"LastOfTwoDies", 2, true, 1, 100.0f, GameState::Gathering},
                      DamageCase{"LastKeptAlive", 1, true, 1, 10.0f, GameState::Gathering},
                      DamageCase{"LastDiesAndThePhaseIsLost", 1, false, 0, 0.0f, GameState::BattleEnd}),
    army_test::ByName());

// The first half needs bDeveloperKeys to be off when the test begins. With size level 1 and an
// increase of 1, the maximum is 5 + 1 = 6, which leaves room for exactly one recruit.
TEST(DeveloperKeys, OnlyInADeveloperRun) {
    ArmyFixture f;
    ArmySetup s;
    s.army = R"("m_SnakeSizeIncreasePerLvl": 1)";
    s.record = Record(5, 1); // room for one more
    f.Launch(s);
    f.t.input.SetKey(tw::Key::A, true);
    f.t.input.SetKey(tw::Key::D, true);
    f.t.Step(1);
    f.t.input.BeginFrame();
    EXPECT_EQ(f.Army().SnakeSize(), 5);
    // Both keys are released before developer keys are switched on, so the presses below start
    // from keys that are up.
    f.t.input.SetKey(tw::Key::A, false);
    f.t.input.SetKey(tw::Key::D, false);

    PlayerController::bDeveloperKeys = true;
    for (int press = 0; press < 2; ++press) {
        f.t.input.SetKey(tw::Key::A, true);
        f.t.Step(1);
        f.t.input.BeginFrame();
        f.t.input.SetKey(tw::Key::A, false);
    }
    EXPECT_EQ(f.Army().SnakeSize(), 6) << "the second press finds no room";
    EXPECT_EQ(PlayerData::m_Player->m_SnakeCount, 6);
}

// A wound of 99.5 leaves 0.5 health and the army at five; the next point of damage kills. Another
// hit on the dead character must not remove a second one or lower the saved count again.
TEST(Damage, IsIgnoredOnceDeadAndWoundsWithoutKilling) {
    ArmyFixture f;
    f.Launch();
    f.Char(4).TakeDamage(99.5f, {0, 0, -1});
    EXPECT_FLOAT_EQ(f.Char(4).m_CurrentHealth, 0.5f);
    EXPECT_EQ(f.Army().SnakeSize(), 5);
    // The reference is taken before the deadly hit, because index 4 no longer exists in an army of
    // four. No frame is stepped afterwards, as a removed character's object goes away with the
    // next step.
    CharController& last = f.Char(4);
    last.TakeDamage(1.0f, {0, 0, -1});
    EXPECT_EQ(f.Army().SnakeSize(), 4);
    last.TakeDamage(1.0f, {0, 0, -1}); // dead already: the army is not touched again
    EXPECT_EQ(f.Army().SnakeSize(), 4);
    EXPECT_EQ(PlayerData::m_Player->m_SnakeCount, 4);
}

} // namespace
