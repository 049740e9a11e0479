/*
 * Tests how an Animator moves through its states: triggers and other conditions, exit times, Play,
 * speeds, enabling, template copies, a missing controller, and sleeping against stepping every
 * frame. A test adds controller text, boots a JSON scene, changes the Animator, steps the engine,
 * then reads the state, normalised time and recorded events. Within a step transitions are tested
 * before time advances, so a state entered in a step already carries that step's time. Steps of
 * 0.125 s add up without rounding, so limits such as exit time 1 are met exactly. A state without
 * a clip counts one second as normalised 1.
 */
#include "AnimationFixtures.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

// The Animator finds its controller by the name Hero, so the tests using this scene add their own
// controller text under that name before Boot. The sink sits on the same object to receive the
// clip events, and Arm is the part that the speed test's clip moves.
const char* const HERO_SCENE = R"({"objects": [
  {"name": "Hero", "components": [{"type": "Animator", "m_Controller": "Hero"}, {"type": "EventSink"}],
   "children": [{"name": "Arm"}]}]})";

// A base layer that idles, attacks on a trigger and returns after one pass.
const char* const ATTACK_CONTROLLER = R"({
  "parameters": [{"name": "TR_Attack", "type": "trigger"}, {"name": "MoveCondition", "type": "int"},
                 {"name": "MovementSpeed", "type": "float", "default": 1}],
  "layers": [{"name": "Base", "defaultState": "Idle",
    "states": [{"name": "Idle"}, {"name": "Walk"}, {"name": "Attack", "clip": "Attack"}],
    "transitions": [
      {"from": "Idle", "to": "Attack", "conditions": [{"parameter": "TR_Attack"}]},
      {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "MoveCondition", "equals": 1}]},
      {"from": "Walk", "to": "Idle", "conditions": [{"parameter": "MoveCondition", "notEquals": 1}]},
      {"from": "Attack", "to": "Idle", "exitTime": 1}]}],
  "clips": [{"name": "Attack", "length": 0.5, "events": [{"time": 0, "method": "Hit"}]}]})";

// Follows a trigger through two attacks. It is cleared by the transition that uses it, not by time
// passing, so one set during Attack survives until Idle can take it.
TEST_F(AnimationTest, TriggerIsConsumedByTheTransitionThatTestsIt) {
    AddController("Hero", ATTACK_CONTROLLER);
    Boot(HERO_SCENE);
    Animator& a = AnimatorAt("/Hero");
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    a.SetTrigger("TR_Attack");
    EXPECT_TRUE(a.GetBool("TR_Attack"));
    // The default step is 1/60 s, so Attack, whose clip lasts 0.5 s, is entered and advanced to
    // about 0.033.
    engine.Step(1);
    EXPECT_EQ(a.CurrentStateName(), "Attack");
    EXPECT_FALSE(a.GetBool("TR_Attack"));

    // Attack has no transition on the trigger: it waits, set, until Idle takes it.
    a.SetTrigger("TR_Attack");
    // Three steps add 0.25 each, which brings Attack to about 0.78, still short of its exit time.
    engine.Step(3, 0.125f);
    EXPECT_EQ(a.CurrentStateName(), "Attack");
    EXPECT_TRUE(a.GetBool("TR_Attack"));
    // The first of these steps carries Attack past 1, to about 1.03, but only after its
    // transitions were tested. The second step sees that and enters Idle. Idle does not use the
    // waiting trigger in the same step: one step takes one transition here.
    engine.Step(2, 0.125f); // the pass ends (exit time 1), Idle is entered
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    engine.Step(1, 0.125f);
    EXPECT_EQ(a.CurrentStateName(), "Attack");
    EXPECT_FALSE(a.GetBool("TR_Attack"));
    // One Hit for each entry into Attack, from the event at time 0.
    EXPECT_EQ(SinkAt("/Hero").m_Calls.size(), 2u);
}

// A withdrawn trigger leaves nothing for Idle's transition to test. Setting by hash and resetting
// by name also shows that both reach the same parameter; otherwise the step would enter Attack.
TEST_F(AnimationTest, ResetTriggerWithdrawsIt) {
    AddController("Hero", ATTACK_CONTROLLER);
    Boot(HERO_SCENE);
    Animator& a = AnimatorAt("/Hero");
    a.SetTrigger(Animator::StringToHash("TR_Attack"));
    a.ResetTrigger("TR_Attack");
    engine.Step(1);
    EXPECT_EQ(a.CurrentStateName(), "Idle");
}

// Pins down the order inside a step: test transitions, then advance. Reaching the exit time
// therefore changes the state one step later, not in the step that reaches it.
TEST_F(AnimationTest, ExitTimeWaitsForTheNormalisedTime) {
    AddController("Hero", ATTACK_CONTROLLER);
    Boot(HERO_SCENE);
    Animator& a = AnimatorAt("/Hero");
    a.Play("Attack");
    engine.Step(4, 0.125f); // 0.5 s: normalised 1, reached after this frame's check
    EXPECT_EQ(a.CurrentStateName(), "Attack");
    EXPECT_FLOAT_EQ(a.NormalizedTime(), 1.0f);
    engine.Step(1, 0.125f);
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.125f); // entered at the start of the frame, then advanced
}

// Play takes effect at once for the state and its time, while events wait for the next step. It
// also covers a restart, a start part way through, and requests that name no existing state or
// layer.
TEST_F(AnimationTest, PlayStartsAStateByNameFromItsStart) {
    AddController("Hero", ATTACK_CONTROLLER);
    Boot(HERO_SCENE);
    Animator& a = AnimatorAt("/Hero");
    EventSink& sink = SinkAt("/Hero");
    a.Play("Attack");
    EXPECT_EQ(a.CurrentStateName(), "Attack");
    EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.0f);
    EXPECT_TRUE(sink.m_Calls.empty()); // the start event fires on the next step
    // Each step adds 0.125 / 0.5 = 0.25. The start event fires in the first step only, so two
    // steps give one call.
    engine.Step(2, 0.125f);
    EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.5f);
    EXPECT_EQ(sink.m_Calls.size(), 1u);

    a.Play("Attack"); // playing the current state restarts it
    EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.0f);
    engine.Step(1, 0.125f);
    EXPECT_EQ(sink.m_Calls.size(), 2u);

    // Starting at 0.5 leaves the event at time 0 behind, so the count stays at two.
    a.Play("Attack", 0, 0.5f);
    EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.5f);
    engine.Step(1, 0.125f);
    EXPECT_EQ(sink.m_Calls.size(), 2u);

    // An unknown state, and a layer index the one-layer controller does not have, both leave the
    // running state alone.
    a.Play("Nope");
    a.Play("Idle", 3);
    EXPECT_EQ(a.CurrentStateName(), "Attack");
}

// An id from StringToHash and the name address the same parameter. A write of the wrong kind or to
// an unknown name changes nothing, and reading an unknown integer gives 0.
TEST_F(AnimationTest, IntParametersByNameAndById) {
    AddController("Hero", ATTACK_CONTROLLER);
    Boot(HERO_SCENE);
    Animator& a = AnimatorAt("/Hero");
    const int move = Animator::StringToHash("MoveCondition");
    a.SetInteger(move, 1);
    EXPECT_EQ(a.GetInteger("MoveCondition"), 1);
    engine.Step(1);
    EXPECT_EQ(a.CurrentStateName(), "Walk");
    a.SetFloat("MoveCondition", 5.0f); // wrong kind: ignored
    a.SetInteger("Nope", 5);           // unknown: ignored
    EXPECT_EQ(a.GetInteger(move), 1);
    EXPECT_EQ(a.GetInteger("Nope"), 0);
    // Any value but 1 meets Walk's notEquals condition, so 2 leads back to Idle just as 0 would.
    a.SetInteger("MoveCondition", 2);
    engine.Step(1);
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    EXPECT_FLOAT_EQ(a.GetFloat("MovementSpeed"), 1.0f); // its default
}

// Compares the whole dump, so a field added to or dropped from DumpState must be changed here too.
// The parameters cover all four kinds, and a trigger is shown as a bool.
TEST_F(AnimationTest, DumpStateShowsLayersAndParameters) {
    AddController("Hero", R"({
      "parameters": [{"name": "IsHarvesting", "type": "bool"}, {"name": "FireRate", "type": "float", "default": 2},
                     {"name": "MoveCondition", "type": "int"}, {"name": "TR_Attack", "type": "trigger"}],
      "layers": [{"name": "Base", "states": [{"name": "Idle"}]},
                 {"name": "UpperBody", "states": [{"name": "Empty"}, {"name": "Harvest"}],
                  "transitions": [{"from": "Empty", "to": "Harvest", "duration": 0.5,
                                   "conditions": [{"parameter": "IsHarvesting", "is": true}]}]}]})");
    Boot(HERO_SCENE);
    Animator& a = AnimatorAt("/Hero");
    a.SetBool("IsHarvesting", true);
    // A layer above the base starts at weight 0, so the 1 in the dump shows that this call took
    // effect.
    a.SetLayerWeight(a.GetLayerIndex("UpperBody"), 1.0f);
    // The one step starts the blend and advances it by 0.125 of its 0.5 s, hence transition 0.25.
    // Until the blend ends, Empty is still the current state and Harvest the next one.
    engine.Step(1, 0.125f);
    const Json dump = a.DumpState();
    EXPECT_EQ(dump, Json::parse(R"({
      "controller": "Hero", "speed": 1,
      "layers": [
        {"name": "Base", "state": "Idle", "normalizedTime": 0.125, "weight": 1},
        {"name": "UpperBody", "state": "Empty", "normalizedTime": 0.125, "weight": 1,
         "nextState": "Harvest", "transition": 0.25}],
      "parameters": {"IsHarvesting": true, "FireRate": 2, "MoveCondition": 0, "TR_Attack": false}})"))
        << dump.dump(2);
}

// One start state and one canTransitionToSelf setting, with the time Dance should show at the end.
struct AnyStateCase {
    const char* label;
    const char* start;
    bool toSelf;
    float expectedTime; // of Dance after one second with the bool set for the second half
};

class AnimatorAnyState : public AnimationTest, public ::testing::WithParamInterface<AnyStateCase> {};

// With the bool left set, an AnyState transition is tested on every step. From Idle, Dance is
// entered in the fifth step and gets four steps of time, 0.5. If already dancing and not allowed
// to itself, it keeps all eight, 1.0. If allowed, each step enters it afresh and adds one step, so
// the time never gets beyond 0.125.
TEST_P(AnimatorAnyState, BoolConditionLeadsFromEveryState) {
    const AnyStateCase& c = GetParam();
    AddController("Hero", std::string(R"({
      "parameters": [{"name": "IsDancing", "type": "bool"}],
      "layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Walk"}, {"name": "Dance"}],
        "transitions": [{"from": "AnyState", "to": "Dance", "canTransitionToSelf": )") +
                              (c.toSelf ? "true" : "false") + R"(,
                         "conditions": [{"parameter": "IsDancing", "is": true}]}]}]})");
    Boot(HERO_SCENE);
    Animator& a = AnimatorAt("/Hero");
    a.Play(c.start);
    engine.Step(4, 0.125f);
    EXPECT_EQ(a.CurrentStateName(), c.start); // the bool is false: nothing fires
    a.SetBool("IsDancing", true);
    engine.Step(4, 0.125f);
    EXPECT_EQ(a.CurrentStateName(), "Dance");
    EXPECT_FLOAT_EQ(a.NormalizedTime(), c.expectedTime);
}

INSTANTIATE_TEST_SUITE_P(Table, AnimatorAnyState,
                         ::testing::Values(AnyStateCase{"from Idle", "Idle", false, 0.5f},
                                           AnyStateCase{"from Walk", "Walk", false, 0.5f},
                                           AnyStateCase{"already dancing keeps dancing", "Dance", false,
                                                        1.0f},
                                           AnyStateCase{"to self restarts every step", "Dance", true, 0.125f},
                                           AnyStateCase{"to self from elsewhere", "Walk", true, 0.125f}),
                         [](const auto& test) { return CaseName(test.param.label); });

// Three factors of the playing speed and the normalised time they should give.
struct SpeedCase {
    const char* label;
    float stateSpeed;
    float parameter;
    float animatorSpeed;
    float expectedTime; // after half a second of a one-second clip
};

class AnimatorSpeed : public AnimationTest, public ::testing::WithParamInterface<SpeedCase> {};

// The time gained is the product of the three speeds times the time stepped. For "all three", 2 *
// 1.5 * 0.5 = 1.5, and 1.5 * 0.5 s of a one-second clip gives 0.75. A negative product holds the
// state at 0 and does not play it backwards.
TEST_P(AnimatorSpeed, StateSpeedTimesParameterTimesAnimatorSpeed) {
    const SpeedCase& c = GetParam();
    AddController("Hero", R"({
      "parameters": [{"name": "MovementSpeed", "type": "float", "default": 1}],
      "layers": [{"name": "Base", "states": [
        {"name": "Run", "clip": "Run", "speed": )" +
                              FloatText(c.stateSpeed) +
                              R"(, "speedParameter": "MovementSpeed"}]}],
      "clips": [{"name": "Run", "length": 1, "loop": true,
                 "tracks": [{"path": "Arm", "position": [[0, 0, 0, 0], [1, 1, 0, 0]]}]}]})");
    Boot(HERO_SCENE);
    Animator& a = AnimatorAt("/Hero");
    a.SetFloat("MovementSpeed", c.parameter);
    a.SetSpeed(c.animatorSpeed);
    engine.Step(4, 0.125f);
    EXPECT_FLOAT_EQ(a.NormalizedTime(), c.expectedTime);
    // The arm's x runs from 0 to 1 over the clip, so it equals the time within the current pass.
    // Taking off the whole passes keeps this right for a case that goes beyond 1.
    const float wrapped = c.expectedTime - std::floor(c.expectedTime);
    EXPECT_NEAR(Object("/Hero/Arm").GetTransform().LocalPosition().x, wrapped, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Table, AnimatorSpeed,
                         ::testing::Values(SpeedCase{"plain", 1.0f, 1.0f, 1.0f, 0.5f},
                                           SpeedCase{"parameter slows", 1.0f, 0.5f, 1.0f, 0.25f},
                                           SpeedCase{"parameter speeds up", 1.0f, 1.5f, 1.0f, 0.75f},
                                           SpeedCase{"state speed and parameter", 2.0f, 0.75f, 1.0f, 0.75f},
                                           SpeedCase{"animator speed", 1.0f, 1.0f, 0.5f, 0.25f},
                                           SpeedCase{"all three", 2.0f, 1.5f, 0.5f, 0.75f},
                                           SpeedCase{"zero holds", 1.0f, 0.0f, 1.0f, 0.0f},
                                           SpeedCase{"negative holds", 1.0f, -1.0f, 1.0f, 0.0f}),
                         [](const auto& test) { return CaseName(test.param.label); });

TEST_F(AnimationTest, OnlyEnabledAnimatorsOnActiveObjectsAdvance) {
    AddController("Hero", ATTACK_CONTROLLER);
    Boot(R"({"objects": [
      {"name": "Running", "components": [{"type": "Animator", "m_Controller": "Hero"}]},
      {"name": "Disabled", "components": [{"type": "Animator", "m_Controller": "Hero", "enabled": false}]},
      {"name": "Parent", "active": false, "children": [
        {"name": "Hidden", "components": [{"type": "Animator", "m_Controller": "Hero"}]}]}]})");
    engine.Step(2, 0.125f);
    EXPECT_FLOAT_EQ(AnimatorAt("/Running").NormalizedTime(), 0.25f);
    EXPECT_FLOAT_EQ(AnimatorAt("/Disabled").NormalizedTime(), 0.0f);
    EXPECT_FLOAT_EQ(AnimatorAt("/Parent/Hidden").NormalizedTime(), 0.0f);

    AnimatorAt("/Disabled").SetEnabled(true);
    Object("/Parent").SetActive(true);
    AnimatorAt("/Running").SetEnabled(false);
    engine.Step(2, 0.125f);
    EXPECT_FLOAT_EQ(AnimatorAt("/Running").NormalizedTime(), 0.25f);
    EXPECT_FLOAT_EQ(AnimatorAt("/Disabled").NormalizedTime(), 0.25f);
    EXPECT_FLOAT_EQ(AnimatorAt("/Parent/Hidden").NormalizedTime(), 0.25f);
}

// Copies share the controller but not parameters, state or time: a trigger set on one leaves the
// other idling.
TEST_F(AnimationTest, TemplateCopiesRunTheirOwnState) {
    AddController("Hero", ATTACK_CONTROLLER);
    engine.Content().AddTemplateText(
        "Hero", R"({"components": [{"type": "Animator", "m_Controller": "Hero"}, {"type": "EventSink"}]})",
        "Hero.json");
    Boot(R"({"objects": []})");
    GameObject* tmpl = engine.Content().FindTemplate("Hero");
    GameObject& one = engine.GetScene().Instantiate(*tmpl);
    GameObject& two = engine.GetScene().Instantiate(*tmpl);
    one.GetComponent<Animator>()->SetTrigger("TR_Attack");
    engine.Step(1, 0.125f);
    EXPECT_EQ(one.GetComponent<Animator>()->CurrentStateName(), "Attack");
    EXPECT_EQ(two.GetComponent<Animator>()->CurrentStateName(), "Idle");
    EXPECT_FLOAT_EQ(two.GetComponent<Animator>()->NormalizedTime(), 0.125f);
}

// When the library has no controller of that name, the calls are accepted without effect and there
// are no layers. The dump still gives the name the component asked for, and leaves out layers and
// parameters.
TEST_F(AnimationTest, AnimatorWithoutItsControllerDoesNothing) {
    Boot(
        R"({"objects": [{"name": "Hero", "components": [{"type": "Animator", "m_Controller": "Missing"}]}]})");
    Animator& a = AnimatorAt("/Hero");
    a.SetTrigger("TR_Attack");
    a.Play("Attack");
    engine.Step(2);
    EXPECT_EQ(a.Controller(), nullptr);
    EXPECT_EQ(a.CurrentStateName(), "");
    EXPECT_EQ(a.LayerCount(), 0);
    EXPECT_EQ(a.DumpState(), Json::parse(R"({"controller": "Missing", "speed": 1})"));
}

} // namespace
} // namespace tw::test

namespace tw::test {
namespace {

// Reads the two swaying leaves' times when its clock's event calls it, in the middle of the frame's
// animation step.
class SwayWatcher : public Component {
public:
    // One pair per look: the sleeper's time first, then the time of the one stepped every frame.
    std::vector<std::pair<double, double>> m_Seen;
    static void Reflect(TypeBuilder<SwayWatcher>& t) { t.Method("Look", &SwayWatcher::Look); }
    void Look() {
        const Scene& scene = GetScene();
        m_Seen.emplace_back(scene.Find("/Sleeper")->GetComponent<Animator>()->NormalizedTime(),
                            scene.Find("/Awake")->GetComponent<Animator>()->NormalizedTime());
    }
};

// A sway with no way out sleeps between the frames; one that could leave (by a bool never set) steps every
// frame. Both must agree to the bit whenever anything looks: their times and poses after frames of ever
// different lengths (more kinds than the system keeps before it has the sleepers catch up), a clock's
// event before and after them in the frame's order, a speed change, a state played.
TEST_F(AnimationTest, AnAnimatorWithNothingToDoButMoveItsTimeAgreesWithOneSteppedEveryFrame) {
    // SetUp does not register this type, so it has to be done before Boot reads a scene that names
    // it.
    TypeRegistry::Global().Register<SwayWatcher>("SwayWatcher");
    // Both controllers use the same clips, so only the extra transition sets them apart. Lengths
    // of 0.7 and 1.3 have no exact binary form, so adding time up in another order or grouping
    // could show in the last bits. The text also closes the controller's outer brace, which the
    // two texts put before it leave open.
    const std::string clips = R"("clips": [
        {"name": "Sway", "length": 0.7, "loop": true, "tracks": [{"path": "Leaf", "scale": [[0, 1, 1, 1], [0.35, 1.2, 0.9, 1], [0.7, 1, 1, 1]]}]},
        {"name": "Droop", "length": 1.3, "tracks": [{"path": "Leaf", "position": [[0, 0, 0, 0], [1.3, 0, -1, 0]]}]}]})";
    AddController(
        "Still",
        R"({"layers": [{"name": "Base", "states": [{"name": "Sway", "clip": "Sway"}, {"name": "Droop", "clip": "Droop"}]}],)" +
            clips);
    AddController("Restless", R"({"parameters": [{"name": "Never", "type": "bool"}],
      "layers": [{"name": "Base", "states": [{"name": "Sway", "clip": "Sway"}, {"name": "Droop", "clip": "Droop"}],
        "transitions": [{"from": "AnyState", "to": "Droop", "conditions": [{"parameter": "Never", "is": true}]}]}],)" +
                                  clips);
    // Event times are normalised, so Look is due 0.025 s into each 0.05 s pass. No frame below is
    // as long as a pass, so looks fall at many different points between the frames.
    AddController("Clock", R"({"layers": [{"name": "Base", "states": [{"name": "Tick", "clip": "Tick"}]}],
      "clips": [{"name": "Tick", "length": 0.05, "loop": true, "events": [{"time": 0.5, "method": "Look"}]}]})");
    Boot(R"({"objects": [
      {"name": "Before", "components": [{"type": "Animator", "m_Controller": "Clock"}, {"type": "SwayWatcher"}]},
      {"name": "Sleeper", "components": [{"type": "Animator", "m_Controller": "Still"}], "children": [{"name": "Leaf"}]},
      {"name": "Awake", "components": [{"type": "Animator", "m_Controller": "Restless"}], "children": [{"name": "Leaf"}]},
      {"name": "After", "components": [{"type": "Animator", "m_Controller": "Clock"}, {"type": "SwayWatcher"}]}]})");
    Animator& sleeper = AnimatorAt("/Sleeper");
    Animator& awake = AnimatorAt("/Awake");
    const Transform& sleeperLeaf = Object("/Sleeper/Leaf").GetTransform();
    const Transform& awakeLeaf = Object("/Awake/Leaf").GetTransform();
    // Uses exact comparison, since a tolerance would hide time added up differently. Only the
    // layers of the dumps are compared, because the controller names and parameters differ by
    // design.
    auto expectSame = [&](const std::string& when) {
        EXPECT_EQ(sleeper.NormalizedTime(), awake.NormalizedTime()) << when;
        EXPECT_EQ(sleeper.DumpState()["layers"], awake.DumpState()["layers"]) << when;
        EXPECT_EQ(sleeperLeaf.LocalScale(), awakeLeaf.LocalScale()) << when;
        EXPECT_EQ(sleeperLeaf.LocalPosition(), awakeLeaf.LocalPosition()) << when;
    };
    // Frame lengths run from 0.01 s to 0.0399 s in 300 different sizes, and then again. Dumps and
    // poses are compared only on every 97th frame, leaving long stretches in which no pose is read
    // here.
    for (int i = 0; i < 600; ++i) {
        engine.Step(1, 0.01f + 0.0001f * static_cast<float>(i % 300));
        if (i % 97 == 0) {
            expectSame("frame " + std::to_string(i));
        }
    }
    expectSame("after 600 frames");
    // Time already slept through must count at the old speed, and only the frames after this at
    // 1.7.
    sleeper.SetSpeed(1.7f);
    awake.SetSpeed(1.7f);
    engine.Step(40, 0.013f);
    expectSame("faster");
    // Play must drop the time owed to Sway and start Droop at 0.25. The 90 steps make 0.99 s, or
    // about 1.68 s at speed 1.7, which runs past the end of the 1.3 s clip, so the held end pose
    // is compared too.
    sleeper.Play("Droop", 0, 0.25f);
    awake.Play("Droop", 0, 0.25f);
    engine.Step(90, 0.011f);
    expectSame("drooping");
    // Before's event comes ahead of both leaves in the frame's order and After's behind them, so
    // the sleeper has to agree both without and with the current frame's time.
    for (const char* path : {"/Before", "/After"}) {
        const auto& seen = Required(Object(path).GetComponent<SwayWatcher>(), path).m_Seen;
        // Keeps the loop from passing on few or no looks. The run lasts about 16.5 s, which is
        // some 330 passes of the clock, so 100 leaves ample room.
        ASSERT_GT(seen.size(), 100u) << path;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            ASSERT_EQ(seen[i].first, seen[i].second) << path << " look " << i;
        }
    }
}

} // namespace
} // namespace tw::test
