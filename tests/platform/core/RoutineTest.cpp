/*
 * Tests coroutines and delayed calls on a component, both driven by the scene's scheduler.
 * Ticker's routines write to its log at each stage, so the log shows which segments ran, and in
 * what order, after a given number of frames. The fixture starts an engine with Ticker on a child
 * object, which lets tests switch off or destroy the parent. Time moves only through Step and
 * StepSeconds, so a wait ends at a predictable frame.
 */
#include "Fixtures.h"
#include "support/TestEngine.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace tw::test {
namespace {

class Ticker : public Component {
public:
    std::vector<std::string> log;
    int ticks = 0;

    // The name is taken by value because the routine outlives the call that starts it: a coroutine
    // keeps its own copy of such a parameter, while a reference could dangle after the first wait.
    Routine IE_Count(std::string name, double every) {
        for (;;) {
            log.push_back(name);
            co_await WaitForSeconds(every);
        }
    }
    Routine IE_Other() {
        for (;;) {
            log.push_back("other");
            co_await NextFrame();
        }
    }
    Routine IE_Nested() {
        log.push_back("outer-begin");
        co_await IE_Inner();
        log.push_back("outer-end");
    }
    Routine IE_Inner() {
        log.push_back("inner-begin");
        co_await NextFrame();
        log.push_back("inner-end");
    }
    // Goes through three kinds of wait in turn; each line in the log proves that the wait before
    // it has ended.
    Routine IE_Waits() {
        co_await WaitForFixedUpdate();
        log.push_back("physics");
        co_await WaitForEndOfFrame();
        log.push_back("end-of-frame");
        co_await WaitForSecondsRealtime(0.1);
        log.push_back("real");
    }
    // A routine with a large frame: its locals live across the waits.
    Routine IE_Big(int id) {
        std::array<int, 300> values{};
        values.fill(id);
        for (;;) {
            int sum = 0;
            for (int v : values) {
                sum += v;
            }
            // The average equals id only while all 300 values are intact, so memory shared by
            // mistake with another routine would show in the log.
            log.push_back(std::to_string(id) + ":" + std::to_string(sum / 300));
            co_await NextFrame();
        }
    }
    void Tick() { ++ticks; }
};

class Routines : public ::testing::Test {
protected:
    void SetUp() override {
        TypeRegistry::Global().Register<Ticker>("Ticker");
        t.Content().AddSceneText(
            R"({"objects": [{"name": "P", "children": [{"name": "T", "components": [{"type": "Ticker"}]}]}]})",
            "fixture");
        t.Start();
        ticker = t.GetScene().Find("/P/T")->GetComponent<Ticker>();
    }
    TestEngine t;
    // Owned by the scene, so it must not be used once the object has been destroyed.
    Ticker* ticker = nullptr;
};

TEST_F(Routines, FirstSegmentRunsInsideStart) {
    ticker->StartCoroutine<&Ticker::IE_Count>(std::string("a"), 1.0);
    EXPECT_EQ(ticker->log, (std::vector<std::string>{"a"}));
}

TEST_F(Routines, StoppedByNameWhileAnotherOfTheSameComponentRunsOn) {
    // A wait of 0 seconds resumes in the next frame, so this routine would log in each step if it
    // were not stopped.
    ticker->StartCoroutine<&Ticker::IE_Count>(std::string("a"), 0.0);
    ticker->StartCoroutine<&Ticker::IE_Other>();
    t.Step();
    ticker->StopCoroutine<&Ticker::IE_Count>();
    ticker->log.clear();
    t.Step(3);
    EXPECT_EQ(ticker->log, (std::vector<std::string>{"other", "other", "other"}));
    EXPECT_FALSE(ticker->IsRoutineRunning<&Ticker::IE_Count>());
    EXPECT_TRUE(ticker->IsRoutineRunning<&Ticker::IE_Other>());
}

TEST_F(Routines, FramesOfEndedRoutinesServeNewOnesWithTheirOwnLocals) {
    ticker->StartCoroutine<&Ticker::IE_Big>(1);
    ticker->StartCoroutine<&Ticker::IE_Other>();
    ticker->StartCoroutine<&Ticker::IE_Big>(2);
    t.Step();
    // Stops both running copies, 1 and 2, since the routine is named by its method and not by its
    // arguments.
    ticker->StopCoroutine<&Ticker::IE_Big>();
    t.Step();
    ticker->StartCoroutine<&Ticker::IE_Big>(3);
    ticker->StartCoroutine<&Ticker::IE_Count>(std::string("a"), 0.0);
    ticker->StartCoroutine<&Ticker::IE_Big>(4);
    ticker->log.clear();
    t.Step(2);
    // Routines resume in the order they were started: the surviving one first, then 3, a and 4.
    // The order must not change when the frames of ended routines are used again.
    EXPECT_EQ(ticker->log,
              (std::vector<std::string>{"other", "3:3", "a", "4:4", "other", "3:3", "a", "4:4"}));
}

TEST_F(Routines, GameSecondsWaitResumesInTheFirstFrameAtOrPastItsTime) {
    ticker->StartCoroutine<&Ticker::IE_Count>(std::string("a"), 0.1);
    t.Step(5, 0.02f); // 0.10 s: due now
    // One entry from the start and one from the fifth frame. The next wait counts from there, so
    // it is due at 0.20 s: four more frames reach only 0.18 s, the fifth completes it.
    EXPECT_EQ(ticker->log.size(), 1u + 1u);
    t.Step(4, 0.02f);
    EXPECT_EQ(ticker->log.size(), 2u);
    t.Step(1, 0.02f);
    EXPECT_EQ(ticker->log.size(), 3u);
}

// Switching the parent on again does not resume the routine; it has to be started anew.
TEST_F(Routines, DeactivatingTheParentEndsTheRoutines) {
    ticker->StartCoroutine<&Ticker::IE_Other>();
    t.GetScene().Find("/P")->SetActive(false);
    t.GetScene().Find("/P")->SetActive(true);
    ticker->log.clear();
    t.Step(3);
    EXPECT_TRUE(ticker->log.empty());
    EXPECT_EQ(t.GetScene().GetScheduler().RunningCount(), 0u);
}

TEST_F(Routines, NoRoutineStartsOnAnInactiveObject) {
    t.GetScene().Find("/P")->SetActive(false);
    ticker->StartCoroutine<&Ticker::IE_Other>();
    // Not even the first segment runs, although on an active object it would run inside
    // StartCoroutine.
    EXPECT_TRUE(ticker->log.empty());
}

TEST_F(Routines, DestroyingEndsRoutinesAndDelayedCalls) {
    ticker->StartCoroutine<&Ticker::IE_Other>();
    ticker->Invoke<&Ticker::Tick>(0.05);
    t.GetScene().Destroy(*t.GetScene().Find("/P"));
    t.Step();
    // Ten more frames carry the clock past the 0.05 s of the delayed call, which must have gone
    // with its object.
    t.Step(10);
    EXPECT_EQ(t.GetScene().GetScheduler().RunningCount(), 0u);
    EXPECT_EQ(t.GetScene().GetScheduler().InvokeCount(), 0u);
}

// The inner routine's first segment runs at once as well. When it ends, the outer one goes on in
// the same frame without waiting for another.
TEST_F(Routines, AwaitingARoutineRunsItToItsEndFirst) {
    ticker->StartCoroutine<&Ticker::IE_Nested>();
    EXPECT_EQ(ticker->log, (std::vector<std::string>{"outer-begin", "inner-begin"}));
    t.Step();
    EXPECT_EQ(ticker->log,
              (std::vector<std::string>{"outer-begin", "inner-begin", "inner-end", "outer-end"}));
    EXPECT_EQ(t.GetScene().GetScheduler().RunningCount(), 0u);
}

TEST_F(Routines, PhysicsEndOfFrameAndRealtimeWaits) {
    ticker->StartCoroutine<&Ticker::IE_Waits>();
    t.Step(1, 0.01f); // no physics step yet
    EXPECT_TRUE(ticker->log.empty());
    t.Step(1, 0.01f);
    // The two frames of 0.01 s add up to one physics step of 0.02 s. The end of that same frame
    // then completes the second wait.
    EXPECT_EQ(ticker->log, (std::vector<std::string>{"physics", "end-of-frame"}));
    t.GetEngine().GetTime().timeScale = 0.0f; // real time runs on when game time stands still
    // Nine frames make 0.09 s of real time, short of the 0.1 s wait; two more bring it to 0.11 s.
    t.Step(9, 0.01f);
    EXPECT_EQ(ticker->log.size(), 2u);
    t.Step(2, 0.01f);
    EXPECT_EQ(ticker->log.back(), "real");
}

// At 0.15 s the call is still pending and at 0.25 s it has run once, after which it no longer
// counts as invoking. In the second half it is cancelled before its time, and the counter stays at
// 1.
TEST_F(Routines, DelayedCallScheduledTestedAndCancelled) {
    ticker->Invoke<&Ticker::Tick>(0.2);
    EXPECT_TRUE(ticker->IsInvoking<&Ticker::Tick>());
    t.StepSeconds(0.15);
    EXPECT_EQ(ticker->ticks, 0);
    t.StepSeconds(0.1);
    EXPECT_EQ(ticker->ticks, 1);
    EXPECT_FALSE(ticker->IsInvoking<&Ticker::Tick>());

    ticker->Invoke<&Ticker::Tick>(0.2);
    ticker->CancelInvoke<&Ticker::Tick>();
    EXPECT_FALSE(ticker->IsInvoking<&Ticker::Tick>());
    t.StepSeconds(0.5);
    EXPECT_EQ(ticker->ticks, 1);
}

// The first argument is the delay before the first call, the second the time between calls. The
// 31st frame keeps the third call clear of rounding at 0.3 s.
TEST_F(Routines, RepeatingDelayedCall) {
    ticker->InvokeRepeating<&Ticker::Tick>(0.1, 0.1);
    t.Step(31, 0.01f); // 0.31 s: at 0.1, 0.2, 0.3
    EXPECT_EQ(ticker->ticks, 3);
    // Without a method named, the cancel applies to the component's pending calls, and another 0.3
    // s adds no tick.
    ticker->CancelInvoke();
    t.Step(30, 0.01f);
    EXPECT_EQ(ticker->ticks, 3);
}

} // namespace
} // namespace tw::test
