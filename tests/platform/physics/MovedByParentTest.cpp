// Colliders whose objects never move themselves but are carried by a parent (a character's range volume, a
// crop on its plot) are placed where the parent's move puts them: the physics step sees that a transform
// above them changed, and their triggers report as if they had moved on their own.
#include "PhysicsFixture.h"
#include "support/CaseName.h"

#include <functional>

namespace tw::test {
namespace {

struct CarryCase {
    std::string label;
    std::string carried;                                          // the components of /Carrier/Arm/Range
    std::function<void(Transform& carrier, Transform& arm)> move; // one step's move of the ancestors
    int steps;                                                    // how many steps it makes
    Lines heard;                                                  // by the zone
};

class CarriedCollider : public PhysicsTest, public ::testing::WithParamInterface<CarryCase> {};

TEST_P(CarriedCollider, ReportsItsTriggersWhereverItsParentTakesIt) {
    const CarryCase& c = GetParam();
    PhysicsScene s(R"({"objects": [
      {"name": "Zone", "position": [10, 0, 0],
       "components": [{"type": "BoxCollider", "m_IsTrigger": true, "m_Size": [2, 2, 2]}, {"type": "Listener"}]},
      {"name": "Carrier", "children": [{"name": "Arm", "children": [
        {"name": "Range", "components": [)" +
                   c.carried + R"(]}]}]}]})");
    s.Step();
    ASSERT_TRUE(PhysicsLog().empty());
    Transform& carrier = s.Object("/Carrier").GetTransform();
    Transform& arm = s.Object("/Carrier/Arm").GetTransform();
    for (int i = 0; i < c.steps; ++i) {
        c.move(carrier, arm);
        s.Step();
    }
    EXPECT_EQ(PhysicsLog(), c.heard);
}

const std::string TRIGGER = R"({"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 0.5})";
const std::string SOLID = R"({"type": "SphereCollider", "m_Radius": 0.5})";
const std::string KINEMATIC_BODY = R"({"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 0.5},
    {"type": "Rigidbody", "m_IsKinematic": true, "m_UseGravity": false})";
const Lines ENTERED = {"Zone.Enter(Range)"};
const Lines ENTERED_AND_LEFT = {"Zone.Enter(Range)", "Zone.Exit(Range)"};

auto Walk(float perStep) {
    return [perStep](Transform& carrier, Transform&) { carrier.Translate({perStep, 0, 0}); };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CarriedCollider,
    ::testing::Values(
        CarryCase{"trigger walked in by its grandparent", TRIGGER, Walk(0.12f), 80, ENTERED},
        CarryCase{"solid walked in by its grandparent", SOLID, Walk(0.12f), 80, ENTERED},
        CarryCase{"kinematic body walked in by its grandparent", KINEMATIC_BODY, Walk(0.12f), 80, ENTERED},
        CarryCase{"trigger walked through and out", TRIGGER, Walk(0.12f), 120, ENTERED_AND_LEFT},
        CarryCase{"kinematic body walked through and out", KINEMATIC_BODY, Walk(0.12f), 120,
                  ENTERED_AND_LEFT},
        CarryCase{"trigger teleported in", TRIGGER,
                  [](Transform& carrier, Transform&) {
                      carrier.SetPosition({10, 0, 0});
                  },
                  1, ENTERED},
        // Placed out of the zone first; then only the grandparent turns, swinging the arm's end into it.
        CarryCase{"trigger swung in by its grandparent's turn", TRIGGER,
                  [step = 0](Transform& carrier, Transform& arm) mutable {
                      if (step++ == 0) {
                          carrier.SetPosition({10, 0, -5});
                          arm.SetLocalPosition({5, 0, 0});
                      } else {
                          carrier.SetEulerAngles({0, -90, 0});
                      }
                  },
                  2, ENTERED},
        CarryCase{"trigger taken away by a move of the parent only",
                  TRIGGER,
                  [](Transform& carrier, Transform& arm) {
                      carrier.SetPosition({10, 0, 0});
                      arm.SetLocalPosition({0, 0, 5});
                  },
                  1,
                  {}}),
    [](const auto& test) { return CaseName(test.param.label); });

// Under a parent that moves, turns and scales nothing, the sync takes the volume's centre in fewer steps: it
// must still be, to the bit, where the carrier's transform puts the collider's centre, zeros of either sign
// included; and where the parent does move, turn or scale (a -0 in its position is enough), the full walk.
TEST_F(PhysicsTest, ACarriedVolumeStandsToTheBitWhereItsTransformPutsItsCentre) {
    PhysicsScene s(R"({"objects": [
      {"name": "Carrier", "children": [{"name": "Range", "components": [
        {"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 0.5, "m_Center": [0, 0, 0]}]}]}]})");
    Transform& carrier = s.Object("/Carrier").GetTransform();
    Transform& range = s.Object("/Carrier/Range").GetTransform();
    auto& collider = s.Get<SphereCollider>("/Carrier/Range");
    const float z = 0.0f;
    const glm::vec3 carriers[] = {{z, z, z}, {-z, z, z}, {1, 2, 3}};
    const glm::vec3 places[] = {{z, z, z}, {-z, -z, -z}, {1.25f, -z, 3}, {-1e-30f, 5, -z}, {7, 0.5f, -2}};
    const glm::vec3 centers[] = {{z, z, z}, {-z, 0.5f, -z}};
    const glm::quat turns[] = {{1, z, z, z}, {-z, z, 1, z}, {0.70710677f, -z, -0.70710677f, -z}};
    for (const glm::vec3& at : carriers) {
        carrier.SetLocalPosition(at);
        for (const glm::vec3& place : places) {
            for (const glm::vec3& center : centers) {
                for (const glm::quat& turn : turns) {
                    range.SetLocalPosition(place);
                    range.SetLocalRotation(turn);
                    collider.m_Center = center;
                    s.Step();
                    const glm::vec3 expected = range.TransformPoint(center);
                    const glm::vec3 got = collider.WorldCenter();
                    EXPECT_EQ(BitsOf(got), BitsOf(expected))
                        << at.x << " / " << place.x << " " << place.y << " " << place.z << " / " << center.y
                        << " / " << turn.w;
                }
            }
        }
    }
}

} // namespace
} // namespace tw::test
