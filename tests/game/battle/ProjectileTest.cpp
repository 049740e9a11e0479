#include "game/battle/BattleFixture.h"
#include "game/battle/EnemyBase.h"
#include "game/core/VibrationStrength.h"
#include "platform/core/Engine.h"
#include "platform/physics/Rigidbody.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

using battle_test::BattleFixture;
using battle_test::Building;
using battle_test::TestBuilding;

constexpr float G = 9.81f;

// Hits characters (the army fixture's lie on the default layer) and buildings, explodes on the ground and on
// buildings; no spin, no effect.
constexpr const char* ROCK = R"({"layer": "Projectile", "components": [
    {"type": "ProjectileController", "m_PhysicsBody": ".", "m_HitLayers": ["Default", "Building", "Enemy"],
     "m_DetonateLayers": ["Ground", "Building"], "m_Damage": 10, "m_DamageRadius": 2, "m_LifeTime": 5},
    {"type": "Rigidbody"},
    {"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 0.2}]})";

class Projectiles : public ::testing::Test {
protected:
    void Launch(const std::string& objects, int armySize = 2) {
        army_test::ArmySetup setup;
        b.f.t.Content().AddTemplateText("Rock", ROCK, "Rock.json");
        b.f.t.Content().AddTemplateText(
            "Ragdoll", R"({"components": [{"type": "Rigidbody", "m_UseGravity": false}]})", "Ragdoll.json");
        setup.character = R"("m_PF_Ragdoll": "Ragdoll", "m_RagdollForceRange": [1, 1])";
        setup.army = R"("m_StartingSnakeSize": )" + std::to_string(armySize);
        b.Launch(setup, objects);
    }
    ProjectileController& Throw(glm::vec3 from) {
        ProjectileController* rock =
            b.Scene().Instantiate(tw::Template<ProjectileController>(b.f.t.Content().FindTemplate("Rock")),
                                  from, glm::quat(1, 0, 0, 0));
        if (rock == nullptr) {
            throw std::runtime_error("no rock");
        }
        return *rock;
    }
    glm::vec3 Ragdoll() {
        for (const auto& object : b.Scene().Objects()) {
            if (object->Name() == "Ragdoll") {
                return object->GetComponent<tw::Rigidbody>()->Velocity();
            }
        }
        return glm::vec3(-999);
    }

    BattleFixture b;
};

struct AimCase {
    std::string name;
    glm::vec3 origin;
    glm::vec3 target;
    glm::vec3 targetVelocity;
    float accuracy;
    glm::vec3 expected;
};

void PrintTo(const AimCase& c, std::ostream* os) {
    *os << c.name;
}

class LaunchVelocity : public ::testing::TestWithParam<AimCase> {};

TEST_P(LaunchVelocity, CoversTheDistanceAtTheSpeedAndArrivesAtTheTargetsHeight) {
    BattleFixture b;
    b.f.t.Content().AddTemplateText("Rock", ROCK, "Rock.json");
    b.Launch("");
    ProjectileController* rock =
        b.Scene().Instantiate(tw::Template<ProjectileController>(b.f.t.Content().FindTemplate("Rock")),
                              glm::vec3(0), glm::quat(1, 0, 0, 0));
    rock->m_Accuracy = GetParam().accuracy;
    const glm::vec3 v =
        rock->GetPredictedVelocity(GetParam().origin, GetParam().target, GetParam().targetVelocity);
    EXPECT_NEAR(v.x, GetParam().expected.x, 1e-4f);
    EXPECT_NEAR(v.y, GetParam().expected.y, 1e-4f);
    EXPECT_NEAR(v.z, GetParam().expected.z, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Projectiles, LaunchVelocity,
    ::testing::Values(
        // 30 away and level: one second, half of gravity upwards.
        AimCase{"ThirtyAwayLevel", {0, 1, 0}, {30, 1, 0}, {0, 0, 0}, 10, {30, G / 2, 0}},
        AimCase{"FifteenAwayFiveUp",
                {0, 0, 0},
                {0, 5, 15},
                {0, 0, 0},
                10,
                {0, (5 + 0.5f * G * 0.25f) / 0.5f, 30}},
        // Straight below: no arc reaches it, the projectile just drops.
        AimCase{"StraightBelow", {2, 5, 2}, {2, 0, 2}, {0, 0, 0}, 10, {0, 0, 0}},
        // A target walking away at 10 along x from 20 away: the passes converge on t = 1 (30 away).
        AimCase{"LeadsAMovingTarget", {0, 0, 0}, {20, 0, 0}, {10, 0, 0}, 40, {30, G / 2, 0}},
        // No passes at all: aimed where the target is now.
        AimCase{"NoPassesAimsAtTheTarget", {0, 0, 0}, {30, 0, 0}, {10, 0, 0}, 0, {30, G / 2, 0}}),
    army_test::ByName());

TEST_F(Projectiles, TheArcReachesTheAimedPointAtTheStatedTime) {
    Launch("");
    ProjectileController& rock = Throw({0, 10, 100});
    rock.m_TargetOffset = {0, 1, 0};
    rock.SetTargetPos({30, 9, 100}); // aimed at (30, 10, 100): level, 30 away, t = 1 s
    EXPECT_EQ(rock.TargetPos(), glm::vec3(30, 9, 100));
    const tw::Ref<ProjectileController> ref = &rock;
    b.f.t.Step(50, 0.02f); // one physics step per frame
    ASSERT_TRUE(ref);
    const glm::vec3 p = ref->GetTransform().Position();
    EXPECT_NEAR(p.x, 30.0f, 0.01f);
    EXPECT_NEAR(p.z, 100.0f, 0.01f);
    // The step-wise integration lands about half a step's fall (0.1) below the exact arc.
    EXPECT_NEAR(p.y, 10.0f, 0.15f);
}

TEST_F(Projectiles, TheExplosionDamagesAndPushesEverythingInItsRadiusAndNothingOutside) {
    Launch(Building("Near", "[20, 0, 20]") + "," + Building("Far", "[25, 0, 20]"));
    const glm::vec3 leader = b.f.At(0).Position();
    const glm::vec3 follower = b.f.At(1).Position();
    ASSERT_GT(glm::distance(leader, follower), 0.2f);
    // On the leader's feet, a step from the follower: both hit; the buildings are 20 away.
    ProjectileController& rock = Throw(leader);
    rock.m_Damage = 30; // scaled after the throw, as a thrower does
    rock.OnExplosion();
    EXPECT_FLOAT_EQ(b.f.Char(0).m_CurrentHealth, 70.0f);
    EXPECT_FLOAT_EQ(b.f.Char(1).m_CurrentHealth, 70.0f);
    EXPECT_FLOAT_EQ(b.Get("/Near").m_Health, 100.0f);

    // One at the near building's door: the near one is hit, the far one (its wall 3 away) is not.
    ProjectileController& second = Throw({21, 0.5f, 20});
    second.OnExplosion();
    EXPECT_FLOAT_EQ(b.Get("/Near").m_Health, 90.0f);
    EXPECT_FLOAT_EQ(b.Get("/Far").m_Health, 100.0f);
    EXPECT_TRUE(b.f.t.haptics.pulses.empty()) << "characters and buildings send no pulse";
}

struct PushCase {
    std::string name;
    float offsetX; // of the explosion from the character's feet, with a radius of 0.5
    glm::vec3 expected;
};

void PrintTo(const PushCase& c, std::ostream* os) {
    *os << c.name;
}

class Push : public Projectiles, public ::testing::WithParamInterface<PushCase> {};

// A lethal hit: the falling body carries the push (its force range is [1, 1], its mass 1).
TEST_P(Push, PointsUpAtTheCentreAndFallsOffToAQuarter) {
    Launch("", 1);
    ProjectileController& rock = Throw(b.f.At(0).Position() + glm::vec3(GetParam().offsetX, 0, 0));
    rock.m_Damage = 500;
    rock.m_DamageRadius = 0.5f;
    rock.OnExplosion();
    const glm::vec3 push = Ragdoll();
    EXPECT_NEAR(push.x, GetParam().expected.x, 1e-4f);
    EXPECT_NEAR(push.y, GetParam().expected.y, 1e-4f);
    EXPECT_NEAR(push.z, GetParam().expected.z, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Projectiles, Push,
    ::testing::Values(PushCase{"AtTheCentre", 0.0f, {0, 1, 0}},
                      // 0.2 away: (0.5 - 0.2) / 0.5 = 0.6 of the push.
                      PushCase{"PartWay", -0.2f, {0.2f * 0.6f, 0.6f, 0}},
                      // Three quarters of the radius: a quarter.
                      PushCase{"ThreeQuarters", -0.375f, {0.375f * 0.25f, 0.25f, 0}},
                      // The feet outside, the capsule (0.2 round) still inside: a quarter.
                      PushCase{"BeyondTheRadius", -0.6f, {0.6f * 0.25f, 0.25f, 0}}),
    army_test::ByName());

// A standing enemy whose knock-back shows the push it was given (its force range is [1, 1]).
std::string Enemy(const std::string& name, const std::string& position) {
    return R"({"name": ")" + name + R"(", "layer": "Enemy", "position": )" + position +
           R"(, "components": [{"type": "MeleeEnemy", "m_Health": 100, "m_HitForceRange": [1, 1]},
              {"type": "BoxCollider", "m_Size": [0.6, 1.6, 0.6], "m_Center": [0, 0.8, 0]}]})";
}

TEST_F(Projectiles, EveryEnemyInTheRadiusIsHurtAndPushedWithOnePulseForTheExplosion) {
    Launch(Enemy("Centre", "[30, 0, 30]") + "," + Enemy("Edge", "[31.5, 0, 30]") + "," +
           Enemy("Side", "[30, 0, 31]") + "," + Enemy("Outside", "[33, 0, 30]"));
    b.f.t.Step(); // the colliders are placed
    ProjectileController& rock = Throw({30, 0, 30});
    rock.OnExplosion();
    EXPECT_FLOAT_EQ(b.Get<EnemyBase>("/Centre").m_Health, 90.0f);
    EXPECT_FLOAT_EQ(b.Get<EnemyBase>("/Edge").m_Health, 90.0f);
    EXPECT_FLOAT_EQ(b.Get<EnemyBase>("/Side").m_Health, 90.0f);
    EXPECT_FLOAT_EQ(b.Get<EnemyBase>("/Outside").m_Health, 100.0f);
    EXPECT_EQ(b.Get<EnemyBase>("/Centre").m_Force, glm::vec3(0, 1, 0));
    // 1.5 of a radius of 2 is three quarters: a quarter of the push.
    const glm::vec3 edge = b.Get<EnemyBase>("/Edge").m_Force;
    EXPECT_NEAR(edge.x, 1.5f * 0.25f, 1e-5f);
    EXPECT_NEAR(edge.y, 0.25f, 1e-5f);
    const glm::vec3 side = b.Get<EnemyBase>("/Side").m_Force;
    EXPECT_NEAR(side.y, 0.5f, 1e-5f);
    EXPECT_NEAR(side.z, 0.5f, 1e-5f);
    // One pulse of the army's death strength for the three enemies hit.
    ASSERT_EQ(b.f.t.haptics.pulses.size(), 1u);
    EXPECT_EQ(b.f.t.haptics.pulses[0], static_cast<int>(VibrationStrength::VeryLow));
}

TEST_F(Projectiles, AnObjectWithTwoCollidersInTheRadiusIsHitTwice) {
    Launch(R"({"name": "Wall", "layer": "Building", "position": [20, 0, 20], "components": [
        {"type": "TestBuilding"},
        {"type": "BoxCollider", "m_Size": [1, 1, 1]},
        {"type": "SphereCollider", "m_Radius": 0.5, "m_Center": [0, 1, 0]}]})");
    b.f.t.Step(); // the colliders are placed
    ProjectileController& rock = Throw({20, 0.5f, 20});
    rock.OnExplosion();
    EXPECT_FLOAT_EQ(b.Get("/Wall").m_Health, 80.0f);
}

TEST_F(Projectiles, ExplodesOnceWhenItTouchesTwoDetonationCollidersInOneStep) {
    Launch(Building("Left", "[19.4, 0, 20]") + "," + Building("Right", "[20.6, 0, 20]"));
    ProjectileController& rock = Throw({20, 3, 20});
    rock.m_PhysicsBody->SetUseGravity(false);
    rock.m_PhysicsBody->SetVelocity({0, -20, 0});
    const tw::Ref<ProjectileController> ref = &rock;
    b.f.t.Step(12, 0.02f);
    EXPECT_FALSE(ref) << "it is gone after exploding";
    // Both boxes touched in the same step; one explosion hits each once.
    EXPECT_FLOAT_EQ(b.Get("/Left").m_Health, 90.0f);
    EXPECT_FLOAT_EQ(b.Get("/Right").m_Health, 90.0f);
}

TEST_F(Projectiles, WithoutADetonationItVanishesAtTheEndOfItsLifetimeWithoutDamage) {
    Launch(Building("Hut", "[20, 0, 20]"));
    ProjectileController& rock = Throw({20, 1, 20});
    rock.m_DetonateLayers = {};
    rock.m_PhysicsBody->SetUseGravity(false);
    const tw::Ref<ProjectileController> ref = &rock;
    b.f.t.StepSeconds(4.9);
    EXPECT_TRUE(ref);
    b.f.t.StepSeconds(0.2);
    EXPECT_FALSE(ref);
    EXPECT_FLOAT_EQ(b.Get("/Hut").m_Health, 100.0f);
}

TEST_F(Projectiles, SpinsAtARandomRateUpToTheRotationSpeedPerFrame) {
    Launch("");
    ProjectileController& rock = Throw({0, 20, 0});
    rock.m_RotationSpeed = 90;
    b.f.t.Step();
    const glm::vec3 spin = rock.RandomRotation();
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(spin[i], 0.0f);
        EXPECT_LE(spin[i], 90.0f);
    }
    EXPECT_GT(spin.x + spin.y + spin.z, 0.0f);
}

} // namespace
