// What the game sees of physics (reports and their order, where bodies tumble to, where movers end up) must
// not depend on how the broad phase happens to keep its leaves: how far they are fattened, when they move
// between its trees, how its trees are balanced. A crowd of crates tumbles among walls while movers walk,
// stop and set off again through it and through zones, and a kinematic pusher shoves the pile; every way of
// keeping the broad phase must give the same record, step by step, bit for bit.
#include "PhysicsFixture.h"
#include "support/CaseName.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <glm/gtc/quaternion.hpp>
#include <sys/wait.h>
#include <unistd.h>

namespace tw::test {
namespace {

struct BroadphaseCase {
    std::string label;
    float leafMargin;
    int rebalanceEvery; // steps between rebalancings of the broad phase trees (0: never)
};

std::string Crates() {
    std::string out;
    int n = 0;
    for (int stack = 0; stack < 3; ++stack) {
        for (int level = 0; level < 4; ++level) {
            char line[512];
            // Each crate a little off the one below and turned, so the stacks topple into one another.
            std::snprintf(line, sizeof line,
                          R"({"name": "Crate%d", "layer": "Pickup", "position": [%.2f, %.2f, %.2f],
                              "rotation": [0, %d, %d],
                              "components": [{"type": "Rigidbody"}, %s, {"type": "Listener"}]},)",
                          n, 1.1 * stack + 0.18 * level, 0.55 + 1.05 * level, 0.13 * level * (stack - 1),
                          17 * level + 5 * stack, 3 * level,
                          n % 3 == 2 ? R"({"type": "SphereCollider", "m_Radius": 0.5})"
                                     : R"({"type": "BoxCollider", "m_Size": [1, 1, 1]})");
            out += line;
            ++n;
        }
    }
    return out;
}

std::string Scene() {
    return R"({"objects": [
      {"name": "Ground", "layer": "Ground", "position": [0, -0.5, 0],
       "components": [{"type": "BoxCollider", "m_Size": [40, 1, 40]}, {"type": "Listener"}]},
      {"name": "WallNorth", "position": [0, 1, 4], "components": [{"type": "BoxCollider", "m_Size": [12, 2, 0.4]}]},
      {"name": "WallEast", "position": [5, 1, 0], "rotation": [0, 30, 0],
       "components": [{"type": "BoxCollider", "m_Size": [0.4, 2, 10]}]},
      {"name": "ZoneA", "layer": "Trigger", "position": [-2, 0.5, 0],
       "components": [{"type": "BoxCollider", "m_IsTrigger": true, "m_Size": [2, 1, 2]}, {"type": "Listener"}]},
      {"name": "ZoneB", "layer": "Trigger", "position": [2, 0.5, -2],
       "components": [{"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 1.5}, {"type": "Listener"}]},
      {"name": "Pusher", "position": [-3, 0.6, 0.2],
       "components": [{"type": "Rigidbody", "m_IsKinematic": true}, {"type": "BoxCollider", "m_Size": [0.5, 1.2, 3]},
                      {"type": "Listener"}]},)" +
           Crates() + R"(
      {"name": "WalkerA", "layer": "Player", "position": [-4, 0.02, -3],
       "components": [{"type": "CharacterMover", "m_Center": [0, 1, 0]}, {"type": "Listener"}],
       "children": [{"name": "RangeA", "layer": "Trigger", "position": [0, 1, 0],
                     "components": [{"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 1.2},
                                    {"type": "Rigidbody", "m_IsKinematic": true, "m_UseGravity": false},
                                    {"type": "Listener"}]}]},
      {"name": "WalkerB", "layer": "Player", "position": [4, 0.02, 3],
       "components": [{"type": "CharacterMover", "m_Center": [0, 1, 0]}, {"type": "Listener"}],
       "children": [{"name": "RangeB", "layer": "Trigger", "position": [0, 1, 0],
                     "components": [{"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 1.2},
                                    {"type": "Listener"}]}]},
      {"name": "WalkerC", "layer": "Player", "position": [0, 0.02, -4],
       "components": [{"type": "CharacterMover", "m_Center": [0, 1, 0]}, {"type": "Listener"}]},
      {"name": "CornerWest", "position": [-6, 1, 6], "components": [{"type": "BoxCollider", "m_Size": [0.4, 2, 4]}]},
      {"name": "CornerNorth", "position": [-4, 1, 8], "components": [{"type": "BoxCollider", "m_Size": [4, 2, 0.4]}]},
      {"name": "WalkerD", "layer": "Player", "position": [-3, 0.02, 5],
       "components": [{"type": "CharacterMover", "m_Center": [0, 1, 0]}, {"type": "Listener"}]}
    ]})";
}

std::string Bits(float f) {
    char text[32];
    std::snprintf(text, sizeof text, "%a", static_cast<double>(f));
    return text;
}

std::string Pose(const Transform& t) {
    const glm::vec3 p = t.Position();
    const glm::quat r = t.Rotation();
    return Bits(p.x) + " " + Bits(p.y) + " " + Bits(p.z) + " " + Bits(r.w) + " " + Bits(r.x) + " " +
           Bits(r.y) + " " + Bits(r.z);
}

// Every report heard and every pose, step by step.
Lines Record(const BroadphaseCase& c) {
    PhysicsLog().clear();
    PhysicsScene s(Scene());
    s.world.SetLayersCollide(Layer("Player"), Layer("Player"), false);
    s.world.SetLeafMargin(c.leafMargin);
    const char* walkers[] = {"/WalkerA", "/WalkerB", "/WalkerC", "/WalkerD"};
    // Each walks its own heading for a while and stands for a while, out of step with the others, so leaves
    // start and stop moving at every kind of moment; the first three turn back each time, the last one
    // keeps walking into a corner, where both walls meet it at once.
    const glm::vec3 headings[] = {
        {0.06f, 0, 0.045f}, {-0.05f, 0, -0.04f}, {0.0f, 0, 0.07f}, {-0.05f, 0, 0.05f}};
    const int walk[] = {37, 23, 41, 50};
    const int stand[] = {11, 29, 7, 9};
    Lines record;
    for (int step = 0; step < 420; ++step) {
        for (int w = 0; w < 4; ++w) {
            const int phase = step % (walk[w] + stand[w]);
            const float turn = w == 3 || step / (walk[w] + stand[w]) % 2 == 0 ? 1.0f : -1.0f;
            const glm::vec3 move = phase < walk[w] ? headings[w] * turn : glm::vec3(0.0f);
            s.Get<CharacterMover>(walkers[w]).Move(move + glm::vec3(0, -0.1f, 0));
        }
        if (step > 120 && step < 260) {
            s.Object("/Pusher").GetTransform().Translate({0.03f, 0, 0});
        }
        if (c.rebalanceEvery > 0 && step % c.rebalanceEvery == 0) {
            s.world.SceneLoaded();
        }
        s.Step();
        record.push_back("step " + std::to_string(step));
        for (std::string& line : PhysicsLog()) {
            record.push_back(std::move(line));
        }
        PhysicsLog().clear();
        for (const char* w : walkers) {
            record.push_back(std::string(w) + " " + Pose(s.Object(w).GetTransform()));
        }
        for (int n = 0; n < 12; ++n) {
            const std::string name = "/Crate" + std::to_string(n);
            record.push_back(name + " " + Pose(s.Object(name).GetTransform()));
        }
    }
    return record;
}

// Each run in a child forked from the same state of this process, so that its objects get the same handles
// (reports are ordered by them) whichever runs came before.
Lines RecordApart(const BroadphaseCase& c) {
    const TempDir dir;
    const std::filesystem::path file = dir.Path() / "record.txt";
    const pid_t child = fork();
    if (child == 0) {
        std::ofstream out(file);
        for (const std::string& line : Record(c)) {
            out << line << "\n";
        }
        out.close();
        _exit(out ? 0 : 1);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.label;
    Lines lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class BroadphaseKeeping : public PhysicsTest, public ::testing::WithParamInterface<BroadphaseCase> {};

TEST_P(BroadphaseKeeping, ChangesNothingTheGameSees) {
    const Lines reference = RecordApart({"reference", 0.5f, 0});
    // The fixture does what it is for: the pile falls and is pushed, walkers meet zones and one another.
    const auto count = [](const Lines& lines, std::string_view what) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(what) != std::string::npos; });
    };
    ASSERT_GT(count(reference, ".Hit(Crate"), 20);
    ASSERT_GT(count(reference, "Pusher.Hit(Crate"), 0);
    ASSERT_GT(count(reference, "ZoneA.Enter(Walker"), 0);
    ASSERT_GT(count(reference, "RangeA.Enter(Walker"), 0);
    const Lines record = RecordApart(GetParam());
    ASSERT_EQ(record.size(), reference.size());
    for (std::size_t i = 0; i < record.size(); ++i) {
        ASSERT_EQ(record[i], reference[i]) << "line " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BroadphaseKeeping,
                         ::testing::Values(BroadphaseCase{"tight leaves", 0.0f, 0},
                                           BroadphaseCase{"thin margin", 0.05f, 0},
                                           BroadphaseCase{"wide margin", 2.0f, 0},
                                           BroadphaseCase{"trees rebalanced often", 0.5f, 7},
                                           BroadphaseCase{"thin margin, rebalanced", 0.05f, 13}),
                         [](const auto& test) { return CaseName(test.param.label); });

// A file of movers walks where nothing of a layer they meet can pair with them (only the ground, as solid
// as they are), so their leaves wait aside and are not kept up to date as they move; a sphere query and a
// ray still find each one where it stands, and a zone that appears among them hears each one enter.
TEST_F(PhysicsTest, MoversWalkingWhereNothingCanPairWithThemAreStillFoundWhereTheyStand) {
    std::string objects = R"({"objects": [
      {"name": "Ground", "layer": "Ground", "position": [0, -0.5, 0],
       "components": [{"type": "BoxCollider", "m_Size": [200, 1, 200]}]},
      {"name": "Zone", "layer": "Trigger", "active": false, "position": [8, 0.6, 0],
       "components": [{"type": "BoxCollider", "m_IsTrigger": true, "m_Size": [2, 1, 4]}, {"type": "Listener"}]})";
    constexpr int WALKERS = 8;
    for (int w = 0; w < WALKERS; ++w) {
        objects += R"(, {"name": "Walker)" + std::to_string(w) + R"(", "layer": "Player", "position": [)" +
                   std::to_string(-static_cast<float>(w)) +
                   R"(, 0.02, 0], "components": [{"type": "CharacterMover", "m_Center": [0, 1, 0]}]})";
    }
    const int player = Layer("Player");
    ASSERT_GE(player, 0);
    const std::uint32_t players = 1u << static_cast<unsigned>(player);
    PhysicsScene s(objects + "]}");
    s.world.SetLayersCollide(player, player, false);
    const auto walk = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            for (int w = 0; w < WALKERS; ++w) {
                s.Get<CharacterMover>("/Walker" + std::to_string(w)).Move({0.1f, -0.05f, 0.0f});
            }
            s.Step();
        }
    };
    const auto findsEach = [&](const char* when) {
        for (int w = 0; w < WALKERS; ++w) {
            SCOPED_TRACE(std::string(when) + ", walker " + std::to_string(w));
            const auto& mover = s.Get<CharacterMover>("/Walker" + std::to_string(w));
            const glm::vec3 centre = mover.WorldCenter();
            std::vector<Collider*> found;
            ASSERT_EQ(s.world.OverlapSphere(centre, 0.05f, players, found), 1);
            EXPECT_EQ(found[0], &mover);
            RaycastHit hit;
            ASSERT_TRUE(s.world.Raycast(centre + glm::vec3(0, 5, 0), {0, -1, 0}, 10.0f, players, hit));
            EXPECT_EQ(hit.collider, &mover);
        }
    };
    walk(90);
    findsEach("walking alone");
    // Walkers 0 to 2 stand at about x = 9, 8 and 7 by now: in the zone, the next one just short of it.
    PhysicsLog().clear();
    s.Object("/Zone").SetActive(true);
    s.Step();
    std::vector<std::string> heard = PhysicsLog();
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"Zone.Enter(Walker0)", "Zone.Enter(Walker1)",
                                               "Zone.Enter(Walker2)"}));
    walk(30);
    findsEach("walking past the zone");
}

} // namespace
} // namespace tw::test
