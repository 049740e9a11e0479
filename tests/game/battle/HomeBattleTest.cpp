/*
 * Checks how the shipped home scene and the projectile templates are set up for battle: positions,
 * layers, references and starting states. Each test boots the real content, steps a few frames and
 * then reads the gate, the game manager or the buildings through their shared instances. No test
 * begins a battle, so the gate and cannons are seen as they are during the gathering.
 */
#include "game/army/ArmyFixture.h"
#include "game/battle/BuildingsManager.h"
#include "game/battle/CannonController.h"
#include "game/battle/GateController.h"
#include "game/battle/ProjectileController.h"
#include "game/core/GameManager.h"
#include "platform/physics/Collider.h"
#include "support/ShippedGame.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The game's own content: the gate, the cannons and the watchtowers of the home scene, and the projectiles.
class HomeBattle : public tw::test::ShippedGameTest {
protected:
    void SetUp() override {
        Boot(tw::test::ShippedSystems::PhysicsAndAnimation);
        t.Step(3);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may
        // dereference the game manager without checking it again.
        ASSERT_TRUE(GameManager::instance);
    }
    std::string LayerOf(const tw::GameObject& o) { return t.GetEngine().Layers().LayerToName(o.Layer()); }
};

TEST_F(HomeBattle, TheGateIsShutOnItsLineWithItsTriggerAcrossIt) {
    ASSERT_TRUE(GateController::m_Instance);
    const GateController& gate = *GateController::m_Instance;
    ASSERT_TRUE(gate.m_GateCollider);
    EXPECT_TRUE(gate.m_GateCollider->IsInWorld());
    EXPECT_FALSE(gate.m_GateCollider->IsTrigger());
    EXPECT_FLOAT_EQ(gate.m_GateCollider->GetTransform().Position().z, 54.0f);
    EXPECT_FLOAT_EQ(gate.m_GateCollider->GetTransform().Position().x, 9.5f);
    ASSERT_TRUE(gate.m_Trigger);
    EXPECT_TRUE(gate.m_Trigger->IsTrigger());
    EXPECT_TRUE(gate.m_Trigger->GetGameObject().CompareTag("GateTrigger"));
    EXPECT_EQ(gate.m_Trigger->GetGameObject().GetComponent<GateController>(), &gate)
        << "the gate sits on its trigger's object";
    // The trigger reaches past the doorway on both sides.
    const tw::Volume& zone = gate.m_Trigger->WorldVolume();
    // With the doorway at 54, the zone must extend more than 2 units to each side, so someone
    // walking up from either side enters the trigger before meeting the solid doorway.
    EXPECT_LT(zone.center.z - zone.halfExtents.z, 52.0f);
    EXPECT_GT(zone.center.z + zone.halfExtents.z, 56.0f);
    // Hiding the zone's marking must not take the trigger with it.
    EXPECT_NE(gate.m_TriggerObj.Get(), &gate.m_Trigger->GetGameObject());
    // Being a descendant of the marking would be as bad as being the marking itself, since hiding
    // a parent hides its children too.
    EXPECT_FALSE(gate.m_Trigger->GetTransform().IsChildOf(gate.m_TriggerObj->GetTransform()));
    EXPECT_TRUE(gate.m_GateVisualOnly->ActiveSelf());
    EXPECT_FALSE(gate.m_ArrowObj->ActiveSelf());
    EXPECT_TRUE(gate.m_Info->ActiveSelf());
}

TEST_F(HomeBattle, TwoCannonsOnTheFieldsHomeSideWaitForTheBattle) {
    const GameManager& game = *GameManager::instance;
    ASSERT_EQ(game.m_CannonControllers.size(), 2u);
    for (const auto& cannon : game.m_CannonControllers) {
        ASSERT_TRUE(cannon);
        const glm::vec3 p = cannon->GetTransform().Position();
        // Past the gate's line at 54, but within 10 units of it.
        EXPECT_GT(p.z, 54.0f);
        EXPECT_LT(p.z, 64.0f);
        EXPECT_FALSE(cannon->IsRoutineRunning<&CannonController::IE_Throw>());
        ASSERT_TRUE(cannon->m_ThrowPoint);
        // Thrown towards the field, upwards.
        EXPECT_GT(cannon->m_ThrowPoint->GetTransform().Forward().z, 0.5f);
        // The forward vector has length 1, so a y above 0.3 means the muzzle points more than
        // about 17 degrees above the horizontal.
        EXPECT_GT(cannon->m_ThrowPoint->GetTransform().Forward().y, 0.3f);
        // Content validation refuses a minimum above the maximum; equal rates are allowed.
        EXPECT_LE(cannon->m_MinFireRate, cannon->m_MaxFireRate);
    }
}

TEST_F(HomeBattle, TheWatchtowersStandRegisteredOnTheFieldSide) {
    ASSERT_TRUE(BuildingsManager::instance);
    const auto& buildings = BuildingsManager::instance->m_AllBuildings;
    // A lower bound, because the list holds the main base as well as the watchtowers; the checks
    // below apply to every entry.
    ASSERT_GE(buildings.size(), 2u);
    for (const auto& building : buildings) {
        ASSERT_TRUE(building);
        EXPECT_EQ(LayerOf(building->GetGameObject()), "Building");
        EXPECT_GT(building->m_Health, 0.0f);
        EXPECT_TRUE(building->m_Indicator) << building->GetGameObject().Path();
    }
}

// hits lists the layer names in the order the template stores them.
struct ProjectileCase {
    const char* name;
    std::vector<std::string> hits;
};

TEST_F(HomeBattle, ProjectilesAreAimableAndHurtOnlyTheirSidesTargets) {
    // The axe may hurt enemies only, the bomb only the player's side and its buildings. The lists
    // are compared whole, so an extra layer fails as surely as a missing one.
    const ProjectileCase cases[] = {{"ProjectileAxe", {"Enemy"}}, {"EnemyBomb", {"Player", "Building"}}};
    for (const ProjectileCase& c : cases) {
        // This is the stored template, not a copy in the scene, so each reference checked below
        // must already be set in the content.
        const tw::GameObject* root = t.Content().FindTemplate(c.name);
        ASSERT_NE(root, nullptr) << c.name;
        const ProjectileController* p = root->GetComponent<ProjectileController>();
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_TRUE(p->m_PhysicsBody) << c.name << " must be aimable before its first frame";
        EXPECT_EQ(std::vector<std::string>(p->m_HitLayers.names.begin(), p->m_HitLayers.names.end()), c.hits)
            << c.name;
        // Without the ground among these layers, a projectile that misses would not explode on
        // landing.
        EXPECT_TRUE(p->m_DetonateLayers.Contains(t.GetEngine().Layers().NameToLayer("Ground"))) << c.name;
        EXPECT_GT(p->m_Damage, 0.0f) << c.name;
    }
}

} // namespace
