/*
 * Checks when trigger overlaps are reported, to whom and in what order. Scenes are built from JSON
 * and moved step by step; Listener components record what they hear, both in their own lists and
 * in a log shared by all scenes. The tests read the log where the order across objects matters,
 * and a single Listener where its count or the details of the other side matter. Overlaps are
 * worked out during a step, so a change to the scene shows up in the reports only after the next
 * one. An overlap that ends because the volumes part, or may no longer meet, is reported as an
 * exit, while one whose collider is removed or switched off ends in silence.
 */
#include "PhysicsFixture.h"

#include <algorithm>
#include <functional>

namespace tw::test {
namespace {

// A zone (box trigger) at the origin and a character with a mover five units to its left.
constexpr std::string_view ZONE_AND_HERO = R"({"objects": [
  {"name": "Zone", "tag": "FarmTrigger", "layer": "Trigger",
   "components": [{"type": "BoxCollider", "m_IsTrigger": true, "m_Size": [2, 2, 2]}, {"type": "Listener"}]},
  {"name": "Hero", "tag": "Player", "layer": "Player", "position": [-5, -1, 0],
   "components": [{"type": "CharacterMover", "m_Center": [0, 1, 0]}, {"type": "Listener"}]}
]})";

// The zone is told before the hero. Logs are compared line by line, so this order is part of what
// the cases check.
const Lines ENTER = {"Zone.Enter(Hero)", "Hero.Enter(Zone)"};
const Lines EXIT = {"Zone.Exit(Hero)", "Hero.Exit(Zone)"};

struct TriggerCase {
    const char* name;
    std::function<void(PhysicsScene&)> run;
    Lines expected;
};

// Moves are relative and each includes one step. The hero starts at x = -5, so GoIn brings it to
// 0, inside the zone that spans -1 to 1; GoOut repeats the same shift and ends at 5, and GoBack
// returns to 0. They only mean what they say when called in that order.
void GoIn(PhysicsScene& s) {
    s.MoveAndStep("/Hero", {5, 0, 0});
}
void GoOut(PhysicsScene& s) {
    s.MoveAndStep("/Hero", {5, 0, 0});
}
void GoBack(PhysicsScene& s) {
    s.MoveAndStep("/Hero", {-5, 0, 0});
}

// Each case gets a new scene and an emptied log, and the whole log is compared at the end, so an
// extra or repeated report fails as surely as a missing one.
TEST_F(PhysicsTest, TriggerScenariosReportEachOverlapOnceAtStartAndEnd) {
    const std::vector<TriggerCase> cases = {
        {"enter once, stay, leave once",
         [](PhysicsScene& s) {
             GoIn(s);
             // Five more steps inside the zone must add nothing: an overlap is reported when it
             // starts, not while it lasts.
             s.Step(5);
             GoOut(s);
             s.Step(2);
         },
         Join({ENTER, EXIT})},
        {"re-enter",
         [](PhysicsScene& s) {
             GoIn(s);
             GoOut(s);
             GoBack(s);
             s.Step();
         },
         Join({ENTER, EXIT, ENTER})},
        {"moved by its transform, not by Move",
         [](PhysicsScene& s) {
             // The hero is placed inside the zone directly, so the overlap has to be found from
             // the new transform, without a move request to the mover.
             s.Object("/Hero").GetTransform().SetPosition({0.5f, -1, 0});
             s.Step(2);
         },
         ENTER},
        {"deactivated object: no leave report on either side, a new enter on return",
         [](PhysicsScene& s) {
             GoIn(s);
             // Deactivation forgets the overlap without a report. The hero has not moved when it
             // returns, yet the pair counts as new, hence two enters in a row and no exit.
             s.Object("/Hero").SetActive(false);
             s.Step(2);
             s.Object("/Hero").SetActive(true);
             s.Step();
         },
         Join({ENTER, ENTER})},
        {"destroyed object: no leave report on the other side",
         [](PhysicsScene& s) {
             GoIn(s);
             s.GetScene().Destroy(s.Object("/Hero"));
             s.Step(3);
         },
         ENTER},
        {"destroyed trigger: no leave report for the one inside",
         [](PhysicsScene& s) {
             GoIn(s);
             s.GetScene().Destroy(s.Object("/Zone"));
             s.Step(3);
         },
         ENTER},
        {"disabled mover: no leave report, a new enter when enabled again",
         [](PhysicsScene& s) {
             GoIn(s);
             // Only the component is switched off here and the object stays active; the result is
             // the same as for a deactivated object.
             s.Get<CharacterMover>("/Hero").SetEnabled(false);
             s.Step(2);
             s.Get<CharacterMover>("/Hero").SetEnabled(true);
             s.Step();
         },
         Join({ENTER, ENTER})},
        {"disabled trigger collider: no leave report, a new enter when enabled again",
         [](PhysicsScene& s) {
             GoIn(s);
             s.Get<BoxCollider>("/Zone").SetEnabled(false);
             s.Step(2);
             s.Get<BoxCollider>("/Zone").SetEnabled(true);
             s.Step();
         },
         Join({ENTER, ENTER})},
        {"a trigger made solid ends its overlaps with reports (it stays in the world)",
         [](PhysicsScene& s) {
             GoIn(s);
             // The collider stays in the world and still touches the hero, but the pair no longer
             // has a trigger in it, so it ends as a normal exit. Compare the cases above, where
             // the collider itself goes away.
             s.Get<BoxCollider>("/Zone").SetTrigger(false);
             s.Step(2);
         },
         Join({ENTER, EXIT})},
        {"layers that ignore each other never overlap",
         [](PhysicsScene& s) {
             s.world.SetLayersCollide(Layer("Player"), Layer("Trigger"), false);
             GoIn(s);
             s.Step();
             // The hero already stands in the zone and does not move again, so the enter must come
             // from the changed layer rule alone. A broad phase that looks for pairs only when
             // something moves would miss it.
             s.world.SetLayersCollide(Layer("Player"), Layer("Trigger"), true);
             s.Step();
         },
         ENTER},
        {"a layer change at run time is picked up",
         [](PhysicsScene& s) {
             s.world.SetLayersCollide(Layer("Enemy"), Layer("Trigger"), false);
             GoIn(s);
             // The zone ignores Enemy but not Player, so the change of layer ends the overlap
             // while the hero stands still.
             s.Object("/Hero").SetLayer(Layer("Enemy"));
             s.Step(2);
         },
         Join({ENTER, EXIT})},
    };
    for (const TriggerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The log outlives a scene, so lines from the case before would otherwise be compared too.
        PhysicsLog().clear();
        PhysicsScene s(ZONE_AND_HERO);
        // A first step with the hero still outside. It must report nothing, since its lines would
        // stay in the log.
        s.Step();
        c.run(s);
        EXPECT_EQ(PhysicsLog(), c.expected);
    }
}

// Four situations the game relies on: who is told, and what it learns about the other side.
struct GameCase {
    const char* name;
    // Null means that the case looks at the scene the case before it has already run, from another
    // object's side; run is then not called and may be empty. Such a case cannot come first.
    const char* scene;
    std::function<void(PhysicsScene&)> run;
    const char* listener;   // the object whose Listener must hear the enter
    const char* otherName;  // the other collider's object
    const char* otherTag;   // its tag
    const char* otherLayer; // its layer
};

TEST_F(PhysicsTest, GameTriggerCasesReachTheRightObjects) {
    const std::vector<GameCase> cases = {
        {"a character's volume entered a tagged zone",
         R"({"objects": [
           {"name": "Crop", "tag": "FarmTrigger", "layer": "Trigger",
            "components": [{"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 1}]},
           {"name": "Character", "tag": "Player", "layer": "Player", "position": [-4, -1, 0],
            "components": [{"type": "CharacterMover", "m_Center": [0, 1, 0]}, {"type": "Listener"}]}]})",
         [](PhysicsScene& s) {
             // The character stops at x = -1, with the centre of its volume right on the surface
             // of the crop's sphere of radius 1.
             s.MoveAndStep("/Character", {3.0f, 0, 0});
         },
         "/Character", "Crop", "FarmTrigger", "Trigger"},
        {"the enemy's volume met a character's range volume tagged PlayerArea",
         R"({"objects": [
           {"name": "Enemy", "tag": "Enemy", "layer": "Enemy", "position": [10, -1, 0],
            "components": [{"type": "CharacterMover", "m_Center": [0, 1, 0]}, {"type": "Listener"}],
            "children": [{"name": "Detect", "tag": "EnemyArea", "layer": "Enemy", "position": [0, 1, 0],
              "components": [{"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 2}]}]},
           {"name": "Character", "tag": "Player", "layer": "Player", "position": [0, -1, 0],
            "components": [{"type": "CharacterMover", "m_Center": [0, 1, 0]}, {"type": "Listener"}],
            "children": [{"name": "Range", "tag": "PlayerArea", "layer": "Player", "position": [0, 1, 0],
              "components": [{"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 1}]}]}]})",
         [](PhysicsScene& s) {
             // The enemy stops at x = 2.7. Detect, radius 2, reaches in to 0.7 and Range, radius
             // 1, reaches out to 1, so the two triggers overlap by 0.3. Neither child has a
             // Listener: the reports reach the parents that carry the movers.
             s.MoveAndStep("/Enemy", {-7.3f, 0, 0});
         },
         "/Enemy", "Range", "PlayerArea", "Player"},
        {"... and the character learns of the enemy's volume tagged EnemyArea", nullptr, nullptr,
         "/Character", "Detect", "EnemyArea", "Enemy"},
        {"a pickup's trigger was entered by a collider tagged Player",
         R"({"objects": [
           {"name": "Pickup", "layer": "Pickup", "position": [3, 0, 0],
            "components": [{"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 0.5}, {"type": "Listener"}]},
           {"name": "Character", "tag": "Player", "layer": "Player", "position": [0, -1, 0],
            "components": [{"type": "CharacterMover", "m_Center": [0, 1, 0]}]}]})",
         [](PhysicsScene& s) {
             // The pickup's sphere begins at x = 2.5, so the character's axis stops 0.3 short of
             // it and the width of the mover's volume makes the contact.
             s.MoveAndStep("/Character", {2.2f, 0, 0});
         },
         "/Pickup", "Character", "Player", "Player"},
        {"a projectile's trigger was entered by a collider on a detonation layer",
         R"({"objects": [
           {"name": "Ground", "layer": "Ground", "position": [0, -0.5, 0],
            "components": [{"type": "BoxCollider", "m_Size": [20, 1, 20]}]},
           {"name": "Projectile", "layer": "Default", "position": [0, 3, 0],
            "components": [{"type": "Rigidbody"}, {"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 0.2},
                           {"type": "Listener"}]}]})",
         [](PhysicsScene& s) { s.Step(42); }, "/Projectile", "Ground", "Untagged", "Ground"},
    };
    // Declared outside the loop so that a case without a scene can still read the Listeners of the
    // one before.
    std::unique_ptr<PhysicsScene> shared;
    for (const GameCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.scene != nullptr) {
            shared.reset(); // engines go in the order they came
            shared = std::make_unique<PhysicsScene>(c.scene);
            shared->Step();
            c.run(*shared);
        }
        const Listener& l = shared->Get<Listener>(c.listener);
        // Must end the test on failure, since the next line takes the first entry of a list that
        // would otherwise be empty. With one enter and no exit, that entry is the enter.
        ASSERT_EQ(l.Count("Enter"), 1);
        const Listener::Heard& h = l.heard.front();
        EXPECT_EQ(h.otherName, c.otherName);
        EXPECT_EQ(h.otherTag, c.otherTag);
        EXPECT_EQ(h.otherLayer, Layer(c.otherLayer));
        EXPECT_EQ(l.Count("Exit"), 0);
    }
}

TEST_F(PhysicsTest, ProjectileTriggerFollowsItsFallingBody) {
    PhysicsScene s(R"({"objects": [
      {"name": "Ground", "layer": "Ground", "position": [0, -0.5, 0],
       "components": [{"type": "BoxCollider", "m_Size": [20, 1, 20]}]},
      {"name": "Projectile", "position": [0, 3, 0],
       "components": [{"type": "Rigidbody"}, {"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 0.2},
                      {"type": "Listener"}]}]})");
    const Listener& l = s.Get<Listener>("/Projectile");
    int steps = 0;
    // The limit ends the loop if the trigger never reports; the step count below then fails.
    while (l.Count("Enter") == 0 && steps < 100) {
        s.Step();
        ++steps;
    }
    // A trigger-only body meets nothing solid: it falls through the ground, and its trigger tells it when
    // it first touched, the step its centre came within 0.2 of the ground.
    const float y = s.Object("/Projectile").GetTransform().Position().y;
    EXPECT_LE(y, 0.2f + 1e-4f);
    // The fall in one step is at most speed times step time. After 38 steps of 0.02 s the speed is
    // 9.81 * 38 * 0.02 = 7.46, so the last step covers about 0.149 and the centre cannot be lower
    // than about 0.05. A report that came a step late would break this bound or the count below.
    EXPECT_GT(y, 0.2f - 9.81f * steps * 0.02f * 0.02f - 1e-3f);
    // With speed updated before position, n steps fall 9.81 * 0.02 * 0.02 * n(n + 1) / 2. That is
    // 2.76 after 37 steps and 2.91 after 38, so the 38th is the first to pass 2.8.
    EXPECT_EQ(steps, 38); // the fall of 2.8 takes 0.76 s
}

TEST_F(PhysicsTest, TwoVolumesOfOneBodyMakeTwoOverlaps) {
    PhysicsScene s(R"({"objects": [
      {"name": "Zone", "layer": "Trigger",
       "components": [{"type": "BoxCollider", "m_IsTrigger": true, "m_Size": [4, 2, 2]}, {"type": "Listener"}]},
      {"name": "Cart", "position": [-6, 0, 0],
       "components": [{"type": "Rigidbody", "m_IsKinematic": true}, {"type": "Listener"}],
       "children": [
         {"name": "Front", "position": [0.6, 0, 0], "components": [{"type": "BoxCollider", "m_Size": [1, 1, 1]}]},
         {"name": "Back", "position": [-0.6, 0, 0], "components": [{"type": "BoxCollider", "m_Size": [1, 1, 1]}]}]}
    ]})");
    s.Step();
    // The cart has no collider of its own; its body gathers those of its two children.
    EXPECT_EQ(s.Get<Rigidbody>("/Cart").Colliders().size(), 2u);
    s.Object("/Cart").GetTransform().SetPosition({0, 0, 0});
    // One step finds both overlaps; the other two make sure that neither is reported again.
    s.Step(3);
    const Listener& zone = s.Get<Listener>("/Zone");
    const Listener& cart = s.Get<Listener>("/Cart");
    ASSERT_EQ(zone.Count("Enter"), 2);
    ASSERT_EQ(cart.Count("Enter"), 2);
    // The zone hears each part; the cart, as the body both belong to, hears the zone once per part.
    Lines parts = {zone.heard[0].otherName, zone.heard[1].otherName};
    // Which part is reported first is not the point here, so the names are sorted before they are
    // compared.
    std::sort(parts.begin(), parts.end());
    EXPECT_EQ(parts, (Lines{"Back", "Front"}));
    EXPECT_EQ(cart.heard[0].otherName, "Zone");
    EXPECT_EQ(cart.heard[1].otherName, "Zone");
    // One part leaves, then the other.
    s.Object("/Cart").GetTransform().SetPosition({2.6f, 0, 0});
    // With the cart at 2.6, Front spans 2.7 to 3.7 and is clear of the zone, which ends at x = 2.
    // Back spans 1.5 to 2.5 and is still partly inside, so just one exit is due.
    s.Step();
    ASSERT_EQ(zone.Count("Exit"), 1);
    EXPECT_EQ(zone.heard.back().otherName, "Front");
    s.Object("/Cart").GetTransform().SetPosition({8, 0, 0});
    s.Step();
    EXPECT_EQ(zone.Count("Exit"), 2);
    EXPECT_EQ(zone.heard.back().otherName, "Back");
    EXPECT_EQ(cart.Count("Exit"), 2);
    // Moving the cart while Back was inside did not start its overlap anew.
    EXPECT_EQ(zone.Count("Enter"), 2);
}

TEST_F(PhysicsTest, ReportsComeLeftBeforeEnteredAndSortedByHandle) {
    PhysicsScene s(R"({"objects": [
      {"name": "A", "position": [0, 0, 0], "components": [{"type": "SphereCollider", "m_IsTrigger": true}]},
      {"name": "B", "position": [0, 0, 5], "components": [{"type": "SphereCollider", "m_IsTrigger": true}]},
      {"name": "C", "position": [0, 0, 5], "components": [{"type": "BoxCollider", "m_IsTrigger": true}]},
      {"name": "D", "position": [0, 0, 5], "components": [{"type": "CapsuleCollider", "m_IsTrigger": true}]},
      {"name": "Hero", "position": [0, -1, 0],
       "components": [{"type": "CharacterMover", "m_Center": [0, 1, 0]}, {"type": "Listener"}]}
    ]})");
    s.Step();
    // The hero starts inside A, and an overlap that exists from the start is reported by the first
    // step. B, C and D overlap each other as well, but have no Listener, so only the hero's lines
    // appear in the log.
    ASSERT_EQ(PhysicsLog(), (Lines{"Hero.Enter(A)"}));
    PhysicsLog().clear();
    // One jump leaves A and enters the other three, so all four reports fall in the same step.
    s.Object("/Hero").GetTransform().SetPosition({0, -1, 5});
    s.Step();
    // Leaving A comes first; the three entered zones follow in the order of their pairs' handle indices.
    std::vector<std::pair<std::uint64_t, std::string>> entered;
    const std::uint64_t hero = s.Get<CharacterMover>("/Hero").HandleIndex();
    for (const char* name : {"B", "C", "D"}) {
        // Relies on the collider being the first component in the object's list.
        const std::uint64_t zone = s.Object(std::string("/") + name).Components()[0]->HandleIndex();
        // The key holds the smaller index in the high 32 bits and the larger in the low ones, so
        // sorting compares the smaller first. Zone 2 with hero 5 gives 2 << 32 | 5, which comes
        // before zone 3 with the same hero. The indices are widened to 64 bits first, as the shift
        // needs the room.
        entered.emplace_back(std::min(zone, hero) << 32 | std::max(zone, hero),
                             std::string("Hero.Enter(") + name + ")");
    }
    std::sort(entered.begin(), entered.end());
    Lines expected = {"Hero.Exit(A)"};
    for (const auto& e : entered) {
        expected.push_back(e.second);
    }
    EXPECT_EQ(PhysicsLog(), expected);
}

TEST_F(PhysicsTest, TwoTriggersEachHearTheOther) {
    PhysicsScene s(R"({"objects": [
      {"name": "Left", "position": [-3, 0, 0],
       "components": [{"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 1}, {"type": "Listener"}]},
      {"name": "Right", "position": [3, 0, 0],
       "components": [{"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 1}, {"type": "Listener"}]}
    ]})");
    s.Step();
    // The left sphere now reaches x = 2.5 and the right one begins at 2, so they overlap by 0.5.
    s.Object("/Left").GetTransform().SetPosition({1.5f, 0, 0});
    s.Step();
    // A sorted copy: this test checks that both sides hear, not which hears first.
    Lines lines = PhysicsLog();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (Lines{"Left.Enter(Right)", "Right.Enter(Left)"}));
}

// Changes the range's size in three ways, by setter, by field and by scale, while both objects
// stay where they are. Every enter and exit must therefore come from the new size alone.
TEST_F(PhysicsTest, SphereRadiusFollowsFieldSetterAndScale) {
    PhysicsScene s(R"({"objects": [
      {"name": "Range", "position": [3, 0, 0],
       "components": [{"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 0.5}, {"type": "Listener"}]},
      {"name": "Hero", "position": [0, -1, 0], "components": [{"type": "CharacterMover", "m_Center": [0, 1, 0]}]}
    ]})");
    auto& range = s.Get<SphereCollider>("/Range");
    const Listener& l = s.Get<Listener>("/Range");
    s.Step();
    EXPECT_EQ(l.Count("Enter"), 0);
    // The sphere at x = 3 now reaches the hero's axis at 0.
    range.SetRadius(3.0f);
    EXPECT_FLOAT_EQ(range.WorldVolume().radius, 3.0f); // at once, for queries
    s.Step();
    EXPECT_EQ(l.Count("Enter"), 1);
    range.m_Radius = 0.5f; // written directly: picked up by the next step
    s.Step();
    EXPECT_EQ(l.Count("Exit"), 1);
    // Scale the range volume as a character does: m_AttackRange / 2 on all axes.
    s.Object("/Range").GetTransform().SetLocalScale({1, 10, 2});
    // The largest axis scale counts for a sphere: 0.5 * 10 = 5, with the factors 1 and 2 ignored.
    EXPECT_FLOAT_EQ(range.EffectiveRadius(), 5.0f);
    s.Step();
    EXPECT_EQ(l.Count("Enter"), 2);
}

// Reports run user code that may change the world while other reports are still waiting, so each
// waiting one must be dropped once a side of it is gone or switched off.
TEST_F(PhysicsTest, CallbacksMayDeactivateDestroyAndSpawn) {
    // Two characters enter a zone in the same step; the zone deactivates itself at the first report.
    {
        PhysicsScene s(R"({"objects": [
          {"name": "Zone", "components": [{"type": "BoxCollider", "m_IsTrigger": true, "m_Size": [2, 2, 2]},
                                          {"type": "Listener", "m_OnEnter": "DeactivateSelf"}]},
          {"name": "H1", "position": [0.3, 0, 0], "components": [{"type": "SphereCollider"}, {"type": "Listener"}]},
          {"name": "H2", "position": [-0.3, 0, 0], "components": [{"type": "SphereCollider"}, {"type": "Listener"}]}
        ]})");
        s.Step(2);
        ASSERT_EQ(PhysicsLog().size(), 1u); // the zone heard one; every report after it was dropped
        // True when the line begins with this text. Which of H1 and H2 is reported first is left
        // open.
        EXPECT_EQ(PhysicsLog()[0].rfind("Zone.Enter(", 0), 0u);
        EXPECT_FALSE(s.Object("/Zone").ActiveSelf());
        PhysicsLog().clear();
        // Deactivating the zone made it forget both overlaps, so switching it on again reports an
        // enter although nothing has moved.
        s.Object("/Zone").SetActive(true);
        s.Step();
        EXPECT_EQ(PhysicsLog().size(), 1u); // enters again, and the first report deactivates it again
    }
    // Destroying the other side, deferred and immediate, while reports are still going out.
    for (const char* reaction : {"DestroyOther", "DestroyOtherNow", "DisableOtherCollider", "SpawnCopy"}) {
        SCOPED_TRACE(reaction);
        PhysicsLog().clear();
        // The reaction's name is spliced into the JSON between two raw strings, so one scene
        // serves all four.
        const std::string scene = std::string(R"({"objects": [
          {"name": "Zone", "components": [{"type": "BoxCollider", "m_IsTrigger": true, "m_Size": [4, 2, 2]},
                                          {"type": "Listener", "m_OnEnter": ")") +
                                  reaction + R"("}]},
          {"name": "H1", "position": [1, 0, 0], "components": [{"type": "SphereCollider"}, {"type": "Listener"}]},
          {"name": "H2", "position": [-1, 0, 0], "components": [{"type": "SphereCollider"}, {"type": "Listener"}]}
        ]})";
        PhysicsScene s(scene);
        s.Step(3);
        const Listener& zone = s.Get<Listener>("/Zone");
        // What the callback does to the first character must not cost the zone its report about
        // the second, and a removed character causes no exit.
        EXPECT_EQ(zone.Count("Enter"), 2);
        EXPECT_EQ(zone.Count("Exit"), 0);
        // A character removed by the zone's callback hears nothing of it.
        for (const char* h : {"/H1", "/H2"}) {
            // An object that is no longer in the scene is skipped, so the count is checked only
            // for those still found.
            if (GameObject* o = s.GetScene().Find(h)) {
                const Listener& l = *o->GetComponent<Listener>();
                // SpawnCopy is the one reaction that leaves the other side in place, so there each
                // character hears its own enter. In the rest the zone is told first and its
                // callback cancels the character's report.
                const bool removed = std::string(reaction) != "SpawnCopy";
                EXPECT_EQ(l.Count("Enter"), removed ? 0 : 1) << h;
            }
        }
    }
}

} // namespace
} // namespace tw::test
