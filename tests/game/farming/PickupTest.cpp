/*
 * Exercises pickups from their appearance to their credit: harvested material, coins, the pool
 * that lends and takes back objects, and recruits. Each test boots its own PickupFixture, obtains
 * a pickup, then steps simulated time or calls OnObjectPickup directly, and compares the player
 * record, the HUD texts and the object's own state. Many checks come in pairs, just before and
 * just after a delay set in the templates, so changing a template's timing means changing the
 * steps here. Coins and recruits are switched off and go back to the pool when used, while
 * material is destroyed.
 */
#include "PickupFixture.h"
#include "game/core/GameState.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/services/InputState.h"
#include "support/Checked.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <string>

// Gives the tests a way to InstantiatePickup, past the pool's lists of available objects. It
// stands in the global namespace because a struct of this name inside the unnamed namespace would
// be a different type.
struct ObjectPoolTestAccess {
    static PickupObjectBase* Copy(ObjectPoolController& pool, const char* kind) {
        return pool.InstantiatePickup(kind);
    }
};

namespace {

using army_test::ArmySetup;
using army_test::Record;
using pickup_test::PickupFixture;

// Every character walks into triggers as a "Player", as the real character template does.
void TagArmy(PickupFixture& f) {
    // Reaches the characters present at the call, so it has to follow the launch; characters that
    // join later keep their own tag.
    for (std::size_t i = 0; i < static_cast<std::size_t>(f.Army().SnakeSize()); ++i) {
        f.Char(i).GetGameObject().SetTag("Player");
    }
}

// Takes every character out of the army, as a lost battle does, without ending the phase.
void DisbandArmy(PickupFixture& f) {
    // The objects are destroyed through the list's references, so the list can be cleared only
    // afterwards. Clearing it is what leaves the army without a leader for the code that reads it.
    for (auto& ref : f.Army().m_SpawnedCharacters) {
        f.t.GetScene().Destroy(ref->GetGameObject());
    }
    f.Army().m_SpawnedCharacters.clear();
}

// --- Harvested material ---------------------------------------------------------------------------------

TEST(MaterialPickup, IsCreditedAboutTwoSecondsAfterTheHarvestWhereverTheLeaderWalks) {
    PickupFixture f;
    f.LaunchWithPickups();
    const int before = f.Record().m_ResourcesCount;
    auto& material = f.Spawn<MaterialPickupObject>("Material", glm::vec3(3, 0.5f, 6));
    // A tw::Ref turns false once its object is destroyed, whereas the plain reference above would
    // dangle.
    tw::Ref<tw::GameObject> object = &material.GetGameObject();
    f.t.input.joystick = glm::vec2(1.0f, 0.0f); // the leader walks off sideways meanwhile
    // The fall and the flight take 1 second each, so 1.9 seconds is just before the credit and the
    // next 0.2 just after it.
    f.t.StepSeconds(1.9);
    EXPECT_TRUE(object);
    EXPECT_EQ(f.Record().m_ResourcesCount, before);
    f.t.StepSeconds(0.2);
    EXPECT_FALSE(object);
    EXPECT_EQ(f.Record().m_ResourcesCount, before + 4);
    EXPECT_TRUE(f.Shown(f.Char(0).m_BagObj));
    EXPECT_EQ(f.StoredBags(), 1);
    EXPECT_EQ(f.Hud().m_ResourceTxt->m_Text, std::to_string(before + 4));
    EXPECT_EQ(f.GainTexts(), 1u);
    EXPECT_EQ(f.LastGain(), "+4");
}

TEST(MaterialPickup, LandsOnTheLeaderAtTheEndOfItsFlight) {
    PickupFixture f;
    f.LaunchWithPickups();
    auto& material = f.Spawn<MaterialPickupObject>("Material", glm::vec3(6, 0.5f, 8));
    tw::Ref<tw::GameObject> object = &material.GetGameObject();
    // The leader keeps walking forward, so the material ends near them only if the flight follows
    // the moving leader instead of the spot where they stood.
    f.t.input.joystick = glm::vec2(0.0f, 1.0f);
    // A twentieth of a second before the landing at 2 seconds, while the object still exists and
    // can be measured.
    f.t.StepSeconds(1.95);
    ASSERT_TRUE(object);
    // In flight it has stopped tumbling and no longer collides.
    EXPECT_TRUE(tw::test::Must(object->GetComponent<tw::Rigidbody>(), "Rigidbody").IsKinematic());
    EXPECT_FALSE(tw::test::Must(object->GetComponent<tw::Collider>(), "Collider").IsEnabled());
    const float left = glm::distance(object->GetTransform().Position(), f.At(0).Position());
    EXPECT_LT(left, 0.5f);
}

TEST(MaterialPickup, GivesOneBagPerArrivalUpToTheArmySizeAndAlwaysCreditsTheAmount) {
    PickupFixture f;
    ArmySetup s;
    s.record = Record(2);
    f.LaunchWithPickups(s);
    ASSERT_EQ(f.Army().SnakeSize(), 2);
    // One arrival more than there are characters: three times 4 credits 12, while the bags stop at
    // 2.
    for (int i = 0; i < 3; ++i) {
        f.Spawn<MaterialPickupObject>("Material", glm::vec3(2.0f + static_cast<float>(i), 0.5f, 5));
    }
    f.t.StepSeconds(2.2);
    EXPECT_EQ(f.Record().m_ResourcesCount, 12);
    EXPECT_TRUE(f.Shown(f.Char(0).m_BagObj));
    EXPECT_TRUE(f.Shown(f.Char(1).m_BagObj));
    EXPECT_EQ(f.Army().m_ResourceBagCount, 2);
    EXPECT_EQ(f.StoredBags(), 2);
}

TEST(MaterialPickup, WithNoLeaderIsCreditedAtTheEndOfItsFall) {
    PickupFixture f;
    f.LaunchWithPickups();
    DisbandArmy(f);
    f.Spawn<MaterialPickupObject>("Material", glm::vec3(2, 0.5f, 5));
    // Without a leader there is no flight, so the credit is due after the fall of 1 second and not
    // after 2.
    f.t.StepSeconds(0.9);
    EXPECT_EQ(f.Record().m_ResourcesCount, 0);
    f.t.StepSeconds(0.2);
    EXPECT_EQ(f.Record().m_ResourcesCount, 4);
}

// The ways the app can be left while material is under way; the name labels the generated test.
struct LeaveCase {
    const char* name;
    bool quit; // else a pause
};

class MaterialInFlight : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(MaterialInFlight, IsCreditedAndSavedWhenTheAppLeavesAndPaysOnce) {
    PickupFixture f;
    f.LaunchWithPickups();
    auto& material = f.Spawn<MaterialPickupObject>("Material", glm::vec3(2, 0.5f, 5));
    tw::Ref<tw::GameObject> object = &material.GetGameObject();
    // One second of fall and half a second of flight, so the material has not yet been credited in
    // the ordinary way.
    f.t.StepSeconds(1.5);
    if (GetParam().quit) {
        f.t.GetEngine().SendQuit();
    } else {
        f.t.GetEngine().SendPause(true);
    }
    EXPECT_EQ(f.Record().m_ResourcesCount, 4);
    // Parsed back from the settings, because the record in memory would be right even if nothing
    // had been saved.
    const auto stored = PlayerData::FromJson(f.t.Settings().GetString(PlayerData::PLAYER_PREFS_SAVE_KEY, ""));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->m_ResourcesCount, 4);
    EXPECT_EQ(f.StoredBags(), 1);
    if (!GetParam().quit) {
        f.t.GetEngine().SendPause(false);
    }
    // Brings the total to 2.5 seconds, past the landing at 2, where a second payment would raise
    // the count to 8.
    f.t.StepSeconds(1.0);
    EXPECT_FALSE(object); // it still lands, and pays nothing more
    EXPECT_EQ(f.Record().m_ResourcesCount, 4);
    EXPECT_EQ(f.Army().m_ResourceBagCount, 1);
}

INSTANTIATE_TEST_SUITE_P(Leave, MaterialInFlight,
                         ::testing::Values(LeaveCase{"Pause", false}, LeaveCase{"Quit", true}),
                         army_test::ByName());

// --- Coins ------------------------------------------------------------------------------------------------

TEST(GoldPickup, TouchedFliesToTheLeaderAndIsCreditedOnceEvenWhenTouchedAgain) {
    PickupFixture f;
    f.LaunchWithPickups();
    // The pool returns the base type; the cast gives access to m_IsFlying.
    auto* coin = static_cast<GoldPickupObject*>(f.Pool().GetGoldPickup());
    ASSERT_NE(coin, nullptr);
    coin->GetTransform().SetPosition(f.At(0).Position() + glm::vec3(6, 1, 0));
    coin->GetGameObject().SetActive(true);
    f.t.Step();
    coin->OnObjectPickup();
    f.t.Step();
    // Comes while the coin is already on its way. A double credit would show as 10 coins, two
    // pulses and two texts.
    coin->OnObjectPickup(); // a second flight
    EXPECT_TRUE(coin->m_IsFlying);
    f.t.StepSeconds(3.0);
    EXPECT_FALSE(coin->GetGameObject().ActiveSelf());
    EXPECT_FALSE(coin->m_IsFlying);
    EXPECT_EQ(f.Record().m_CoinCount, 5);
    EXPECT_EQ(f.Hud().m_CoinsTxt->m_Text, "5");
    ASSERT_EQ(f.t.haptics.pulses.size(), 1u);
    EXPECT_EQ(f.t.haptics.pulses[0], 30);
    EXPECT_EQ(f.GainTexts(), 1u);
}

TEST(GoldPickup, IsCollectedByACharacterWalkingIntoIt) {
    PickupFixture f;
    f.LaunchWithPickups();
    TagArmy(f);
    auto* coin = f.Pool().GetGoldPickup();
    // The trigger has a radius of 0.5, so its near edge is 1 unit ahead of the leader, who has to
    // walk into it. TagArmy is needed for that contact to count.
    coin->GetTransform().SetPosition(f.At(0).Position() + glm::vec3(0, 0, 1.5f));
    coin->GetGameObject().SetActive(true);
    f.t.input.joystick = glm::vec2(0.0f, 1.0f);
    // One second to walk into the coin, then one standing still to let it fly in.
    f.t.StepSeconds(1.0);
    f.t.input.joystick = glm::vec2(0.0f);
    f.t.StepSeconds(1.0);
    EXPECT_EQ(f.Record().m_CoinCount, 5);
    EXPECT_FALSE(coin->GetGameObject().ActiveSelf());
}

// The coins field is the wallet expected after the battle has ended: 5 when the coin collects
// itself, 0 when it stays where it is.
struct EndCase {
    const char* name;
    bool autoCollect;
    int coins;
};

class CoinAtBattleEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(CoinAtBattleEnd, FliesHomeByItselfUnlessTold) {
    PickupFixture f;
    f.LaunchWithPickups();
    auto* coin = static_cast<GoldPickupObject*>(f.Pool().GetGoldPickup());
    coin->m_AutoCollectAtEnd = GetParam().autoCollect;
    coin->GetTransform().SetPosition(f.At(0).Position() + glm::vec3(8, 1, 0));
    coin->GetGameObject().SetActive(true);
    f.t.StepSeconds(1.0);
    // Shows that a coin 8 units away is left alone during play, so a later credit is due to the
    // change of state.
    EXPECT_EQ(f.Record().m_CoinCount, 0);
    // Set directly, with no battle fought: the state alone has to set the coin off.
    f.Game().m_CurrentGameState = GameState::BattleEnd;
    f.t.StepSeconds(3.0);
    EXPECT_EQ(f.Record().m_CoinCount, GetParam().coins);
}

INSTANTIATE_TEST_SUITE_P(End, CoinAtBattleEnd,
                         ::testing::Values(EndCase{"AutoCollect", true, 5}, EndCase{"Kept", false, 0}),
                         army_test::ByName());

TEST(GoldPickup, WithNoLeaderIsCreditedAtOnce) {
    PickupFixture f;
    f.LaunchWithPickups();
    DisbandArmy(f);
    auto* coin = f.Pool().GetGoldPickup();
    coin->GetGameObject().SetActive(true);
    coin->OnObjectPickup();
    // No time is stepped between the touch and this check, so the credit happens within
    // OnObjectPickup itself.
    EXPECT_EQ(f.Record().m_CoinCount, 5);
    EXPECT_FALSE(coin->GetGameObject().ActiveSelf());
}

// --- The pool ---------------------------------------------------------------------------------------------

TEST(ObjectPool, CopiesACoinWhileEmptyAndReusesTheCollectedOne) {
    PickupFixture f;
    f.LaunchWithPickups();
    PickupObjectBase* first = f.Pool().GetGoldPickup();
    // Taken before the first coin is returned, so the list is still empty and another copy has to
    // be made.
    PickupObjectBase* second = f.Pool().GetGoldPickup();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second); // two deaths, two copies
    EXPECT_NE(dynamic_cast<GoldPickupObject*>(first), nullptr);
    EXPECT_EQ(first->GetTransform().Parent(), nullptr);
    first->GetGameObject().SetActive(true);
    first->OnObjectPickup();
    // Time for the coin to reach the leader; it goes back to the list on arrival, not when
    // touched.
    f.t.StepSeconds(2.0);
    ASSERT_EQ(f.Pool().m_AvailableGoldPickup.size(), 1u);
    // Handing the coin out also removes it from the list, otherwise two callers could hold the
    // same one.
    EXPECT_EQ(f.Pool().GetGoldPickup(), first);
    EXPECT_TRUE(f.Pool().m_AvailableGoldPickup.empty());
}

TEST(ObjectPool, HandsOutPrefilledEntriesFirstAndSkipsDestroyedOnes) {
    PickupFixture f;
    ArmySetup s;
    // Both are coins placed in the scene, which the pool's list refers to by path.
    s.objects = R"({"name": "Spare0", "template": "Coin"}, {"name": "Spare1", "template": "Coin"})";
    f.LaunchWithPickups(s, R"("m_AvailableGoldPickup": ["/Spare0", "/Spare1"])");
    // Leaves a dead reference at the front of the list, which the pool has to pass over to reach
    // the second spare.
    f.t.GetScene().Destroy(*f.t.GetScene().Find("/Spare0"));
    f.t.Step();
    EXPECT_EQ(&f.Pool().GetGoldPickup()->GetGameObject(), f.t.GetScene().Find("/Spare1"));
}

TEST(ObjectPool, CopiesACoinOnlyForGoldAndARecruitForAnyOtherKind) {
    PickupFixture f;
    f.LaunchWithPickups();
    EXPECT_NE(dynamic_cast<PlayerPickupObject*>(f.Pool().GetPlayerPickup()), nullptr);
    // The kind is compared exactly: lower case gold and the template's name Coin both give a
    // recruit.
    for (const char* kind : {"Gold", "Player", "gold", "", "Coin"}) {
        PickupObjectBase* copy = ObjectPoolTestAccess::Copy(f.Pool(), kind);
        const bool coin = std::string(kind) == "Gold";
        EXPECT_EQ(dynamic_cast<GoldPickupObject*>(copy) != nullptr, coin) << kind;
        EXPECT_EQ(dynamic_cast<PlayerPickupObject*>(copy) != nullptr, !coin) << kind;
    }
}

// --- Recruits ---------------------------------------------------------------------------------------------

TEST(PlayerPickup, LandsStandsUpAndTurnsToTheLeaderAfterItsDelay) {
    PickupFixture f;
    f.LaunchWithPickups();
    auto& recruit = f.Spawn<PlayerPickupObject>("Recruit", glm::vec3(4, 3, 30));
    f.t.Step(2);
    // Two frames after the spawn at height 3 the recruit is still falling.
    EXPECT_FALSE(recruit.m_Trigger->IsEnabled()); // not collectable in the air
    f.t.StepSeconds(1.5);
    ASSERT_TRUE(recruit.m_HasHitGround);
    EXPECT_TRUE(recruit.m_Trigger->IsEnabled());
    EXPECT_FALSE(recruit.m_Collider->IsEnabled());
    EXPECT_TRUE(
        tw::test::Must(recruit.GetGameObject().GetComponent<tw::Rigidbody>(), "Rigidbody").IsKinematic());
    // The delay before turning is 4 seconds, so after about 1.5 it has not run out, and the
    // further 4 below take it past the end even when counted from the landing.
    EXPECT_FALSE(recruit.m_CanLookToPlayer);
    f.t.StepSeconds(4.0);
    EXPECT_TRUE(recruit.m_CanLookToPlayer);
    const glm::vec3 toLeader = glm::normalize(f.At(0).Position() - recruit.GetTransform().Position());
    // The dot product of two unit vectors is the cosine of their angle, so 0.999 allows a
    // deviation of about 2.6 degrees.
    EXPECT_GT(glm::dot(recruit.GetTransform().Forward(), toLeader), 0.999f);
}

TEST(PlayerPickup, OfferingThreeToAnArmyWithRoomForOneAddsOneShowsThreeAndIsUsedUp) {
    PickupFixture f;
    ArmySetup s;
    s.record = Record(4); // room for 1 of 5
    f.LaunchWithPickups(s);
    auto& recruit = f.Spawn<PlayerPickupObject>("Recruit", glm::vec3(4, 0.5f, 30));
    f.t.Step(2);
    recruit.OnObjectPickup();
    EXPECT_EQ(f.Army().SnakeSize(), 5);
    EXPECT_EQ(f.Record().m_SnakeCount, 5);
    EXPECT_FALSE(recruit.GetGameObject().ActiveSelf());
    // The recruit was made by Spawn and not lent by the pool, yet it joins the pool's list once
    // used.
    ASSERT_EQ(f.Pool().m_AvailablePlayerPickup.size(), 1u);
    EXPECT_EQ(f.Pool().m_AvailablePlayerPickup[0].Get(), &recruit);
    EXPECT_EQ(f.GainTexts(), 1u);
    // The text shows the amount offered, not the one recruit who found room.
    EXPECT_EQ(f.LastGain(), "+3");
    ASSERT_EQ(f.t.haptics.pulses.size(), 1u);
    EXPECT_EQ(f.t.haptics.pulses[0], 30); // Tick
}

TEST(PlayerPickup, ArmyFullShowsTheNoticeOnceAndStaysUntilThereIsRoom) {
    PickupFixture f;
    f.LaunchWithPickups();
    TagArmy(f);
    auto& recruit = f.Spawn<PlayerPickupObject>("Recruit", glm::vec3(4, 0.5f, 30));
    f.t.Step(2);
    recruit.OnObjectPickup();
    // A second touch with the army still full must not add another notice; m_CanShowFull stays
    // false after the first.
    recruit.OnObjectPickup();
    EXPECT_EQ(f.Elements("GainFull"), 1u);
    EXPECT_EQ(f.GainTexts(), 0u);
    EXPECT_FALSE(recruit.m_CanShowFull);
    EXPECT_TRUE(recruit.GetGameObject().ActiveSelf());
    EXPECT_EQ(f.Army().SnakeSize(), 5);
    // Makes room for one, so the same recruit can now join; the earlier refusals must not have
    // used it up.
    f.Army().m_MaxSnakeSize = 6;
    recruit.OnObjectPickup();
    EXPECT_EQ(f.Army().SnakeSize(), 6);
    EXPECT_FALSE(recruit.GetGameObject().ActiveSelf());
}

} // namespace
