// What the scene's cached activity flags, callback lists and start queue must keep true whatever changes
// during a frame: every test here passes just as well on a scene that walks every object each frame.
#include "Fixtures.h"
#include "support/CaseName.h"
#include "support/TestEngine.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <map>

namespace tw::test {
namespace {

// Does one thing once, in the chosen callback.
class Switcher : public Component {
public:
    // One value for each override below. Each override passes its own value to Fire(), which
    // compares it with m_When.
    enum class When { FixedUpdate, Start, Update, LateUpdate };
    // Update is the default, so a test that only sets m_Action acts in the Update pass.
    When m_When = When::Update;
    // Empty until a test sets it, and empty again once it has fired. While it is empty the
    // callbacks do nothing, so a Switcher can sit in a scene for several frames before its test
    // arms it.
    std::function<void()> m_Action;

    void FixedUpdate() override { Fire(When::FixedUpdate); }
    void Start() override { Fire(When::Start); }
    void Update() override { Fire(When::Update); }
    void LateUpdate() override { Fire(When::LateUpdate); }

private:
    // Runs the action if this is the chosen callback and an action is waiting. The switcher writes
    // nothing to the Journal, so the lines a test compares come from the other components alone.
    void Fire(When when) {
        if (when == m_When && m_Action) {
            // The action is moved into a local before it runs, so the closure being executed is
            // not the member: the action may set a new m_Action, or end this component's life,
            // without destroying itself in mid-call.
            auto action = std::move(m_Action);
            // A moved-from std::function is valid but its content is unspecified, so only this
            // assignment guarantees that the next pass finds it empty and the action runs once.
            m_Action = nullptr;
            action();
        }
    }
};

// Overrides declared out of sight of the scene's type check, and one inherited from a base.
class PrivateUpdater : public Component {
    // Private here, yet a virtual call through Component still reaches it, because access is
    // checked against the type named at the call and not the type of the object.
    void Update() override { Journal::Add(*this, "Update"); }
    void LateUpdate() override { Journal::Add(*this, "LateUpdate"); }
};
// Declares Start itself and gets Update and LateUpdate from its base, so looking only at what this
// class declares would miss two of its three callbacks.
class InheritsUpdate : public PrivateUpdater {
public:
    void Start() override { Journal::Add(*this, "Start"); }
};
// Two members named Update make a bare &OverloadedUpdate::Update ambiguous. The override must be
// found all the same, and called once a frame.
class OverloadedUpdate : public Component {
public:
    void Update() override { Journal::Add(*this, "Update"); }
    // Not an override, only a namesake: it calls the one without arguments, so Update(3) would
    // write three lines, and zero or a negative count writes none.
    void Update(int times) {
        for (int i = 0; i < times; ++i) {
            Update();
        }
    }
};

// A final class: lookups know it by its registered type.
class Marker final : public Component {
public:
    // Tells markers apart in the lookup tests. It stays 0 where only the presence of a Marker
    // matters.
    int m_Id = 0;
};

// Base of the suites below. GoogleTest builds a new fixture for each test, so the engine and its
// scene start afresh, while the type registry and the Journal are global and are prepared again in
// SetUp().
class SceneCache : public ::testing::Test {
public:
    void SetUp() override {
        // The types are registered before the engine starts, and so before a test adds a component
        // or names one in template text.
        RegisterFixtureTypes();
        TypeRegistry::Global().Register<Switcher>("Switcher");
        TypeRegistry::Global().Register<PrivateUpdater>("PrivateUpdater");
        TypeRegistry::Global().Register<InheritsUpdate>("InheritsUpdate");
        TypeRegistry::Global().Register<OverloadedUpdate>("OverloadedUpdate");
        TypeRegistry::Global().Register<Marker>("Marker");
        // The Journal outlives a single test, so lines left by the one before would otherwise show
        // up in this test's comparison.
        Journal::Lines().clear();
        t.Start();
    }
    Scene& S() { return t.GetScene(); }
    // A little over the physics step: exactly one step in every frame of these tests.
    void Frame() { t.Step(1, 0.0201f); }

    TestEngine t;
};

// The scene: a switcher made first, so it acts before the others in each pass; P with child C (a Recorder);
// G, an active grandparent-to-be; Q, an inactive object to move things under.
struct ActivityCase {
    // Becomes the test's name by way of CaseName().
    std::string label;
    Switcher::When when;
    // May be null, for a case that needs no preparation. What it makes C write is cleared before
    // the measured frame.
    std::function<void(GameObject& g, GameObject& p, GameObject& q)> before; // between frames
    // Must be set, since the test calls it without a check.
    std::function<void(GameObject& g, GameObject& p, GameObject& q)> action; // in the switcher's callback
    std::vector<std::string> frame;                                          // C's lines in that frame
};

class ParentActivity : public SceneCache, public ::testing::WithParamInterface<ActivityCase> {};

// The first frame gets C's Start out of the way, the case prepares the scene, then one measured
// frame runs with the switcher armed. C's lines in that frame show from which pass on it saw the
// change, and a cached activity flag refreshed only at the frame's end would fail here.
TEST_P(ParentActivity, ReachesTheChildsCallbacksInTheSameFrame) {
    const ActivityCase& c = GetParam();
    // Made before C, so within one pass the switcher's callback runs ahead of C's. A change made
    // in Update can then still add or take away C's own Update in that same pass.
    auto* switcher = S().CreateObject("Switch").AddComponent<Switcher>();
    GameObject& g = S().CreateObject("G");
    GameObject& p = S().CreateObject("P");
    GameObject& child = S().CreateObject("C", &p.GetTransform());
    child.AddComponent<Recorder>();
    GameObject& q = S().CreateObject("Q");
    // Q carries no components, so switching it on or off writes no lines of its own.
    q.SetActive(false);
    Frame(); // C has started
    if (c.before) {
        c.before(g, p, q);
    }
    // Cleared after the preparation, so that an OnDisable caused by it is not counted as part of
    // the frame.
    Journal::Lines().clear();
    switcher->m_When = c.when;
    // Captures by reference: the action fires within the Frame() below, while these locals still
    // exist.
    switcher->m_Action = [&] { c.action(g, p, q); };
    Frame();
    EXPECT_EQ(Journal::Lines(), c.frame);
}

// C has had its physics step when an update takes its parent away.
const std::vector<std::string> GONE = {"C.FixedUpdate", "C.OnDisable"};
// C has already started, so there is no second Start. There is no FixedUpdate either, because the
// physics step had passed when the update brought C back.
const std::vector<std::string> BACK = {"C.OnEnable", "C.Update", "C.LateUpdate"};

// The expected lines follow from the order of passes in a frame: physics step, updates, late
// updates. Take a parent switched off: in the physics step the switcher goes first, so C writes
// only OnDisable; in an update C has already written FixedUpdate. A parent switched on in a late
// update gives C just OnEnable and LateUpdate.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParentActivity,
    ::testing::Values(
        ActivityCase{"parent deactivated in an update", Switcher::When::Update, nullptr,
                     [](GameObject&, GameObject& p, GameObject&) { p.SetActive(false); }, GONE},
        ActivityCase{"parent deactivated in a physics step",
                     Switcher::When::FixedUpdate,
                     nullptr,
                     [](GameObject&, GameObject& p, GameObject&) { p.SetActive(false); },
                     {"C.OnDisable"}},
        ActivityCase{"parent reactivated in an update", Switcher::When::Update,
                     [](GameObject&, GameObject& p, GameObject&) { p.SetActive(false); },
                     [](GameObject&, GameObject& p, GameObject&) { p.SetActive(true); }, BACK},
        ActivityCase{"parent reactivated in a physics step",
                     Switcher::When::FixedUpdate,
                     [](GameObject&, GameObject& p, GameObject&) { p.SetActive(false); },
                     [](GameObject&, GameObject& p, GameObject&) { p.SetActive(true); },
                     {"C.OnEnable", "C.FixedUpdate", "C.Update", "C.LateUpdate"}},
        ActivityCase{"parent reactivated in a late update",
                     Switcher::When::LateUpdate,
                     [](GameObject&, GameObject& p, GameObject&) { p.SetActive(false); },
                     [](GameObject&, GameObject& p, GameObject&) { p.SetActive(true); },
                     {"C.OnEnable", "C.LateUpdate"}},
        ActivityCase{
            "grandparent deactivated", Switcher::When::Update,
            [](GameObject& g, GameObject& p, GameObject&) { p.GetTransform().SetParent(&g.GetTransform()); },
            [](GameObject& g, GameObject&, GameObject&) { g.SetActive(false); }, GONE},
        ActivityCase{
            "parent moved under an inactive object", Switcher::When::Update, nullptr,
            [](GameObject&, GameObject& p, GameObject& q) { p.GetTransform().SetParent(&q.GetTransform()); },
            GONE},
        ActivityCase{
            "parent moved out from under an inactive object", Switcher::When::Update,
            [](GameObject&, GameObject& p, GameObject& q) { p.GetTransform().SetParent(&q.GetTransform()); },
            [](GameObject&, GameObject& p, GameObject&) { p.GetTransform().SetParent(nullptr); }, BACK},
        ActivityCase{"inactive parent moved under another inactive one",
                     Switcher::When::Update,
                     [](GameObject&, GameObject& p, GameObject&) { p.SetActive(false); },
                     [](GameObject&, GameObject& p, GameObject& q) {
                         // P is off by its own flag, so neither the move under Q nor Q's
                         // activation may wake C: activity needs each object up the chain to be
                         // on. Hence the empty list.
                         p.GetTransform().SetParent(&q.GetTransform());
                         q.SetActive(true);
                     },
                     {}},
        ActivityCase{"parent's ancestor activated with the parent itself still inactive",
                     Switcher::When::Update,
                     [](GameObject&, GameObject& p, GameObject& q) {
                         // The move under Q already makes C inactive. P's own flag is then turned
                         // off as well, so switching Q on later leaves P, and C below it,
                         // inactive.
                         p.GetTransform().SetParent(&q.GetTransform());
                         p.SetActive(false);
                     },
                     [](GameObject&, GameObject&, GameObject& q) { q.SetActive(true); },
                     {}},
        ActivityCase{"parent destroyed at once",
                     Switcher::When::Update,
                     nullptr,
                     [](GameObject&, GameObject& p, GameObject&) { p.GetScene().DestroyImmediate(p); },
                     {"C.FixedUpdate", "C.OnDisable", "C.OnDestroy"}}),
    [](const auto& test) { return CaseName(test.param.label); });

// X's Recorder is disabled when made; the case enables it some way; its lines over the next frames must
// show its Start before its first Update, once.
struct StartCase {
    std::string label;
    // Gets the fixture too, so that a case can make further objects. It runs between frames, and
    // either enables the Recorder at once or arms a switcher to do so during the next frame.
    std::function<void(SceneCache& s, GameObject& x, Recorder& r, Switcher& early, Switcher& late)> enable;
    // Includes the lines written by the enable step itself, since the Journal is cleared just
    // before it.
    std::vector<std::string> lines; // X's lines over two frames after the case's setup
};

class LateEnable : public SceneCache, public ::testing::WithParamInterface<StartCase> {};

// Compares all lines over two frames, so a Start that is missing, doubled, or later than the first
// Update shows up as a difference.
TEST_P(LateEnable, StillStartsBeforeItsFirstUpdate) {
    const StartCase& c = GetParam();
    auto* early = S().CreateObject("Early").AddComponent<Switcher>();
    GameObject& x = S().CreateObject("X");
    auto* r = x.AddComponent<Recorder>();
    // Adding the Recorder to an active object has already run its Awake and OnEnable. Disabled
    // now, it passes two whole frames without a Start, so the start pass has gone by it before the
    // case enables it.
    r->SetEnabled(false);
    auto* late = S().CreateObject("Late").AddComponent<Switcher>();
    Frame();
    Frame();
    // Drops the Awake, OnEnable and OnDisable lines of the set-up, leaving just what the case
    // brings about.
    Journal::Lines().clear();
    c.enable(*this, x, *r, *early, *late);
    Frame();
    Frame();
    EXPECT_EQ(Journal::Lines(), c.lines);
}

// Two frames. In the first, X has no FixedUpdate because the physics step comes before the start
// pass, and a component that has not started gets no physics step. In the second it has all three
// callbacks.
const std::vector<std::string> STARTS = {"X.OnEnable",    "X.Start",  "X.Update",    "X.LateUpdate",
                                         "X.FixedUpdate", "X.Update", "X.LateUpdate"};

// What decides the length of each list is whether the enabling comes before or after the start
// pass of the first frame. Before it, X starts at once and has two frames of updates. After it, as
// from an update, Start waits for the second frame and only one Update and one LateUpdate follow.
INSTANTIATE_TEST_SUITE_P(
    Cases, LateEnable,
    ::testing::Values(
        StartCase{"enabled between frames",
                  [](SceneCache&, GameObject&, Recorder& r, Switcher&, Switcher&) { r.SetEnabled(true); },
                  {"X.OnEnable", "X.Start", "X.Update", "X.LateUpdate", "X.FixedUpdate", "X.Update",
                   "X.LateUpdate"}},
        StartCase{"enabled by an update before it",
                  [](SceneCache&, GameObject&, Recorder& r, Switcher& early, Switcher&) {
                      // Early updates after the start pass, so X's Start and first Update fall in
                      // the second frame, which has no FixedUpdate line for X because its physics
                      // step precedes that Start.
                      early.m_Action = [&r] { r.SetEnabled(true); };
                  },
                  {"X.OnEnable", "X.Start", "X.Update", "X.LateUpdate"}},
        StartCase{"enabled by a physics step",
                  [](SceneCache&, GameObject&, Recorder& r, Switcher& early, Switcher&) {
                      // The physics step runs ahead of the start pass, so X still starts in this
                      // same frame, but it gets no FixedUpdate in the step that enabled it.
                      early.m_When = Switcher::When::FixedUpdate;
                      early.m_Action = [&r] { r.SetEnabled(true); };
                  },
                  STARTS},
        StartCase{"enabled, disabled and enabled again before its first frame",
                  [](SceneCache&, GameObject&, Recorder& r, Switcher&, Switcher&) {
                      // Enabled twice before a start pass has run: the queue must give one Start
                      // and not two, although OnEnable is written for both.
                      r.SetEnabled(true);
                      r.SetEnabled(false);
                      r.SetEnabled(true);
                  },
                  {"X.OnEnable", "X.OnDisable", "X.OnEnable", "X.Start", "X.Update", "X.LateUpdate",
                   "X.FixedUpdate", "X.Update", "X.LateUpdate"}},
        StartCase{"enabled while its object is inactive, then the object activated",
                  [](SceneCache&, GameObject& x, Recorder& r, Switcher&, Switcher&) {
                      // With its object inactive, enabling the component writes nothing. The
                      // single OnEnable comes when the object is activated.
                      x.SetActive(false);
                      r.SetEnabled(true);
                      x.SetActive(true);
                  },
                  STARTS},
        StartCase{"enabled and its object deactivated before the frame, activated in an update",
                  [](SceneCache&, GameObject& x, Recorder& r, Switcher& early, Switcher&) {
                      // A start is due from here on, but X is inactive when the first frame's
                      // start pass comes by. The update then activates it, and the Start must
                      // still happen in the second frame, not be lost with the pass that skipped
                      // it.
                      r.SetEnabled(true);
                      x.SetActive(false);
                      early.m_Action = [&x] { x.SetActive(true); };
                  },
                  {"X.OnEnable", "X.OnDisable", "X.OnEnable", "X.Start", "X.Update", "X.LateUpdate"}},
        // A Start that enables a component made before it: that one starts in the next frame's pass; made
        // after it, in the same pass (as a walk over every component in the order they were made does).
        StartCase{"enabled by the Start of a component made after it",
                  [](SceneCache& s, GameObject&, Recorder& r, Switcher&, Switcher&) {
                      // Made after X, so when its Start runs the pass is already beyond X's place
                      // in the order. X starts in the second frame.
                      auto* starter = s.S().CreateObject("Starter").AddComponent<Switcher>();
                      starter->m_When = Switcher::When::Start;
                      starter->m_Action = [&r] { r.SetEnabled(true); };
                  },
                  {"X.OnEnable", "X.Start", "X.Update", "X.LateUpdate"}},
        StartCase{"enabled by the Start of a component made before it",
                  [](SceneCache& s, GameObject& x, Recorder& r, Switcher&, Switcher&) {
                      // X's Recorder goes, and a new one made after the starter takes its place.
                      auto* starter = s.S().CreateObject("Starter").AddComponent<Switcher>();
                      // Takes effect at the end of the frame, so the old Recorder still exists
                      // beside the new one, and its OnDestroy comes after the new one's first
                      // LateUpdate. It is disabled, so it writes no OnDisable.
                      s.S().Destroy(r);
                      auto* fresh = x.AddComponent<Recorder>();
                      // Accounts for the Awake, OnEnable and OnDisable at the head of the list.
                      // They are written here, after the test's clear, and not in a frame.
                      fresh->SetEnabled(false);
                      starter->m_When = Switcher::When::Start;
                      // The pointer is captured by value because the local is gone when the frame
                      // runs this. The starter was made before the new Recorder, so the start pass
                      // has yet to reach it and it starts in the same frame.
                      starter->m_Action = [fresh] { fresh->SetEnabled(true); };
                  },
                  {"X.Awake", "X.OnEnable", "X.OnDisable", "X.OnEnable", "X.Start", "X.Update",
                   "X.LateUpdate", "X.OnDestroy", "X.FixedUpdate", "X.Update", "X.LateUpdate"}}),
    [](const auto& test) { return CaseName(test.param.label); });

// One frame is enough, as each component starts and updates in it. Within a pass the lines follow
// the order in which the components were made, and all starts come before the first update.
TEST_F(SceneCache, EveryOverrideIsCalledHoweverItIsDeclared) {
    S().CreateObject("Private").AddComponent<PrivateUpdater>();
    S().CreateObject("Inherited").AddComponent<InheritsUpdate>();
    S().CreateObject("Overloaded").AddComponent<OverloadedUpdate>();
    Frame();
    EXPECT_EQ(Journal::Lines(),
              (std::vector<std::string>{"Inherited.Start", "Private.Update", "Inherited.Update",
                                        "Overloaded.Update", "Private.LateUpdate", "Inherited.LateUpdate"}));
}

// The action runs in the middle of the update pass, while the scene is going through its lists.
// What it adds gets Awake and OnEnable at once, but Start and the updates only in the next frame.
TEST_F(SceneCache, ComponentsAddedAndObjectsMadeDuringAnUpdateJoinTheNextFrame) {
    auto* switcher = S().CreateObject("Switch").AddComponent<Switcher>();
    GameObject& host = S().CreateObject("Host");
    Frame();
    Journal::Lines().clear();
    switcher->m_Action = [&] {
        host.AddComponent<Recorder>();
        GameObject& made = S().CreateObject("Made", &host.GetTransform());
        made.AddComponent<Recorder>();
        // Deactivated and reactivated under an object made this frame: it still starts.
        GameObject& holder = S().CreateObject("Holder");
        // Switched off before Inner exists, so Inner's Recorder is added under an inactive object
        // and writes no Awake until the holder is switched on again.
        holder.SetActive(false);
        GameObject& inner = S().CreateObject("Inner", &holder.GetTransform());
        inner.AddComponent<Recorder>();
        holder.SetActive(true);
    };
    // The lists have no LateUpdate for the newcomers, though that pass is still to come when they
    // are added: they have not started yet.
    Frame();
    EXPECT_EQ(Journal::Lines(), (std::vector<std::string>{"Host.Awake", "Host.OnEnable", "Made.Awake",
                                                          "Made.OnEnable", "Inner.Awake", "Inner.OnEnable"}));
    Journal::Lines().clear();
    // All three start before the first of them updates. None has a FixedUpdate line, since this
    // frame's physics step came before their starts.
    Frame();
    EXPECT_EQ(
        Journal::Lines(),
        (std::vector<std::string>{"Host.Start", "Made.Start", "Inner.Start", "Host.Update", "Made.Update",
                                  "Inner.Update", "Host.LateUpdate", "Made.LateUpdate", "Inner.LateUpdate"}));
}

// Uses Leaf, whose own flag is on, below Off, whose flag is off in the template: Leaf's state
// depends wholly on its ancestors.
TEST_F(SceneCache, AnInstantiatedTreeKeepsItsInactiveBranchesQuietUntilActivated) {
    t.Content().AddTemplateText("Tree", R"({"components": [{"type": "Recorder"}], "children": [
        {"name": "Off", "active": false, "children": [{"name": "Leaf", "components": [{"type": "Recorder"}]}]}]})",
                                "Tree.json");
    // Called after the template text is added and before the template is looked up.
    t.Content().Resolve();
    GameObject& tree = S().Instantiate(*t.Content().FindTemplate("Tree"));
    // Two frames show that Leaf does not awaken later on by itself: the lines are Tree's alone.
    Frame();
    Frame();
    EXPECT_EQ(
        Journal::Lines(),
        (std::vector<std::string>{"Tree.Awake", "Tree.OnEnable", "Tree.Start", "Tree.Update",
                                  "Tree.LateUpdate", "Tree.FixedUpdate", "Tree.Update", "Tree.LateUpdate"}));
    Journal::Lines().clear();
    GameObject* off = S().Find("/Tree/Off");
    ASSERT_NE(off, nullptr);
    // Asked between changes with no frame in between, so each SetActive() must bring the flags
    // below it up to date before it returns.
    EXPECT_FALSE(S().Find("/Tree/Off/Leaf")->ActiveInHierarchy());
    off->SetActive(true);
    EXPECT_TRUE(S().Find("/Tree/Off/Leaf")->ActiveInHierarchy());
    // Off stays on by its own flag, but Leaf must turn inactive through Tree, two levels above it.
    tree.SetActive(false);
    EXPECT_FALSE(S().Find("/Tree/Off/Leaf")->ActiveInHierarchy());
    tree.SetActive(true);
    // Leaf was enabled but never started, so Tree has a FixedUpdate in this frame and Leaf has
    // none. Tree, started long before, writes no second Start although it was switched off and on.
    Frame();
    EXPECT_EQ(Journal::Lines(),
              (std::vector<std::string>{"Leaf.Awake", "Leaf.OnEnable", "Tree.OnDisable", "Leaf.OnDisable",
                                        "Tree.OnEnable", "Leaf.OnEnable", "Tree.FixedUpdate", "Leaf.Start",
                                        "Tree.Update", "Leaf.Update", "Tree.LateUpdate", "Leaf.LateUpdate"}));
}

// The world matrix worked out afresh from every local pose up the chain.
glm::mat4 Composed(const Transform& t) {
    glm::mat4 m(1.0f);
    // Goes from the object up to its root and puts each local matrix on the left, so for C below P
    // below G the result is G * P * C. It calls no WorldMatrix(), so a stale kept matrix cannot
    // leak into the expected value.
    for (const Transform* x = &t; x != nullptr; x = x->Parent()) {
        m = glm::translate(glm::mat4(1.0f), x->LocalPosition()) * glm::mat4_cast(x->LocalRotation()) *
            glm::scale(glm::mat4(1.0f), x->LocalScale()) * m;
    }
    return m;
}

struct PoseCase {
    std::string label;
    // Gets G, its child P, P's child C, and Other, a separate root. C is the one measured
    // afterwards.
    std::function<void(Transform& g, Transform& p, Transform& c, Transform& other)> change;
};

class WorldMatrix : public SceneCache, public ::testing::WithParamInterface<PoseCase> {};

// C's matrix is read once so that there is a kept one to go stale. The case then makes its change,
// and the matrix read next must equal the product of the local poses as they now stand.
TEST_P(WorldMatrix, FollowsEveryChangeAtOrAboveTheObject) {
    Transform& g = S().CreateObject("G").GetTransform();
    Transform& p = S().CreateObject("P", &g).GetTransform();
    Transform& c = S().CreateObject("C", &p).GetTransform();
    Transform& other = S().CreateObject("Other").GetTransform();
    // Each level has a pose of its own, so a change missed at one of them moves C visibly. G has
    // no turn or scale: moved by 7 in z, it must carry C's world position by 7 in z.
    g.SetLocalPosition({1, 2, 3});
    p.SetLocalEulerAngles({0, 90, 0});
    c.SetLocalPosition({0, 0, 2});
    other.SetLocalPosition({-5, 0, 0});
    other.SetLocalScale({2, 2, 2});
    (void)c.WorldMatrix(); // worked out once, then the change
    GetParam().change(g, p, c, other);
    // Read before the local poses are: a matrix kept (what the physics step trusts to leave a still collider
    // alone) must be the one worked out afresh, a pose owed above included.
    const glm::mat4 got = c.WorldMatrix();
    // Worked out after the read above, because reading the local poses first might settle what the
    // read under test has to settle itself.
    const glm::mat4 expected = Composed(c);
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            // glm indexes columns first. The tolerance leaves room for rounding, since the two
            // results need not come from the same sequence of multiplications.
            EXPECT_NEAR(got[col][row], expected[col][row], 1e-5f) << col << "," << row;
        }
    }
}

// The cases vary two things: which transform changes, and which matrices had been read, and so
// made fresh, before the last change. The second matters because a change may skip what it takes
// to be stale already, and a wrong skip shows only after a certain sequence of reads.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorldMatrix,
    ::testing::Values(
        PoseCase{"nothing", [](Transform&, Transform&, Transform&, Transform&) {}},
        // Something that has not written the parent's new pose yet (an animator) owes it.
        PoseCase{"a pose owed to the parent",
                 [](Transform&, Transform& p, Transform&, Transform&) {
                     // Static, because the pose is settled by a read that comes after this lambda
                     // has returned, when a local would be gone.
                     static struct Owed final : PoseSource {
                         Transform* target = nullptr;
                         void SettlePose() override {
                             // The debt is withdrawn before the pose is written, so the setter
                             // below finds nothing owed on the transform.
                             target->ClearOwedPose(*this);
                             target->SetLocalPosition({0, 3, 0});
                         }
                     } owed;
                     // Set on each run: the static outlives a test, while P is a new object every
                     // time.
                     owed.target = &p;
                     p.OwePose(owed);
                 }},
        PoseCase{"own position",
                 [](Transform&, Transform&, Transform& c, Transform&) {
                     c.SetLocalPosition({4, 0, 0});
                 }},
        PoseCase{"world position",
                 [](Transform&, Transform&, Transform& c, Transform&) {
                     // Given in world space and stored as a local pose. The check compares the
                     // matrix with that stored pose, not with {4, 5, 6}.
                     c.SetPosition({4, 5, 6});
                 }},
        PoseCase{"parent turned",
                 [](Transform&, Transform& p, Transform&, Transform&) {
                     p.Rotate({0, 30, 0});
                 }},
        PoseCase{"grandparent moved",
                 [](Transform& g, Transform&, Transform&, Transform&) {
                     g.Translate({0, 0, 7});
                 }},
        PoseCase{"grandparent scaled",
                 [](Transform& g, Transform&, Transform&, Transform&) {
                     // Tells the order of scale and turn apart: C's offset of 2 along P's z lies
                     // along G's x after P's quarter turn, so tripling G's x makes it 6.
                     g.SetLocalScale({3, 1, 1});
                 }},
        PoseCase{"moved under another object",
                 [](Transform&, Transform&, Transform& c, Transform& other) { c.SetParent(&other, false); }},
        PoseCase{"parent moved under another object",
                 [](Transform&, Transform& p, Transform&, Transform& other) { p.SetParent(&other, false); }},
        PoseCase{"parent taken to the root",
                 [](Transform&, Transform& p, Transform&, Transform&) { p.SetParent(nullptr, false); }},
        PoseCase{"the new parent moved after the move",
                 [](Transform&, Transform&, Transform& c, Transform& other) {
                     c.SetParent(&other);
                     (void)c.WorldMatrix();
                     // C was read under its new parent, so its kept matrix is fresh and only a
                     // mark from Other can make it stale. The move must therefore have put C among
                     // those Other reaches.
                     other.SetLocalRotation(glm::angleAxis(1.0f, glm::vec3(0, 0, 1)));
                 }},
        PoseCase{"the old parent moved after the move",
                 [](Transform&, Transform& p, Transform& c, Transform& other) {
                     c.SetParent(&other);
                     (void)c.WorldMatrix();
                     // P no longer has a say in C's matrix. A result still worked out through the
                     // old parent would differ from the fresh product.
                     p.SetLocalPosition({9, 9, 9});
                 }},
        // A change marks what was read since the last one; these leave stale matrices below fresh ones.
        PoseCase{"grandparent moved twice, only the parent read between",
                 [](Transform& g, Transform& p, Transform&, Transform&) {
                     // Leaves G, P and C stale. Reading P freshens G and P but not C, so the
                     // second move meets a stale matrix below a fresh one, and C must end up with
                     // both moves, {3, 0, 7} in all.
                     g.Translate({0, 0, 7});
                     (void)p.WorldMatrix();
                     g.Translate({3, 0, 0});
                 }},
        PoseCase{"parent turned, then the grandparent moved with nothing read between",
                 [](Transform& g, Transform& p, Transform&, Transform&) {
                     // P and C are stale already when G moves, so that move may stop early at P.
                     // Reading C must still take in the turn and the move.
                     p.Rotate({0, 30, 0});
                     g.Translate({0, 0, 7});
                 }},
        PoseCase{"a sibling read between two moves of the parent",
                 [](Transform&, Transform& p, Transform&, Transform& other) {
                     // Makes Other a sibling of C. Reading it after the turn freshens P but leaves
                     // C stale, so P's children are in different states when P moves again.
                     other.SetParent(&p, false);
                     p.Rotate({0, 30, 0});
                     (void)other.WorldMatrix();
                     p.SetLocalPosition({2, 0, 0});
                 }},
        // A change does not visit children when none was read since the last one.
        PoseCase{"the object read again after its parent, then the grandparent moved",
                 [](Transform& g, Transform& p, Transform& c, Transform&) {
                     // P is fresh by the time C is read, so C's read alone must record that there
                     // is again something to mark below P. Otherwise the last move would pass C
                     // by.
                     g.Translate({0, 0, 7});
                     (void)p.WorldMatrix();
                     (void)c.WorldMatrix();
                     g.Translate({0, 3, 0});
                 }},
        PoseCase{"the parent read, then the grandparent moved, then the object read and the parent moved",
                 [](Transform& g, Transform& p, Transform& c, Transform&) {
                     (void)p.WorldMatrix();
                     // Makes stale what was just read. C's read then freshens the whole chain, and
                     // P's own move must reach C again.
                     g.Rotate({0, 0, 20});
                     (void)c.WorldMatrix();
                     p.SetLocalPosition({1, 1, 1});
                 }},
        // Inactive objects are not marked: a hidden hat or skin costs a move nothing.
        PoseCase{"grandparent moved while the object was inactive, then activated",
                 [](Transform& g, Transform&, Transform& c, Transform&) {
                     // C holds the matrix read before the change and is passed over by G's move.
                     // Activation is the point where that old matrix must stop counting as fresh.
                     c.GetGameObject().SetActive(false);
                     g.Translate({0, 0, 7});
                     c.GetGameObject().SetActive(true);
                 }},
        PoseCase{"grandparent moved while the parent was inactive, then activated",
                 [](Transform& g, Transform& p, Transform&, Transform&) {
                     // The same one level up: C's own flag stays on and it is inactive only
                     // through P, so activating P must see to its children too.
                     p.GetGameObject().SetActive(false);
                     g.Translate({0, 0, 7});
                     p.GetGameObject().SetActive(true);
                 }},
        PoseCase{"read while inactive between two moves, then activated",
                 [](Transform& g, Transform& p, Transform& c, Transform&) {
                     // The read in between gives C a matrix that is right for the first move only.
                     // The turn after it marks nothing on inactive objects, so being read while
                     // inactive must not make the matrix count as fresh after activation.
                     p.GetGameObject().SetActive(false);
                     g.Translate({0, 0, 7});
                     (void)c.WorldMatrix();
                     g.Rotate({0, 45, 0});
                     p.GetGameObject().SetActive(true);
                 }},
        PoseCase{"parent moved and read while the object stays inactive",
                 [](Transform&, Transform& p, Transform& c, Transform&) {
                     // C is never switched on again, so no activation puts things right: the final
                     // read itself must notice that P has turned since the last one.
                     c.GetGameObject().SetActive(false);
                     p.SetLocalPosition({0, 3, 0});
                     (void)c.WorldMatrix();
                     p.Rotate({0, 30, 0});
                 }},
        PoseCase{"moved out from under an inactive object that had moved",
                 [](Transform&, Transform&, Transform& c, Transform& other) {
                     // Under Other, C is inactive as well. Its matrix is read there, Other moves
                     // without marking it, and going to the root makes C active again with a
                     // matrix that must come from its local pose alone.
                     other.GetGameObject().SetActive(false);
                     c.SetParent(&other, false);
                     (void)c.WorldMatrix();
                     other.SetLocalPosition({0, 0, 4});
                     c.SetParent(nullptr, false);
                 }},
        PoseCase{"a held value changed to itself, then the parent moved",
                 [](Transform&, Transform& p, Transform& c, Transform&) {
                     // Neither write changes a bit, so C stays unmarked and its kept matrix stays
                     // in use. P's real change afterwards must still reach it.
                     c.ChangeLocalPosition(c.LocalPosition());
                     c.ChangeLocalRotation(c.LocalRotation());
                     p.ChangeLocalPosition({0, 0, -2});
                 }},
        PoseCase{"the parent's held rotation changed to a new one",
                 [](Transform&, Transform& p, Transform&, Transform&) {
                     // The quaternion of halves has length 1, so this one, (1, 1, 1, 1), has
                     // length 2. It must be normalised on the way in, or the matrix built from it
                     // would not be a pure turn.
                     p.ChangeLocalRotation(glm::quat(0.5f, 0.5f, 0.5f, 0.5f) * 2.0f);
                 }},
        PoseCase{"the grandparent's held scale changed to a new one",
                 [](Transform& g, Transform&, Transform&, Transform&) {
                     g.ChangeLocalScale({1, 2, 1});
                 }}),
    [](const auto& test) { return CaseName(test.param.label); });

struct ChangeCase {
    std::string label;
    std::function<void(Transform&)> change;
    // Whether the write must count as a change, both for Version() and for ChangedSince().
    bool marked;
};

// Turns by 0.7 radians about a slanted axis, so no component is zero or one. Each call gives the
// same bits, which the cases that write the held rotation again depend on.
glm::quat Turn() {
    return glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3)));
}

class HeldValue : public SceneCache, public ::testing::WithParamInterface<ChangeCase> {};

// A write of what the transform already holds is no change; anything else is, down to a zero's sign.
TEST_P(HeldValue, MarksAChangeOnlyWhenTheBitsDiffer) {
    Transform& x = S().CreateObject("X").GetTransform();
    // The +0 in y is what the negative zero case writes over with -0.
    x.SetLocalPosition({1, 0, 2});
    x.SetLocalRotation(Turn());
    x.SetLocalScale({1, 2, 3});
    // Both marks are taken after the set-up, whose three writes are changes themselves and must
    // not be counted.
    const std::uint64_t before = x.Version();
    const std::uint64_t moment = Transform::Clock();
    GetParam().change(x);
    // The two answers are checked against one flag because they must agree: a version that grew
    // without ChangedSince() seeing it, or the reverse, fails.
    EXPECT_EQ(x.Version() > before, GetParam().marked);
    EXPECT_EQ(x.ChangedSince(moment), GetParam().marked);
}

// Doubling a float is exact, so Turn() * 2 normalises to the very bits Turn() does and is no
// change. The last case shows the other side: the plain setter marks even when it writes the value
// already held.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeldValue,
    ::testing::Values(ChangeCase{"same position",
                                 [](Transform& x) {
                                     x.ChangeLocalPosition({1, 0, 2});
                                 },
                                 false},
                      // Rotations are compared as the setter would store them, normalised.
                      ChangeCase{"same rotation", [](Transform& x) { x.ChangeLocalRotation(Turn()); }, false},
                      ChangeCase{"same rotation at another length",
                                 [](Transform& x) { x.ChangeLocalRotation(Turn() * 2.0f); }, false},
                      ChangeCase{"same scale",
                                 [](Transform& x) {
                                     x.ChangeLocalScale({1, 2, 3});
                                 },
                                 false},
                      ChangeCase{"new position",
                                 [](Transform& x) {
                                     x.ChangeLocalPosition({1, 0, 2.5f});
                                 },
                                 true},
                      ChangeCase{"negative zero",
                                 [](Transform& x) {
                                     // -0 == 0 is true, so a comparison by value would take this
                                     // for the same position. The sign bit differs, and that is
                                     // enough to count.
                                     x.ChangeLocalPosition({1, -0.0f, 2});
                                 },
                                 true},
                      ChangeCase{"new rotation",
                                 [](Transform& x) {
                                     x.ChangeLocalRotation(glm::angleAxis(0.2f, glm::vec3(0, 1, 0)));
                                 },
                                 true},
                      ChangeCase{"new scale",
                                 [](Transform& x) {
                                     x.ChangeLocalScale({1, 2, 4});
                                 },
                                 true},
                      ChangeCase{"a plain setter with the same value",
                                 [](Transform& x) { x.SetLocalPosition(x.LocalPosition()); }, true}),
    [](const auto& test) { return CaseName(test.param.label); });

struct ParentCase {
    std::string label;
    glm::vec3 position;
    glm::quat rotation;
    glm::vec3 scale;
    // Gives the parent a moved root above it, so it cannot be an identity root whatever its own
    // pose is.
    bool nested; // the parent has a parent of its own (moved by 1 in x)
};

// Stricter than ==: +0 and -0 differ here although they compare equal as numbers.
template <class T> bool Bits(const T& a, const T& b) {
    return BitsOf(a) == BitsOf(b);
}

class ManyChildren : public SceneCache, public ::testing::WithParamInterface<ParentCase> {};

// Placing a child with the inverse of its parent's rotation given (worked out once for many children) and
// reading an identity root's child's world position as its local one plus +0: both to the bit what the
// plain setter and Position() give, for zeros of either sign as much as for any other value.
TEST_P(ManyChildren, TheSharedParentWaysGiveThePlainWaysBits) {
    // A and B hang under the same parent and get the same world poses, A by the plain setter and B
    // with the inverse handed in. Six points and four turns make 24 poses for each parent.
    const ParentCase& c = GetParam();
    Transform* top = nullptr;
    if (c.nested) {
        top = &S().CreateObject("Top").GetTransform();
        top->SetLocalPosition({1, 0, 0});
    }
    Transform& parent = S().CreateObject("Parent", top).GetTransform();
    parent.SetLocalPosition(c.position);
    parent.SetLocalRotation(c.rotation);
    parent.SetLocalScale(c.scale);
    Transform& a = S().CreateObject("A", &parent).GetTransform();
    Transform& b = S().CreateObject("B", &parent).GetTransform();
    // Taken from the parent's world rotation, so a turn above the parent would count too. It holds
    // for the whole loop because nothing moves the parent or its ancestor after this.
    const glm::quat inverse = glm::inverse(parent.Rotation());
    // A float variable, so that -z is a true negative zero. The integer literal -0 is plain 0 and
    // would become +0.
    const float z = 0.0f;
    // Zeros of both signs next to ordinary, tiny and huge values, since a shortcut in the
    // arithmetic is likeliest to differ in a zero's sign or in rounding.
    const glm::vec3 points[] = {{1.5f, 0.25f, -3}, {z, z, z},        {-z, -z, -z},
                                {-z, 2, z},        {4, -z, -1e-30f}, {1e20f, -z, 7}};
    // Components are in the order w, x, y, z: no turn, a turn about y with a -0 in x, a half turn
    // about y with a -0 for w, and a general one.
    const glm::quat turns[] = {{1, z, z, z}, {0.9f, -z, 0.43589f, z}, {-z, z, 1, -z}, Turn()};
    for (const glm::vec3& p : points) {
        for (const glm::quat& r : turns) {
            a.SetPositionAndRotation(p, r);
            b.SetPositionAndRotation(p, r, inverse);
            EXPECT_TRUE(Bits(a.LocalPosition(), b.LocalPosition())) << p.x << " " << p.y << " " << p.z;
            EXPECT_TRUE(Bits(a.LocalRotation(), b.LocalRotation()))
                << r.w << " " << r.x << " " << r.y << " " << r.z;
            // An identity root has no parent and holds exactly the identity's bits, so a -0 in its
            // position or turn rules it out even though it would compare equal to zero.
            EXPECT_EQ(parent.IsIdentityRoot(), !c.nested && Bits(c.position, glm::vec3(0.0f)) &&
                                                   Bits(c.rotation, glm::quat(1, 0, 0, 0)) &&
                                                   Bits(c.scale, glm::vec3(1.0f)));
            if (parent.IsIdentityRoot()) {
                // Adding +0 turns -0 into +0 and leaves other values as they are. A child at local
                // {-0, 2, 0} therefore has the world position {0, 2, 0}, as the full sum would
                // give.
                EXPECT_TRUE(Bits(a.Position(), a.LocalPosition() + glm::vec3(0.0f)));
            }
        }
    }
}

// Where it says a rotation is kept, the turns by an identity root's rotation and by its inverse, and the
// product with the unit rotation on the right, give it back to the bit; it says so for the rotations a walker
// takes (no -0), and not where a -0 or a zero w may change.
TEST(IdentityTurn, KeepsExactlyTheRotationsItSaysItKeeps) {
    const float z = 0.0f;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        glm::quat q;
        bool kept;
    };
    // The refused ones each have a reason. With x at -0 the product adds +0 to it and gives +0; an
    // infinite x times 0 gives NaN in w; a NaN or a zero w is refused too. A w of 1e-30 is tiny
    // but not zero, so that rotation is kept.
    const Case cases[] = {
        {{1, z, z, z}, true},           {{0.9f, z, 0.43589f, z}, true},   {{-0.5f, 0.5f, -0.5f, 0.5f}, true},
        {{1e-30f, z, 1, z}, true},      {{0.9f, -z, 0.43589f, z}, false}, {{-z, z, 1, z}, false},
        {{z, z, 1, z}, false},          {{1, inf, z, z}, false},          {{1, z, z, std::nanf("")}, false},
        {{0.7f, 0.1f, -z, 0.7f}, false}};
    const glm::quat identity(1, z, z, z);
    // Its x, y and z are -0 where the identity's are +0, so it is tried apart from the identity.
    const glm::quat inverse = glm::inverse(identity);
    for (const Case& c : cases) {
        EXPECT_EQ(KeptByIdentityTurn(c.q), c.kept) << c.q.w << " " << c.q.x << " " << c.q.y << " " << c.q.z;
        // Only a yes is a promise. For a refused rotation the products may or may not change it,
        // so they are not checked.
        if (c.kept) {
            EXPECT_TRUE(Bits(identity * c.q, c.q));
            EXPECT_TRUE(Bits(inverse * c.q, c.q));
            EXPECT_TRUE(Bits(c.q * identity, c.q));
        }
    }
}

// Only the first parent is an identity root. The next three miss it by a sign of zero or by having
// a parent, and the rest are plainly something else. For the one with scale 0 in y the test asks
// that both ways agree, not that a world position can be reached.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManyChildren,
    ::testing::Values(
        ParentCase{"identity root", {0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}, false},
        ParentCase{"identity but at negative zero", {-0.0f, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}, false},
        ParentCase{"identity with a negative zero turn", {0, 0, 0}, {1, -0.0f, 0, 0}, {1, 1, 1}, false},
        ParentCase{"identity under another", {0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}, true},
        ParentCase{"moved", {2, -1, 0.5f}, {1, 0, 0, 0}, {1, 1, 1}, false},
        ParentCase{"turned", {0, 0, 0}, Turn(), {1, 1, 1}, false},
        ParentCase{"scaled", {0, 0, 0}, {1, 0, 0, 0}, {2, 0.5f, 1}, false},
        ParentCase{"flattened to nothing in y", {0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1}, false},
        ParentCase{"all at once, under another", {3, 0, -2}, Turn(), {1, 3, 0.25f}, true}),
    [](const auto& test) { return CaseName(test.param.label); });

// Runs an action when it is enabled.
class EnableHook : public Component {
public:
    // Unlike a Switcher's, this action is kept, so it would run again each time the component is
    // enabled.
    std::function<void()> m_Action;
    void OnEnable() override {
        // An active object runs OnEnable while the component is being added, before a test can set
        // the action, so an empty one must be let through.
        if (m_Action) {
            m_Action();
        }
    }
};

// Two trees: A holds A1 and A2, A1 holds A1x, and B holds B1 to B3. Activating A calls the hook on
// A1, which activates B while the walk through A is still under way.
TEST_F(SceneCache, AnActivationInsideAnotherOnesCallbacksLeavesTheOuterWalkWhole) {
    TypeRegistry::Global().Register<EnableHook>("EnableHook");
    GameObject& a = S().CreateObject("A");
    GameObject& a1 = S().CreateObject("A1", &a.GetTransform());
    S().CreateObject("A1x", &a1.GetTransform()).AddComponent<Recorder>();
    S().CreateObject("A2", &a.GetTransform()).AddComponent<Recorder>();
    GameObject& b = S().CreateObject("B");
    for (const char* name : {"B1", "B2", "B3"}) {
        S().CreateObject(name, &b.GetTransform()).AddComponent<Recorder>();
    }
    a.SetActive(false);
    b.SetActive(false);
    // A is inactive, so OnEnable does not run at this point. It runs in the a.SetActive(true)
    // below, with the action in place.
    a1.AddComponent<EnableHook>()->m_Action = [&] { b.SetActive(true); };
    Journal::Lines().clear();
    a.SetActive(true);
    // B's three come first because the hook on A1 runs before A1's child is reached. A1x and A2
    // must still follow: an inner walk that overwrote the outer one's list would lose them.
    EXPECT_EQ(Journal::Lines(), (std::vector<std::string>{"B1.OnEnable", "B2.OnEnable", "B3.OnEnable",
                                                          "A1x.OnEnable", "A2.OnEnable"}));
}

TEST_F(SceneCache, LookupsByTypeSeeComponentsAsTheyComeAndGo) {
    auto mark = [&](GameObject& o, int id) { o.AddComponent<Marker>()->m_Id = id; };
    auto ids = [&](bool includeInactive) {
        std::vector<int> out;
        for (const Marker* m : S().FindObjectsOfType<Marker>(includeInactive)) {
            out.push_back(m->m_Id);
        }
        return out;
    };
    GameObject& a = S().CreateObject("A");
    GameObject& b = S().CreateObject("B");
    // Made in the order A, B, A, so the result 1, 2, 3 shows that lookups go by when a component
    // was made. Grouped by object it would be 1, 3, 2.
    mark(a, 1);
    mark(b, 2);
    mark(a, 3);
    EXPECT_EQ(ids(false), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(S().FindObjectOfType<Marker>()->m_Id, 1);
    a.SetActive(false);
    EXPECT_EQ(ids(false), (std::vector<int>{2}));
    EXPECT_EQ(ids(true), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(S().FindObjectOfType<Marker>()->m_Id, 2);
    // Asking the object itself works while it is inactive, and gives the first of its two markers.
    EXPECT_EQ(a.GetComponent<Marker>()->m_Id, 1);
    S().Destroy(*b.GetComponent<Marker>());
    EXPECT_EQ(ids(true), (std::vector<int>{1, 2, 3})); // until the frame ends
    Frame();
    EXPECT_EQ(ids(true), (std::vector<int>{1, 3}));
    // Markers 1 and 3 still exist, but A is inactive, and this lookup passes over inactive
    // objects.
    EXPECT_EQ(S().FindObjectOfType<Marker>(), nullptr);
    EXPECT_EQ(b.GetComponent<Marker>(), nullptr);
    // Activated first, so that markers 1 and 3 missing from the next list can only be due to A's
    // destruction, not to its being inactive.
    a.SetActive(true);
    mark(b, 4);
    S().DestroyImmediate(a);
    // No frame has run since: DestroyImmediate() must take A's markers out of the lookup at once,
    // unlike Destroy() above.
    EXPECT_EQ(ids(false), (std::vector<int>{4}));
    EXPECT_EQ(S().FindObjectOfType<Recorder>(), nullptr);
}

// A class with subclasses: lookups list every component that is one, in the order they were made, whether it
// came before the first lookup or after, and drop those destroyed once the frame ends.
TEST_F(SceneCache, LookupsByABaseClassSeeItsSubclassesAsTheyComeAndGo) {
    // Joins the one-letter names of the owners, inactive ones included, so a string such as "ABCA"
    // shows both which components were found and their order.
    auto names = [&] {
        std::string out;
        for (const PrivateUpdater* u : S().FindObjectsOfType<PrivateUpdater>(true)) {
            out += u->GetGameObject().Name();
        }
        return out;
    };
    GameObject& a = S().CreateObject("A");
    GameObject& b = S().CreateObject("B");
    a.AddComponent<InheritsUpdate>();
    // A type outside the family, made between the two others, which must not be listed.
    b.AddComponent<Marker>();
    b.AddComponent<PrivateUpdater>();
    EXPECT_EQ(names(), "AB");
    GameObject& c = S().CreateObject("C");
    c.AddComponent<InheritsUpdate>();
    // A's second updater is made last and so comes last, after C's, although A itself is the
    // oldest object.
    a.AddComponent<PrivateUpdater>();
    EXPECT_EQ(names(), "ABCA");
    S().Destroy(b);
    EXPECT_EQ(names(), "ABCA"); // until the frame ends
    Frame();
    EXPECT_EQ(names(), "ACA");
    // Only A's first updater goes, since that is the one of this type. A's other one keeps its
    // place behind C's.
    S().Destroy(*a.GetComponent<InheritsUpdate>());
    c.SetActive(false);
    Frame();
    EXPECT_EQ(names(), "CA");
    const PrivateUpdater* first = S().FindObjectOfType<PrivateUpdater>();
    ASSERT_NE(first, nullptr);
    // C's updater is older but inactive, so the first active one is on A.
    EXPECT_EQ(&first->GetGameObject(), &a);
    EXPECT_EQ(S().FindObjectOfType<InheritsUpdate>(), nullptr); // C's is inactive
}

// Destroying leaves gaps that the scene closes now and then: whatever was destroyed, and in whatever order
// it was asked, the survivors keep their order in every pass and in the object list, and the handles freed
// are handed out again alike.
TEST_F(SceneCache, DestroyingKeepsTheSurvivorsInOrderAndFreesHandlesAlikeWhateverTheOrderAsked) {
    // What one run leaves behind for comparison: the lines of its last frame, the names in the
    // object list, and the handles reused.
    struct Run {
        std::vector<std::string> updates;
        std::vector<std::string> objects;
        std::vector<std::string> handles; // the old owners of the handles the new objects took
    };
    // Plays the same script in an engine of its own. The flag changes only the order in which the
    // objects of one batch are asked to go.
    auto run = [&](bool reversed) {
        TestEngine engine;
        engine.Start();
        Scene& scene = engine.GetScene();
        std::vector<GameObject*> made;
        // Whose handle each was, so a reused one is known by its old owner (the table is the process's).
        std::map<std::uint32_t, std::string> owners;
        for (int i = 0; i < 40; ++i) {
            made.push_back(&scene.CreateObject("O" + std::to_string(i)));
            owners[made.back()->HandleIndex()] = made.back()->Name();
            owners[made.back()->AddComponent<Recorder>()->HandleIndex()] = made.back()->Name() + ".Recorder";
            // Markers on every third object give the lists uneven gaps, so component order cannot
            // be had from object order by a fixed step.
            if (i % 3 == 0) {
                made.back()->AddComponent<Marker>();
            }
        }
        engine.Step(1, 0.0201f);
        // Most of them go, a few each frame (so the lists close their gaps on the way), some asked for twice.
        std::vector<int> doomed;
        for (int i = 0; i < 40; ++i) {
            // Leaves O2, O7 and so on up to O37: 8 stay and 32 go, in four batches of 8.
            if (i % 5 != 2) {
                doomed.push_back(i);
            }
        }
        Run r;
        for (std::size_t from = 0; from < doomed.size(); from += 8) {
            std::vector<int> batch(doomed.begin() + static_cast<std::ptrdiff_t>(from),
                                   doomed.begin() +
                                       static_cast<std::ptrdiff_t>(std::min(from + 8, doomed.size())));
            // Reversed only within the batch, so both runs destroy the same objects in the same
            // frame.
            if (reversed) {
                std::reverse(batch.begin(), batch.end());
            }
            for (int i : batch) {
                scene.Destroy(*made[static_cast<std::size_t>(i)]);
                // The object's own destruction already covers its Recorder, so this asks for it
                // twice. The component can still be fetched because the object stays until the
                // frame ends.
                scene.Destroy(*made[static_cast<std::size_t>(i)]->GetComponent<Recorder>());
            }
            // Carries out the batch's destruction, so that the object made next can take a handle
            // just freed.
            engine.Step(1, 0.0201f);
            GameObject& fresh = scene.CreateObject("N" + std::to_string(from));
            // A handle that none of the first 40 objects or their Recorders had gives an empty
            // name here.
            r.handles.push_back(owners[fresh.HandleIndex()]);
            r.handles.push_back(owners[fresh.AddComponent<Recorder>()->HandleIndex()]);
        }
        Journal::Lines().clear();
        engine.Step(1, 0.0201f);
        r.updates = Journal::Lines();
        for (const auto& o : scene.Objects()) {
            r.objects.push_back(o->Name());
        }
        // The size must not count the gaps that destroyed objects leave: it has to equal the
        // number of objects the loop visited.
        EXPECT_EQ(scene.Objects().size(), r.objects.size());
        // Of the survivors only 12 and 27 are multiples of three, hence two markers. With 8 old
        // Recorders and 4 new ones that makes 14.
        EXPECT_EQ(scene.ComponentCount(), 8u + 2u + 4u); // recorders, markers on O12 and O27, new recorders
        return r;
    };
    // The runs follow one another and share the process's handle table, so raw handle numbers may
    // differ between them. Comparing old owners' names avoids that.
    const Run forward = run(false);
    const Run backward = run(true);
    // The old objects in the order they were made, then one new object per batch, named after the
    // batch's first position in the doomed list.
    const std::vector<std::string> survivors = {"O2",  "O7",  "O12", "O17", "O22", "O27",
                                                "O32", "O37", "N0",  "N8",  "N16", "N24"};
    EXPECT_EQ(forward.objects, survivors);
    // Every started survivor's physics step, in the order they were made (N24's recorder, new, starts only
    // after this frame's physics step).
    std::vector<std::string> updates;
    for (const std::string& name : survivors) {
        if (name != "N24") {
            updates.push_back(name + ".FixedUpdate");
        }
    }
    // Compared in full, so starts, updates and late updates must come in the same order in both
    // runs, not just the physics steps.
    EXPECT_EQ(forward.updates, backward.updates);
    EXPECT_EQ(forward.objects, backward.objects);
    EXPECT_EQ(forward.handles, backward.handles);
    // The last frame's lines hold the other callbacks as well, so the physics steps are picked
    // out: 11 lines for the 12 survivors.
    std::vector<std::string> fixed;
    for (const std::string& line : forward.updates) {
        if (line.ends_with(".FixedUpdate")) {
            fixed.push_back(line);
        }
    }
    EXPECT_EQ(fixed, updates);
}

} // namespace
} // namespace tw::test
