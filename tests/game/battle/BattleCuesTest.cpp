#include "game/army/ArmyFixture.h"
#include "game/army/PlayerController.h"
#include "game/battle/EnemyBase.h"
#include "game/battle/WaveFixture.h"
#include "game/core/GameManager.h"
#include "game/farming/PlayerPickupObject.h"
#include "game/presentation/EnemyPointer.h"
#include "game/presentation/FloatingIndicator.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/graphics/GraphicsComponents.h"
#include "support/ShippedGame.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <optional>

namespace {

using battle_test::Must;

// The game's own content: what tells a player in a battle where to go.
class BattleCues : public tw::test::ShippedGameTest {
protected:
    void SetUp() override {
        Boot(tw::test::ShippedSystems::PhysicsAndAnimation);
        t.Step(2);
    }
};

// A recruit leaves the cannon pitched along the barrel and lies flat while it flies. Once it has landed it
// stands up straight, a golden ring turns round its feet and a marker bobs over its head; nothing of that
// shows in flight.
TEST_F(BattleCues, ALandedRecruitStandsUpInItsRingUnderItsMarker) {
    const glm::quat pitched = glm::angleAxis(glm::radians(-35.0f), glm::vec3(1, 0, 0));
    tw::GameObject& recruit = t.GetScene().Instantiate(
        Must(t.Content().FindTemplate("PlayerPickup"), "a recruit"), glm::vec3(-10, 3, 90), pitched);
    const tw::Transform& beacon = Must(recruit.GetTransform().Find("Beacon"), "its beacon");
    const tw::Transform& marker = Must(recruit.GetTransform().Find("Beacon/Marker"), "its marker");
    t.Step(2);
    EXPECT_FALSE(beacon.GetGameObject().ActiveInHierarchy()) << "nothing shows in flight";
    const PlayerPickupObject& pickup = Must(recruit.GetComponent<PlayerPickupObject>(), "the pickup");
    for (int i = 0; i < 300 && !pickup.m_HasHitGround; ++i) {
        t.Step();
    }
    ASSERT_TRUE(pickup.m_HasHitGround);
    t.Step(2);
    EXPECT_TRUE(beacon.GetGameObject().ActiveInHierarchy());
    EXPECT_GT(glm::dot(recruit.GetTransform().Up(), glm::vec3(0, 1, 0)), 0.999f) << "stands up straight";
    EXPECT_NEAR(beacon.Position().y, recruit.GetTransform().Position().y, 0.01f)
        << "the ring lies at its feet";
    float lowest = 1.0e9f;
    float highest = -1.0e9f;
    for (int i = 0; i < 60; ++i) {
        t.Step();
        EXPECT_GT(glm::dot(beacon.Up(), glm::vec3(0, 1, 0)), 0.999f) << "the ring stays level";
        const float above = marker.Position().y - recruit.GetTransform().Position().y;
        lowest = std::min(lowest, above);
        highest = std::max(highest, above);
    }
    EXPECT_GT(lowest, 1.6f) << "the marker floats over the head";
    EXPECT_GT(highest - lowest, 0.1f) << "and bobs";
}

// In a battle, with no enemy in view, the red arrow at the screen's border points toward the nearest
// enemy; it goes as soon as one comes into view, when the last one falls, and outside a battle.
TEST_F(BattleCues, ThePointerShowsTheWayToTheNearestEnemyWhileNoneIsInView) {
    const EnemyPointer& pointer = Must(t.GetScene().FindObjectOfType<EnemyPointer>(), "the enemy pointer");
    const FloatingIndicator& arrow = Must(pointer.Pointer(), "its arrow");
    tw::GameObject& brute = t.GetScene().Instantiate(Must(t.Content().FindTemplate("EnemyBrute"), "a brute"),
                                                     glm::vec3(-20, 0, 110), glm::quat(1, 0, 0, 0));
    EnemyBase& enemy = Must(brute.GetComponent<EnemyBase>(), "the brute");
    enemy.m_MovementSpeed = 0.0f;
    t.Step(3);
    EXPECT_FALSE(pointer.IsPointing()) << "not while gathering";

    GameManager::instance->m_CurrentGameState = GameState::Battle;
    t.StepSeconds(1.0);
    ASSERT_TRUE(pointer.IsPointing()) << "the brute is far beyond the screen's top";
    EXPECT_EQ(arrow.m_Target.Get(), &brute);
    const glm::vec2 screen = arrow.ScreenSize();
    const glm::vec3 at = arrow.GetPosition();
    EXPECT_NEAR(at.y, screen.y - arrow.m_BorderSize, 1.0f) << "pinned to the top border, towards the field";
    EXPECT_GE(at.x, arrow.m_BorderSize);
    EXPECT_LE(at.x, screen.x - arrow.m_BorderSize);

    // A nearer enemy, also out of view, takes the arrow.
    tw::GameObject& bomber =
        t.GetScene().Instantiate(Must(t.Content().FindTemplate("EnemyBomber"), "a bomber"),
                                 glm::vec3(20, 0, 30), glm::quat(1, 0, 0, 0));
    Must(bomber.GetComponent<EnemyBase>(), "the bomber").m_MovementSpeed = 0.0f;
    t.StepSeconds(1.0);
    ASSERT_TRUE(pointer.IsPointing());
    EXPECT_EQ(arrow.m_Target.Get(), &bomber);

    // One in view is enough: no arrow.
    const tw::Transform& eye = Must(tw::Camera::Main(t.GetScene()), "the camera").GetTransform();
    const glm::vec3 middle = eye.Position() + eye.Forward() * 20.0f;
    bomber.GetTransform().SetPosition(glm::vec3(middle.x, 0.0f, middle.z));
    t.StepSeconds(0.5);
    EXPECT_FALSE(pointer.IsPointing());

    // Also one in the arrow's border band at the side of the screen: it is in plain view there.
    glm::vec3 side(middle.x, 0.0f, middle.z);
    const glm::vec3 right = glm::normalize(glm::vec3(eye.Right().x, 0.0f, eye.Right().z));
    const float band = screen.x - arrow.m_BorderSize * 0.5f;
    for (int i = 0; i < 4000; ++i) {
        const std::optional<glm::vec3> s = arrow.WorldToScreenPoint(side);
        ASSERT_TRUE(s.has_value());
        if (s->x >= band) {
            break;
        }
        side += right * 0.01f;
    }
    const std::optional<glm::vec3> atSide = arrow.WorldToScreenPoint(side);
    ASSERT_TRUE(atSide && atSide->x >= band && atSide->x <= screen.x) << "the bomber stands in the band";
    bomber.GetTransform().SetPosition(side);
    t.StepSeconds(0.5);
    EXPECT_FALSE(pointer.IsPointing()) << "an enemy by the side of the screen is in view";

    t.GetScene().Destroy(bomber);
    enemy.TakeDamage(1.0e6f, glm::vec3(0, 0, 1));
    t.StepSeconds(1.0);
    EXPECT_FALSE(pointer.IsPointing()) << "no enemy left";
}

} // namespace
