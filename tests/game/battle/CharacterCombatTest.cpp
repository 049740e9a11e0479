/*
 * Checks a character's fighting: which enemy it aims at, when it throws, what a throw carries, and
 * how it takes damage and dies. Launch builds the scene with an axe-throwing character and
 * optional army, record and character fields. The tests put enemies into the leader's reach with
 * AddAttackable and call ThrowProjectile where the animation would release the axe, so range and
 * timing are under their control. Steps are needed for firing to start, the cooldown to run and
 * destroyed objects to go.
 */
#include "game/battle/BattleFixture.h"
#include "game/battle/EnemyBase.h"
#include "game/core/GameManager.h"
#include "game/core/GameProps.h"
#include "game/core/PlayerData.h"
#include "game/presentation/FlashEffect.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Rigidbody.h"
#include "support/Checked.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using battle_test::BattleFixture;
using battle_test::CountNamed;

// Enemies that stand still: no mover, no animation; the characters add them to their reach by hand.
std::string Enemy(const std::string& name, const std::string& position) {
    return R"({"name": ")" + name + R"(", "layer": "Enemy", "position": )" + position +
           R"(, "components": [{"type": "MeleeEnemy", "m_Health": 1000, "m_HitForceRange": [1, 1]},
              {"type": "BoxCollider", "m_Size": [0.6, 1.6, 0.6], "m_Center": [0, 0.8, 0]}]})";
}

// A projectile the characters throw: damage 10, never explodes by itself in these tests.
constexpr const char* AXE = R"({"components": [
    {"type": "ProjectileController", "m_PhysicsBody": ".", "m_Damage": 10, "m_DamageRadius": 1},
    {"type": "Rigidbody", "m_UseGravity": false}]})";

class Combat : public ::testing::Test {
protected:
    // The Axe template is added before the fixture launches because the character's fields refer
    // to it by name. The character argument is joined on after the fixed fields; army and record
    // go through unchanged.
    void Launch(const std::string& objects, const std::string& army = "", const std::string& record = "",
                const std::string& character = "") {
        b.f.t.Content().AddTemplateText("Axe", AXE, "Axe.json");
        army_test::ArmySetup setup;
        setup.character = R"("m_Projectile": "Axe", "m_ProjectileSpawnPoint": "Weapon",
            "m_ProjectileTargetOffset": [0, 0.5, 0], "m_DamageUpgradePerLvl": 1.2, "m_AttackRate": 0.5,
            "m_RangeDangerColor": "#FF0000")" +
                          army_test::Join(character);
        setup.army = army;
        setup.record = record;
        b.Launch(setup, objects);
    }
    // Get throws when the path or component is missing. Asking for EnemyBase finds the MeleeEnemy
    // on the object, since the lookup accepts a derived type.
    EnemyBase& E(const char* path) { return b.Get<EnemyBase>(path); }
    CharController& Leader() { return b.f.Char(0); }
    tw::Color Ring() { return Leader().m_RangeIndicator->GetColor(); }
    std::vector<ProjectileController*> Thrown() {
        return b.Scene().FindObjectsOfType<ProjectileController>();
    }

    BattleFixture b;
};

// From (1, 0, 2) both Ties are 3 away along x and Far about 12. Far is still chosen while it is
// alone, because reach is the list of added enemies and not a distance measured here.
TEST_F(Combat, PicksTheNearestEnemyInRangeAndOnATieTheOneAddedFirst) {
    Launch(Enemy("Far", "[10, 0, 10]") + "," + Enemy("TieA", "[4, 0, 2]") + "," +
           Enemy("TieB", "[-2, 0, 2]"));
    CharController& leader = Leader();
    leader.GetTransform().SetPosition({1, 0, 2});
    EXPECT_EQ(leader.GetValidEnemy(), nullptr);
    leader.AddAttackable(&E("/Far"));
    EXPECT_EQ(leader.GetValidEnemy(), &E("/Far"));
    leader.AddAttackable(&E("/TieA"));
    leader.AddAttackable(&E("/TieB"));
    EXPECT_EQ(leader.GetValidEnemy(), &E("/TieA")) << "3 away either side: the first added stays";
    leader.RemoveAttackable(&E("/TieA"));
    EXPECT_EQ(leader.GetValidEnemy(), &E("/TieB"));
}

TEST_F(Combat, AnEnemyThatIsGoneLeavesTheReachAndTheRingTurnsBack) {
    Launch(Enemy("Foe", "[1, 0, 4]"));
    b.f.Game().BeginBattle();
    CharController& leader = Leader();
    leader.AddAttackable(&E("/Foe"));
    b.f.t.Step();
    EXPECT_EQ(Ring(), (tw::Color{1, 0, 0, 1})) << "danger while an enemy is in range";
    EXPECT_TRUE(leader.m_IsFiring);
    // The enemy is not taken out with RemoveAttackable: the leader has to drop the dead reference
    // itself during the steps.
    b.Scene().Destroy(E("/Foe").GetGameObject());
    b.f.t.Step(2);
    EXPECT_TRUE(leader.m_AttackableEnemies.empty());
    EXPECT_EQ(Ring(), (tw::Color{0, 1, 0, 1}));
}

TEST_F(Combat, AThrowAimsAtTheNearestEnemyWithTheBarracksDamageLevel) {
    // Damage level 3: the template's 10 times 1.2 three times.
    Launch(Enemy("Foe", "[1, 0, 8]"), "", R"({"m_SnakeCount": 5, "m_SnakeStrengthLvl": 3})");
    CharController& leader = Leader();
    leader.AddAttackable(&E("/Foe"));
    leader.m_IsFiring = true;
    leader.ThrowProjectile();
    EXPECT_FALSE(leader.m_IsFiring);
    // This field counts down: a throw sets it to the attack rate of 0.5, and the next throw waits
    // for it to run out.
    EXPECT_FLOAT_EQ(leader.m_TimeSinceLastFire, 0.5f);
    EXPECT_FALSE(leader.m_HandHeldWeapon->ActiveSelf()) << "the axe has left the hand";
    const std::vector<ProjectileController*> thrown = Thrown();
    ASSERT_EQ(thrown.size(), 1u);
    // The factor compounds per level: 10 x 1.728 = 17.28.
    EXPECT_NEAR(thrown[0]->m_Damage, 10.0f * 1.2f * 1.2f * 1.2f, 1e-4f);
    EXPECT_EQ(thrown[0]->TargetPos(), E("/Foe").GetTransform().Position() + glm::vec3(0, 0.5f, 0));
    EXPECT_EQ(thrown[0]->GetTransform().Position(), leader.m_HandHeldWeapon->GetTransform().Position());
}

TEST_F(Combat, AtDamageLevelZeroTheThrowKeepsTheTemplatesDamage) {
    Launch(Enemy("Foe", "[1, 0, 8]"));
    Leader().AddAttackable(&E("/Foe"));
    Leader().ThrowProjectile();
    ASSERT_EQ(Thrown().size(), 1u);
    EXPECT_FLOAT_EQ(Thrown()[0]->m_Damage, 10.0f);
}

TEST_F(Combat, AReleaseWithNoEnemyInRangeThrowsNothingAndKeepsTheCooldown) {
    Launch("");
    CharController& leader = Leader();
    leader.m_IsFiring = true;
    // Different from the attack rate of 0.5, so a reset by the empty release would show.
    leader.m_TimeSinceLastFire = 0.2f;
    leader.ThrowProjectile();
    EXPECT_FALSE(leader.m_IsFiring);
    EXPECT_FLOAT_EQ(leader.m_TimeSinceLastFire, 0.2f);
    EXPECT_TRUE(Thrown().empty());
}

TEST_F(Combat, TheCooldownRunsDownOnlyWhileAnEnemyIsInRange) {
    Launch(Enemy("Foe", "[1, 0, 8]"));
    b.f.Game().BeginBattle();
    CharController& leader = Leader();
    leader.AddAttackable(&E("/Foe"));
    b.f.t.Step();
    ASSERT_TRUE(leader.m_IsFiring) << "ready: the first throw starts at once";
    leader.ThrowProjectile(); // the animation's release
    EXPECT_FLOAT_EQ(leader.m_TimeSinceLastFire, 0.5f);
    leader.RemoveAttackable(&E("/Foe"));
    b.f.t.StepSeconds(3.0);
    EXPECT_FLOAT_EQ(leader.m_TimeSinceLastFire, 0.5f) << "no enemy: the cooldown waits";
    leader.AddAttackable(&E("/Foe"));
    // Waiting 0.45 and then 0.1 seconds puts the checks on either side of the 0.5 left over, at
    // 0.45 and 0.55.
    b.f.t.StepSeconds(0.45);
    EXPECT_FALSE(leader.m_IsFiring) << "the cooldown left from the last throw runs down first";
    b.f.t.StepSeconds(0.1);
    EXPECT_TRUE(leader.m_IsFiring);
}

// One blow on the last character of an army. An armyLeft equal to armySize means it survived, and
// only then is health compared.
struct DamageCase {
    std::string name;
    int armySize;
    bool keepLastAlive;
    float damage;
    float health; // left afterwards
    int armyLeft;
    bool flashes;
};

// gtest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

// Combat already brings in testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class TakingDamage : public Combat, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(TakingDamage, FlashesSurvivesOrDies) {
    const DamageCase& c = GetParam();
    Launch("", R"("m_StartingSnakeSize": )" + std::to_string(c.armySize) + R"(, "m_KeepLastCharAlive": )" +
                   (c.keepLastAlive ? "true" : "false"));
    CharController& last = b.f.Char(static_cast<std::size_t>(c.armySize - 1));
    // Watches for the destruction; the plain reference must not be used once a step has removed
    // the character.
    const tw::Ref<CharController> ref = &last;
    FlashEffect* flash = last.GetGameObject().AddComponent<FlashEffect>();
    flash->m_Renderer = last.m_RangeIndicator;
    flash->m_FlashTime = 0.1f;
    last.m_FlashEffect = flash;
    b.f.t.Step(); // the flash reads its colour
    last.TakeDamage(c.damage, {0, 0, -1});
    // Asked before any further step: a dead character's object is still there, and the flash of
    // 0.1 seconds has had no time to end.
    EXPECT_EQ(flash->IsRoutineRunning<&FlashEffect::IE_Flash>(), c.flashes);
    if (c.armyLeft == c.armySize) {
        EXPECT_FLOAT_EQ(ref->m_CurrentHealth, c.health);
        if (c.keepLastAlive) {
            last.TakeDamage(c.damage, {0, 0, -1});
            EXPECT_FLOAT_EQ(ref->m_CurrentHealth, c.health) << "kept alive every time";
        }
    } else {
        b.f.t.Step();
        EXPECT_FALSE(ref);
    }
    EXPECT_EQ(b.f.Army().SnakeSize(), c.armyLeft);
}

// Characters start at 100: 99.5 leaves 0.5, while 100 leaves 0 and kills. The keep-alive setting
// holds only a lone character, at 10 points; in an army of two the struck one dies.
INSTANTIATE_TEST_SUITE_P(
    Combat, TakingDamage,
    ::testing::Values(DamageCase{"HundredOnHundredDies", 3, false, 100.0f, 0.0f, 2, false},
                      DamageCase{"JustShortKeepsHalfAPointAndFlashes", 3, false, 99.5f, 0.5f, 3, true},
                      DamageCase{"LastOneKeptAtTenWithoutAFlash", 1, true, 500.0f, 10.0f, 1, false},
                      DamageCase{"NotTheLastOneWhenOthersStand", 2, true, 100.0f, 0.0f, 1, false}),
    army_test::ByName());

TEST_F(Combat, ADeathLeavesItsEffectAFallingBodyPushedAwayForFiveSecondsAndOnePulse) {
    b.f.t.Content().AddTemplateText(
        "Body", R"({"components": [{"type": "Rigidbody", "m_UseGravity": false}]})", "Body.json");
    b.f.t.Content().AddTemplateText("Smoke", R"({"components": []})", "Smoke.json");
    Launch("", R"("m_StartingSnakeSize": 3, "m_CharacterDeathHaptic": "Medium")", "",
           R"("m_PF_Ragdoll": "Body", "m_RagdollForceRange": [2, 2], "m_VFX_Death": "Smoke")");
    // A global switch, on just for the blow and off again so that later tests start without
    // vibration.
    GameProps::bUseVibration = true;
    CharController& last = b.f.Char(2);
    const glm::vec3 at = last.GetTransform().Position();
    last.TakeDamage(500.0f, {0, 0.3f, -1});
    GameProps::bUseVibration = false;
    EXPECT_EQ(b.f.t.haptics.pulses, (std::vector<int>{400}));
    ASSERT_EQ(CountNamed(b.Scene(), "Smoke"), 1);
    ASSERT_EQ(CountNamed(b.Scene(), "Body"), 1);
    tw::GameObject* body = nullptr;
    tw::GameObject* smoke = nullptr;
    for (const auto& object : b.Scene().Objects()) {
        body = object->Name() == "Body" ? object.get() : body;
        smoke = object->Name() == "Smoke" ? object.get() : smoke;
    }
    EXPECT_LT(glm::distance(tw::test::Must(smoke, "the effect").GetTransform().Position(), at), 1e-4f);
    EXPECT_LT(glm::distance(tw::test::Must(body, "the body").GetTransform().Position(), at), 1e-4f);
    // The push is the blow's direction times the force range (mass 1).
    const glm::vec3 v =
        tw::test::Must(body->GetComponent<tw::Rigidbody>(), "the body's rigid body").Velocity();
    // The blow (0, 0.3, -1) times a force fixed at 2 gives (0, 0.6, -2). The direction is not
    // scaled to unit length first, which would give about 0.57 and -1.92.
    EXPECT_NEAR(v.x, 0.0f, 1e-4f);
    EXPECT_NEAR(v.y, 0.6f, 1e-4f);
    EXPECT_NEAR(v.z, -2.0f, 1e-4f);
    // The two waits check at 4.9 and 5.1 seconds after the death, on either side of the
    // five-second life.
    b.f.t.StepSeconds(4.9);
    EXPECT_EQ(CountNamed(b.Scene(), "Body"), 1);
    b.f.t.StepSeconds(0.2);
    EXPECT_EQ(CountNamed(b.Scene(), "Body"), 0) << "gone five seconds after the death";
    EXPECT_EQ(b.f.Army().SnakeSize(), 2);
}

TEST_F(Combat, ACharacterAtZeroOrBelowIgnoresDamage) {
    Launch("", R"("m_StartingSnakeSize": 2)");
    CharController& last = b.f.Char(1);
    // Set directly, so no death has run; an army still at 2 shows that the blow did not remove the
    // character.
    last.m_CurrentHealth = 0.0f;
    last.TakeDamage(50.0f, {0, 0, 0});
    EXPECT_FLOAT_EQ(last.m_CurrentHealth, 0.0f);
    EXPECT_EQ(b.f.Army().SnakeSize(), 2) << "it died once already";
}

} // namespace
