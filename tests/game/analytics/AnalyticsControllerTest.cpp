/*
 * Checks which analytics events a launch of the app sends to two recording SDKs, and what it
 * leaves in the settings for the next launch. A typical test seeds the settings, boots an engine
 * on a scene with one controller, lets time pass, quits, and compares the recorded events with a
 * list. A session starts only once the publisher is ready, while the service hears progression
 * events either way. The settings and the clock outlive each engine, so one test can play several
 * launches in a row and check the gap between them.
 */
#include "game/GameTypes.h"
#include "game/analytics/AnalitycsController.h"
#include "game/core/GameManager.h"
#include "platform/PlatformTypes.h"
#include "platform/log/Log.h"
#include "support/TestEngine.h"

#include <climits>
#include <cstdint>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tw::AnalyticsEvent;
using tw::AnalyticsEventKind;
using tw::AnalyticsSdk;

constexpr const char* SCENE =
    R"({"objects": [{"name": "Analytics", "components": [{"type": "AnalitycsController"}]}]})";

// A design event has no progression status, so that field is 0. The value is optional because the
// SDKs differ: GameLaunched goes to the publisher with 0.0 and to the service with none.
AnalyticsEvent Design(AnalyticsSdk sdk, std::string name, std::optional<float> value) {
    return AnalyticsEvent{sdk, AnalyticsEventKind::Design, std::move(name), 0, value, {}};
}

// The publisher's progression events end with a number, 0, and the service's with none. The status
// is the plain integer the SDK receives: Start is 1, Complete is 2 and Fail is 3.
AnalyticsEvent Progression(AnalyticsSdk sdk, int status, std::string name) {
    return AnalyticsEvent{sdk,
                          AnalyticsEventKind::Progression,
                          std::move(name),
                          status,
                          {},
                          sdk == AnalyticsSdk::Publisher ? std::optional<int>(0) : std::nullopt};
}

// The design and progression events only: initialising is the SDKs' own business.
std::vector<AnalyticsEvent> Reported(const std::vector<AnalyticsEvent>& events) {
    std::vector<AnalyticsEvent> out;
    for (const AnalyticsEvent& e : events) {
        if (e.kind != AnalyticsEventKind::Initialize) {
            out.push_back(e);
        }
    }
    return out;
}

class Analytics : public ::testing::Test {
protected:
    void SetUp() override {
        tw::RegisterPlatformTypes(tw::TypeRegistry::Global());
        RegisterGameTypes(tw::TypeRegistry::Global());
        t.Content().AddSceneText(SCENE, "analytics");
        tw::SetLogCapture([this](spdlog::level::level_enum level, std::string_view line) {
            if (level == spdlog::level::warn) {
                warnings.emplace_back(line);
            }
        });
    }
    // The capture holds a pointer to this fixture, so it is taken away before the fixture is gone.
    void TearDown() override { tw::SetLogCapture({}); }

    // One launch of the app: start, run, quit. The store and the clock carry over.
    void Launch(bool publisherReady = true) {
        // A new engine each time, as a relaunched app has.
        t.Create();
        // Each launch gets a fresh publisher and empty event lists, so what a test reads
        // afterwards belongs to the latest launch only.
        t.publisher = tw::RecordingPublisherAnalytics{};
        t.publisher.events.clear();
        t.service.events.clear();
        // Initialised before Boot, the publisher is ready by the controller's first frame;
        // otherwise the test calls Initialize later, or leaves it unready for the whole run.
        if (publisherReady) {
            t.publisher.Initialize();
        }
        t.GetEngine().Boot(0);
        t.Step(1);
    }
    void Quit() { t.GetEngine().SendQuit(); }
    AnalitycsController& Controller() {
        // Looked up on every call, because a new launch brings another controller; a missing one
        // ends the test with a message.
        AnalitycsController* controller = AnalitycsController::m_Instance.Get();
        if (controller == nullptr) {
            throw std::runtime_error("no analytics controller");
        }
        return *controller;
    }

    tw::test::TestEngine t;
    std::vector<std::string> warnings;
};

TEST_F(Analytics, ReadyOnTheFirstFrameStartsTheSessionAtOnce) {
    Launch(true);
    EXPECT_TRUE(Controller().bSessionStarted);
    EXPECT_EQ(Reported(t.publisher.events),
              (std::vector<AnalyticsEvent>{Design(AnalyticsSdk::Publisher, "GameLaunched", 0.0f)}));
    EXPECT_EQ(Reported(t.service.events),
              (std::vector<AnalyticsEvent>{Design(AnalyticsSdk::Service, "GameLaunched", std::nullopt)}));
    // The service SDK is initialised by the controller, once.
    EXPECT_EQ(t.service.events.front().kind, AnalyticsEventKind::Initialize);
    EXPECT_EQ(Controller().m_SessionNumber, 1);
}

TEST_F(Analytics, ReadyLaterStartsTheSessionThenAndOnlyOnce) {
    Launch(false);
    t.Step(30);
    EXPECT_FALSE(Controller().bSessionStarted);
    EXPECT_TRUE(Reported(t.publisher.events).empty());
    t.publisher.Initialize();
    // Initialize reaches the controller directly: the session has started with no frame stepped in
    // between.
    EXPECT_TRUE(Controller().bSessionStarted);
    t.publisher.Initialize();
    // A second Initialize and a direct call must both leave the running session alone, so the list
    // still holds one GameLaunched.
    Controller().OnAnalyticsReady();
    EXPECT_EQ(Reported(t.publisher.events),
              (std::vector<AnalyticsEvent>{Design(AnalyticsSdk::Publisher, "GameLaunched", 0.0f)}));
}

TEST_F(Analytics, NeverReadySendsProgressionToTheServiceOnlyAndStoresNothing) {
    t.Settings().SetInt(AnalitycsController::SESSION_NUM_SAVE_KEY, 7);
    t.Settings().SetString(AnalitycsController::LAST_SESSION_TIME_SAVE_KEY, "2026-02-01 10:00:00");
    Launch(false);
    Controller().CallProgressionEvent(AnalitycsController::E_ProgressionStatus::Start, "Level 0");
    Controller().CallProgressionEvent(AnalitycsController::E_ProgressionStatus::Fail, "Level 0");
    // A minute of play gives the quit something to report, so the missing Played event shows that
    // it needs a started session.
    t.StepSeconds(60);
    Quit();
    EXPECT_TRUE(Reported(t.publisher.events).empty());
    EXPECT_EQ(Reported(t.service.events),
              (std::vector<AnalyticsEvent>{Progression(AnalyticsSdk::Service, 1, "Level 0"),
                                           Progression(AnalyticsSdk::Service, 3, "Level 0")}));
    // A run that never started a session leaves the count and the last end as they were.
    EXPECT_EQ(t.Settings().GetInt(AnalitycsController::SESSION_NUM_SAVE_KEY), 7);
    EXPECT_EQ(t.Settings().GetString(AnalitycsController::LAST_SESSION_TIME_SAVE_KEY), "2026-02-01 10:00:00");
}

TEST_F(Analytics, ProgressionReachesBothSdksWhenReady) {
    Launch(true);
    // The launch's own events are dropped first, so the raw lists can be compared and must hold
    // the one progression event and nothing else.
    t.publisher.events.clear();
    t.service.events.clear();
    Controller().CallProgressionEvent(AnalitycsController::E_ProgressionStatus::Complete, "Level 3");
    EXPECT_EQ(t.publisher.events,
              (std::vector<AnalyticsEvent>{Progression(AnalyticsSdk::Publisher, 2, "Level 3")}));
    EXPECT_EQ(t.service.events,
              (std::vector<AnalyticsEvent>{Progression(AnalyticsSdk::Service, 2, "Level 3")}));
}

struct LaunchCase {
    const char* name;
    // Stored before the launch (none: a first launch).
    std::optional<int> storedCount;
    std::vector<std::string> events;
    int storedAfter;
};

class SessionLaunches : public Analytics, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(SessionLaunches, SendTheirEventsAndCount) {
    const LaunchCase& c = GetParam();
    if (c.storedCount) {
        t.Settings().SetInt(AnalitycsController::SESSION_NUM_SAVE_KEY, *c.storedCount);
        t.Settings().SetString(AnalitycsController::LAST_SESSION_TIME_SAVE_KEY, "2026-03-01 08:00:00");
    }
    Launch(true);
    t.StepSeconds(2);
    Quit();
    std::vector<std::string> names;
    for (const AnalyticsEvent& e : Reported(t.publisher.events)) {
        names.push_back(e.name);
    }
    EXPECT_EQ(names, c.events);
    EXPECT_EQ(Reported(t.service.events).size(), c.events.size());
    EXPECT_EQ(t.Settings().GetInt(AnalitycsController::SESSION_NUM_SAVE_KEY), c.storedAfter);
    // The launch's single frame and two seconds of play end at 09:00:02 on the test clock, kept to
    // whole seconds. The seeded 08:00:00 must be overwritten even in the rows that send no event.
    EXPECT_EQ(t.Settings().GetString(AnalitycsController::LAST_SESSION_TIME_SAVE_KEY), "2026-03-01 09:00:02");
}

// Stored 9 is the plain case: the launch sends Session:9:Started for the session before, and the
// quit sends Session:10:Played and stores 10. Other rows sit at the edges: a stored 99 still sends
// Started but session 100 sends no Played, a stored 100 sends nothing yet counts on to 101, and a
// negative count is taken as a first launch.
INSTANTIATE_TEST_SUITE_P(
    Counts, SessionLaunches,
    ::testing::Values(LaunchCase{"First", std::nullopt, {"GameLaunched", "Session:1:Played"}, 1},
                      LaunchCase{"Second", 1, {"Session:1:Started", "Session:2:Played"}, 2},
                      LaunchCase{"Tenth", 9, {"Session:9:Started", "Session:10:Played"}, 10},
                      LaunchCase{"Stored99", 99, {"Session:99:Started"}, 100},
                      LaunchCase{"Stored100", 100, {}, 101},
                      // The count stops at the top of its range rather than wrapping round.
                      LaunchCase{"StoredLargest", INT_MAX, {}, INT_MAX},
                      LaunchCase{"StoredNegative", -4, {"GameLaunched", "Session:1:Played"}, 1}),
    [](const ::testing::TestParamInfo<LaunchCase>& param) { return std::string(param.param.name); });

TEST_F(Analytics, ThreeLaunchesCarryTheGapAndTheTimePlayed) {
    Launch(true);
    t.StepSeconds(90);
    Quit();
    const std::vector<AnalyticsEvent> first = Reported(t.publisher.events);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].name, "Session:1:Played");
    EXPECT_NEAR(*first[1].value, 90.0f, 0.02f);

    // The clock jumps while no session runs, so the time counts as gap and not as play. Started
    // gives the gap in minutes: 30 * 60 s reads as 30.
    t.Clock().Jump(30 * 60);
    Launch(true);
    t.StepSeconds(45);
    Quit();
    const std::vector<AnalyticsEvent> second = Reported(t.publisher.events);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].name, "Session:1:Started");
    EXPECT_NEAR(*second[0].value, 30.0f, 0.001f);
    EXPECT_EQ(second[1].name, "Session:2:Played");
    EXPECT_NEAR(*second[1].value, 45.0f, 0.02f);

    // 7200 s and 90 s make 7290 s, which is 121.5 minutes, so the gap must keep its fraction.
    t.Clock().Jump(2 * 3600 + 90);
    Launch(true);
    Quit();
    const std::vector<AnalyticsEvent> third = Reported(t.publisher.events);
    ASSERT_EQ(third.size(), 2u);
    EXPECT_EQ(third[0].name, "Session:2:Started");
    EXPECT_NEAR(*third[0].value, 121.5f, 0.001f);
    EXPECT_EQ(third[1].name, "Session:3:Played");
    EXPECT_EQ(t.Settings().GetInt(AnalitycsController::SESSION_NUM_SAVE_KEY), 3);
}

TEST_F(Analytics, AnUnreadableLastSessionTimeCountsAsNoGapWithOneWarning) {
    // A stored count is needed for the launch to send Started, the event that carries the gap.
    t.Settings().SetInt(AnalitycsController::SESSION_NUM_SAVE_KEY, 4);
    t.Settings().SetString(AnalitycsController::LAST_SESSION_TIME_SAVE_KEY, "yesterday-ish");
    Launch(true);
    const std::vector<AnalyticsEvent> events = Reported(t.publisher.events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "Session:4:Started");
    EXPECT_EQ(*events[0].value, 0.0f);
    // Warnings from the whole run are counted, not only the controller's, so one from elsewhere in
    // the engine fails this too.
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(Analytics, TheCopyOfASceneReloadRemovesItself) {
    Launch(true);
    AnalitycsController* first = &Controller();
    // Loading the same scene again builds a second controller from its text; the two frames let
    // the copy remove itself before the checks.
    t.GetEngine().LoadScene(0);
    t.Step(2);
    EXPECT_EQ(AnalitycsController::m_Instance.Get(), first);
    EXPECT_EQ(t.GetScene().FindObjectsOfType<AnalitycsController>(true).size(), 1u);
    // Still one session: the copy neither started one nor initialised the service again.
    EXPECT_EQ(Reported(t.publisher.events).size(), 1u);
    std::size_t initialised = 0;
    for (const AnalyticsEvent& e : t.service.events) {
        initialised += e.kind == AnalyticsEventKind::Initialize ? 1 : 0;
    }
    EXPECT_EQ(initialised, 1u);
}

TEST_F(Analytics, TheCountAndTheLastEndAreWrittenTogether) {
    Launch(true);
    // Read after the launch, so that writes made while starting are not counted as the quit's.
    const std::uint64_t before = t.Settings().TransactionsWritten();
    Quit();
    // The next launch uses both, the count for the event's name and the end for its gap, so one
    // saved without the other would pair values of different sessions.
    EXPECT_EQ(t.Settings().TransactionsWritten(), before + 1) << "the count and the end in one transaction";
    // Both keys, and nothing waiting: the one transaction went in.
    EXPECT_TRUE(t.Settings().HasKey(AnalitycsController::SESSION_NUM_SAVE_KEY));
    EXPECT_TRUE(t.Settings().HasKey(AnalitycsController::LAST_SESSION_TIME_SAVE_KEY));
    EXPECT_FALSE(t.Settings().HasUnsavedChanges());
}

// Runs outside the fixture, so it registers the types itself, and it never makes the publisher
// ready.
TEST(BattleProgression, StartAndEndOfABattleReachTheServiceAsLevelAndTheBattleNumber) {
    tw::RegisterPlatformTypes(tw::TypeRegistry::Global());
    RegisterGameTypes(tw::TypeRegistry::Global());
    tw::test::TestEngine t;
    t.Content().AddSceneText(
        R"({"objects": [{"name": "Analytics", "components": [{"type": "AnalitycsController"}]},
                        {"name": "Game", "components": [{"type": "GameManager", "m_DelayTillGameOverScreen": 0.5}]}]})",
        "battle");
    t.Start();
    t.Step(1);
    GameManager* game = GameManager::instance.Get();
    ASSERT_NE(game, nullptr);
    game->BeginBattle();
    game->EndBattle(false);
    // One second outlasts the 0.5 s delay set in the scene, so whatever the lost battle puts off
    // until then has happened before the events are read.
    t.StepSeconds(1);
    // Not ready: the publisher hears nothing; without a wave controller the battle number is 0.
    EXPECT_TRUE(Reported(t.publisher.events).empty());
    EXPECT_EQ(Reported(t.service.events),
              (std::vector<AnalyticsEvent>{Progression(AnalyticsSdk::Service, 1, "Level 0"),
                                           Progression(AnalyticsSdk::Service, 3, "Level 0")}));
}

} // namespace
