/*
 * Runs the shipped home scene with physics and animation and checks that the content fits what the
 * army code expects of it. One group of tests inspects data: the controller's parameters, layers,
 * clip events and animated paths, and the parts and hats of the template. The other group plays
 * the game for a while and measures the result on the characters' bones, states and haptic pulses.
 * Each test starts from a freshly booted scene that has already run a few frames.
 */
#include "ArmyFixture.h"
#include "game/core/GameProps.h"
#include "platform/animation/AnimatorController.h"
#include "platform/graphics/GraphicsComponents.h"
#include "support/ShippedGame.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

// The game's own content: the home scene with the army, the character template and its controller.
class HomeArmy : public tw::test::ShippedGameTest {
protected:
    // The six frames give the army time to spawn and come to rest. A failed ASSERT in SetUp makes
    // gtest skip the test body, which is why Army() can dereference the instance without a check.
    void SetUp() override {
        Boot(tw::test::ShippedSystems::PhysicsAndAnimation);
        t.Step(6);
        ASSERT_TRUE(PlayerController::instance);
    }
    PlayerController& Army() { return *PlayerController::instance; }
    // An index past the end throws from at().
    CharController& Char(std::size_t i) { return *Army().m_SpawnedCharacters.at(i); }
    // The path is relative to the character's root. A missing part throws, since a reference
    // cannot stand for "not found".
    tw::Transform& Part(std::size_t i, const char* path) {
        tw::Transform* part = Char(i).GetTransform().Find(path);
        if (part == nullptr) {
            throw std::runtime_error(std::string("no ") + path);
        }
        return *part;
    }
    // The largest angle in degrees a part turns away from its rest pose over some frames.
    float LargestTurn(std::size_t i, const char* path, int frames) {
        // The pose at the time of the call is the reference, so for a limb already in motion the
        // angle is measured from wherever it was in its swing.
        const glm::quat rest = Part(i, path).LocalRotation();
        float largest = 0.0f;
        for (int f = 0; f < frames; ++f) {
            t.Step(1);
            // A quaternion and its negative are the same rotation, hence the abs. Rounding can
            // push the dot product just above 1, where acos gives NaN, hence the clamp. A dot of
            // 0.966 comes out as about 30 degrees.
            const float d = std::clamp(std::abs(glm::dot(rest, Part(i, path).LocalRotation())), 0.0f, 1.0f);
            largest = std::max(largest, glm::degrees(2.0f * std::acos(d)));
        }
        return largest;
    }
    // Inactive children are included because the hats start out hidden. Sorting makes the order of
    // the pieces irrelevant, so only the kinds and their number count; hats that differ just in
    // size or colour have the same shape.
    std::vector<tw::MeshKind> Shape(const tw::GameObject& hat) {
        std::vector<tw::MeshRenderer*> meshes;
        hat.GetComponentsInChildren(meshes, true);
        std::vector<tw::MeshKind> kinds;
        for (const tw::MeshRenderer* m : meshes) {
            kinds.push_back(m->m_Mesh);
        }
        std::sort(kinds.begin(), kinds.end());
        return kinds;
    }
};

TEST_F(HomeArmy, ANewGameStandsFiveOnTheGroundBehindTheSpawnPoint) {
    ASSERT_EQ(Army().SnakeSize(), 5);
    EXPECT_EQ(Army().m_MaxSnakeSize, 5);
    const glm::vec3 spawn = Army().m_SpawnPoint->GetTransform().Position();
    for (std::size_t i = 0; i < 5; ++i) {
        const glm::vec3 p = Char(i).GetTransform().Position();
        // Nobody stands on the point itself: the leader is 0.8 behind it and the fifth character
        // 4.0.
        EXPECT_NEAR(p.z, spawn.z - 0.8f * static_cast<float>(i + 1), 1e-3f) << i;
        EXPECT_NEAR(p.x, spawn.x, 1e-3f) << i;
        EXPECT_NEAR(p.y, 0.0f, 0.05f) << i;
        EXPECT_EQ(Char(i).m_Animator->m_Controller, "Character");
    }
    EXPECT_TRUE(Char(0).m_KinematicMover->IsGrounded());
    // The code addresses this layer by a fixed index, so reordering the layers in the content
    // would break it without any name being wrong.
    EXPECT_EQ(Char(0).m_Animator->GetLayerIndex("UpperBody"), CharController::UPPER_BODY_LAYER);
}

TEST_F(HomeArmy, TheControllerNamesWhatTheCharacterDrives) {
    const tw::AnimatorController* controller = library.Find("Character");
    ASSERT_NE(controller, nullptr);
    const struct {
        const char* name;
        tw::AnimatorParameterKind kind;
    } parameters[] = {{"MoveCondition", tw::AnimatorParameterKind::Int},
                      {"MovementSpeed", tw::AnimatorParameterKind::Float},
                      {"IsHarvesting", tw::AnimatorParameterKind::Bool},
                      {"TR_Attack", tw::AnimatorParameterKind::Trigger},
                      {"FireRate", tw::AnimatorParameterKind::Float},
                      {"TR_Dance", tw::AnimatorParameterKind::Trigger}};
    for (const auto& p : parameters) {
        const int index = controller->FindParameter(p.name);
        // Stops before the cast below, which would turn a negative index into a huge one.
        ASSERT_GE(index, 0) << p.name;
        EXPECT_EQ(controller->Parameters()[static_cast<std::size_t>(index)].kind, p.kind) << p.name;
    }
    std::set<std::string> events;
    for (const char* clip : {"Idle", "Walk", "Run", "Harvest", "Throw", "Dance"}) {
        const int index = controller->FindClip(clip);
        ASSERT_GE(index, 0) << clip;
        for (const tw::AnimationEvent& e : controller->Clips()[static_cast<std::size_t>(index)].events) {
            // The set keeps each clip and method pair once, whatever the order. The comparison
            // below is exact, so an event added to Idle, Walk, Run or Dance fails as well.
            events.insert(std::string(clip) + ":" + e.method);
        }
    }
    EXPECT_EQ(events, (std::set<std::string>{"Harvest:SpawnCutEffect", "Throw:ShowHandheldObject",
                                             "Throw:ThrowProjectile", "Throw:DisableUpperBody"}));
    // Every animated path is a part of the character.
    for (const std::string& path : controller->Paths()) {
        EXPECT_NE(Char(0).GetTransform().Find(path), nullptr) << path;
    }
}

TEST_F(HomeArmy, EveryMergeLevelHasAHatOfItsOwnShape) {
    const auto& hats = Char(0).m_Hats;
    ASSERT_EQ(hats.size(), 5u);
    std::set<std::vector<tw::MeshKind>> shapes;
    for (const auto& hat : hats) {
        ASSERT_TRUE(hat);
        EXPECT_FALSE(hat->ActiveSelf());
        const auto shape = Shape(*hat);
        EXPECT_FALSE(shape.empty());
        // Equal shapes collapse into one entry, which brings the count below 5.
        shapes.insert(shape);
    }
    EXPECT_EQ(shapes.size(), 5u) << "two hats are made of the same pieces";
    for (const char* part : {"Bag", "ArmR/Hand/Scythe", "ArmR/Hand/Axe", "TutorialArrow", "TutorialCheckmark",
                             "RangeIndicator"}) {
        EXPECT_FALSE(Part(0, part).GetGameObject().ActiveSelf()) << part << " at home with no bags";
    }
}

TEST_F(HomeArmy, WalkingSwingsTheLegsAndArms) {
    // Measured before the joystick is touched, as the baseline for the swings below.
    EXPECT_LT(LargestTurn(0, "LegL", 20), 2.0f) << "standing still";
    t.input.joystick = {0.0f, 1.0f};
    EXPECT_GT(LargestTurn(0, "LegL", 40), 30.0f);
    EXPECT_GT(LargestTurn(1, "ArmR", 40), 30.0f) << "followers run too";
    EXPECT_EQ(Char(0).m_Animator->CurrentStateName(0), "Run");
    // A light push walks where the full push above runs.
    t.input.joystick = {0.0f, 0.3f};
    t.StepSeconds(0.5);
    EXPECT_EQ(Char(0).m_Animator->CurrentStateName(0), "Walk");
}

TEST_F(HomeArmy, AWonBattleMakesEveryoneDanceWithTheirArmsUp) {
    Army().StartDancing();
    t.StepSeconds(0.5);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(Char(i).m_Animator->CurrentStateName(0), "Dance") << i;
        // Arms point up: the hand is above the shoulder.
        const tw::Transform& arm = Part(i, "ArmL");
        // The arm hangs along its local -y. A y above 0.5 means it points more than 30 degrees
        // above the horizontal.
        EXPECT_GT(arm.TransformDirection({0, -1, 0}).y, 0.5f) << i;
    }
}

TEST_F(HomeArmy, TheMowingSwingCutsOncePerStroke) {
    // The cuts are counted through the haptic pulses, so vibration has to be on.
    GameProps::bUseVibration = true;
    tw::GameObject& crop = t.GetScene().CreateObject("Crop");
    CharController& leader = Char(0);
    auto* farm = crop.AddComponent<FarmController>();
    farm->m_HarvestingTime = 10.0f; // outlasts both strokes
    // Put into the list directly, so the leader needs no contact with a crop to start mowing.
    leader.m_HarvestTarget.emplace_back(farm);
    const glm::quat rest = Part(0, "ArmR").LocalRotation();
    t.StepSeconds(1.7); // two strokes of 0.8 s, after the blend in
    EXPECT_EQ(leader.m_Animator->CurrentStateName(CharController::UPPER_BODY_LAYER), "Harvest");
    // A dot below 0.95 is a turn of more than about 36 degrees.
    EXPECT_LT(std::abs(glm::dot(rest, Part(0, "ArmR").LocalRotation())), 0.95f) << "the arm is out mowing";
    // Two strokes take 1.6 s of the 1.7 s, so a third has not cut yet.
    EXPECT_EQ(t.haptics.pulses, (std::vector<int>{30, 30}));
}

TEST_F(HomeArmy, AThrowReleasesAndThenLetsTheUpperBodyGo) {
    CharController& leader = Char(0);
    // The flag, the trigger and the layer weight are set by hand, so the throw needs no enemy. The
    // flag and the weight must both be back at rest once the throw is over.
    leader.m_IsFiring = true;
    leader.m_Animator->SetTrigger("TR_Attack");
    leader.m_Animator->SetLayerWeight(CharController::UPPER_BODY_LAYER, 1.0f);
    t.Step(3);
    EXPECT_EQ(leader.m_Animator->CurrentStateName(CharController::UPPER_BODY_LAYER), "Throw");
    // At double rate the throw lasts 0.3 s, so this wait outlasts it.
    t.StepSeconds(0.4); // a 0.6 s throw at "FireRate" 2
    EXPECT_FALSE(leader.m_IsFiring);
    EXPECT_FLOAT_EQ(leader.m_Animator->GetLayerWeight(CharController::UPPER_BODY_LAYER), 0.0f);
}

} // namespace
