#include "game/army/ArmyFixture.h"
#include "game/army/CharController.h"
#include "game/battle/MeleeEnemy.h"
#include "game/battle/RangedEnemy.h"
#include "game/battle/WaveController.h"
#include "game/battle/WaveFixture.h"
#include "game/presentation/CameraController.h"
#include "game/presentation/FlashEffect.h"
#include "platform/animation/AnimatorController.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/graphics/GraphicsComponents.h"
#include "support/ShippedGame.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using battle_test::Must;

// The game's own content: the battle field, its battles and the enemies.
class BattleField : public tw::test::ShippedGameTest {
protected:
    void SetUp() override {
        Boot(tw::test::ShippedSystems::PhysicsAndAnimation);
        t.Step(2);
        ASSERT_TRUE(WaveController::m_Instance);
    }
    WaveController& Waves() { return Must(WaveController::m_Instance.Get(), "the wave controller"); }
    tw::GameObject& Spawn(const char* name, glm::vec3 at) {
        return t.GetScene().Instantiate(Must(t.Content().FindTemplate(name), name), at,
                                        glm::quat(1, 0, 0, 0));
    }
    // What the kinds allowed in battle id are made of.
    struct Allowed {
        int melee = 0;
        int ranged = 0;
        int groups = 0;
    };
    Allowed KindsIn(int id) {
        t.Settings().SetInt(WaveController::BATTLE_ID_SAVE_KEY, id);
        t.GetEngine().Boot(0);
        t.Step(1);
        Battle& battle = Must(Waves().GetCurrentBattle(), "a battle");
        battle.Init();
        Allowed a;
        for (const EnemyProps* kind : battle.m_SpawnableEnemies) {
            const tw::GameObject& root = Must(kind->m_PF_Enemy.Root(), "the enemy's template");
            a.melee += root.GetComponent<MeleeEnemy>() != nullptr ? 1 : 0;
            a.ranged += root.GetComponent<RangedEnemy>() != nullptr ? 1 : 0;
        }
        a.groups = static_cast<int>(battle.m_SpawnableGroups.size());
        return a;
    }
};

TEST_F(BattleField, TenBattlesRiseInDifficultyAndReward) {
    ASSERT_EQ(Waves().m_Battles.size(), 10u);
    const Battle& first = Waves().m_Battles[0];
    ASSERT_EQ(first.m_Waves.size(), 1u) << "the first battle is a single short wave";
    EXPECT_GE(first.m_Waves[0].m_EnemyCount, 3);
    EXPECT_LE(first.m_Waves[0].m_EnemyCount, 5);
    EXPECT_EQ(first.m_Waves[0].m_GroupCount, 0);
    // Starting both at zero makes the first battle prove that it has a positive reward and at
    // least one enemy.
    int previousReward = 0;
    int previousEnemies = 0;
    for (std::size_t i = 0; i < Waves().m_Battles.size(); ++i) {
        const Battle& b = Waves().m_Battles[i];
        EXPECT_GT(b.m_Reward, previousReward) << "battle " << i;
        int enemies = 0;
        for (const Wave& w : b.m_Waves) {
            // A group is weighed as three enemies: a wave of 4 enemies and 2 groups counts as 10.
            enemies += w.m_EnemyCount + 3 * w.m_GroupCount;
            // Before the fourth battle the right side is false, so any group fails. From index 3
            // on both sides are equal and a wave may have groups or none, which is why the fourth
            // battle gets its own check below.
            EXPECT_EQ(w.m_GroupCount > 0, i >= 3 && w.m_GroupCount > 0) << "groups from the fourth battle on";
        }
        EXPECT_GT(enemies, previousEnemies) << "battle " << i;
        previousReward = b.m_Reward;
        previousEnemies = enemies;
    }
    bool groupsInFourth = false;
    for (const Wave& w : Waves().m_Battles[3].m_Waves) {
        groupsInFourth = groupsInFourth || w.m_GroupCount > 0;
    }
    EXPECT_TRUE(groupsInFourth);
}

// Melee only at first; bomb-throwers from the third battle, groups from the fourth. The tenth, the last
// of the list, sends single enemies alone; its replays bring the groups back.
TEST_F(BattleField, EnemyKindsJoinTheBattlesInTurn) {
    for (int id = 0; id <= 11; ++id) {
        const Allowed a = KindsIn(id);
        EXPECT_GT(a.melee, 0) << id;
        EXPECT_EQ(a.ranged > 0, id >= 2) << id;
        EXPECT_EQ(a.groups > 0, id >= 3 && id != 9) << id;
    }
}

// What battle id sends: its single enemies, and its groups when any kind of group may come (a group's
// attempts spawn nothing otherwise).
struct Sent {
    int singles = 0;
    int groups = 0;
    bool operator==(const Sent&) const = default;
};

// Every battle, the authored ones and thirty past them, sends other numbers than the one before it, and
// past the list more single enemies every time: a player sees the difficulty grow in the counts.
TEST_F(BattleField, NoTwoBattlesInARowSendTheSameEnemies) {
    Sent before;
    for (int id = 0; id <= 40; ++id) {
        const Allowed allowed = KindsIn(id);
        Battle& battle = Must(Waves().GetCurrentBattle(), "a battle");
        Sent sent;
        for (const Wave& w : battle.m_Waves) {
            sent.singles += w.m_TotalEnemyCount;
            sent.groups += allowed.groups > 0 ? w.m_TotalGroupCount : 0;
        }
        if (id > 0) {
            EXPECT_FALSE(sent == before) << "battles " << id << " and " << id + 1 << " send " << sent.singles
                                         << " enemies and " << sent.groups << " groups each";
        }
        if (id > 10) {
            EXPECT_GT(sent.singles, before.singles) << "battle " << id + 1;
            EXPECT_GE(sent.groups, before.groups) << "battle " << id + 1;
        }
        before = sent;
    }
}

TEST_F(BattleField, SpawnPointsStandOnTheFieldInsideThePalisadeFacingTheGate) {
    ASSERT_GE(Waves().m_EnemySpawnPoints.size(), 3u);
    ASSERT_GE(Waves().m_GroupSpawnPoints.size(), 2u);
    // A copy of the single spawn points with the group points added, so both kinds pass the same
    // checks.
    std::vector<tw::Ref<tw::GameObject>> all = Waves().m_EnemySpawnPoints;
    all.insert(all.end(), Waves().m_GroupSpawnPoints.begin(), Waves().m_GroupSpawnPoints.end());
    for (const auto& point : all) {
        ASSERT_TRUE(point);
        const glm::vec3 p = point->GetTransform().Position();
        EXPECT_GT(p.z, 100.0f) << point->Name();
        EXPECT_LT(p.z, 125.0f) << point->Name();
        EXPECT_LT(std::abs(p.x), 40.0f) << point->Name();
        // A yaw of 180 looks along -z, back towards the gate.
        EXPECT_NEAR(point->GetTransform().EulerAngles().y, 180.0f, 0.5f) << point->Name();
        tw::RaycastHit hit;
        // The ray starts one unit above the point and is two long, so ground up to one unit below
        // the point still counts.
        EXPECT_TRUE(physics.Raycast(p + glm::vec3(0, 1, 0), glm::vec3(0, -1, 0), 2.0f, ~0u, hit, false))
            << point->Name() << " has ground under it";
        EXPECT_FALSE(point->GetTransform().GetChild(0)->GetGameObject().ActiveSelf()) << "markers hide";
    }
}

// Walking at each far side of the field, or off its corners, ends at the palisade.
TEST_F(BattleField, ThePalisadeHoldsEveryoneOnTheField) {
    struct Push {
        glm::vec3 from;
        glm::vec3 direction;
    };
    // Starting points close to the sides, the far end and both far corners, each with a direction
    // leading off the field. The directions need no unit length, as they are normalised below.
    const std::vector<Push> pushes = {{{-40, 0, 90}, {-1, 0, 0}}, {{40, 0, 90}, {1, 0, 0}},
                                      {{0, 0, 125}, {0, 0, 1}},   {{-40, 0, 125}, {-1, 0, 1}},
                                      {{40, 0, 125}, {1, 0, 1}},  {{-40, 0, 60}, {-1, 0, 0}}};
    for (const Push& push : pushes) {
        tw::GameObject& walker = Spawn("EnemyBrute", push.from);
        // With its own behaviour switched off, only the pushes below move the walker.
        walker.GetComponent<EnemyBase>()->SetEnabled(false);
        tw::CharacterMover& mover = Must(walker.GetComponent<tw::CharacterMover>(), "a mover");
        // 300 moves of 0.1 make 30 units: without a wall a walker from x = -40 would end at -70,
        // far past the limit of 45.5. The small downward part keeps it pressed to the ground.
        for (int i = 0; i < 300; ++i) {
            mover.Move(glm::normalize(push.direction) * 0.1f + glm::vec3(0, -0.05f, 0));
        }
        const glm::vec3 p = walker.GetTransform().Position();
        EXPECT_LT(std::abs(p.x), 45.5f) << push.from.x << "," << push.from.z;
        EXPECT_LT(p.z, 131.0f) << push.from.x << "," << push.from.z;
        // A walker that climbed the palisade or fell through the field would pass the sideways
        // limits but not this one.
        EXPECT_NEAR(p.y, 0.0f, 0.1f) << "still on the ground";
        // The walker is removed and a step run before the next push, so that it cannot stand in
        // the way of the next one.
        t.GetScene().Destroy(walker);
        t.Step();
    }
}

TEST_F(BattleField, TheBattleCameraCoversTheField) {
    const CameraSettings& battle = CameraController::instance->m_BattleCameraSettings;
    // The camera stands behind and above the leader: a leader anywhere from the gate to the camp and
    // between the tree lines is in its bounds.
    for (const glm::vec2 leader :
         {glm::vec2(9.5f, 55.0f), glm::vec2(-28, 90), glm::vec2(28, 90), glm::vec2(0, 124)}) {
        // In these two-part vectors y holds the world's z. The bounds limit the camera and not the
        // leader, so the offset is added first.
        const glm::vec2 camera = leader + glm::vec2(battle.m_CameraOffset.x, battle.m_CameraOffset.z);
        EXPECT_GE(camera.x, battle.m_MinBounds.x) << leader.x << "," << leader.y;
        EXPECT_LE(camera.x, battle.m_MaxBounds.x) << leader.x << "," << leader.y;
        EXPECT_GE(camera.y, battle.m_MinBounds.y) << leader.x << "," << leader.y;
        EXPECT_LE(camera.y, battle.m_MaxBounds.y) << leader.x << "," << leader.y;
    }
}

// An enemy and a character near each other learn of each other once each way: the character's range
// sphere meets the enemy's capsule, the enemy's detection sphere the character's capsule; the spheres
// never meet each other, and leaving undoes both.
TEST_F(BattleField, EnemiesAndCharactersMeetOnceEachWay) {
    tw::GameObject& brute = Spawn("EnemyBrute", glm::vec3(-10, 0, 100));
    EnemyBase& enemy = Must(brute.GetComponent<EnemyBase>(), "the brute");
    // A brute that cannot walk keeps its place, so the distance changes only when the test moves
    // the character.
    enemy.m_MovementSpeed = 0.0f;
    // Ten units apart, which is outside both spheres: 4.2 for the character and 7.5 for the enemy.
    tw::GameObject& hero = Spawn("Character", glm::vec3(-10, 0, 90));
    CharController& character = Must(hero.GetComponent<CharController>(), "the character");
    t.Step(3);
    EXPECT_TRUE(enemy.m_AttackableEnemies.empty());
    EXPECT_TRUE(character.m_AttackableEnemies.empty());
    // Inside the character's range (7 / 2 x 1.2 = 4.2) and the enemy's detection sphere (12 / 2 x 1.25).
    hero.GetTransform().SetPosition(glm::vec3(-10, 0, 96.5));
    t.Step(3);
    // The distance is now 3.5. Exactly one entry is expected on each side, so a second one caused
    // by the two spheres touching would fail.
    EXPECT_EQ(character.m_AttackableEnemies.size(), 1u);
    EXPECT_EQ(enemy.m_AttackableEnemies.size(), 1u);
    // Forty units away, so both must drop the other from their lists and not only stop adding.
    hero.GetTransform().SetPosition(glm::vec3(-10, 0, 60));
    t.Step(3);
    EXPECT_TRUE(character.m_AttackableEnemies.empty());
    EXPECT_TRUE(enemy.m_AttackableEnemies.empty());
}

// Two looks that read as enemies next to the army: dark bodies with red or yellow eyes, a horned helmet
// or a pointed hood, a spiked club or a bomb; nothing shares the characters' skin colour.
TEST_F(BattleField, EnemiesLookNothingLikeTheArmy) {
    // Collects the colours of a template's meshes as whole numbers from 0 to 255, written as text
    // so that a set can hold them and a failure can print them. Only equal colours count as
    // shared; a slightly different shade passes.
    auto colours = [&](const char* name) {
        std::set<std::string> out;
        std::vector<tw::MeshRenderer*> meshes;
        t.Content().FindTemplate(name)->GetComponentsInChildren(meshes, true);
        for (const tw::MeshRenderer* m : meshes) {
            const tw::Color c = m->GetColor();
            out.insert(std::to_string(static_cast<int>(c.r * 255)) + "," +
                       std::to_string(static_cast<int>(c.g * 255)) + "," +
                       std::to_string(static_cast<int>(c.b * 255)));
        }
        return out;
    };
    const std::set<std::string> army = colours("Character");
    for (const char* enemy : {"EnemyBrute", "EnemyBomber"}) {
        for (const std::string& c : colours(enemy)) {
            EXPECT_EQ(army.count(c), 0u) << enemy << " shares " << c << " with the army";
        }
    }
    EXPECT_NE(colours("EnemyBrute"), colours("EnemyBomber"));
    // The weapons are found by their path in the template, so renaming or moving a node on the way
    // also fails here.
    EXPECT_NE(t.Content().FindTemplate("EnemyBrute")->GetTransform().Find("ArmR/Hand/Club"), nullptr);
    EXPECT_NE(t.Content().FindTemplate("EnemyBomber")->GetTransform().Find("ArmR/Hand/Bomb"), nullptr);
}

// The parameters the enemies drive and the events their attacks need.
TEST_F(BattleField, EnemyAnimationsCarryTheNamedParametersAndEvents) {
    struct Expect {
        const char* controller;
        const char* attackTrigger;
        // Listed in the order in which the clips must carry them.
        std::vector<std::string> events;
    };
    for (const Expect& e :
         {Expect{"EnemyMelee", "MeleeAttack", {"DoDamage"}},
          Expect{"EnemyRanged", "RangeAttack", {"ShowHandheldObject", "ThrowProjectile"}}}) {
        const tw::AnimatorController* c = library.Find(e.controller);
        // Fatal, because the pointer is used right below.
        ASSERT_NE(c, nullptr) << e.controller;
        std::set<std::string> parameters;
        for (const auto& p : c->Parameters()) {
            parameters.insert(p.name);
        }
        for (const char* name : {"FireRate", "IsRunning", "Dance", e.attackTrigger}) {
            EXPECT_EQ(parameters.count(name), 1u) << e.controller << " " << name;
        }
        // A list and not a set, so order and repeats count: the ranged attack must show the object
        // before it throws, and DoDamage may appear just once over all clips.
        std::vector<std::string> events;
        for (const auto& clip : c->Clips()) {
            for (const auto& ev : clip.events) {
                events.push_back(ev.method);
            }
        }
        EXPECT_EQ(events, e.events) << e.controller;
    }
}

} // namespace

namespace {

// A hit that does not kill flashes the body; the spark removes itself.
TEST_F(BattleField, AHitFlashesTheBodyAndItsSparkGoes) {
    // Both kinds go through the same steps: note the colour, hit, look during the flash, then look
    // again once it is over.
    for (const char* kind : {"EnemyBrute", "EnemyBomber"}) {
        tw::GameObject& enemy = Spawn(kind, glm::vec3(-20, 0, 100));
        t.Step(2);
        EnemyBase& e = Must(enemy.GetComponent<EnemyBase>(), kind);
        ASSERT_TRUE(e.m_FlashEffect) << kind;
        const tw::MeshRenderer& body = Must(e.m_FlashEffect->m_Renderer.Get(), "the flashing renderer");
        // Has to be a copy taken before the hit, because body refers to the live renderer whose
        // colour the flash changes.
        const tw::Color before = body.GetColor();
        e.TakeDamage(1.0f, glm::vec3(0, 0, -1));
        t.Step(2);
        // Only red is compared, so the flash colour has to differ from the body's own in that
        // channel.
        EXPECT_NE(body.GetColor().r, before.r) << kind << " flashes";
        t.StepSeconds(1.0);
        // An exact comparison: the flash has to put the original value back and not merely fade
        // close to it.
        EXPECT_EQ(body.GetColor().r, before.r) << kind << " is itself again";
        EXPECT_EQ(battle_test::CountNamed(t.GetScene(), "EnemyHitSpark"), 0) << "the spark is gone";
        // Removed before the next kind is spawned on the same spot.
        t.GetScene().Destroy(enemy);
        t.Step();
    }
}

} // namespace
