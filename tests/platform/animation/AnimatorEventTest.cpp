/*
 * Steps an engine by chosen frame times and reads the calls an EventSink has recorded, to pin down
 * when an Animator fires its clip's events. Each test registers its controller JSON before booting
 * the scene that names it, then steps and checks the sinks. Event times are fractions of the
 * clip's length, and a frame covers the time it starts from but not the time it reaches. Besides
 * counts, the tests cover firing order, which components receive a call, and handlers that switch
 * state or destroy their object in mid-pass.
 */
#include "AnimationFixtures.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

const char* const ACTOR_SCENE = R"({"objects": [
  {"name": "Actor", "components": [{"type": "Animator", "m_Controller": "Clock"}, {"type": "EventSink"}]}]})";

// One looping state whose clip has the given length and one event at the given normalised time.
std::string LoopController(float length, float eventTime, bool loop = true) {
    // The event time scales with the length: 0.5 in a clip of 0.1 s falls at 0.05 s of each pass.
    return R"({"layers": [{"name": "Base", "states": [{"name": "Tick", "clip": "Tick"}]}],
               "clips": [{"name": "Tick", "length": )" +
           FloatText(length) + R"(, "loop": )" + (loop ? "true" : "false") + R"(,
                          "events": [{"time": )" +
           FloatText(eventTime) + R"(, "method": "Hit"}]}]})";
}

struct EventCase {
    const char* label;
    float length;
    float eventTime;
    bool loop;
    float dt;
    int frames;
    int expected;
};

// AnimationTest already brings the gtest fixture base, so the parameter comes through
// WithParamInterface; TestWithParam would bring that base in a second time.
class AnimatorEventCount : public AnimationTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(AnimatorEventCount, FiresOncePerCrossingOfItsTime) {
    const EventCase& c = GetParam();
    AddController("Clock", LoopController(c.length, c.eventTime, c.loop));
    Boot(ACTOR_SCENE);
    engine.Step(c.frames, c.dt);
    EXPECT_EQ(SinkAt("/Actor").m_Calls.size(), static_cast<std::size_t>(c.expected));
}

// Expected counts follow from frames * dt / length. With 17 steps of 0.125 s the last frame covers
// [2.0, 2.125), so the end event fires at 1 and 2; 16 steps would give one. Four frames of 0.25 s
// run a 0.1 s clip ten times, giving ten calls. Two frames of 1/3 s reach 2.22 loops of 0.3 s,
// which holds 0.9 and 1.9 but not 2.9.
INSTANTIATE_TEST_SUITE_P(
    Table, AnimatorEventCount,
    ::testing::Values(
        // 0.125 s steps are exact, so the boundary itself is tested: [0.375, 0.5) does not hold 0.5.
        EventCase{"not before its time", 1.0f, 0.5f, true, 0.125f, 4, 0},
        EventCase{"on the frame that reaches it", 1.0f, 0.5f, true, 0.125f, 5, 1},
        EventCase{"once per loop in small steps", 1.0f, 0.5f, true, 1.0f / 60.0f, 179, 3},
        EventCase{"time zero fires at each start", 1.0f, 0.0f, true, 1.0f / 60.0f, 119, 2},
        EventCase{"time one fires at each end", 1.0f, 1.0f, true, 0.125f, 17, 2},
        EventCase{"several loops in one frame", 0.1f, 0.5f, true, 0.25f, 4, 10},
        EventCase{"a frame longer than a loop, twice", 0.3f, 0.9f, true, 1.0f / 3.0f, 2, 2},
        EventCase{"not looping: first pass only", 0.5f, 0.5f, false, 1.0f / 60.0f, 180, 1},
        EventCase{"not looping: end event fires", 0.5f, 1.0f, false, 0.125f, 5, 1}),
    [](const auto& test) { return CaseName(test.param.label); });

TEST_F(AnimationTest, EventsCrossedInOneFrameFireInOrderWithTheirArguments) {
    // The later event is listed first, so calls made in listing order instead of time order would
    // fail the test.
    AddController("Clock", R"({
      "layers": [{"name": "Base", "states": [{"name": "Tick", "clip": "Tick"}]}],
      "clips": [{"name": "Tick", "length": 0.1, "loop": true, "events": [
        {"time": 0.7, "method": "HitFloat", "float": 2.5},
        {"time": 0.2, "method": "HitInt", "int": 7}]}]})");
    Boot(ACTOR_SCENE);
    engine.Step(1, 0.25f); // normalised 0 -> 2.5: 0.2, 0.7, 1.2, 1.7, 2.2
    const EventSink& sink = SinkAt("/Actor");
    EXPECT_EQ(Methods(sink),
              (std::vector<std::string>{"HitInt", "HitFloat", "HitInt", "HitFloat", "HitInt"}));
    for (const EventSink::Call& call : sink.m_Calls) {
        if (call.method == "HitInt") {
            EXPECT_EQ(call.intValue, 7);
        } else {
            EXPECT_FLOAT_EQ(call.floatValue, 2.5f);
        }
    }
}

TEST_F(AnimationTest, EventsReachEveryEnabledComponentThatDeclaresTheMethod) {
    AddController("Clock", LoopController(1.0f, 0.0f));
    Boot(R"({"objects": [{"name": "Actor", "components": [
      {"type": "EventSink"}, {"type": "Animator", "m_Controller": "Clock"}, {"type": "EventSink"},
      {"type": "EventSink", "enabled": false}]}]})");
    // An event at time zero falls in the very first frame, so one step is enough. The sinks stand
    // before and after the Animator to show that component order does not matter.
    engine.Step(1);
    std::vector<EventSink*> sinks;
    Object("/Actor").GetComponents(sinks);
    ASSERT_EQ(sinks.size(), 3u);
    EXPECT_EQ(sinks[0]->m_Calls.size(), 1u);
    EXPECT_EQ(sinks[1]->m_Calls.size(), 1u);
    EXPECT_EQ(sinks[2]->m_Calls.size(), 0u);
}

TEST_F(AnimationTest, EventThatPlaysAnotherStateStopsTheRestOfThatPass) {
    AddController("Clock", R"({
      "layers": [{"name": "Base", "states": [{"name": "Tick", "clip": "Tick"}, {"name": "Other"}]}],
      "clips": [{"name": "Tick", "length": 1, "loop": true, "events": [
        {"time": 0.1, "method": "PlayOther"}, {"time": 0.2, "method": "Hit"}]}]})");
    Boot(ACTOR_SCENE);
    // This frame covers both 0.1 and 0.2. The switch made at 0.1 drops the event at 0.2, and the
    // rest of the frame's time is not given to the new state, which stays at 0.
    engine.Step(1, 0.25f);
    EXPECT_EQ(Methods(SinkAt("/Actor")), std::vector<std::string>{"PlayOther"});
    EXPECT_EQ(AnimatorAt("/Actor").CurrentStateName(), "Other");
    EXPECT_FLOAT_EQ(AnimatorAt("/Actor").NormalizedTime(), 0.0f);
}

TEST_F(AnimationTest, EventThatDestroysItsObjectAtOnceEndsThatAnimatorOnly) {
    AddController("Clock", R"({
      "layers": [{"name": "Base", "states": [{"name": "Tick", "clip": "Tick"}]}],
      "clips": [{"name": "Tick", "length": 1, "loop": true, "events": [
        {"time": 0.1, "method": "Vanish"}, {"time": 0.2, "method": "Hit"}]}]})");
    AddController("Other", LoopController(1.0f, 0.1f));
    Boot(R"({"objects": [
      {"name": "Doomed", "components": [{"type": "Animator", "m_Controller": "Clock"}, {"type": "EventSink"}]},
      {"name": "Survivor", "components": [{"type": "Animator", "m_Controller": "Other"}, {"type": "EventSink"}]}]})");
    engine.Step(1, 0.25f);
    EXPECT_EQ(engine.GetScene().Find("/Doomed"), nullptr);
    EXPECT_EQ(SinkAt("/Survivor").m_Calls.size(), 1u);
    // These steps bring the survivor to exactly 1.0, short of its next event at 1.1, so the count
    // must stay at one.
    engine.Step(3, 0.25f);
    EXPECT_EQ(SinkAt("/Survivor").m_Calls.size(), 1u);
}

} // namespace
} // namespace tw::test
