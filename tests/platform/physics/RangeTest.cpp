// A character's range volume meets enemies only. While there is no enemy anywhere it can meet nothing, and
// its moves in the broad phase form no pairs; an enemy that turns up, walks in or is walked onto must still
// be met, and left, as with any other trigger.
#include "PhysicsFixture.h"

#include <functional>

namespace tw::test {
namespace {

// The hero's range is a trigger with its own kinematic body, as the game's characters have it. The enemy
// waits, inactive, to be placed and switched on.
constexpr std::string_view HERO_AND_ENEMY = R"({"objects": [
  {"name": "Hero", "layer": "Player",
   "components": [{"type": "CharacterMover", "m_Center": [0, 1, 0]}],
   "children": [{"name": "Range", "layer": "Range", "position": [0, 1, 0],
                 "components": [{"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 2},
                                {"type": "Rigidbody", "m_IsKinematic": true, "m_UseGravity": false},
                                {"type": "Listener"}]}]},
  {"name": "Post", "position": [3, 1, 6], "components": [{"type": "BoxCollider", "m_Size": [0.5, 2, 0.5]}]},
  {"name": "Enemy", "layer": "Enemy", "active": false,
   "components": [{"type": "CharacterMover", "m_Center": [0, 1, 0]}, {"type": "Listener"}]}
]})";

const Lines MET = {"Range.Enter(Enemy)", "Enemy.Enter(Range)"};
const Lines LEFT = {"Range.Exit(Enemy)", "Enemy.Exit(Range)"};

// Far enough for the range to leave its broad phase leaf a few times over, with no enemy about.
void Stroll(PhysicsScene& s, float dx, int steps = 15) {
    for (int i = 0; i < steps; ++i) {
        s.MoveAndStep("/Hero", {dx, 0, 0});
    }
}

void Appear(PhysicsScene& s, glm::vec3 at) {
    GameObject& enemy = s.Object("/Enemy");
    enemy.GetTransform().SetPosition(at);
    enemy.SetActive(true);
}

glm::vec3 HeroAt(PhysicsScene& s) {
    return s.Object("/Hero").GetTransform().Position();
}

struct RangeCase {
    const char* name;
    std::function<void(PhysicsScene&)> run;
    Lines expected;
};

TEST_F(PhysicsTest, ARangeThatMeetsOnlyEnemiesStillMeetsThem) {
    const std::vector<RangeCase> cases = {
        {"an enemy turns up inside a standing range",
         [](PhysicsScene& s) {
             Stroll(s, 0.2f);
             Appear(s, HeroAt(s) + glm::vec3(1.5f, 0, 0));
             s.Step(2);
         },
         MET},
        {"an enemy walks into a standing range, and out again",
         [](PhysicsScene& s) {
             Stroll(s, 0.2f);
             Appear(s, HeroAt(s) + glm::vec3(7, 0, 1.5f));
             s.Step();
             for (int i = 0; i < 60; ++i) {
                 s.MoveAndStep("/Enemy", {-0.25f, 0, 0});
             }
         },
         Join({MET, LEFT})},
        {"a range walks onto a standing enemy, and off it again",
         [](PhysicsScene& s) {
             Stroll(s, 0.2f);
             Appear(s, HeroAt(s) + glm::vec3(8, 0, 1.5f));
             s.Step();
             Stroll(s, 0.2f, 30);
             Stroll(s, 0.2f, 40);
         },
         Join({MET, LEFT})},
        {"the enemy goes (no report) and comes back after the range has walked on alone",
         [](PhysicsScene& s) {
             Stroll(s, 0.2f);
             Appear(s, HeroAt(s) + glm::vec3(1.5f, 0, 0));
             s.Step();
             s.Object("/Enemy").SetActive(false);
             Stroll(s, -0.2f);
             Stroll(s, 0.2f);
             Appear(s, HeroAt(s) + glm::vec3(0, 0, 1.5f));
             s.Step();
         },
         Join({MET, MET})},
        {"a range that walked alone meets an enemy the layers let it meet only later",
         [](PhysicsScene& s) {
             s.world.SetLayersCollide(Layer("Range"), Layer("Enemy"), false);
             Appear(s, {8, 0, 1.5f});
             s.Step();
             Stroll(s, 0.2f);
             s.world.SetLayersCollide(Layer("Range"), Layer("Enemy"), true);
             Stroll(s, 0.2f, 40);
         },
         Join({MET, LEFT})},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsLog().clear();
        PhysicsScene s(HERO_AND_ENEMY);
        for (const std::string& layer : LAYERS) {
            s.world.SetLayersCollide(Layer("Range"), Layer(layer), layer == "Enemy");
        }
        s.Step();
        c.run(s);
        EXPECT_EQ(PhysicsLog(), c.expected);
    }
}

TEST_F(PhysicsTest, QueriesFindARangeThatMeetsNothing) {
    PhysicsScene s(HERO_AND_ENEMY);
    for (const std::string& layer : LAYERS) {
        s.world.SetLayersCollide(Layer("Range"), Layer(layer), false);
    }
    s.Step();
    Stroll(s, 0.2f);
    const glm::vec3 centre = HeroAt(s) + glm::vec3(0, 1, 0);
    std::vector<Collider*> out;
    ASSERT_EQ(s.world.OverlapSphere(centre + glm::vec3(2.5f, 0, 0), 1.0f, Bit("Range"), out), 1);
    EXPECT_EQ(out[0]->GetGameObject().Name(), "Range");
    RaycastHit hit;
    ASSERT_TRUE(s.world.Raycast(centre + glm::vec3(-10, 0, 0), {1, 0, 0}, 20.0f, Bit("Range"), hit));
    EXPECT_EQ(hit.collider->GetGameObject().Name(), "Range");
    EXPECT_NEAR(hit.distance, 8.0f, 1e-3f);
    // The mover still bumps into the post in its way.
    for (int i = 0; i < 40; ++i) {
        s.MoveAndStep("/Hero", {0, 0, 0.2f});
    }
    EXPECT_LT(HeroAt(s).z, 6.0f - 0.25f - 0.49f);
}

} // namespace
} // namespace tw::test
