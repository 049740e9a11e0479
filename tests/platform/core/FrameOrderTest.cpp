/*
 * Pins down when the engine calls components, using the journal that Recorder fills. The tests
 * load a small scene or template from text, step the engine by a given number of frames and frame
 * length, and compare the journal line by line. Clearing the journal between steps limits each
 * comparison to the calls made since then, so the place of each clear matters.
 */
#include "Fixtures.h"
#include "support/TestEngine.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

class FrameOrder : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterFixtureTypes();
        Journal::Lines().clear();
    }
};

TEST_F(FrameOrder, CallbacksRunInTheEngineOrder) {
    TestEngine t;
    t.Content().AddSceneText(R"({"objects": [{"name": "A", "components": [{"type": "Recorder"}]}]})",
                             "fixture");
    t.Start();
    // Loading runs Awake and OnEnable at once; Start waits for the first frame.
    EXPECT_EQ(Journal::Lines(), (std::vector<std::string>{"A.Awake", "A.OnEnable"}));
    Journal::Lines().clear();
    // 0.03 s holds one physics step of 0.02 s; Start comes after it, since physics runs first.
    t.Step(1, 0.03f);
    EXPECT_EQ(Journal::Lines(), (std::vector<std::string>{"A.Start", "A.Update", "A.LateUpdate"}));
    Journal::Lines().clear();
    t.Step(1, 0.03f); // accumulator 0.01 + 0.03 = 0.04: two steps
    EXPECT_EQ(Journal::Lines(),
              (std::vector<std::string>{"A.FixedUpdate", "A.FixedUpdate", "A.Update", "A.LateUpdate"}));
}

// Only the parent is switched, yet the child's component gets the callbacks. The second check
// comes before any step, so OnEnable has to run inside SetActive itself.
TEST_F(FrameOrder, DeactivationDisablesAndReactivationDoesNotAwakeAgain) {
    TestEngine t;
    t.Content().AddSceneText(
        R"({"objects": [{"name": "P", "children": [{"name": "C", "components": [{"type": "Recorder"}]}]}]})",
        "fixture");
    t.Start();
    t.Step();
    GameObject* p = t.GetScene().Find("/P");
    ASSERT_NE(p, nullptr);
    Journal::Lines().clear();
    p->SetActive(false);
    t.Step();
    EXPECT_EQ(Journal::Lines(), (std::vector<std::string>{"C.OnDisable"}));
    Journal::Lines().clear();
    p->SetActive(true);
    EXPECT_EQ(Journal::Lines(), (std::vector<std::string>{"C.OnEnable"}));
}

// Three frames pass without a single callback. The frame after activation shows no FixedUpdate, as
// physics has its turn before Start.
TEST_F(FrameOrder, InactiveObjectAwakesWhenFirstActivated) {
    TestEngine t;
    t.Content().AddSceneText(
        R"({"objects": [{"name": "A", "active": false, "components": [{"type": "Recorder"}]}]})", "fixture");
    t.Start();
    t.Step(3);
    EXPECT_TRUE(Journal::Lines().empty());
    t.GetScene().Find("/A")->SetActive(true);
    t.Step();
    EXPECT_EQ(Journal::Lines(),
              (std::vector<std::string>{"A.Awake", "A.OnEnable", "A.Start", "A.Update", "A.LateUpdate"}));
}

TEST_F(FrameOrder, DestroyTakesEffectAtTheEndOfTheFrame) {
    TestEngine t;
    t.Content().AddSceneText(R"({"objects": [{"name": "A", "components": [{"type": "Recorder"}]}]})",
                             "fixture");
    t.Start();
    t.Step();
    GameObject* a = t.GetScene().Find("/A");
    // These references are what the test looks at after the frame, because the plain pointer
    // dangles once the object is destroyed.
    Ref<GameObject> ref(a);
    Ref<Recorder> rec(a->GetComponent<Recorder>());
    t.GetScene().Destroy(*a);
    EXPECT_TRUE(ref); // still there until the frame ends
    Journal::Lines().clear();
    t.Step(1, 0.001f); // too short for a physics step
    EXPECT_FALSE(ref);
    EXPECT_FALSE(rec);
    EXPECT_TRUE(ref == nullptr);
    // The object still gets its full last frame, and only then OnDisable and OnDestroy, in that
    // order.
    EXPECT_EQ(Journal::Lines(),
              (std::vector<std::string>{"A.Update", "A.LateUpdate", "A.OnDisable", "A.OnDestroy"}));
}

TEST_F(FrameOrder, DelayedDestroyWaitsItsGameSeconds) {
    TestEngine t;
    t.Content().AddSceneText(R"({"objects": [{"name": "A"}]})", "fixture");
    t.Start();
    Ref<GameObject> ref(t.GetScene().Find("/A"));
    t.GetScene().Destroy(*ref, 0.5);
    // After 29 default frames the 0.5 s must not have passed, and after 31 they must have. The
    // frame between is left unchecked.
    t.Step(29);
    EXPECT_TRUE(ref);
    t.Step(2);
    EXPECT_FALSE(ref);
}

TEST_F(FrameOrder, ObjectsCreatedDuringAFrameStartBeforeTheirFirstUpdate) {
    TestEngine t;
    t.Content().AddTemplateText("Thing", R"({"components": [{"type": "Recorder"}]})", "Thing.json");
    t.Start();
    t.Step();
    Journal::Lines().clear();
    t.GetScene().Instantiate(*t.Content().FindTemplate("Thing"));
    // Awake and OnEnable run before Instantiate returns; Start follows in the next frame, ahead of
    // Update.
    EXPECT_EQ(Journal::Lines(), (std::vector<std::string>{"Thing.Awake", "Thing.OnEnable"}));
    t.Step();
    EXPECT_EQ(Journal::Lines(), (std::vector<std::string>{"Thing.Awake", "Thing.OnEnable", "Thing.Start",
                                                          "Thing.Update", "Thing.LateUpdate"}));
}

TEST_F(FrameOrder, SceneReloadKeepsOnlyKeptObjects) {
    TestEngine t;
    t.Content().AddSceneText(R"({"objects": [{"name": "A"}, {"name": "Keep"}]})", "fixture");
    t.Start();
    GameObject* keep = t.GetScene().Find("/Keep");
    t.GetScene().KeepOnLoad(*keep);
    Ref<GameObject> keepRef(keep);
    Ref<GameObject> oldA(t.GetScene().Find("/A"));
    t.GetEngine().LoadScene(0);
    // Checked without a step: the old objects are gone when LoadScene returns, so the A found
    // below is a new one.
    EXPECT_FALSE(oldA);
    EXPECT_TRUE(keepRef);
    EXPECT_NE(t.GetScene().Find("/A"), nullptr);
    // The kept object is not matched by name with the one in the scene text, so two roots called
    // Keep exist side by side.
    EXPECT_EQ(t.GetScene().Roots().size(), 3u); // the kept one and a fresh A and Keep
}

} // namespace
} // namespace tw::test
