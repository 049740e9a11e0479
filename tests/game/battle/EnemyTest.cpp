/*
 * Puts melee and ranged enemies into a scene whose battle has no waves, and checks whom they
 * target, how they walk, strike and throw, how hits push or kill them, and what they do when the
 * battle is lost. A typical case launches, places an enemy, steps once so that it starts, adds
 * characters to its reach by hand and steps again so that it chooses a target. Some cases let the
 * animation deliver the blow over time; others call DoDamage or ThrowProjectile directly to
 * control the moment. The timing checks count on 60 frames a second.
 */
#include "game/army/CharController.h"
#include "game/battle/RangedEnemy.h"
#include "game/battle/WaveFixture.h"
#include "game/core/GameState.h"
#include "game/farming/GoldPickupObject.h"
#include "game/presentation/CameraController.h"
#include "platform/core/Transform.h"
#include "platform/physics/Rigidbody.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using battle_test::Building;
using battle_test::CountNamed;
using battle_test::Must;
using battle_test::TestBuilding;
using battle_test::WaveFixture;

// Characters that are not in the army: they stand where they are put.
std::string Dummy(const std::string& name, const std::string& position) {
    // There is no collider here, so the tests put these characters into an enemy's reach
    // themselves through AddAttackable.
    return R"({"name": ")" + name + R"(", "position": )" + position +
           R"(, "components": [{"type": "CharController"}]})";
}

// A thrower with a rock to throw; the rock is the projectile kind of the battle fixture.
constexpr const char* THROWER = R"({"tag": "Enemy", "components": [
    {"type": "RangedEnemy", "m_Animator": ".", "m_KinematicMover": ".", "m_RangeTrigger": "Detect",
     "m_Health": 10, "m_AttackRange": 6, "m_DetectRange": 30, "m_AttackRate": 2, "m_Projectile": "Rock",
     "m_ProjectileSpawnPoint": "Hand", "m_HandHeldWeapon": "Hand/Bomb"},
    {"type": "CharacterMover", "m_Radius": 0.3, "m_Height": 1.2, "m_Center": [0, 0.6, 0]},
    {"type": "Animator", "m_Controller": "TestEnemy"}],
  "children": [{"name": "Hand", "position": [0.3, 1.5, 0.2], "children": [{"name": "Bomb"}]},
               {"name": "Detect", "components": [{"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 1}]}]})";

// The damage of 10 is the base that the thrower's battle multiplier scales. Without gravity the
// rock is not pulled down after the throw.
constexpr const char* ROCK = R"({"layer": "Projectile", "components": [
    {"type": "ProjectileController", "m_PhysicsBody": ".", "m_HitLayers": ["Building"],
     "m_DetonateLayers": ["Building"], "m_Damage": 10, "m_DamageRadius": 1, "m_LifeTime": 5},
    {"type": "Rigidbody", "m_UseGravity": false},
    {"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 0.1}]})";

class Enemies : public ::testing::Test {
protected:
    // The enemies stand far from the army (at z 2), which never comes into their detection spheres.
    void Launch(const std::string& objects) {
        // Extra fields for the melee enemy's template, so they must be set before w.Launch.
        // Thrower and Rock are added here as well, ready for a test that makes a copy of the
        // thrower.
        w.grunt =
            R"("m_PF_Ragdoll": "Ragdoll", "m_VFX_Death": "Puff", "m_VFX_Hit": "Spark", "m_HitOffset": [0, 1, 0],
                     "m_DetectRange": 30, "m_VFXSlash": "Slash", "m_VFXSlashLifeTime": 0.3)";
        w.f.t.Content().AddTemplateText("Thrower", THROWER, "Thrower.json");
        w.f.t.Content().AddTemplateText("Rock", ROCK, "Rock.json");
        // One battle with an empty wave list: the enemies in the scene are then just those the
        // test places, and the counts of living and killed enemies are exact.
        w.Launch(R"("m_Battles": [{"m_Waves": []}])", 0, objects);
    }
    CharController& Char(const char* path) {
        return Must(Must(w.Scene().Find(path), path).GetComponent<CharController>(), path);
    }
    TestBuilding& Tower() {
        return Must(Must(w.Scene().Find("/Tower")).GetComponent<TestBuilding>(), "the tower");
    }
    // The target is held as a game object, whether it is a character or a building, so its name is
    // enough to tell which one was chosen.
    std::string TargetName(const EnemyBase& e) { return e.m_Target ? e.m_Target->Name() : "<none>"; }

    WaveFixture w;
};

// The order of inReach matters, because it decides between characters at equal distances.
struct TargetCase {
    std::string name;
    std::vector<std::string> inReach; // in the order the characters came into reach
    bool building;
    std::string expected;
};

void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.name;
}

class TargetChoice : public Enemies, public ::testing::WithParamInterface<TargetCase> {};

// A single character in reach does not turn an enemy from the nearest building; two do, and then the
// nearest character wins, the earlier one on equal distances.
TEST_P(TargetChoice, BetweenCharactersAndTheNearestBuilding) {
    const TargetCase& c = GetParam();
    // Seen from the enemy at z 40, West and East are 3 away, FarEast 4, Tower 12 and FarTower 30.
    // Each character is nearer than any building, so when Tower is chosen with West in reach, the
    // number of characters decided it and not the distance.
    std::string objects = Dummy("West", "[-3, 0, 40]") + "," + Dummy("East", "[3, 0, 40]") + "," +
                          Dummy("FarEast", "[4, 0, 40]");
    if (c.building) {
        objects += "," + Building("Tower", "[0, 0, 52]") + "," + Building("FarTower", "[0, 0, 70]");
    }
    Launch(objects);
    MeleeEnemy& enemy = w.Place(glm::vec3(0, 0, 40));
    w.f.t.Step();
    for (const std::string& name : c.inReach) {
        enemy.AddAttackable(&Char(("/" + name).c_str()));
    }
    w.f.t.Step();
    EXPECT_EQ(TargetName(enemy), c.expected);
}

// With FarEast added before West, the nearer West (3 against 4) wins although it came later. With
// East and West at 3 each, the first one added stays. The need for two characters holds without a
// building too: one alone leaves the enemy with no target.
INSTANTIATE_TEST_SUITE_P(
    Cases, TargetChoice,
    ::testing::Values(TargetCase{"NoneInReach", {}, true, "Tower"},
                      TargetCase{"OneInReach", {"West"}, true, "Tower"},
                      TargetCase{"TwoInReach", {"FarEast", "West"}, true, "West"},
                      TargetCase{"EqualDistancesKeepTheEarlier", {"East", "West"}, true, "East"},
                      TargetCase{"EqualDistancesOtherOrder", {"West", "East"}, true, "West"},
                      TargetCase{"NoBuildingOneInReach", {"West"}, false, "<none>"},
                      TargetCase{"NoBuildingTwoInReach", {"FarEast", "East"}, false, "East"}),
    [](const auto& p) { return p.param.name; });

TEST_F(Enemies, ACharacterTargetBeyondTheDetectRangeIsDroppedABuildingNever) {
    Launch(Dummy("West", "[-3, 0, 40]") + "," + Dummy("East", "[4, 0, 40]"));
    MeleeEnemy& enemy = w.Place(glm::vec3(0, 0, 40));
    w.f.t.Step();
    enemy.AddAttackable(&Char("/West"));
    enemy.AddAttackable(&Char("/East"));
    w.f.t.Step();
    ASSERT_EQ(TargetName(enemy), "West");
    // Both characters go beyond the detect range of 30, to about 40 and 45 away. If one stayed
    // near, the enemy could turn to it and the drop would not show.
    Char("/West").GetTransform().SetPosition(glm::vec3(-40, 0, 40));
    Char("/East").GetTransform().SetPosition(glm::vec3(45, 0, 40));
    w.f.t.Step();
    EXPECT_EQ(TargetName(enemy), "<none>");
    EXPECT_EQ(enemy.m_AttackableEnemies.size(), 2u) << "they stay in reach until they leave the sphere";

    // A far building is kept whatever the distance.
    WaveFixture far;
    // A second fixture with a scene of its own; the tower is 360 away from the walker.
    far.Launch(R"("m_Battles": [])", 0, Building("Tower", "[0, 0, 400]"));
    MeleeEnemy& walker = far.Place(glm::vec3(0, 0, 40));
    far.f.t.Step(2);
    EXPECT_EQ(TargetName(walker), "Tower");
    EXPECT_TRUE(walker.m_CanMoveToTarget);
    EXPECT_TRUE(walker.m_IsMoving);
    // The tower lies straight ahead along z, so one second of walking shows up in z alone, and
    // facing it means a turn of about 0 around y.
    const float z = walker.GetTransform().Position().z;
    far.f.t.StepSeconds(1);
    EXPECT_NEAR(walker.GetTransform().Position().z - z, 3.0f, 0.2f) << "walks at its speed";
    EXPECT_NEAR(walker.GetTransform().EulerAngles().y, 0.0f, 0.5f) << "faces the building";
}

// The enemy stops in range and strikes at each blow of its animation, with its cool-down in between; the
// battle's multiplier scales every blow (4 x 1.3 = 5.2).
TEST_F(Enemies, MeleeAttacksInRangeAtItsRate) {
    // The tower's centre is 1.5 away, which is already in range, so the first frame starts a swing
    // instead of a walk.
    Launch(Building("Tower", "[0, 0, 41.5]"));
    MeleeEnemy& enemy = w.Place(glm::vec3(0, 0, 40));
    enemy.m_DamageMultiplierByBattle = 1.3f;
    w.f.t.Step();
    EXPECT_TRUE(enemy.m_IsFiring);
    EXPECT_FALSE(enemy.m_CanMoveToTarget);
    // The blow comes half way through the 0.5 s swing.
    w.f.t.StepSeconds(0.2);
    EXPECT_FLOAT_EQ(Tower().m_Health, 100.0f);
    w.f.t.StepSeconds(0.1);
    EXPECT_FLOAT_EQ(Tower().m_Health, 94.8f);
    EXPECT_FALSE(enemy.m_IsFiring);
    EXPECT_EQ(CountNamed(w.Scene(), "Slash"), 1);
    // A cool-down of 1 s, then the next swing and its blow.
    w.f.t.StepSeconds(1.0);
    EXPECT_FLOAT_EQ(Tower().m_Health, 94.8f);
    w.f.t.StepSeconds(0.3);
    EXPECT_NEAR(Tower().m_Health, 89.6f, 1e-4f);
    // The first slash, made at about 0.25 s with a lifetime of 0.3 s, is long gone, so the one
    // counted belongs to the second blow.
    EXPECT_EQ(CountNamed(w.Scene(), "Slash"), 1) << "each slash goes after its lifetime";
}

TEST_F(Enemies, AMeleeBlowPushesTheCharacterAwayAndMissesOutOfRange) {
    // Both characters are needed in reach, or the enemy would not target either. West is nearer,
    // 1.5 against 1.8.
    Launch(Dummy("West", "[-1.5, 0, 40]") + "," + Dummy("East", "[1.8, 0, 40]"));
    MeleeEnemy& enemy = w.Place(glm::vec3(0, 0, 40));
    w.f.t.Step();
    enemy.AddAttackable(&Char("/West"));
    enemy.AddAttackable(&Char("/East"));
    enemy.m_DamageMultiplierByBattle = 2.0f;
    w.f.t.Step();
    ASSERT_EQ(TargetName(enemy), "West");
    enemy.DoDamage();
    // The blow of 4 is doubled by the multiplier: 100 - 8 = 92.
    EXPECT_FLOAT_EQ(Char("/West").m_CurrentHealth, 92.0f);
    EXPECT_FLOAT_EQ(enemy.m_TimeSinceLastFire, 1.0f);
    // Out of range at the blow: nothing is hit, and the cool-down still starts.
    Char("/West").GetTransform().SetPosition(glm::vec3(-5, 0, 40));
    // Reset by hand, so that the 1 s found afterwards must come from the missed blow. No frame
    // runs in between, so the enemy still has West as its target.
    enemy.m_TimeSinceLastFire = 0.0f;
    enemy.m_IsFiring = true;
    enemy.DoDamage();
    EXPECT_FLOAT_EQ(Char("/West").m_CurrentHealth, 92.0f);
    EXPECT_FALSE(enemy.m_IsFiring);
    EXPECT_FLOAT_EQ(enemy.m_TimeSinceLastFire, 1.0f);
}

TEST_F(Enemies, KnockBackFadesEachFrameAndSnapsToZero) {
    Launch("");
    MeleeEnemy& enemy = w.Place(glm::vec3(0, 0, 40));
    w.f.t.Step();
    enemy.TakeDamage(1, glm::vec3(1, 0, 0));
    // The hit direction is scaled by 2 to make the force.
    EXPECT_EQ(enemy.m_Force, glm::vec3(2, 0, 0));
    EXPECT_EQ(CountNamed(w.Scene(), "Spark"), 1);
    const float x = enemy.GetTransform().Position().x;
    w.f.t.Step();
    // Each frame keeps 1 - 10/60 = 5/6 of the force, so 2 becomes about 1.667.
    EXPECT_NEAR(enemy.m_Force.x, 2.0f * (1.0f - 10.0f / 60.0f), 1e-5f);
    EXPECT_GT(enemy.GetTransform().Position().x, x);
    int frames = 0;
    // One fade ran before the loop, so 25 more passes reach the 26th fade and one further pass
    // snaps the force to zero: 26 in all. The bound of 200 keeps the test from hanging if the
    // force never reaches zero.
    while (enemy.m_Force.x != 0.0f && frames < 200) {
        // A force above 0.02 is faded once more and a smaller one is snapped, so the least nonzero
        // value that can be seen is just above 0.02 x 5/6, about 0.0167.
        EXPECT_GT(enemy.m_Force.x, 0.02f * (1.0f - 10.0f / 60.0f) - 1e-6f);
        w.f.t.Step();
        ++frames;
    }
    // 2 x (5/6)^n falls to 0.02 or below after 26 frames; the next frame snaps it.
    EXPECT_EQ(frames, 26);
    EXPECT_FLOAT_EQ(enemy.m_Health, 9.0f);

    // No direction: the spark still plays, unturned, and nothing pushes.
    enemy.TakeDamage(1, glm::vec3(0.0f));
    EXPECT_EQ(enemy.m_Force, glm::vec3(0.0f));
    EXPECT_EQ(CountNamed(w.Scene(), "Spark"), 2);
    // Straight up (an explosion right below): the spark still gets a proper turn, never a broken one.
    enemy.TakeDamage(1, glm::vec3(0, 1, 0));
    // A direction parallel to the up axis gives a zero cross product, from which no turn can be
    // built in the usual way. The loop covers all the sparks in the scene, including the one from
    // the hit without a direction.
    for (const auto& object : w.Scene().Objects()) {
        if (object->Name() == "Spark") {
            const glm::quat q = object->GetTransform().Rotation();
            EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
            EXPECT_NEAR(glm::length(q), 1.0f, 1e-4f);
        }
    }
}

TEST_F(Enemies, DeathUncountsLeavesAPuffAFallingBodyAShakeAndIsFinal) {
    Launch("");
    MeleeEnemy& enemy = w.Place(glm::vec3(0, 0, 40));
    w.f.t.Step();
    ASSERT_EQ(w.Waves().GetTotalEnemies(), 1.0f);
    // Cleared first, so that the 0.2 s found later must come from this death.
    CameraController::instance->m_CurrentShakeProps.m_ShakeDuration = 0.0f;
    const tw::Ref<MeleeEnemy> ref(&enemy);
    // Copied before the hit, because the coin's place is compared with where the enemy stood when
    // it died.
    const glm::vec3 at = enemy.GetTransform().Position();
    // 20 is more than the enemy's 10 health, so this one hit kills.
    enemy.TakeDamage(20, glm::vec3(0, 0, 3));
    EXPECT_TRUE(enemy.IsDied());
    EXPECT_EQ(enemy.m_Force, glm::vec3(0.0f)) << "the lethal hit pushes the falling body instead";
    EXPECT_FALSE(w.Waves().IsEnemyAlive());
    EXPECT_EQ(w.Waves().GetKilledEnemiesCount(), 1.0f);
    EXPECT_EQ(CountNamed(w.Scene(), "Puff"), 1);
    EXPECT_EQ(CountNamed(w.Scene(), "Spark"), 0);
    EXPECT_FLOAT_EQ(CameraController::instance->m_CurrentShakeProps.m_ShakeDuration, 0.2f);
    std::vector<GoldPickupObject*> coins = w.Scene().FindObjectsOfType<GoldPickupObject>();
    ASSERT_EQ(coins.size(), 1u) << "one coin from the pool";
    EXPECT_EQ(coins[0]->GetTransform().Position(), at + glm::vec3(0, 1, 0)) << "a unit above the enemy";
    EXPECT_TRUE(coins[0]->GetGameObject().ActiveSelf());
    // The object still exists until the frame ends, so it can be hit again; a second death would
    // count another kill and leave a second body.
    enemy.TakeDamage(20, glm::vec3(0, 0, 3)); // the same frame's second hit
    EXPECT_EQ(w.Waves().GetKilledEnemiesCount(), 1.0f);
    EXPECT_EQ(CountNamed(w.Scene(), "Ragdoll"), 1);
    w.f.t.Step();
    EXPECT_FALSE(ref) << "the enemy is gone at the end of the frame";
    tw::GameObject* body = nullptr;
    // Copies carry their template's name, and the body is looked up that way because nothing
    // returned it to the test.
    for (const auto& object : w.Scene().Objects()) {
        if (object->Name() == "Ragdoll") {
            body = object.get();
        }
    }
    ASSERT_NE(body, nullptr);
    // The body takes over the push of the lethal hit, 3 along z. Gravity acts on y, so one frame
    // of falling does not disturb this value.
    EXPECT_NEAR(body->GetComponent<tw::Rigidbody>()->Velocity().z, 3.0f, 1e-3f);
}

// When the battle is lost every living enemy stops, then dances; the dead ones are gone and never react.
TEST_F(Enemies, TheyDanceOnALostBattle) {
    // The tower is 40 away from the dancer, far enough that it is still walking when the battle
    // ends; otherwise standing still would prove nothing.
    Launch(Building("Tower", "[0, 0, 80]"));
    MeleeEnemy& dancer = w.Place(glm::vec3(0, 0, 40));
    MeleeEnemy& fallen = w.Place(glm::vec3(5, 0, 40));
    w.f.t.Step();
    // Each living enemy listens for the lost battle, so the count of listeners shows who would
    // still react.
    EXPECT_EQ(w.f.Game().m_GameLostEvent.Count(), 2u);
    fallen.TakeDamage(100, glm::vec3(0.0f));
    EXPECT_EQ(w.f.Game().m_GameLostEvent.Count(), 1u) << "a dead enemy never dances";
    w.f.t.Step(10);
    w.f.Game().EndBattle(false);
    const glm::vec3 stopped = dancer.GetTransform().Position();
    // The dance starts after a delay: not yet at 1 s, but under way by 2.2 s.
    w.f.t.StepSeconds(1);
    EXPECT_EQ(dancer.GetTransform().Position(), stopped) << "enemies stop when the battle ends";
    EXPECT_NE(dancer.m_Animator->CurrentStateName(), "Dance");
    w.f.t.StepSeconds(1.2);
    EXPECT_EQ(dancer.m_Animator->CurrentStateName(), "Dance");
    // The dancer has stopped listening after its reaction, so no listener is left.
    EXPECT_EQ(w.f.Game().m_GameLostEvent.Count(), 0u);
}

// The throw goes where the target was when the enemy last saw it in range, scaled by the battle.
TEST_F(Enemies, RangedEnemiesThrowAtTheLastPositionSeenInRange) {
    Launch(Dummy("West", "[-4, 0, 40]") + "," + Dummy("East", "[5, 0, 40]"));
    // The copy is made directly from the template, since w.Place gives a melee enemy. It keeps the
    // name Thrower, which the paths below rely on.
    tw::GameObject& copy = w.Scene().Instantiate(*w.f.t.Content().FindTemplate("Thrower"),
                                                 glm::vec3(0, 0, 40), glm::quat(1, 0, 0, 0));
    RangedEnemy& thrower = Must(copy.GetComponent<RangedEnemy>(), "the thrower");
    thrower.m_DamageMultiplierByBattle = 1.5f;
    w.f.t.Step();
    thrower.AddAttackable(&Char("/West"));
    thrower.AddAttackable(&Char("/East"));
    // In this frame the thrower picks West, 4 away and within its attack range of 6, notes the
    // position and starts its throw.
    w.f.t.Step();
    ASSERT_EQ(TargetName(thrower), "West");
    EXPECT_TRUE(thrower.m_IsFiring);
    // The target walks out of range before the release.
    Char("/West").GetTransform().SetPosition(glm::vec3(-9, 0, 40));
    thrower.ThrowProjectile();
    std::vector<ProjectileController*> rocks = w.Scene().FindObjectsOfType<ProjectileController>();
    ASSERT_EQ(rocks.size(), 1u);
    EXPECT_EQ(rocks[0]->TargetPos(), glm::vec3(-4, 0, 40));
    // The rock's own 10 times the battle's 1.5.
    EXPECT_FLOAT_EQ(rocks[0]->m_Damage, 15.0f);
    EXPECT_NEAR(glm::distance(rocks[0]->GetTransform().Position(),
                              w.Scene().Find("/Thrower/Hand")->GetTransform().Position()),
                0.0f, 1e-4f);
    // Passes whether the bomb has been removed or only switched off.
    EXPECT_FALSE(w.Scene().Find("/Thrower/Hand/Bomb") != nullptr &&
                 w.Scene().Find("/Thrower/Hand/Bomb")->ActiveSelf())
        << "the bomb has left the hand";
    EXPECT_FALSE(thrower.m_IsFiring);
    // The release starts the thrower's full cool-down, its attack rate of 2 s.
    EXPECT_FLOAT_EQ(thrower.m_TimeSinceLastFire, 2.0f);
}

} // namespace
