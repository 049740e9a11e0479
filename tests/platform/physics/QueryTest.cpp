/*
 * Checks the physics world's queries against one fixed scene of spheres, boxes, a capsule and a
 * two-part body, then checks how layer rules and gravity are read from JSON. The query tests build
 * a scene, step it so that the world takes in the objects' places, and compare the colliders found
 * with values worked out from the scene's geometry. The configuration tests use a bare world with
 * no scene and read the settings back through its layer pairs, collision mask and gravity.
 */
#include "PhysicsFixture.h"

#include <algorithm>
#include <fstream>

namespace tw::test {
namespace {

// Around the origin, within a sphere of radius 1: A (solid sphere), B (trigger box), C (capsule on Enemy)
// and the two parts of Cart. D is too far; E is a turned box whose bounds reach into the sphere's bounds
// while the box itself stays out of the sphere.
constexpr std::string_view AROUND_ORIGIN = R"({"objects": [
  {"name": "A", "position": [1.2, 0, 0], "components": [{"type": "SphereCollider", "m_Radius": 0.5}]},
  {"name": "B", "layer": "Trigger", "position": [0, 0, 1.4],
   "components": [{"type": "BoxCollider", "m_IsTrigger": true, "m_Size": [1, 1, 1]}]},
  {"name": "C", "layer": "Enemy", "position": [0, 0, -1.3],
   "components": [{"type": "CapsuleCollider", "m_Radius": 0.5, "m_Height": 2}]},
  {"name": "D", "position": [5, 0, 0], "components": [{"type": "SphereCollider"}]},
  {"name": "E", "position": [1.6, 0, 1.6], "rotation": [0, 45, 0], "components": [{"type": "BoxCollider"}]},
  {"name": "Cart", "position": [-1.1, 0, 0], "components": [{"type": "Rigidbody", "m_IsKinematic": true}],
   "children": [
     {"name": "Front", "position": [0, 0, 0.3], "components": [{"type": "BoxCollider", "m_Size": [0.4, 0.4, 0.4]}]},
     {"name": "Back", "position": [0, 0, -0.3], "components": [{"type": "BoxCollider", "m_Size": [0.4, 0.4, 0.4]}]}]}
]})";

// Sorted by name so that a case can list what it expects without knowing the handle order.
// Duplicates are kept, so a collider returned twice makes the comparison fail.
std::vector<std::string> Names(const std::vector<Collider*>& colliders) {
    std::vector<std::string> names;
    for (const Collider* c : colliders) {
        names.push_back(c->GetGameObject().Name());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Each case runs the same sphere over the same scene and varies only the mask and the trigger
// flag. A collider must pass both: B drops out when its layer's bit is cleared, even with triggers
// wanted.
TEST_F(PhysicsTest, OverlapSphereHonoursLayerMaskAndTriggers) {
    PhysicsScene s(AROUND_ORIGIN);
    s.Step();
    struct Case {
        const char* name;
        std::uint32_t mask;
        bool triggers;
        std::vector<std::string> expected;
    };
    const std::uint32_t all = 0xFFFFFFFFu;
    const std::vector<Case> cases = {
        {"every layer, triggers included", all, true, {"A", "B", "Back", "C", "Front"}},
        {"triggers left out", all, false, {"A", "Back", "C", "Front"}},
        {"without the trigger layer", all & ~Bit("Trigger"), true, {"A", "Back", "C", "Front"}},
        {"only the enemy layer", Bit("Enemy"), true, {"C"}},
        {"only the trigger layer", Bit("Trigger"), true, {"B"}},
        {"no layer", 0u, true, {}},
    };
    std::vector<Collider*> out = {nullptr, nullptr}; // filled afresh
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = s.world.OverlapSphere({0, 0, 0}, 1.0f, c.mask, out, c.triggers);
        // One vector serves all cases, so anything left from the case before, or from the two
        // nulls it starts with, would show here or in the list of names.
        EXPECT_EQ(n, static_cast<int>(out.size()));
        EXPECT_EQ(Names(out), c.expected);
        // Names loses the order of the results, so this looks at the vector itself: the handle
        // index must not fall from one entry to the next.
        EXPECT_TRUE(std::is_sorted(out.begin(), out.end(), [](const Collider* x, const Collider* y) {
            return x->HandleIndex() < y->HandleIndex();
        }));
    }
    // The same query twice gives the same order.
    std::vector<Collider*> again;
    s.world.OverlapSphere({0, 0, 0}, 1.0f, all, out);
    s.world.OverlapSphere({0, 0, 0}, 1.0f, all, again);
    EXPECT_EQ(out, again);
    // Further out the turned box comes in once the sphere really reaches it (its nearest edge is 1.763 away).
    EXPECT_EQ(s.world.OverlapSphere({0, 0, 0}, 1.75f, Bit("Default"), out, false), 3);
    // E's centre is 1.6 * sqrt(2) = 2.263 away and its turned face lies 0.5 nearer, at 1.763. A
    // radius of 1.75 therefore misses it and 1.78 meets it, which a test of bounds alone would not
    // tell apart.
    EXPECT_EQ(s.world.OverlapSphere({0, 0, 0}, 1.78f, Bit("Default"), out, false), 4);
    EXPECT_EQ(Names(out), (std::vector<std::string>{"A", "Back", "E", "Front"}));
}

TEST_F(PhysicsTest, OverlapSphereSeesMovedCollidersAfterTheStep) {
    PhysicsScene s(AROUND_ORIGIN);
    s.Step();
    std::vector<Collider*> out;
    // The new position is not visible to queries until a step has run, so the count stays at 3
    // here and becomes 4 only after the step below.
    s.Object("/D").GetTransform().SetPosition({0, 0.5f, 0});
    EXPECT_EQ(s.world.OverlapSphere({0, 0, 0}, 1.0f, Bit("Default"), out), 3); // A and the cart's parts
    s.Step();
    EXPECT_EQ(s.world.OverlapSphere({0, 0, 0}, 1.0f, Bit("Default"), out), 4);
    // Unlike a move, deactivation takes effect on queries at once, with no step in between.
    s.Object("/D").SetActive(false);
    EXPECT_EQ(s.world.OverlapSphere({0, 0, 0}, 1.0f, Bit("Default"), out), 3);
}

// The rays run along +x, so an expected distance is the x of the struck surface plus 10. Front is
// centred at x = -1.1 with half size 0.2, so its face is at -1.3 and the distance is 8.7. At z = 0
// the ray passes through the gap from -0.1 to 0.1 between the cart's parts and goes on to A at
// 0.7, hence 10.7.
TEST_F(PhysicsTest, RaycastFindsTheNearestColliderOnTheMask) {
    PhysicsScene s(AROUND_ORIGIN);
    s.Step();
    struct Case {
        const char* name;
        glm::vec3 origin;
        std::uint32_t mask;
        bool triggers;
        const char* expected; // none: no hit
        float distance;
        glm::vec3 normal;
    };
    const std::vector<Case> cases = {
        {"a part of a body", {-10, 0, 0.3f}, 0xFFFFFFFFu, true, "Front", 8.7f, {-1, 0, 0}},
        {"between the parts, to the sphere", {-10, 0, 0}, 0xFFFFFFFFu, true, "A", 10.7f, {-1, 0, 0}},
        {"a trigger", {-10, 0, 1.4f}, 0xFFFFFFFFu, true, "B", 9.5f, {-1, 0, 0}},
        {"triggers left out: the turned box behind",
         {-10, 0, 1.4f},
         0xFFFFFFFFu,
         false,
         "E",
         11.0928932f,
         {-0.70710678f, 0, -0.70710678f}},
        {"masked to the enemy layer", {-10, 0, -1.3f}, Bit("Enemy"), true, "C", 9.5f, {-1, 0, 0}},
        {"masked away", {-10, 0, 0}, Bit("Enemy"), true, nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        // The direction is deliberately not of unit length: distances and the limit of 20 are in
        // world units, so a result scaled by the vector's length would fail the checks below.
        const bool found = s.world.Raycast(c.origin, {2, 0, 0}, 20.0f, c.mask, hit, c.triggers);
        // An assertion that ends the test, because the lines below read the hit's collider and the
        // expected name, and both need a real hit.
        ASSERT_EQ(found, c.expected != nullptr);
        if (!found) {
            continue;
        }
        EXPECT_EQ(hit.collider->GetGameObject().Name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_LT(glm::length(hit.normal - c.normal), 1e-3f);
        EXPECT_LT(glm::length(hit.point - (c.origin + glm::vec3(c.distance, 0, 0))), 1e-3f);
    }
    // Front is 8.7 away on this line, beyond the limit of 5.
    RaycastHit hit;
    EXPECT_FALSE(s.world.Raycast({-10, 0, 0.3f}, {1, 0, 0}, 5.0f, 0xFFFFFFFFu, hit)); // too short
}

TEST_F(PhysicsTest, ManifestConfiguresLayersAndGravity) {
    LayerTable layers;
    // Layer names are looked up in this table, not in the manifest's own list, which is empty in
    // the text below.
    layers.Define(LAYERS);
    PhysicsWorld world;
    world.ConfigureFromManifest(Json::parse(R"({"layers": [], "physics": {
        "ignore": [["Player", "Enemy"], ["Pickup", "Pickup"]], "gravity": [0, -20, 0]}})"),
                                layers);
    EXPECT_FALSE(world.LayersCollide(Layer("Player"), Layer("Enemy")));
    // The manifest names the pair once, in the other order; the rule holds both ways.
    EXPECT_FALSE(world.LayersCollide(Layer("Enemy"), Layer("Player")));
    EXPECT_FALSE(world.LayersCollide(Layer("Pickup"), Layer("Pickup")));
    EXPECT_TRUE(world.LayersCollide(Layer("Player"), Layer("Player")));
    EXPECT_TRUE(world.LayersCollide(Layer("Pickup"), Layer("Ground")));
    // The mask starts with every bit set and loses one for each ignored partner, so only Player's
    // bit is missing.
    EXPECT_EQ(world.CollisionMask(Layer("Enemy")), ~Bit("Player"));
    EXPECT_EQ(world.Gravity(), glm::vec3(0, -20, 0));
    // Without a physics section every pair collides again.
    world.ConfigureFromManifest(Json::parse(R"({"layers": []})"), layers);
    EXPECT_TRUE(world.LayersCollide(Layer("Player"), Layer("Enemy")));

    struct Bad {
        const char* text;
        const char* field;
    };
    for (const Bad& bad : {Bad{R"({"physics": {"ignore": [["Player", "Nowhere"]]}})", "physics.ignore[0]"},
                           Bad{R"({"physics": {"ignore": [["Player"]]}})", "physics.ignore[0]"},
                           Bad{R"({"physics": {"ignore": "Player"}})", "physics.ignore"},
                           Bad{R"({"physics": {"gravity": [0, 1]}})", "physics.gravity"},
                           Bad{R"({"physics": {"friction": 1}})", "physics.friction"}}) {
        SCOPED_TRACE(bad.text);
        // A successful configuration makes unnamed pairs collide again, so this switched-off pair
        // is a marker: if a bad section were applied even in part, the pair could come back on.
        world.SetLayersCollide(Layer("Water"), Layer("UI"), false);
        try {
            world.ConfigureFromManifest(Json::parse(bad.text), layers, "content/game.json");
            ADD_FAILURE() << "accepted";
        } catch (const SceneDataError& e) {
            EXPECT_EQ(e.File(), "content/game.json");
            EXPECT_EQ(e.Field(), bad.field);
        }
        EXPECT_FALSE(world.LayersCollide(Layer("Water"), Layer("UI"))); // a bad section changes nothing
        EXPECT_TRUE(world.LayersCollide(Layer("Player"), Layer("Enemy")));
    }
}

TEST_F(PhysicsTest, ContentManifestOnDiskConfiguresTheWorld) {
    test::TempDir dir;
    {
        // The inner scope closes the stream, and so flushes the manifest to disk, before the
        // directory is loaded.
        std::ofstream out(dir.Path() / "game.json");
        std::ofstream(dir.Path() / "Empty.json") << R"({"objects": []})";
        out << R"({"layers": ["Default", "Ground", "Pickup"], "tags": [], "scenes": ["Empty.json"],
                   // pickups fall through each other
                   "physics": {"ignore": [["Pickup", "Pickup"]]}})";
    }
    Time time;
    ContentLibrary content(time);
    content.LoadDirectory(dir.Path());
    PhysicsWorld world;
    world.ConfigureFromContent(content);
    // Layers are numbered by their place in the manifest's list: Default 0, Ground 1, Pickup 2.
    EXPECT_FALSE(world.LayersCollide(2, 2));
    EXPECT_TRUE(world.LayersCollide(1, 2));
}

} // namespace
} // namespace tw::test
