#include "AnimationFixtures.h"
#include "platform/core/Transform.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

// Body and Arm rest at the origin without rotation, so a value blended against the rest pose is
// simply the keyed value times its weight.
const char* const HERO_SCENE = R"({"objects": [
  {"name": "Hero", "components": [{"type": "Animator", "m_Controller": "Hero"}],
   "children": [{"name": "Body", "children": [{"name": "Arm", "position": [0, 0, 0]}]}]}]})";

// Compares by component with a small tolerance, because sampled and blended values carry float
// rounding.
void ExpectNear(glm::vec3 actual, glm::vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// position and yaw are the arm's expected local pose after one step. When baseKeysArm is false the
// base state has no clip, so the upper layer blends against the rest pose instead.
struct LayerCase {
    const char* label;
    bool baseKeysArm;
    float weight;
    glm::vec3 position;
    float yaw;
};

class AnimatorLayerBlend : public AnimationTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(AnimatorLayerBlend, UpperLayerOverridesByItsWeight) {
    const LayerCase& c = GetParam();
    AddController("Hero", std::string(R"({
      "layers": [
        {"name": "Base", "states": [{"name": "Idle", "clip": )") +
                              (c.baseKeysArm ? R"("Reach")" : "null") + R"(}]},
        {"name": "UpperBody", "states": [{"name": "Raise", "clip": "Raise"}]}],
      "clips": [
        {"name": "Reach", "length": 1, "loop": true, "tracks": [{"path": "Body/Arm", "position": [[0, 2, 0, 0]]}]},
        {"name": "Raise", "length": 1, "loop": true,
         "tracks": [{"path": "Body/Arm", "position": [[0, 0, 2, 0]], "rotation": [[0, 0, 90, 0]]}]}]})");
    Boot(HERO_SCENE);
    Animator& a = AnimatorAt("/Hero");
    Transform& arm = Object("/Hero/Body/Arm").GetTransform();
    arm.SetLocalScale(glm::vec3(3.0f)); // no clip keys the scale: it stays
    // An upper layer whose JSON gives no weight starts at 0, so it has no effect until
    // SetLayerWeight is called.
    EXPECT_FLOAT_EQ(a.GetLayerWeight(1), 0.0f);
    a.SetLayerWeight(1, c.weight);
    engine.Step(1);
    ExpectNear(arm.LocalPosition(), c.position);
    EXPECT_NEAR(YawDegrees(arm.LocalRotation()), c.yaw, 1e-3f);
    ExpectNear(arm.LocalScale(), glm::vec3(3.0f));
}

// The upper clip holds the arm at (0, 2, 0) and 90 degrees; the base clip holds it at (2, 0, 0)
// and keys no rotation. At weight 0.5 over the base, the position is the midpoint (1, 1, 0), while
// the yaw goes from the rest value 0 to 45.
INSTANTIATE_TEST_SUITE_P(
    Table, AnimatorLayerBlend,
    ::testing::Values(LayerCase{"half over the rest pose moves halfway", false, 0.5f, {0, 1, 0}, 45.0f},
                      LayerCase{"half over the base layer", true, 0.5f, {1, 1, 0}, 45.0f},
                      LayerCase{"weight zero leaves the base", true, 0.0f, {2, 0, 0}, 0.0f},
                      LayerCase{"weight one replaces the base", true, 1.0f, {0, 2, 0}, 90.0f},
                      LayerCase{"a quarter", false, 0.25f, {0, 0.5f, 0}, 22.5f}),
    [](const auto& test) { return CaseName(test.param.label); });

TEST_F(AnimationTest, KeysInterpolateLinearlyAndHoldOutsideTheirRange) {
    AddController("Hero", R"({
      "layers": [{"name": "Base", "states": [{"name": "Swing", "clip": "Swing"}]}],
      "clips": [{"name": "Swing", "length": 2, "tracks": [
        {"path": "Body/Arm", "position": [[0.5, 0, 0, 0], [1.5, 4, 0, -4]], "rotation": [[0, 0, 0, 0], [1, 0, 90, 0]]}]}]})");
    Boot(HERO_SCENE);
    Transform& arm = Object("/Hero/Body/Arm").GetTransform();
    // Frames add up from row to row, reaching 0.25, 0.75, 1.0, 1.75 and 3.75 s. At 0.75 s the
    // position is a quarter of the way from its key at 0.5 to its key at 1.5, so x is 1, while the
    // rotation, keyed from 0 to 1, is at 67.5 degrees. The first row lies before the first
    // position key and the last lies past the clip's length.
    const struct {
        int frames;
        glm::vec3 position;
        float yaw;
    } steps[] = {{1, {0, 0, 0}, 22.5f},
                 {2, {1, 0, -1}, 67.5f},
                 {1, {2, 0, -2}, 90.0f},
                 {3, {4, 0, -4}, 90.0f},
                 {8, {4, 0, -4}, 90.0f}};
    for (const auto& s : steps) {
        engine.Step(s.frames, 0.25f); // a non-looping clip holds its end
        ExpectNear(arm.LocalPosition(), s.position);
        EXPECT_NEAR(YawDegrees(arm.LocalRotation()), s.yaw, 1e-3f);
    }
}

TEST_F(AnimationTest, TransitionBlendsTheTwoStatesPoses) {
    AddController("Hero", R"({
      "parameters": [{"name": "Go", "type": "trigger"}],
      "layers": [{"name": "Base", "states": [{"name": "A", "clip": "A"}, {"name": "B", "clip": "B"}],
        "transitions": [{"from": "A", "to": "B", "duration": 0.5, "conditions": [{"parameter": "Go"}]}]}],
      "clips": [
        {"name": "A", "length": 1, "loop": true,
         "tracks": [{"path": "Body/Arm", "scale": [[0, 2, 2, 2]], "rotation": [[0, 0, 40, 0]]}]},
        {"name": "B", "length": 1, "loop": true,
         "tracks": [{"path": "Body/Arm", "position": [[0, 1, 0, 0]], "rotation": [[0, 0, 80, 0]]},
                    {"path": "Body", "position": [[0, 0, 8, 0]]}]}]})");
    Boot(HERO_SCENE);
    Animator& a = AnimatorAt("/Hero");
    Transform& arm = Object("/Hero/Body/Arm").GetTransform();
    Transform& body = Object("/Hero/Body").GetTransform();
    // Settles the Animator in A before the trigger is set, so the blend below starts from A's full
    // pose.
    engine.Step(1, 0.125f);
    ExpectNear(arm.LocalScale(), glm::vec3(2.0f));
    a.SetTrigger("Go");
    // t is the blend's progress after each step: 0.125 of a duration of 0.5 adds a quarter. The
    // frame that takes the trigger already advances the blend, hence 0.25 in the first row. A
    // stays the current state until t reaches 1, when B takes over in that same frame.
    const struct {
        bool inTransition;
        float t;
    } steps[] = {{true, 0.25f}, {true, 0.5f}, {true, 0.75f}, {false, 1.0f}, {false, 1.0f}};
    for (const auto& s : steps) {
        engine.Step(1, 0.125f);
        EXPECT_EQ(a.IsInTransition(), s.inTransition) << s.t;
        EXPECT_EQ(a.CurrentStateName(), s.inTransition ? "A" : "B");
        EXPECT_EQ(a.NextStateName(), s.inTransition ? "B" : "");
        // Keyed by both: from A's value to B's. By B only: from the rest pose to B's value. By A only: from
        // A's value back to rest.
        EXPECT_NEAR(YawDegrees(arm.LocalRotation()), 40.0f + 40.0f * s.t, 1e-3f);
        ExpectNear(arm.LocalPosition(), glm::vec3(s.t, 0, 0));
        ExpectNear(body.LocalPosition(), glm::vec3(0, 8 * s.t, 0));
        ExpectNear(arm.LocalScale(), glm::vec3(2.0f - s.t));
    }
    EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.625f); // B kept its time from the blend
}

TEST_F(AnimationTest, PlayCutsARunningBlend) {
    AddController("Hero", R"({
      "parameters": [{"name": "Go", "type": "trigger"}],
      "layers": [{"name": "Base", "states": [{"name": "A", "clip": "A"}, {"name": "B"}],
        "transitions": [{"from": "A", "to": "B", "duration": 1, "conditions": [{"parameter": "Go"}]}]}],
      "clips": [{"name": "A", "length": 1, "loop": true, "tracks": [{"path": "Body/Arm", "position": [[0, 1, 0, 0]]}]}]})");
    Boot(HERO_SCENE);
    Animator& a = AnimatorAt("/Hero");
    a.SetTrigger("Go");
    // Two steps bring the blend to 0.25 of its duration, well short of its end, so Play has a
    // running blend to cut.
    engine.Step(2, 0.125f);
    ASSERT_TRUE(a.IsInTransition());
    a.Play("A");
    EXPECT_FALSE(a.IsInTransition());
    // The full value of 1 also shows that the trigger was used up: if it were still set, this step
    // would start a new blend and leave x at 0.875.
    engine.Step(1, 0.125f);
    ExpectNear(Object("/Hero/Body/Arm").GetTransform().LocalPosition(), glm::vec3(1, 0, 0));
}

TEST_F(AnimationTest, RestPoseIsWhatTheObjectHadBeforeItsFirstStep) {
    AddController("Hero", R"({
      "layers": [{"name": "Base", "states": [{"name": "Empty"}, {"name": "Up", "clip": "Up"}]}],
      "clips": [{"name": "Up", "length": 1, "loop": true, "tracks": [{"path": "", "position": [[0, 0, 5, 0]]}]}]})");
    Boot(R"({"objects": [{"name": "Hero", "position": [3, 0, 0],
                          "components": [{"type": "Animator", "m_Controller": "Hero"}]}]})");
    Animator& a = AnimatorAt("/Hero");
    Transform& hero = Object("/Hero").GetTransform();
    engine.Step(1);
    ExpectNear(hero.LocalPosition(), glm::vec3(3, 0, 0));
    a.Play("Up");
    engine.Step(1);
    ExpectNear(hero.LocalPosition(), glm::vec3(0, 5, 0));
    // A state without a clip brings back the scene's (3, 0, 0) instead of leaving the object at
    // (0, 5, 0), so the rest pose must have been taken before the first clip wrote to it.
    a.Play("Empty");
    engine.Step(1);
    ExpectNear(hero.LocalPosition(), glm::vec3(3, 0, 0));
}

} // namespace
} // namespace tw::test

namespace tw::test {
namespace {

// A pose that cannot change is not written again; a part moved by other code gets the pose back, and a clip
// that moves keeps posing every frame.
TEST_F(AnimationTest, APoseThatCannotChangeIsNotWrittenAgain) {
    // Stand has three keys with equal values, so the pose has to be recognised as constant from
    // the values and not from the number of keys.
    AddController("Hero", R"({
      "parameters": [{"name": "Walk", "type": "bool"}],
      "layers": [{"name": "Base", "states": [{"name": "Idle", "clip": "Stand"}, {"name": "Walk", "clip": "Swing"}],
        "transitions": [{"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Walk", "is": true}]}]}],
      "clips": [
        {"name": "Stand", "length": 1, "loop": true,
         "tracks": [{"path": "Body/Arm", "position": [[0, 0, 1, 0], [0.5, 0, 1, 0], [1, 0, 1, 0]]}]},
        {"name": "Swing", "length": 1, "loop": true,
         "tracks": [{"path": "Body/Arm", "position": [[0, 0, 0, 0], [1, 0, 4, 0]]}]}]})");
    Boot(HERO_SCENE);
    Animator& a = AnimatorAt("/Hero");
    Transform& arm = Object("/Hero/Body/Arm").GetTransform();
    engine.Step(1);
    ExpectNear(arm.LocalPosition(), {0, 1, 0});
    // Version goes up when the transform is written, so an equal number after ten frames means no
    // write took place, which comparing positions could not show.
    const std::uint64_t posed = arm.Version();
    engine.Step(10);
    EXPECT_EQ(arm.Version(), posed) << "standing still, the arm was written again";
    // Skipping writes must not mean ignoring the part: the next step has to notice the outside
    // change and restore the pose.
    arm.SetLocalPosition({5, 5, 5});
    engine.Step(1);
    ExpectNear(arm.LocalPosition(), {0, 1, 0});
    a.SetBool("Walk", true);
    engine.Step(1);
    // The baseline is read one step after the switch, so the write that changes state is not
    // counted as one of the walking frames.
    std::uint64_t last = arm.Version();
    for (int i = 0; i < 5; ++i) {
        engine.Step(1);
        EXPECT_GT(arm.Version(), last) << "walking, frame " << i;
        last = arm.Version();
    }
}

// The walk's shape: the body bobs (its position keyed), the arm below it swings, and the body's rotation is
// keyed only by the other clip, so walking holds it at rest. Each frame reads the arm's world matrix, as
// the render does, so stale marks are tested against matrices already worked out.
TEST_F(AnimationTest, APartThatHoldsStillIsLeftAloneWhileThePartsThatMoveShowBelowIt) {
    AddController("Hero", R"({
      "layers": [{"name": "Base", "states": [{"name": "Walk", "clip": "Walk"}, {"name": "Dance", "clip": "Dance"}]}],
      "clips": [
        {"name": "Walk", "length": 1, "loop": true, "tracks": [
          {"path": "Body", "position": [[0, 0, 0, 0], [0.5, 0, 1, 0], [1, 0, 0, 0]]},
          {"path": "Body/Arm", "rotation": [[0, 0, 0, 0], [0.5, 0, 90, 0], [1, 0, 0, 0]]}]},
        {"name": "Dance", "length": 1, "loop": true, "tracks": [
          {"path": "Body", "rotation": [[0, 0, 30, 0]]}]}]})");
    // Body rests at 10 degrees, not zero, so a hold at the rest rotation can be told from a reset
    // to identity. Hand has no track and moves only through its parents.
    Boot(R"({"objects": [
      {"name": "Hero", "components": [{"type": "Animator", "m_Controller": "Hero"}],
       "children": [{"name": "Body", "rotation": [0, 10, 0],
                     "children": [{"name": "Arm", "position": [1, 0, 0], "children": [{"name": "Hand", "position": [0, 0, 2]}]}]}]}]})");
    Transform& body = Object("/Hero/Body").GetTransform();
    Transform& hand = Object("/Hero/Body/Arm/Hand").GetTransform();
    engine.Step(1);
    const glm::quat rest = body.LocalRotation();
    (void)hand.WorldMatrix();
    for (int i = 0; i < 8; ++i) {
        const std::uint64_t before = body.Version();
        const glm::vec3 bodyBefore = body.LocalPosition();
        engine.Step(1, 0.1f);
        // Holds over the turn of the bob too: the frames on either side of the peak at 0.5 sit at
        // about 0.833 and 0.967.
        EXPECT_NE(body.LocalPosition(), bodyBefore) << "frame " << i;
        EXPECT_GT(body.Version(), before) << "frame " << i << ": the bob was not marked";
        // Compared exactly, without a tolerance, so even a slight drift from rewriting the held
        // rotation would fail.
        EXPECT_EQ(body.LocalRotation(), rest) << "frame " << i;
        const glm::vec3 expected = hand.Position(); // from the local poses, no cache
        // Column 3 of the matrix is the translation. This read also refreshes the matrix for the
        // next pass, so each frame begins with one that the new pose must make stale.
        const glm::vec3 got = hand.WorldMatrix()[3];
        ExpectNear(got, expected);
    }
    const std::uint64_t beforeDance = body.Version();
    // Dance keys the rotation that Walk left at rest, so a part skipped until now has to be
    // written again, and the hand below it must follow.
    AnimatorAt("/Hero").Play("Dance");
    engine.Step(1);
    EXPECT_GT(body.Version(), beforeDance);
    EXPECT_NEAR(YawDegrees(body.LocalRotation()), 30.0f, 1e-3f);
    ExpectNear(glm::vec3(hand.WorldMatrix()[3]), hand.Position());
}

// The Animator keeps its parts found between frames; a part that goes (now or at the frame's end) must drop
// out of the pose, and a part of the same name made later is not adopted.
TEST_F(AnimationTest, APartThatGoesIsNoLongerPosed) {
    AddController("Hero", R"({
      "layers": [{"name": "Base", "states": [{"name": "Swing", "clip": "Swing"}]}],
      "clips": [{"name": "Swing", "length": 1, "loop": true, "tracks": [
        {"path": "Body", "position": [[0, 0, 0, 0], [1, 0, 4, 0]]},
        {"path": "Body/Arm", "position": [[0, 0, 0, 0], [1, 4, 0, 0]]}]}]})");
    Boot(HERO_SCENE);
    Transform& body = Object("/Hero/Body").GetTransform();
    engine.Step(2);
    // The arm goes between two frames, after the Animator has already posed it, so a reference
    // kept from the earlier steps would now point to a dead object.
    engine.GetScene().DestroyImmediate(Object("/Hero/Body/Arm"));
    GameObject& other = engine.GetScene().CreateObject("Arm", &body);
    // Had the new arm been adopted, four steps of 1/60 s would have moved it to x = 0.27; it must
    // stay at zero. The body reference remains valid because only its child was destroyed.
    engine.Step(2);
    EXPECT_EQ(other.GetTransform().LocalPosition(), glm::vec3(0.0f));
    // Unlike DestroyImmediate, this removal waits for the end of the frame, so the steps below run
    // across the moment the child goes. The reference must not be used after them.
    engine.GetScene().Destroy(other);
    const glm::vec3 before = body.LocalPosition();
    engine.Step(3);
    EXPECT_NE(body.LocalPosition(), before) << "the body stopped with the arm";
}

} // namespace
} // namespace tw::test

namespace tw::test {
namespace {

// Reads the arm when a clip event calls it, in the middle of the Animator's step.
class ArmReader : public Component {
public:
    std::vector<glm::vec3> m_Seen;
    static void Reflect(TypeBuilder<ArmReader>& t) { t.Method("Read", &ArmReader::Read); }
    void Read() { m_Seen.push_back(GetTransform().Find("Body/Arm")->LocalPosition()); }
};

// The pose of a step is written when something first reads a part, and what it reads is the step's pose
// whatever happened since: a state played after the step, the next step's events, a copy, a child's world
// position, a second Animator posing the same part, the Animator switched off.
TEST_F(AnimationTest, WhatReadsAPartSeesThePoseOfTheLastStepThatPosedIt) {
    TypeRegistry::Global().Register<ArmReader>("ArmReader");
    AddController("Hero", R"({
      "layers": [{"name": "Base", "states": [{"name": "Rise", "clip": "Rise"}, {"name": "Drop", "clip": "Drop"}]}],
      "clips": [
        {"name": "Rise", "length": 1, "tracks": [{"path": "Body/Arm", "position": [[0, 0, 0, 0], [1, 0, 10, 0]]}],
         "events": [{"time": 0.55, "method": "Read"}]},
        {"name": "Drop", "length": 1, "tracks": [{"path": "Body/Arm", "position": [[0, 0, -5, 0], [1, 0, -5, 0]]}]}]})");
    AddController("Other", R"({
      "layers": [{"name": "Base", "states": [{"name": "Hold", "clip": "Hold"}]}],
      "clips": [{"name": "Hold", "length": 1, "tracks": [{"path": "Arm", "position": [[0, 7, 0, 0]]}]}]})");
    Boot(R"({"objects": [
      {"name": "Hero", "components": [{"type": "Animator", "m_Controller": "Hero"}, {"type": "ArmReader"}],
       "children": [{"name": "Body", "children": [{"name": "Arm", "children": [{"name": "Hand", "position": [0, 0, 1]}]}]}]},
      {"name": "Twin", "components": [{"type": "Animator", "m_Controller": "Hero"}],
       "children": [{"name": "Body", "components": [{"type": "Animator", "m_Controller": "Other"}],
                     "children": [{"name": "Arm"}]}]}]})");
    Transform& arm = Object("/Hero/Body/Arm").GetTransform();
    const Transform& hand = Object("/Hero/Body/Arm/Hand").GetTransform();
    engine.Step(5, 0.1f); // 0.5 s into the rise: nothing read the arm
    AnimatorAt("/Hero").Play("Drop");
    ExpectNear(arm.LocalPosition(), {0, 5, 0});
    ExpectNear(hand.Position(), {0, 5, 1});
    GameObject& copy = engine.GetScene().Instantiate(Object("/Hero"));
    ExpectNear(copy.GetTransform().Find("Body/Arm")->LocalPosition(), {0, 5, 0});

    // The event at 0.55 s reads the arm during the step that crosses it: the last step's pose, the drop's.
    engine.Step(1, 0.1f);
    AnimatorAt("/Hero").Play("Rise", 0, 0.5f);
    engine.Step(1, 0.1f);
    const std::vector<glm::vec3>& seen = Required(Object("/Hero").GetComponent<ArmReader>(), "/Hero").m_Seen;
    ASSERT_EQ(seen.size(), 1u);
    ExpectNear(seen[0], {0, -5, 0});
    ExpectNear(arm.LocalPosition(), {0, 6, 0});

    // The inner Animator comes after the outer one in the scene's order: its pose of the part is the one
    // that stays, as it would if both wrote it every step.
    engine.Step(1, 0.1f);
    ExpectNear(Object("/Twin/Body/Arm").GetTransform().LocalPosition(), {7, 0, 0});

    engine.Step(1, 0.1f);
    AnimatorAt("/Hero").SetEnabled(false);
    engine.Step(3, 0.1f);
    ExpectNear(arm.LocalPosition(), {0, 8, 0});
}

} // namespace
} // namespace tw::test
