#include "Fixtures.h"
#include "support/TestEngine.h"

#include <algorithm>
#include <glm/gtc/epsilon.hpp>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tw::test {
namespace {

bool Near(glm::vec3 a, glm::vec3 b) {
    return glm::all(glm::epsilonEqual(a, b, 1e-4f));
}

// Fixes the axis convention: +z is forward, +x is right, and a positive yaw turns forward towards
// right.
TEST(Transform, YawZeroFacesForwardAndNinetyFacesRight) {
    TestEngine t;
    t.Start();
    GameObject& o = t.GetScene().CreateObject("O");
    EXPECT_TRUE(Near(o.GetTransform().Forward(), {0, 0, 1}));
    EXPECT_TRUE(Near(o.GetTransform().Right(), {1, 0, 0}));
    o.GetTransform().SetEulerAngles({0, 90, 0});
    EXPECT_TRUE(Near(o.GetTransform().Forward(), {1, 0, 0}));
    EXPECT_TRUE(Near(o.GetTransform().Right(), {0, 0, -1}));
    EXPECT_NEAR(YawDegrees(o.GetTransform().Rotation()), 90.0f, 1e-3f);
}

TEST(Transform, ChildFollowsParentAndKeepsWorldPoseWhenReparented) {
    TestEngine t;
    t.Start();
    GameObject& parent = t.GetScene().CreateObject("P");
    GameObject& child = t.GetScene().CreateObject("C", &parent.GetTransform());
    child.GetTransform().SetLocalPosition({0, 0, 2});
    parent.GetTransform().SetPosition({1, 0, 0});
    parent.GetTransform().SetEulerAngles({0, 90, 0});
    parent.GetTransform().SetLocalScale({2, 2, 2});
    // The local offset 0, 0, 2 is scaled to 0, 0, 4, turned by 90 degrees to 4, 0, 0 and moved by
    // the parent's position to 5, 0, 0.
    EXPECT_TRUE(Near(child.GetTransform().Position(), {5, 0, 0}));
    // With true as second argument the local values are recomputed, so position and scale in the
    // world stay as they were.
    child.GetTransform().SetParent(nullptr, true);
    EXPECT_TRUE(Near(child.GetTransform().Position(), {5, 0, 0}));
    EXPECT_TRUE(Near(child.GetTransform().LossyScale(), {2, 2, 2}));
    EXPECT_EQ(parent.GetTransform().ChildCount(), 0u);
}

TEST(Transform, EulerRoundTrip) {
    for (glm::vec3 e :
         {glm::vec3(10, 20, 30), glm::vec3(0, 270, 0), glm::vec3(45, 0, 0), glm::vec3(350, 10, 5)}) {
        const glm::vec3 back = EulerFromQuat(QuatFromEuler(e));
        const glm::quat a = QuatFromEuler(e);
        const glm::quat b = QuatFromEuler(back);
        // Different angles can describe the same rotation, so rotations are compared and not
        // angles. A quaternion and its negative are the same rotation too, hence the absolute
        // value of the dot product.
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f) << e.x << "," << e.y << "," << e.z;
    }
}

TEST(Hierarchy, NamedChildrenAndPaths) {
    TestEngine t;
    t.Start();
    GameObject& a = t.GetScene().CreateObject("A");
    GameObject& b = t.GetScene().CreateObject("B", &a.GetTransform());
    GameObject& c = t.GetScene().CreateObject("C", &b.GetTransform());
    EXPECT_EQ(c.Path(), "/A/B/C");
    EXPECT_EQ(a.GetTransform().Find("B/C"), &c.GetTransform());
    EXPECT_EQ(t.GetScene().Find("/A/B/C"), &c);
    EXPECT_EQ(t.GetScene().Find("/A/X"), nullptr);
    a.SetActive(false);
    // Switching off the root makes the grandchild inactive in the tree but leaves its own flag on.
    EXPECT_FALSE(c.ActiveInHierarchy());
    EXPECT_TRUE(c.ActiveSelf());
}

TEST(Refs, ReadNoneOnceDestroyedAndSlotsAreNotConfused) {
    TestEngine t;
    t.Start();
    GameObject& a = t.GetScene().CreateObject("A");
    Ref<GameObject> ra(&a);
    t.GetScene().Destroy(a);
    t.Step();
    EXPECT_FALSE(ra);
    // The freed slot is reused by the next object; the old reference must not see it.
    GameObject& b = t.GetScene().CreateObject("B");
    EXPECT_FALSE(ra);
    EXPECT_TRUE(Ref<GameObject>(&b));
}

// Copies take the room of the names, tags and lists of objects freed before them: what they hold must be
// their own template's, whatever held that room last.
TEST(Instantiate, CopiesMadeInTheRoomOfFreedObjectsHoldTheirOwnNamesTagsAndChildren) {
    TestEngine t;
    t.Start();
    Scene& scene = t.GetScene();
    GameObject& longer = scene.CreateObject("A template with a long name");
    longer.SetTag("A tag longer than a string holds");
    scene.CreateObject("First child of the long one", &longer.GetTransform());
    scene.CreateObject("Second child of the long one", &longer.GetTransform());
    GameObject& other = scene.CreateObject("Another long-named template");
    other.SetTag("Short");
    scene.CreateObject("Its only child, also long", &other.GetTransform());
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 4; ++i) {
            scene.Destroy(scene.Instantiate(longer));
        }
        t.Step();
        GameObject& copy = scene.Instantiate(other);
        EXPECT_EQ(copy.Name(), "Another long-named template");
        EXPECT_EQ(copy.Tag(), "Short");
        ASSERT_EQ(copy.GetTransform().ChildCount(), 1u);
        EXPECT_EQ(copy.GetTransform().Children()[0]->GetGameObject().Name(), "Its only child, also long");
        GameObject& again = scene.Instantiate(longer);
        EXPECT_EQ(again.Name(), "A template with a long name");
        EXPECT_EQ(again.Tag(), "A tag longer than a string holds");
        ASSERT_EQ(again.GetTransform().ChildCount(), 2u);
        EXPECT_EQ(again.GetTransform().Children()[1]->GetGameObject().Name(), "Second child of the long one");
        scene.Destroy(copy);
        scene.Destroy(again);
        t.Step();
    }
}

TEST(BlockLists, ABlockGivenBackIsTheNextOfItsSizeAndListsKeepTheirElements) {
    void* block = TakeBlock(40);
    GiveBlock(block, 40);
    void* next = TakeBlock(48); // the same size class of 16-byte steps
    if (TW_BLOCK_LISTS) {
        EXPECT_EQ(next, block);
    }
    GiveBlock(next, 48);
    BlockVector<int> numbers;
    BlockVector<std::string> words;
    for (int i = 0; i < 1000; ++i) {
        numbers.push_back(i);
        words.push_back(std::to_string(i) + " and some more text than fits in place");
    }
    numbers.clear();
    numbers.shrink_to_fit();
    BlockVector<int> reused(500, 7);
    EXPECT_EQ(std::count(reused.begin(), reused.end(), 7), 500);
    EXPECT_EQ(words[999], "999 and some more text than fits in place");
    EXPECT_EQ(words.size(), 1000u);
}

// A scene load makes room for a quarter more objects than the scene ever held: play a little busier than any
// before grows no list in a frame.
TEST(SceneLoad, TheObjectListHoldsAQuarterMoreThanTheMostItHeldWithoutMoving) {
    TestEngine t;
    t.Content().AddTemplateText("Thing", R"({"components": []})", "Thing.json");
    t.Content().AddSceneText(R"({"objects": [{"name": "A"}]})", "fixture");
    t.Start();
    Scene& scene = t.GetScene();
    const GameObject& thing = *t.Content().FindTemplate("Thing");
    // 512 at most: a list grown by doubling has no room past that.
    std::vector<GameObject*> things;
    while (scene.Objects().size() < 512) {
        things.push_back(&scene.Instantiate(thing));
    }
    t.Step();
    for (GameObject* object : things) {
        scene.Destroy(*object);
    }
    t.Step();
    t.GetEngine().LoadScene(0);
    const std::unique_ptr<GameObject>* first = &*scene.Objects().begin();
    while (scene.Objects().size() < 600) {
        scene.Instantiate(thing);
    }
    EXPECT_EQ(&*scene.Objects().begin(), first) << "the list moved";
    t.Step();
}

// A list grows by runs of blocks, a quarter of its size at a time: the room made for the most blocks alive at
// once is that and at most a quarter more, and the same number alive again takes nothing new.
TEST(BlockLists, ADryListTakesARunAndTheMostAliveAtOnceIsMadeOnce) {
    if (!TW_BLOCK_LISTS) {
        GTEST_SKIP() << "the sanitizer's build gives every block to the heap";
    }
    // On a thread of its own, whose lists start empty.
    std::thread([] {
        constexpr std::size_t SIZE = 4000;
        constexpr std::size_t ALIVE = 1000;
        EXPECT_EQ(blocks::FreeCount(SIZE), 0u);
        std::vector<void*> taken;
        taken.push_back(TakeBlock(SIZE));
        EXPECT_GT(blocks::FreeCount(SIZE), 0u) << "the first block came alone";
        while (taken.size() < ALIVE) {
            taken.push_back(TakeBlock(SIZE));
        }
        const std::set<void*> first(taken.begin(), taken.end());
        EXPECT_EQ(first.size(), ALIVE);
        for (void* block : taken) {
            GiveBlock(block, SIZE);
        }
        EXPECT_GE(blocks::FreeCount(SIZE), ALIVE);
        EXPECT_LE(blocks::FreeCount(SIZE), ALIVE + ALIVE / 4 + 4);
        taken.clear();
        for (std::size_t i = 0; i < ALIVE; ++i) {
            taken.push_back(TakeBlock(SIZE));
        }
        EXPECT_TRUE(
            std::all_of(taken.begin(), taken.end(), [&](void* block) { return first.count(block) == 1; }));
        for (void* block : taken) {
            GiveBlock(block, SIZE);
        }
    }).join();
}

} // namespace
} // namespace tw::test

namespace tw::test {
namespace {

TEST(EngineCurrent, TheNewestLiveEngineIsCurrentWhateverOrderTheyEnd) {
    auto first = std::make_unique<TestEngine>();
    first->Create();
    auto second = std::make_unique<TestEngine>();
    second->Create();
    EXPECT_EQ(Engine::TryGet(), &second->GetEngine());
    Engine* secondEngine = &second->GetEngine();
    // Ending an engine that is not current must leave the current one in place.
    first.reset(); // the older one ends first
    EXPECT_EQ(Engine::TryGet(), secondEngine);
    second.reset();
    EXPECT_EQ(Engine::TryGet(), nullptr);
}

} // namespace
} // namespace tw::test
