/*
 * Boots a small JSON scene in a test engine and checks colour flashes, timed destruction and
 * animation events frame by frame. Launch loads the scene, starts the engine and runs one frame; a
 * test then triggers a behaviour and steps on by hand. Colours are read from the Enemy's renderer
 * and compared with Toward, which gives the blend for a fraction of the way to white. Event calls
 * land in a static list that SetUp empties before each test. The misspelt-operation test starts no
 * engine and runs the content check directly.
 */
#include "PresentationFixture.h"
#include "game/presentation/AnimEvents.h"
#include "game/presentation/FlashEffect.h"
#include "game/presentation/VFX_Destroy.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "support/Checked.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Records the order in which animation events reach it.
class EventLog : public tw::Component {
public:
    // Static because the component is created from scene text and the tests read the list without
    // holding an instance. It outlives a single test, so it has to be cleared before the next one.
    inline static std::vector<std::string> calls;
    void First() { calls.emplace_back("First"); }
    void Second() { calls.emplace_back("Second"); }
    static void Reflect(tw::TypeBuilder<EventLog>& t) {
        t.Method("First", &EventLog::First);
        t.Method("Second", &EventLog::Second);
    }
};

// The first event lists Second before First, the reverse of the registration order, so the log can
// tell list order from registration order. Bare has a FlashEffect with a flash time but no
// renderer.
constexpr const char* SCENE = R"({"objects": [
  {"name": "Enemy", "components": [
    {"type": "MeshRenderer", "m_Color": [0.2, 0.4, 0.6, 1.0]},
    {"type": "FlashEffect", "m_Renderer": "/Enemy", "m_FlashColor": [1, 1, 1, 1], "m_FlashTime": 0.05},
    {"type": "EventLog"},
    {"type": "AnimEvents", "m_Events": [
      {"m_Calls": [{"m_Target": "/Enemy", "m_Method": "Second"}, {"m_Target": "/Enemy", "m_Method": "First"}]},
      {"m_Calls": [{"m_Target": "/Enemy", "m_Method": "First"}]}]}]},
  {"name": "Bare", "components": [{"type": "FlashEffect", "m_FlashTime": 0.1}]},
  {"name": "Smoke", "components": [{"type": "VFX_Destroy", "m_LifeTime": 0.5}], "children": [{"name": "Puff"}]}
]})";

class Visuals : public ::testing::Test {
protected:
    void SetUp() override {
        presentation_test::RegisterTypes();
        // The name must equal the "type" string in the scene text, or the scene could not name
        // this test-local component.
        tw::TypeRegistry::Global().Register<EventLog>("EventLog");
        EventLog::calls.clear();
    }
    // The one frame at the end matters: the flash has read its default colour by then, and effect
    // lifetimes count from that frame.
    void Launch(const char* scene = SCENE) {
        t.Content().AddSceneText(scene, "Visuals.json");
        t.Start();
        t.Step(1, STEP);
    }
    tw::GameObject& Find(const char* path) { return tw::test::Must(t.GetScene().Find(path), path); }
    template <class T> T& Get(const char* path) { return tw::test::Must(Find(path).GetComponent<T>(), path); }
    FlashEffect& Flash() { return Get<FlashEffect>("/Enemy"); }
    tw::Color Shown() { return Get<tw::MeshRenderer>("/Enemy").GetColor(); }
    // Frames one physics step long, so each real-time wait of one step ends at the next frame.
    static constexpr float STEP = 0.02f;
    tw::test::TestEngine t;
};

// Part way from the default (0.2, 0.4, 0.6, 1) to white.
tw::Color Toward(float k) {
    // k is not clamped, so overshoot can be expressed: 1.2 gives a red of 0.2 + 0.96 = 1.16, and
    // -0.2 gives 0.04.
    return {0.2f + 0.8f * k, 0.4f + 0.6f * k, 0.6f + 0.4f * k, 1.0f};
}

void ExpectColor(const tw::Color& got, const tw::Color& want, const char* when) {
    EXPECT_NEAR(got.r, want.r, 1e-4f) << when;
    EXPECT_NEAR(got.g, want.g, 1e-4f) << when;
    EXPECT_NEAR(got.b, want.b, 1e-4f) << when;
    EXPECT_NEAR(got.a, want.a, 1e-4f) << when;
}

TEST_F(Visuals, AFlashOvershootsOnItsLastStepWhenItsTimeIsNoMultipleOfTheStep) {
    Launch();
    ExpectColor(Flash().GetDefaultColor(), Toward(0.0f), "read at the first frame");
    // The first colour step is applied inside this call, so it is checked before another frame
    // runs.
    Flash().PlayEffect();
    // Steps of 0.02 over 0.05: 40 %, 80 %, then 120 % of the way.
    ExpectColor(Shown(), Toward(0.4f), "first step");
    t.Step(1, STEP);
    ExpectColor(Shown(), Toward(0.8f), "second step");
    t.Step(1, STEP);
    ExpectColor(Shown(), Toward(1.2f), "third step, past the flash colour");
    // The way back starts from the flash colour, not from where the last step went.
    t.Step(1, STEP);
    ExpectColor(Shown(), Toward(0.6f), "back, first step");
    t.Step(1, STEP);
    ExpectColor(Shown(), Toward(0.2f), "back, second step");
    t.Step(1, STEP);
    ExpectColor(Shown(), Toward(-0.2f), "back, third step, past the default");
    t.Step(1, STEP);
    ExpectColor(Shown(), Toward(0.0f), "exactly the default at the end");
    t.Step(5, STEP);
    ExpectColor(Shown(), Toward(0.0f), "and it stays");
}

TEST_F(Visuals, TwoFlashesInQuickSuccessionEndOnTheDefaultColour) {
    Launch();
    Flash().PlayEffect();
    t.Step(1, STEP);
    // The first flash is at 80 % here. Three frames later the second is on its fourth of six
    // colour steps, so the default cannot be back yet; ten more frames outlast it.
    Flash().PlayEffect();
    t.Step(3, STEP);
    EXPECT_NE(Shown(), Toward(0.0f)) << "the second one still runs";
    t.Step(10, STEP);
    ExpectColor(Shown(), Toward(0.0f), "both over");
}

TEST_F(Visuals, AFlashWithoutARendererOrWithoutTimeDoesNothing) {
    Launch();
    FlashEffect& bare = Get<FlashEffect>("/Bare");
    bare.PlayEffect();
    EXPECT_FALSE(bare.IsRoutineRunning<&FlashEffect::IE_Flash>());
    // The time is changed after the start, so PlayEffect has to look at the current value when it
    // is called.
    for (const float time : {0.0f, -1.0f}) {
        Flash().m_FlashTime = time;
        Flash().PlayEffect();
        EXPECT_FALSE(Flash().IsRoutineRunning<&FlashEffect::IE_Flash>()) << time;
        ExpectColor(Shown(), Toward(0.0f), "untouched");
    }
}

TEST_F(Visuals, AFlashCutShortByDeactivationLeavesItsColour) {
    Launch();
    Flash().PlayEffect();
    t.Step(1, STEP);
    // The flash stands at its second step, 80 %, when its object goes inactive, and the colour
    // must still be that ten frames later.
    Find("/Enemy").SetActive(false);
    t.Step(10, STEP);
    ExpectColor(Shown(), Toward(0.8f), "no colour restored");
}

TEST_F(Visuals, AnEffectLivesItsLifetimeFromItsFirstFrameWithItsChildren) {
    Launch();
    // Both references are taken while the objects exist, because afterwards they are tested for
    // turning false when the objects are destroyed.
    const tw::Ref<tw::GameObject> smoke = &Find("/Smoke");
    const tw::Ref<tw::GameObject> puff = &Find("/Smoke/Puff");
    t.Step(23, STEP); // 0.46 s after its first frame
    EXPECT_TRUE(smoke);
    // Now 26 frames, 0.52 s, have passed, which is beyond the lifetime of 0.5 s.
    t.Step(3, STEP);
    EXPECT_FALSE(smoke);
    EXPECT_FALSE(puff);
}

TEST_F(Visuals, AnAnimationEventRunsItsOperationsInOrderAndOtherNumbersNothing) {
    Launch();
    AnimEvents& relay = Get<AnimEvents>("/Enemy");
    relay.Event(0);
    EXPECT_EQ(EventLog::calls, (std::vector<std::string>{"Second", "First"}));
    relay.Event(1);
    EXPECT_EQ(EventLog::calls.size(), 3u);
    // With two events in the list, 2 is the first number past the end and -1 the first below it.
    for (const int id : {2, -1, 1000}) {
        relay.Event(id);
    }
    EXPECT_EQ(EventLog::calls.size(), 3u) << "numbers outside the list run nothing";
}

TEST_F(Visuals, AMisspeltAnimationEventOperationIsAnErrorNamingTheFileAndField) {
    t.Content().AddSceneText(R"({"objects": [{"name": "Enemy", "components": [{"type": "EventLog"},
      {"type": "AnimEvents", "m_Events": [{"m_Calls": [{"m_Target": "/Enemy", "m_Method": "Frist"}]}]}]}]})",
                             "Enemy.json");
    // References are resolved before the check runs; the engine is never started, so the error
    // comes from the data alone.
    t.Content().Resolve();
    try {
        ValidateAnimEvents(t.Content());
        FAIL() << "no error";
    } catch (const tw::SceneDataError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("Enemy.json"), std::string::npos) << what;
        EXPECT_NE(what.find("m_Events[0].m_Calls[0].m_Method"), std::string::npos) << what;
        EXPECT_NE(what.find("Frist"), std::string::npos) << what;
    }
}

} // namespace
