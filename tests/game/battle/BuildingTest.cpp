/*
 * Checks how buildings take damage and fall, what their arrow and health number show, when the
 * battle is lost and which building is the nearest target. The tests launch scenes of TestBuilding
 * objects through BattleFixture, fetch them by path and call TakeDamage directly, so no enemy or
 * projectile is involved. Effects and the registry are read straight after a hit, while destroyed
 * elements and the health text are read after a step.
 */
#include "game/battle/BattleFixture.h"
#include "game/core/GameManager.h"
#include "game/core/GameState.h"
#include "game/presentation/FloatingIndicator.h"
#include "game/presentation/FloatingText.h"
#include "platform/ui/UiComponents.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

using battle_test::BattleFixture;
using battle_test::Building;
using battle_test::CountNamed;
using battle_test::TestBuilding;

// Returns a marker text when the number or its text element is absent, so a failed comparison
// shows which of the two was missing.
std::string HealthText(const TestBuilding& b) {
    const FloatingUIBase* number = b.m_Healthbar.Get();
    if (number == nullptr) {
        return "<none>";
    }
    const tw::UIText* text = number->GetGameObject().GetComponentInChildren<tw::UIText>(true);
    return text != nullptr ? text->m_Text : "<no text>";
}

// Throws rather than returning null, because the tests write the image's alpha as well as read it;
// gtest reports the exception as a failure.
tw::UIImage& ArrowImage(const TestBuilding& b) {
    const FloatingIndicator* arrow = b.m_Indicator.Get();
    tw::UIImage* image = arrow != nullptr ? arrow->GetGameObject().GetComponent<tw::UIImage>() : nullptr;
    if (image == nullptr) {
        throw std::runtime_error("the building has no arrow image");
    }
    return *image;
}

float ArrowAlpha(const TestBuilding& b) {
    return ArrowImage(b).m_Color.a;
}

class Buildings : public ::testing::Test {
protected:
    BattleFixture b;
};

TEST_F(Buildings, FallOnTheThirdHitWithTheFallEffectAfterTheFallAndNothingElseForTheLethalHit) {
    b.Launch(Building("Tower", "[0, 0, 10]"));
    TestBuilding& tower = b.Get("/Tower");
    ASSERT_TRUE(tower.m_Indicator);
    tower.TakeDamage(30);
    EXPECT_FLOAT_EQ(ArrowAlpha(tower), 1.0f);
    // Dimmed by hand so that the next hit's return to 1 can be seen; otherwise the alpha would
    // still be 1 from the first hit.
    ArrowImage(tower).m_Color.a = 0.2f;
    tower.TakeDamage(30);
    EXPECT_EQ(CountNamed(b.Scene(), "Hit"), 2);
    EXPECT_FLOAT_EQ(ArrowAlpha(tower), 1.0f);
    ArrowImage(tower).m_Color.a = 0.2f;
    // Copied before the lethal hit, so the arrow can be read after the fall and its end checked
    // after the step.
    const tw::Ref<FloatingIndicator> arrow = tower.m_Indicator;

    tower.TakeDamage(40);
    EXPECT_EQ(tower.m_Deaths, 1);
    // The field starts at -1, so 0 also proves that OnDeath ran and counted.
    EXPECT_EQ(tower.m_FallEffectsAtDeath, 0) << "the fall effect comes after the fall";
    EXPECT_EQ(CountNamed(b.Scene(), "Fall"), 1);
    EXPECT_EQ(CountNamed(b.Scene(), "Hit"), 2) << "no hit effect for the lethal hit";
    EXPECT_FLOAT_EQ(arrow->GetGameObject().GetComponent<tw::UIImage>()->m_Color.a, 0.2f)
        << "the arrow does not light up for the lethal hit";
    EXPECT_FALSE(tower.GetGameObject().ActiveSelf());
    EXPECT_TRUE(b.Registry().m_AllBuildings.empty());

    // A fallen building stays down: later hits change nothing.
    tower.TakeDamage(5);
    EXPECT_EQ(tower.m_Deaths, 1);
    EXPECT_FLOAT_EQ(tower.m_Health, 0.0f);
    EXPECT_EQ(CountNamed(b.Scene(), "Fall"), 1);
    b.f.t.Step();
    EXPECT_FALSE(arrow) << "the arrow goes with the building";
}

// The first hit takes 20 down past zero, so the second finds a fallen building and must not run
// the fall again. The Hut is there so that a single fall leaves the battle undecided.
TEST_F(Buildings, TwoLethalHitsInOneFrameBringItDownOnce) {
    b.Launch(Building("Tower", "[0, 0, 10]", R"("m_Health": 20)") + "," + Building("Hut", "[5, 0, 10]"));
    TestBuilding& tower = b.Get("/Tower");
    b.f.Game().BeginBattle();
    tower.TakeDamage(25); // an explosion
    tower.TakeDamage(25); // and a blow in the same frame
    EXPECT_EQ(tower.m_Deaths, 1);
    EXPECT_EQ(CountNamed(b.Scene(), "Fall"), 1);
    ASSERT_EQ(b.Registry().m_AllBuildings.size(), 1u);
    EXPECT_EQ(b.Registry().m_AllBuildings[0].Get(), &b.Get("/Hut"));
    EXPECT_EQ(b.f.Game().m_CurrentGameState, GameState::Battle) << "one building is still standing";
}

TEST_F(Buildings, TheLastBuildingToFallLosesTheBattle) {
    b.Launch(Building("Tower", "[0, 0, 10]") + "," + Building("Hut", "[5, 0, 10]"));
    int lost = 0;
    b.f.Game().m_GameLostEvent.Subscribe([&lost] { ++lost; });
    b.f.Game().BeginBattle();
    b.Get("/Tower").TakeDamage(100);
    EXPECT_EQ(b.f.Game().m_CurrentGameState, GameState::Battle);
    b.Get("/Hut").TakeDamage(150);
    EXPECT_EQ(b.f.Game().m_CurrentGameState, GameState::BattleEnd);
    // The end screen follows the game manager's delay, and it is the lost one.
    b.f.t.StepSeconds(b.f.Game().m_DelayTillGameOverScreen + 0.5);
    EXPECT_EQ(lost, 1);
}

TEST_F(Buildings, ABuildingRemovedWithoutFallingDoesNotKeepTheBattleGoing) {
    b.Launch(Building("Tower", "[0, 0, 10]") + "," + Building("Hut", "[5, 0, 10]"));
    b.f.Game().BeginBattle();
    // Destroying the object goes round TakeDamage; the step lets the removal take effect before
    // the Hut falls.
    b.Scene().Destroy(b.Get("/Tower").GetGameObject());
    b.f.t.Step();
    b.Get("/Hut").TakeDamage(150);
    EXPECT_EQ(b.f.Game().m_CurrentGameState, GameState::BattleEnd) << "no building stands";
}

// 12.7 shows as 12, and after 2 damage 10.7 shows as 10, where rounding would give 11. The last 11
// damage exceeds the 10.7 left and fells the tower.
TEST_F(Buildings, HealthNumbersComeWithTheBattleShowWholePointsAndGoAtTheFall) {
    b.Launch(Building("Tower", "[0, 0, 10]", R"("m_Health": 12.7)") + "," + Building("Hut", "[5, 0, 10]"));
    TestBuilding& tower = b.Get("/Tower");
    EXPECT_FALSE(tower.m_Healthbar) << "no number before the battle";
    b.f.Game().BeginBattle();
    ASSERT_TRUE(tower.m_Healthbar);
    EXPECT_EQ(tower.m_Healthbar->m_Target.Get(), &tower.GetGameObject());
    EXPECT_EQ(tower.m_Healthbar->m_Offset, glm::vec3(0, 4, 0));
    EXPECT_TRUE(b.Get("/Hut").m_Healthbar);
    b.f.t.Step();
    EXPECT_EQ(HealthText(tower), "12");
    tower.TakeDamage(2.0f);
    b.f.t.Step();
    EXPECT_EQ(HealthText(tower), "10") << "10.7 cut toward zero";
    const tw::Ref<FloatingText> number = tower.m_Healthbar;
    tower.TakeDamage(11.0f);
    b.f.t.Step();
    EXPECT_FALSE(number) << "the number goes with the building";
    EXPECT_TRUE(b.Get("/Hut").m_Healthbar);
}

struct TargetCase {
    std::string name;
    glm::vec3 origin;
    std::string expected;
};

class NearestBuilding : public ::testing::TestWithParam<TargetCase> {};

TEST_P(NearestBuilding, IsTheStrictlyNearestWithTiesToTheFirstRegistered) {
    BattleFixture b;
    // Registered in scene order: West, then East, then North.
    b.Launch(Building("West", "[-4, 0, 0]") + "," + Building("East", "[4, 0, 0]") + "," +
             Building("North", "[0, 0, 9]"));
    const BuildingControllerBase* target = b.Registry().GetTarget(GetParam().origin);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetGameObject().Name(), GetParam().expected);
}

// From the origin West and East are both 4 away, and from (0, 5, 0) both about 6.4, so West wins
// as the first registered. From x = 0.1 East is 3.9 away against 4.1, and from z = 6 North is 3
// away against about 7.2 for the others.
INSTANTIATE_TEST_SUITE_P(Buildings, NearestBuilding,
                         ::testing::Values(TargetCase{"TieBetweenWestAndEast", {0, 0, 0}, "West"},
                                           TargetCase{"TieFromAbove", {0, 5, 0}, "West"},
                                           TargetCase{"EastIsNearer", {0.1f, 0, 0}, "East"},
                                           TargetCase{"NorthIsNearest", {0, 0, 6}, "North"}),
                         army_test::ByName());

// Damage works without BeginBattle, and once the only building has fallen the lookup gives null,
// which a caller has to expect.
TEST_F(Buildings, AnEmptyRegistryHasNoTarget) {
    b.Launch(Building("Tower", "[0, 0, 10]"));
    b.Get("/Tower").TakeDamage(1000);
    EXPECT_EQ(b.Registry().GetTarget(glm::vec3(0)), nullptr);
}

} // namespace
