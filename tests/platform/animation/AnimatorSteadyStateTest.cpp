/*
 * Checks two properties of the animation update as a whole: once warmed up it makes no heap
 * allocations, and it visits animators in scene order. The first test drives twenty characters
 * through a fixed pattern of parameter changes, lets 300 frames pass, then compares the allocation
 * count before and after 600 more. The second enables objects in a different order from the scene
 * and compares the sequence numbers of the events they fire.
 */
#include "AnimationFixtures.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

// The character's shape: a base layer that walks and runs, an upper-body layer that harvests and throws.
const char* const CHARACTER = R"({
  "parameters": [{"name": "MoveCondition", "type": "int"}, {"name": "MovementSpeed", "type": "float", "default": 1},
                 {"name": "IsHarvesting", "type": "bool"}, {"name": "TR_Attack", "type": "trigger"},
                 {"name": "FireRate", "type": "float", "default": 2}],
  "layers": [
    {"name": "Base", "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Walk", "clip": "Walk", "speedParameter": "MovementSpeed"},
                                {"name": "Run", "clip": "Walk", "speed": 1.5, "speedParameter": "MovementSpeed"}],
     "transitions": [
       {"from": "AnyState", "to": "Idle", "duration": 0.1, "conditions": [{"parameter": "MoveCondition", "equals": 0}]},
       {"from": "AnyState", "to": "Walk", "duration": 0.1, "conditions": [{"parameter": "MoveCondition", "equals": 1}]},
       {"from": "AnyState", "to": "Run", "duration": 0.1, "conditions": [{"parameter": "MoveCondition", "equals": 2}]}]},
    {"name": "UpperBody", "states": [{"name": "Empty"}, {"name": "Harvest", "clip": "Harvest"},
                                     {"name": "Attack", "clip": "Throw", "speedParameter": "FireRate"}],
     "transitions": [
       {"from": "AnyState", "to": "Attack", "conditions": [{"parameter": "TR_Attack"}], "duration": 0.05},
       {"from": "Empty", "to": "Harvest", "duration": 0.2, "conditions": [{"parameter": "IsHarvesting", "is": true}]},
       {"from": "Harvest", "to": "Empty", "duration": 0.2, "conditions": [{"parameter": "IsHarvesting", "is": false}]},
       {"from": "Attack", "to": "Empty", "exitTime": 1, "duration": 0.1}]}],
  "clips": [
    {"name": "Idle", "length": 2, "loop": true, "tracks": [{"path": "Body", "position": [[0, 0, 0, 0], [1, 0, 0.05, 0], [2, 0, 0, 0]]}]},
    {"name": "Walk", "length": 0.8, "loop": true, "tracks": [
      {"path": "Body/LegL", "rotation": [[0, 30, 0, 0], [0.4, -30, 0, 0], [0.8, 30, 0, 0]]},
      {"path": "Body/LegR", "rotation": [[0, -30, 0, 0], [0.4, 30, 0, 0], [0.8, -30, 0, 0]]},
      {"path": "Body", "position": [[0, 0, 0, 0], [0.2, 0, 0.1, 0], [0.4, 0, 0, 0], [0.6, 0, 0.1, 0], [0.8, 0, 0, 0]]}],
     "events": [{"time": 0, "method": "Count"}, {"time": 0.5, "method": "Count"}]},
    {"name": "Harvest", "length": 0.6, "loop": true, "tracks": [
      {"path": "Body/ArmR", "rotation": [[0, 0, 0, 0], [0.3, -80, 0, 0], [0.6, 0, 0, 0]]}],
     "events": [{"time": 0.5, "method": "Count"}]},
    {"name": "Throw", "length": 1, "tracks": [
      {"path": "Body/ArmR", "rotation": [[0, 0, 0, 0], [0.5, -120, 0, 0], [1, 0, 0, 0]]},
      {"path": "Body/ArmL", "scale": [[0, 1, 1, 1], [1, 1.2, 1.2, 1.2]]}],
     "events": [{"time": 0.5, "method": "Count"}, {"time": 0.95, "method": "Count"}]}]})";

// Builds count copies named C0, C1 and so on. The child names must match the track paths in
// CHARACTER, such as Body/LegL, for the clips to have something to move. A comma goes before each
// object but the first, so a count of 0 still gives valid JSON.
std::string CharacterScene(int count) {
    std::string scene = R"({"objects": [)";
    for (int i = 0; i < count; ++i) {
        scene +=
            (i > 0 ? "," : "") + std::string(R"({"name": "C)") + std::to_string(i) +
            R"(", "components": [{"type": "Animator", "m_Controller": "Character"}, {"type": "EventSink"}],
                    "children": [{"name": "Body", "children": [{"name": "LegL"}, {"name": "LegR"}, {"name": "ArmL"}, {"name": "ArmR"}]}]})";
    }
    return scene + "]}";
}

// The drive has to be periodic and identical in kind before and after the first reading, otherwise
// the measured frames could reach something for the first time and allocate for it.
TEST_F(AnimationTest, SteadyStateFramesAllocateNothing) {
    AddController("Character", CHARACTER);
    Boot(CharacterScene(20));
    std::vector<Animator*> animators = engine.GetScene().FindObjectsOfType<Animator>();
    std::vector<EventSink*> sinks = engine.GetScene().FindObjectsOfType<EventSink>();
    const int move = Animator::StringToHash("MoveCondition");
    const int speed = Animator::StringToHash("MovementSpeed");
    const int attack = Animator::StringToHash("TR_Attack");
    auto drive = [&](int frame) {
        for (std::size_t i = 0; i < animators.size(); ++i) {
            Animator& a = *animators[i];
            // Shifting each animator by 7 frames spreads their transitions and events over
            // different frames.
            const int phase = frame + static_cast<int>(i) * 7;
            // Each value holds for 40 frames, so Idle, Walk and Run come round every 120. At phase
            // 140 the value is 140 / 40 % 3 = 0, Idle, while harvesting is on (140 / 90 = 1) and
            // the attack trigger is set (140 % 70 = 0).
            a.SetInteger(move, (phase / 40) % 3);
            a.SetFloat(speed, 0.5f + static_cast<float>(phase % 10) / 10.0f);
            // Set by name on purpose of coverage: the lookup by string falls under the
            // no-allocation check too, beside the hashed ids.
            a.SetBool("IsHarvesting", (phase / 90) % 2 == 1);
            // The upper layer counts while harvesting and for the first 30 frames after a trigger.
            // Throw is 1 s long at a FireRate of 2, which is 30 frames of 1/60 s. At other times
            // the weight drops to 0, so the unweighted path is measured as well.
            a.SetLayerWeight(1, (phase / 90) % 2 == 1 || phase % 70 < 30 ? 1.0f : 0.0f);
            if (phase % 70 == 0) {
                a.SetTrigger(attack);
            }
        }
        // Animates directly instead of stepping the engine, so the count covers the setters and
        // the animation system but no other part of a frame.
        system.Animate(1.0f / 60.0f);
    };
    for (int frame = 0; frame < 300; ++frame) {
        drive(frame); // every state, blend and event has been reached once
    }
    // Events must still arrive during the measured frames. Without the check on hits, an update
    // that did nothing would pass with zero allocations.
    const int hitsBefore = sinks[0]->m_Hits;
    const std::size_t before = bench::AllocationCount();
    for (int frame = 300; frame < 900; ++frame) {
        drive(frame);
    }
    EXPECT_EQ(bench::AllocationCount() - before, 0u);
    EXPECT_GT(sinks[0]->m_Hits, hitsBefore);
}

// C stays active throughout while A and B are switched off and on again, so the order of enabling
// is C, A, B. Updating in that order would put C first and fail the comparisons.
TEST_F(AnimationTest, AnimatorsAdvanceInSceneOrderWhateverTheOrderTheyWereEnabledIn) {
    AddController("Clock", R"({
      "layers": [{"name": "Base", "states": [{"name": "Tick", "clip": "Tick"}]}],
      "clips": [{"name": "Tick", "length": 1, "loop": true, "events": [{"time": 0, "method": "Hit"}]}]})");
    Boot(R"({"objects": [
      {"name": "A", "components": [{"type": "Animator", "m_Controller": "Clock"}, {"type": "EventSink"}]},
      {"name": "B", "components": [{"type": "Animator", "m_Controller": "Clock"}, {"type": "EventSink"}]},
      {"name": "C", "components": [{"type": "Animator", "m_Controller": "Clock"}, {"type": "EventSink"}]}]})");
    Object("/B").SetActive(false);
    Object("/A").SetActive(false);
    Object("/A").SetActive(true);
    Object("/B").SetActive(true);
    // The event at time 0 fires in the first step, giving each sink one call whose sequence number
    // tells when it came relative to the others.
    engine.Step(1);
    const int a = SinkAt("/A").m_Calls.at(0).sequence;
    const int b = SinkAt("/B").m_Calls.at(0).sequence;
    const int c = SinkAt("/C").m_Calls.at(0).sequence;
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
}

} // namespace
} // namespace tw::test
