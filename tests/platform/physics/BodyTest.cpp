#include "PhysicsFixture.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

namespace tw::test {
namespace {

constexpr float DT = Time::FIXED_DELTA_TIME;

constexpr std::string_view BALL = R"({"objects": [
  {"name": "Ball", "position": [0, 10, 0],
   "components": [{"type": "Rigidbody", "m_Mass": 2, "m_AngularDrag": 0},
                  {"type": "SphereCollider", "m_Radius": 0.25}]}]})";

TEST_F(PhysicsTest, ImpulseAndGravityFollowTheClosedForm) {
    struct Case {
        const char* name;
        float mass;
        glm::vec3 impulse;
        glm::vec3 gravity;
        bool useGravity;
    };
    const std::vector<Case> cases = {
        {"thrown up and sideways", 2.0f, {4, 6, 0}, {0, -9.81f, 0}, true},
        {"light, under stronger gravity", 0.5f, {0, 1, -1}, {0, -20, 0}, true},
        {"sideways gravity", 1.0f, {0, 0, 0}, {3, 0, 0}, true},
        {"without gravity it keeps its velocity", 1.0f, {1, 2, 3}, {0, -9.81f, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsScene s(BALL);
        auto& body = s.Get<Rigidbody>("/Ball");
        body.SetMass(c.mass);
        body.SetUseGravity(c.useGravity);
        s.world.SetGravity(c.gravity);
        body.AddImpulse(c.impulse);
        const glm::vec3 v0 = c.impulse / c.mass;
        EXPECT_LT(glm::length(body.Velocity() - v0), 1e-5f);
        const glm::vec3 p0 = s.Object("/Ball").GetTransform().Position();
        const int n = 50;
        s.Step(n);
        const float t = n * DT;
        const glm::vec3 g = c.useGravity ? c.gravity : glm::vec3(0.0f);
        // Closed form, and the semi-implicit Euler steps Bullet takes (velocity first, then position).
        const glm::vec3 closed = p0 + v0 * t + 0.5f * g * t * t;
        const glm::vec3 stepped = p0 + v0 * t + g * (DT * DT * n * (n + 1) / 2.0f);
        const glm::vec3 p = s.Object("/Ball").GetTransform().Position();
        EXPECT_LT(glm::length(p - stepped), 1e-3f);
        EXPECT_LT(glm::length(p - closed), 0.5f * glm::length(g) * DT * t + 1e-3f);
        EXPECT_LT(glm::length(body.Velocity() - (v0 + g * t)), 1e-3f);
    }
}

TEST_F(PhysicsTest, AngularVelocityTurnsTheObject) {
    PhysicsScene s(R"({"objects": [
      {"name": "Spinner", "components": [{"type": "Rigidbody", "m_UseGravity": false, "m_AngularDrag": 0},
                                         {"type": "BoxCollider", "m_Size": [1, 1, 1]}]}]})");
    auto& body = s.Get<Rigidbody>("/Spinner");
    body.SetAngularVelocity({0, glm::pi<float>(), 0});
    EXPECT_LT(glm::length(body.AngularVelocity() - glm::vec3(0, glm::pi<float>(), 0)), 1e-5f);
    s.Step(25); // half a turn per second for half a second: yaw 90
    EXPECT_NEAR(YawDegrees(s.Object("/Spinner").GetTransform().Rotation()), 90.0f, 0.2f);
    EXPECT_LT(glm::length(s.Object("/Spinner").GetTransform().Position()), 1e-4f);
    body.SetVelocity({1, 0, 0});
    s.Step(50);
    EXPECT_NEAR(s.Object("/Spinner").GetTransform().Position().x, 1.0f, 1e-3f);
}

TEST_F(PhysicsTest, ForceActsForOneStepAndDragTakesItsShare) {
    PhysicsScene s(R"({"objects": [
      {"name": "Puck", "components": [{"type": "Rigidbody", "m_Mass": 2, "m_UseGravity": false},
                                      {"type": "SphereCollider"}]},
      {"name": "Slow", "position": [0, 0, 10],
       "components": [{"type": "Rigidbody", "m_UseGravity": false, "m_Drag": 0.5}, {"type": "SphereCollider"}]}
    ]})");
    auto& puck = s.Get<Rigidbody>("/Puck");
    puck.AddForce({4, 0, 0}); // 2 units/s² for one step
    s.Step();
    EXPECT_NEAR(puck.Velocity().x, 4.0f / 2.0f * DT, 1e-5f);
    s.Step(10);
    EXPECT_NEAR(puck.Velocity().x, 4.0f / 2.0f * DT, 1e-5f); // the force was for that step only
    auto& slow = s.Get<Rigidbody>("/Slow");
    slow.SetVelocity({0, 0, 4});
    s.Step(50); // a second at a drag of 0.5: half the velocity is left
    EXPECT_NEAR(slow.Velocity().z, 2.0f, 0.01f);
}

TEST_F(PhysicsTest, KinematicSwitchAndMovePosition) {
    PhysicsScene s(BALL);
    auto& body = s.Get<Rigidbody>("/Ball");
    Transform& t = s.Object("/Ball").GetTransform();
    s.Step(10);
    EXPECT_LT(t.Position().y, 10.0f);
    body.SetKinematic(true);
    EXPECT_TRUE(body.IsKinematic());
    const glm::vec3 held = t.Position();
    s.Step(10);
    EXPECT_EQ(t.Position(), held);
    body.AddImpulse({0, 100, 0}); // nothing for a kinematic body
    body.MovePosition({5, 5, 5});
    s.Step();
    EXPECT_EQ(t.Position(), glm::vec3(5, 5, 5));
    body.SetKinematic(false); // dynamic again, from rest
    EXPECT_LT(glm::length(body.Velocity()), 1e-6f);
    s.Step();
    EXPECT_NEAR(body.Velocity().y, -9.81f * DT, 1e-4f);
    // Moving a dynamic body's object teleports it and keeps its velocity.
    t.SetPosition({0, 20, 0});
    s.Step();
    EXPECT_NEAR(t.Position().y, 20.0f - 2.0f * 9.81f * DT * DT, 1e-4f);
}

// A kinematic body without parts reports the velocity Bullet gives one with a part, moved the same way:
// from the change of pose over the last step, zero (or near it) when it stood still, read at any moment or
// not at all for a while, across a step of no time, and kept when it leaves the world.
TEST_F(PhysicsTest, KinematicBodyWithoutPartsReportsTheVelocityOfOneWithAPart) {
    PhysicsScene s(R"({"objects": [
      {"name": "Bare", "position": [1, 2, 3], "components": [{"type": "Rigidbody", "m_IsKinematic": true}]},
      {"name": "Solid", "position": [1, 2, 3],
       "components": [{"type": "Rigidbody", "m_IsKinematic": true}, {"type": "SphereCollider", "m_Radius": 0.5}]}
    ]})");
    auto& bare = s.Get<Rigidbody>("/Bare");
    auto& solid = s.Get<Rigidbody>("/Solid");
    ASSERT_TRUE(bare.Colliders().empty());
    ASSERT_EQ(solid.Colliders().size(), 1u);
    auto same = [&](int step) {
        SCOPED_TRACE("step " + std::to_string(step));
        EXPECT_EQ(bare.Velocity(), solid.Velocity());
        EXPECT_EQ(bare.AngularVelocity(), solid.AngularVelocity());
    };
    int moving = 0;
    for (int step = 0; step <= 120; ++step) {
        // Walks, stands, walks turning, turns on the spot, stands, then moves every other step.
        const bool walks = step < 20 || (step >= 30 && step < 50) || (step >= 80 && step % 2 == 0);
        const bool turns = step >= 30 && step < 60;
        for (const char* name : {"/Bare", "/Solid"}) {
            Transform& t = s.Object(name).GetTransform();
            if (walks) {
                t.SetPosition(t.Position() + glm::vec3(0.05f, 0.0f, 0.02f));
            }
            if (turns) {
                t.SetRotation(glm::angleAxis(glm::radians(3.0f), glm::vec3(0, 1, 0)) * t.Rotation());
            }
        }
        moving += walks ? 1 : 0;
        if (step == 84) {
            s.world.PhysicsStep(0.0f); // no time: velocities stay as the last step left them
            same(step);
        }
        s.Step();
        if (step < 35 || step % 7 == 0 || step == 85) {
            same(step);
        }
    }
    EXPECT_GT(moving, 50);
    EXPECT_GT(glm::length(solid.Velocity()), 1.0f); // the last step moved
    bare.SetEnabled(false);
    solid.SetEnabled(false);
    EXPECT_EQ(bare.Velocity(), solid.Velocity());
    EXPECT_GT(glm::length(bare.Velocity()), 1.0f);
}

TEST_F(PhysicsTest, ContactBeginsOnLandingAndEndsOnce) {
    PhysicsScene s(R"({"objects": [
      {"name": "Ground", "layer": "Ground", "position": [0, -0.5, 0],
       "components": [{"type": "BoxCollider", "m_Size": [20, 1, 20]}, {"type": "Listener"}]},
      {"name": "Crate", "layer": "Pickup", "position": [0, 2, 0],
       "components": [{"type": "Rigidbody"}, {"type": "BoxCollider", "m_Size": [1, 1, 1]}, {"type": "Listener"}]}
    ]})");
    const Listener& crate = s.Get<Listener>("/Crate");
    const Listener& ground = s.Get<Listener>("/Ground");
    int steps = 0;
    while (crate.Count("Hit") == 0 && steps < 100) {
        s.Step();
        ++steps;
    }
    ASSERT_EQ(crate.Count("Hit"), 1);
    // 1.5 of fall: 0.55 s.
    EXPECT_NEAR(steps * DT, std::sqrt(2.0f * 1.5f / 9.81f), 0.05f);
    const Collision& hit = crate.heard[0].collision;
    EXPECT_EQ(hit.gameObject, &s.Object("/Ground"));
    EXPECT_EQ(hit.gameObject->Layer(), Layer("Ground"));
    EXPECT_EQ(hit.collider, &s.Get<BoxCollider>("/Ground"));
    EXPECT_EQ(hit.thisCollider, &s.Get<BoxCollider>("/Crate"));
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_NEAR(hit.point.y, 0.0f, 0.05f);
    EXPECT_GT(hit.normal.y, 0.99f);                  // from the ground up towards the crate
    EXPECT_NEAR(hit.relativeVelocity.y, 5.4f, 0.3f); // the ground seen from the falling crate
    ASSERT_EQ(ground.Count("Hit"), 1);
    const Collision& seen = ground.heard[0].collision;
    EXPECT_EQ(seen.gameObject, &s.Object("/Crate"));
    EXPECT_EQ(seen.rigidbody, &s.Get<Rigidbody>("/Crate"));
    EXPECT_LT(seen.normal.y, -0.99f);
    EXPECT_NEAR(seen.relativeVelocity.y, -5.4f, 0.3f);
    // Resting: the contact goes on without new reports, also once the crate sleeps.
    s.Step(150);
    EXPECT_EQ(crate.Count("Hit"), 1);
    EXPECT_EQ(crate.Count("Unhit"), 0);
    EXPECT_NEAR(s.Object("/Crate").GetTransform().Position().y, 0.5f, 0.02f);
    EXPECT_TRUE(s.Get<Rigidbody>("/Crate").IsSleeping());
    // Lifted away as a kinematic body: the contact ends, once, on both sides.
    s.Get<Rigidbody>("/Crate").SetKinematic(true);
    s.Get<Rigidbody>("/Crate").MovePosition({0, 3, 0});
    s.Step(5);
    EXPECT_EQ(crate.Count("Unhit"), 1);
    EXPECT_EQ(ground.Count("Unhit"), 1);
    EXPECT_EQ(crate.Count("Hit"), 1);
}

// The recruit of the game: lands on the "Ground" layer, turns kinematic, swaps its solid collider for a
// trigger, and is then collected by a character walking into it.
class Recruit : public Component {
public:
    Ref<BoxCollider> m_Collider;
    Ref<SphereCollider> m_Trigger;
    bool landed = false;
    bool collected = false;
    int contactsEnded = 0;
    static void Reflect(TypeBuilder<Recruit>& t) {
        t.Field("m_Collider", &Recruit::m_Collider);
        t.Field("m_Trigger", &Recruit::m_Trigger);
    }
    void Start() override { m_Trigger->SetEnabled(false); }
    void OnCollisionEnter(const Collision& c) override {
        if (c.gameObject->Layer() != Layer("Ground")) {
            return;
        }
        landed = true;
        GetGameObject().GetComponent<Rigidbody>()->SetKinematic(true);
        m_Collider->SetEnabled(false);
        m_Trigger->SetEnabled(true);
    }
    void OnCollisionExit(const Collision&) override { ++contactsEnded; }
    void OnTriggerEnter(Collider& other) override {
        collected = collected || other.GetGameObject().CompareTag("Player");
    }
};

TEST_F(PhysicsTest, RecruitLandsTurnsKinematicAndIsCollected) {
    TypeRegistry::Global().Register<Recruit>("Recruit");
    PhysicsScene s(R"({"objects": [
      {"name": "Ground", "layer": "Ground", "position": [0, -0.5, 0],
       "components": [{"type": "BoxCollider", "m_Size": [20, 1, 20]}]},
      {"name": "Recruit", "layer": "Pickup", "position": [0, 3, 0],
       "components": [{"type": "Rigidbody"}, {"type": "BoxCollider", "m_Size": [0.5, 1, 0.5], "m_Center": [0, 0.5, 0]},
                      {"type": "Recruit", "m_Collider": "/Recruit", "m_Trigger": "/Recruit/Trigger"}],
       "children": [{"name": "Trigger", "position": [0, 0.5, 0],
                     "components": [{"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 0.7}]}]},
      {"name": "Hero", "tag": "Player", "layer": "Player", "position": [-5, 0.04, 0],
       "components": [{"type": "CharacterMover", "m_Center": [0, 1, 0]}]}
    ]})");
    const Recruit& recruit = s.Get<Recruit>("/Recruit");
    s.Step(80);
    ASSERT_TRUE(recruit.landed);
    EXPECT_TRUE(s.Get<Rigidbody>("/Recruit").IsKinematic());
    EXPECT_FALSE(s.Get<BoxCollider>("/Recruit").IsInWorld());
    EXPECT_TRUE(s.Get<SphereCollider>("/Recruit/Trigger").IsInWorld());
    EXPECT_NEAR(s.Object("/Recruit").GetTransform().Position().y, 0.0f, 0.2f); // stopped where it touched
    EXPECT_EQ(recruit.contactsEnded, 0); // its solid collider left the world: no report
    const float y = s.Object("/Recruit").GetTransform().Position().y;
    s.Step(20);
    EXPECT_EQ(s.Object("/Recruit").GetTransform().Position().y, y);
    EXPECT_FALSE(recruit.collected);
    for (int i = 0; i < 20 && !recruit.collected; ++i) {
        s.MoveAndStep("/Hero", {0.25f, 0, 0});
    }
    EXPECT_TRUE(recruit.collected);
    EXPECT_LT(s.Object("/Hero").GetTransform().Position().x, -0.5f); // collected before the hero reached it
}

TEST_F(PhysicsTest, BodyLifecycleInAnyComponentOrder) {
    PhysicsScene s(R"({"objects": [
      {"name": "Ground", "layer": "Ground", "position": [0, -0.5, 0],
       "components": [{"type": "BoxCollider", "m_Size": [20, 1, 20]}, {"type": "Listener"}]},
      {"name": "ColliderFirst", "position": [-3, 2, 0],
       "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"}, {"type": "Listener"}]},
      {"name": "BodyFirst", "position": [3, 2, 0],
       "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}, {"type": "Listener"}]}
    ]})");
    auto& first = s.Get<Rigidbody>("/ColliderFirst");
    EXPECT_EQ(first.Colliders().size(), 1u);
    EXPECT_EQ(s.Get<BoxCollider>("/ColliderFirst").AttachedRigidbody(), &first);
    EXPECT_EQ(s.Get<Rigidbody>("/BodyFirst").Colliders().size(), 1u);
    s.Step(100);
    EXPECT_NEAR(s.Object("/ColliderFirst").GetTransform().Position().y, 0.5f, 0.02f);
    EXPECT_NEAR(s.Object("/BodyFirst").GetTransform().Position().y, 0.5f, 0.02f);
    EXPECT_EQ(s.Get<Listener>("/ColliderFirst").Count("Hit"), 1);
    // Without its Rigidbody the collider stays where it is, static: no fall, and the contact ends (the
    // collider itself never left the world).
    first.SetEnabled(false);
    EXPECT_EQ(s.Get<BoxCollider>("/ColliderFirst").AttachedRigidbody(), nullptr);
    s.Object("/ColliderFirst").GetTransform().SetPosition({-3, 5, 0});
    s.Step(20);
    EXPECT_EQ(s.Object("/ColliderFirst").GetTransform().Position().y, 5.0f);
    EXPECT_EQ(s.Get<Listener>("/ColliderFirst").Count("Unhit"), 1);
    first.SetEnabled(true); // a body again: it falls from rest
    s.Step();
    EXPECT_LT(s.Object("/ColliderFirst").GetTransform().Position().y, 5.0f);
    // A body destroyed while resting on the ground: the ground hears no ended contact.
    s.GetScene().Destroy(s.Object("/BodyFirst"));
    s.Step(5);
    EXPECT_EQ(s.Get<Listener>("/Ground").Count("Unhit"), 1); // only the first one's
    EXPECT_EQ(s.world.BodyCount(), 1u);
}

TEST_F(PhysicsTest, BodyCentreOfMassAndChildColliders) {
    PhysicsScene s(R"({"objects": [
      {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "m_Size": [20, 1, 20]}]},
      {"name": "Dumbbell", "position": [0, 1, 0],
       "components": [{"type": "Rigidbody"}],
       "children": [
         {"name": "Left", "position": [-1, 0, 0], "components": [{"type": "SphereCollider", "m_Radius": 0.3}]},
         {"name": "Right", "position": [1, 0, 0], "components": [{"type": "SphereCollider", "m_Radius": 0.3}]}]}
    ]})");
    s.Step(100);
    // Symmetric: it lands level on both spheres and does not turn.
    const Transform& t = s.Object("/Dumbbell").GetTransform();
    EXPECT_NEAR(t.Position().y, 0.3f, 0.02f);
    EXPECT_NEAR(t.Position().x, 0.0f, 1e-3f);
    EXPECT_NEAR(std::abs(glm::dot(t.Rotation(), glm::quat(1, 0, 0, 0))), 1.0f, 1e-4f);
    EXPECT_NEAR(s.Object("/Dumbbell/Left").GetTransform().Position().y, 0.3f, 0.02f);
}

} // namespace
} // namespace tw::test
