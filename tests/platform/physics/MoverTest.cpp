/*
 * Drives a CharacterMover through small scenes and checks where it ends up and what it reports
 * touching: floors, walls, edges, steps, slopes, other movers, and no physics world at all. The
 * scene tests build their JSON with GroundScene, push the hero with Walk or Move and read the
 * result back with HeroPosition. Those that need a standing hero first walk one step at zero
 * velocity, whose gravity settles it on the floor. The last two tests set up TestEngine directly,
 * because PhysicsScene ties a world to the engine for its whole life.
 */
#include "PhysicsFixture.h"

#include <cmath>
#include <glm/trigonometric.hpp>
#include <sstream>

namespace tw::test {
namespace {

constexpr float DT = Time::FIXED_DELTA_TIME;
constexpr float SKIN = 0.04f; // the mover's default skin width

// Ground whose top is y = 0 from x, z = -20 to 20, and a character standing at the origin.
std::string GroundScene(const std::string& extra, glm::vec3 hero = {0, SKIN, 0}) {
    // The extra text goes inside the objects array straight after the hero, so each object in it
    // must be preceded by a comma. The default hero starts one skin width above the floor, the
    // height at which the tests expect it to rest.
    std::ostringstream s;
    s << R"({"objects": [
      {"name": "Ground", "layer": "Ground", "position": [0, -0.5, 0],
       "components": [{"type": "BoxCollider", "m_Size": [40, 1, 40]}]},
      {"name": "Hero", "tag": "Player", "layer": "Player", "position": [)"
      << hero.x << ", " << hero.y << ", " << hero.z << R"(],
       "components": [{"type": "CharacterMover", "m_Center": [0, 1, 0]}]})"
      << extra << "]}";
    return s.str();
}

// What the game's army step does: walk at a velocity, fall under gravity while not grounded.
void Walk(PhysicsScene& s, glm::vec3 velocity, int steps) {
    auto& mover = s.Get<CharacterMover>("/Hero");
    for (int i = 0; i < steps; ++i) {
        // A fresh copy each step: gravity is added as a velocity and does not build up, so an
        // airborne hero sinks at a steady 9.81 units per second, about 0.196 per step, instead of
        // speeding up.
        glm::vec3 v = velocity;
        if (!mover.IsGrounded()) {
            v += s.world.Gravity();
        }
        mover.Move(v * DT);
        s.Step();
    }
}

glm::vec3 HeroPosition(PhysicsScene& s) {
    return s.Object("/Hero").GetTransform().Position();
}

TEST_F(PhysicsTest, MoverFallsLandsAndStaysGrounded) {
    PhysicsScene s(GroundScene("", {0, 2, 0}));
    auto& mover = s.Get<CharacterMover>("/Hero");
    // Unlike Walk, this loop lets gravity build up. The speed is raised before each move, so n
    // steps fall 9.81 * 0.02 * 0.02 * n(n+1)/2: 1.95 after 31 steps and 2.07 after 32, which puts
    // the landing near 0.64 s. The limit of 200 ends the loop if the mover never lands.
    glm::vec3 velocity(0.0f);
    int steps = 0;
    while (!mover.IsGrounded() && steps < 200) {
        velocity += s.world.Gravity() * DT;
        mover.Move(velocity * DT);
        s.Step();
        ++steps;
    }
    ASSERT_TRUE(mover.IsGrounded());
    EXPECT_TRUE(mover.LastHit(CharacterMover::Hit::Below));
    // 1.96 of fall at 9.81: 0.63 s.
    EXPECT_NEAR(steps * DT, std::sqrt(2.0f * (2.0f - SKIN) / 9.81f), 0.05f);
    EXPECT_NEAR(HeroPosition(s).y, SKIN, 0.005f);
    // Standing still and walking on flat ground keep it grounded at the same height.
    Walk(s, {0, 0, 0}, 10);
    EXPECT_TRUE(mover.IsGrounded());
    Walk(s, {3, 0, -2}, 20);
    EXPECT_TRUE(mover.IsGrounded());
    EXPECT_NEAR(HeroPosition(s).y, SKIN, 0.005f);
    // 20 steps at 3 and -2 units per second give x = 1.2 and z = -0.8; the tight tolerance shows
    // that floor contact costs no sideways speed.
    EXPECT_NEAR(HeroPosition(s).x, 3 * 20 * DT, 1e-3f);
    EXPECT_NEAR(HeroPosition(s).z, -2 * 20 * DT, 1e-3f);
}

TEST_F(PhysicsTest, MoverSlidesAlongAWall) {
    PhysicsScene s(GroundScene(R"(,
      {"name": "Wall", "position": [3, 2, 0], "components": [{"type": "BoxCollider", "m_Size": [1, 4, 40]}]})"));
    auto& mover = s.Get<CharacterMover>("/Hero");
    Walk(s, {0, 0, 0}, 1);
    ASSERT_TRUE(mover.IsGrounded());
    Walk(s, {5, 0, 5}, 60); // diagonally into the wall at x = 2.5
    const glm::vec3 p = HeroPosition(s);
    // The wall's near face is at 3 - 0.5 = 2.5. Less the hero's radius of 0.5 and the skin, its
    // centre stops at 1.96.
    EXPECT_NEAR(p.x, 2.5f - 0.5f - SKIN, 0.01f);
    // Unhindered, z would reach 5 * 60 * 0.02 = 6. The lower bound allows a loss of 0.3, three
    // steps' worth, and the upper one shows that sliding adds no speed.
    EXPECT_GT(p.z, 5.7f); // the z part of the move goes on along the wall
    EXPECT_LE(p.z, 6.0f + 1e-3f);
    EXPECT_TRUE(mover.IsGrounded());
    EXPECT_TRUE(mover.LastHit(CharacterMover::Hit::Sides));
    EXPECT_NEAR(p.y, SKIN, 0.005f);
}

TEST_F(PhysicsTest, MoverWalksOffAnEdgeAndFalls) {
    PhysicsScene s(GroundScene("", {19, SKIN, 0}));
    auto& mover = s.Get<CharacterMover>("/Hero");
    Walk(s, {0, 0, 0}, 1);
    ASSERT_TRUE(mover.IsGrounded());
    bool left = false;
    // Each step covers 0.1, so the edge at x = 20 is ten steps away. The loop stops at the first
    // step that leaves the hero ungrounded.
    for (int i = 0; i < 60 && !left; ++i) {
        Walk(s, {5, 0, 0}, 1);
        left = !mover.IsGrounded();
    }
    ASSERT_TRUE(left);
    EXPECT_GT(HeroPosition(s).x, 20.0f); // past the edge
    // 30 airborne steps of about 0.196 drop it some 5.9 units, well past the 1 asked for below.
    Walk(s, {0, 0, 0}, 30);
    EXPECT_FALSE(mover.IsGrounded());
    EXPECT_LT(HeroPosition(s).y, -1.0f);
}

TEST_F(PhysicsTest, MoverClimbsStepsAndGentleSlopesButNotWallsOrSteepSlopes) {
    // A ramp whose top face starts at x = 2 on the ground and rises at the given angle towards +x.
    auto ramp = [](float degrees) {
        // The box is 10 long and 1 thick. From this centre, 0.5 out to the top face and 4 back
        // down the slope lands on (2, 0), which leaves the last unit of the low end buried, so the
        // ramp has no lip to climb. At 20 degrees the centre is about (5.93, 0.90).
        const float a = glm::radians(degrees);
        const glm::vec3 c(2.0f + 4.0f * std::cos(a) + 0.5f * std::sin(a),
                          4.0f * std::sin(a) - 0.5f * std::cos(a), 0);
        std::ostringstream o;
        o << R"(, {"name": "Obstacle", "position": [)" << c.x << ", " << c.y << R"(, 0], "rotation": [0, 0, )"
          << degrees << R"(], "components": [{"type": "BoxCollider", "m_Size": [10, 1, 4]}]})";
        return o.str();
    };
    struct Case {
        const char* name;
        std::string obstacle;
        bool passes;     // gets beyond x = 3
        float minHeight; // ends at least this high
    };
    // Both boxes span x = 2 to 6, so their front faces stand where the ramps begin. The low one's
    // top is at 0.2, so a hero on it rests at 0.24 and the case asks for 0.01 less.
    const std::vector<Case> cases = {
        {"a step lower than the step offset",
         R"(, {"name": "Obstacle", "position": [4, 0.1, 0], "components": [{"type": "BoxCollider", "m_Size": [4, 0.2, 4]}]})",
         true, 0.2f + SKIN - 0.01f},
        {"a box higher than the step offset",
         R"(, {"name": "Obstacle", "position": [4, 0.5, 0], "components": [{"type": "BoxCollider", "m_Size": [4, 1, 4]}]})",
         false, 0.0f},
        {"a 20 degree slope", ramp(20.0f), true, 0.5f},
        {"a 60 degree slope", ramp(60.0f), false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsScene s(GroundScene(c.obstacle));
        auto& mover = s.Get<CharacterMover>("/Hero");
        Walk(s, {0, 0, 0}, 1);
        ASSERT_TRUE(mover.IsGrounded());
        Walk(s, {4, 0, 0}, 50); // 4 units towards +x
        const glm::vec3 p = HeroPosition(s);
        if (c.passes) {
            EXPECT_GT(p.x, 3.0f);
            EXPECT_GT(p.y, c.minHeight);
            EXPECT_TRUE(mover.IsGrounded());
        } else {
            // With its radius of 0.5 a blocked hero stops short of a box face at x = 2. The looser
            // bounds leave room for a nudge up the foot of the steep ramp but rule out climbing
            // it.
            EXPECT_LT(p.x, 2.2f);
            EXPECT_LT(p.y, 0.3f);
        }
    }
}

TEST_F(PhysicsTest, MoverIgnoresTriggersAndIgnoredLayersButMeetsOtherMovers) {
    PhysicsScene s(GroundScene(R"(,
      {"name": "Zone", "position": [2, 1, 0], "components": [{"type": "BoxCollider", "m_IsTrigger": true, "m_Size": [1, 2, 4]}]},
      {"name": "Ghost", "layer": "Enemy", "position": [4, 1, 0], "components": [{"type": "BoxCollider", "m_Size": [1, 2, 4]}]},
      {"name": "Other", "layer": "Player", "position": [8, 0.04, 0], "components": [{"type": "CharacterMover", "m_Center": [0, 1, 0]}]})"));
    // The ghost is solid and fills x = 3.5 to 4.5 across the path, so the hero gets past it only
    // because this pair is switched off. The other mover shares the hero's layer and still blocks.
    s.world.SetLayersCollide(Layer("Player"), Layer("Enemy"), false);
    auto& mover = s.Get<CharacterMover>("/Hero");
    Walk(s, {0, 0, 0}, 1);
    Walk(s, {5, 0, 0}, 80); // 8 units: through the zone and the ghost, up to the other character
    // Two radii of 0.5 and one skin keep the centres apart: the hero stops at 6.96, though the
    // walk alone would cover 8.
    EXPECT_NEAR(HeroPosition(s).x, 8.0f - 1.0f - SKIN, 0.01f);
    EXPECT_TRUE(mover.LastHit(CharacterMover::Hit::Sides));
    EXPECT_NEAR(s.Object("/Other").GetTransform().Position().x, 8.0f, 1e-5f); // movers do not push
}

TEST_F(PhysicsTest, MoverWithoutAWorldJustMoves) {
    // With no PhysicsWorld added, Move shifts the transform by just the given amount, so the
    // position can be compared exactly, and the downward part does not ground the mover.
    TestEngine t;
    t.Content().AddSceneText(
        R"({"objects": [{"name": "Hero", "components": [{"type": "CharacterMover"}, {"type": "BoxCollider"}]}]})",
        "fixture");
    t.Start();
    auto* mover = t.GetScene().Find("/Hero")->GetComponent<CharacterMover>();
    mover->Move({1, -2, 3});
    EXPECT_EQ(t.GetScene().Find("/Hero")->GetTransform().Position(), glm::vec3(1, -2, 3));
    EXPECT_FALSE(mover->IsGrounded());
    EXPECT_FALSE(mover->IsInWorld());
}

TEST_F(PhysicsTest, WorldMayGoBeforeTheEngine) {
    // Held by pointer so that it can be destroyed while the engine and its components live on, the
    // reverse of the order PhysicsScene keeps.
    auto world = std::make_unique<PhysicsWorld>();
    TestEngine t;
    t.Content().AddSceneText(R"({"objects": [
      {"name": "A", "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}, {"type": "CharacterMover"}]}]})",
                             "fixture");
    t.Create();
    t.GetEngine().AddSystem(*world);
    t.Start();
    t.Step(3, DT);
    // The box and the mover count as one collider each; the Rigidbody adds none.
    EXPECT_EQ(world->ColliderCount(), 2u);
    EXPECT_TRUE(t.GetScene().Find("/A")->GetComponent<Rigidbody>()->IsInWorld());
    // Taken out before it is destroyed, so that the engine does not go on stepping a dead system.
    t.GetEngine().RemoveSystem(*world);
    world.reset(); // the components carry on without physics
    EXPECT_FALSE(t.GetScene().Find("/A")->GetComponent<Rigidbody>()->IsInWorld());
    // Stepping and then destroying the object exercises the components' updates and teardown with
    // no world left to leave.
    t.Step(3, DT);
    t.GetScene().Destroy(*t.GetScene().Find("/A"));
    t.Step(1, DT);
}

} // namespace
} // namespace tw::test
