#include "AnimationFixtures.h"
#include "platform/core/Transform.h"
#include "platform/graphics/GraphicsComponents.h"
#include "platform/graphics/ViewCulling.h"

#include <gtest/gtest.h>
#include <string>

namespace tw::test {
namespace {

// The arm rises one metre a second for two seconds and starts again; an event at the middle of each pass.
constexpr const char* SWING = R"({
  "layers": [{"name": "Base", "states": [{"name": "Swing", "clip": "Swing"}]}],
  "clips": [{"name": "Swing", "length": 2, "loop": true,
             "tracks": [{"path": "Arm", "position": [[0, 0, 0, 0], [2, 0, 2, 0]]}],
             "events": [{"time": 0.5, "method": "Hit"}]}]})";

// A camera at the origin looking along +z; an actor in front of it and one behind it, each its own group
// with a mesh on its arm.
std::string Scene(const char* mode, bool withCamera = true) {
    const std::string actor = std::string(R"(, "components": [
        {"type": "Animator", "m_Controller": "Swing", "m_CullingMode": ")") +
                              mode + R"("}, {"type": "EventSink"}, {"type": "VisibilityGroup"}],
       "children": [{"name": "Arm", "components": [{"type": "MeshRenderer"}]}]})";
    return std::string(R"({"objects": [)") +
           (withCamera ? R"({"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]}, )"
                       : "") +
           R"({"name": "Seen", "position": [0, 0, 10])" + actor +
           R"(, {"name": "Unseen", "position": [0, 0, -50])" + actor + "]}";
}

class AnimatorCulling : public AnimationTest {
protected:
    // The engine outlives this member: its teardown must not reach the culling after it is gone.
    ~AnimatorCulling() override { engine.GetEngine().RemoveSystem(culling); }

    void BootCulled(const std::string& scene) {
        RegisterGraphicsTypes(TypeRegistry::Global());
        AddController("Swing", SWING);
        engine.Content().AddSceneText(scene, "scene.json");
        engine.Create().AddSystem(system);
        engine.GetEngine().AddSystem(culling);
        engine.Start();
    }
    float ArmHeight(const char* actor) {
        return Object((std::string(actor) + "/Arm").c_str()).GetTransform().LocalPosition().y;
    }

    ViewCulling culling;
};

TEST_F(AnimatorCulling, OutOfViewItKeepsTimeAndEventsButMovesNoPart) {
    BootCulled(Scene("CullUpdateTransforms"));
    engine.Step(90); // 1.5 s: one event each
    EXPECT_NEAR(AnimatorAt("/Unseen").NormalizedTime(), AnimatorAt("/Seen").NormalizedTime(), 1e-6);
    EXPECT_NEAR(AnimatorAt("/Unseen").NormalizedTime(), 0.75, 1e-4);
    EXPECT_EQ(Methods(SinkAt("/Unseen")), (std::vector<std::string>{"Hit"}));
    EXPECT_EQ(SinkAt("/Unseen").m_Calls.front().frame, SinkAt("/Seen").m_Calls.front().frame);
    EXPECT_NEAR(ArmHeight("/Seen"), 1.5f, 1e-3f);
    EXPECT_FLOAT_EQ(ArmHeight("/Unseen"), 0.0f);
}

TEST_F(AnimatorCulling, TheFrameItComesIntoViewItTakesThePoseOfThatMoment) {
    BootCulled(Scene("CullUpdateTransforms"));
    engine.Step(60);
    EXPECT_FLOAT_EQ(ArmHeight("/Unseen"), 0.0f);
    Object("/Unseen").GetTransform().SetPosition(glm::vec3(1.0f, 0.0f, 10.0f));
    engine.Step(1);
    EXPECT_FLOAT_EQ(ArmHeight("/Unseen"), ArmHeight("/Seen"));
    EXPECT_NEAR(ArmHeight("/Unseen"), 61.0f / 60.0f, 1e-3f);
    // And out again: the part stays where it was last seen.
    Object("/Unseen").GetTransform().SetPosition(glm::vec3(0.0f, 0.0f, -50.0f));
    engine.Step(10);
    EXPECT_NEAR(ArmHeight("/Unseen"), 61.0f / 60.0f, 1e-3f);
}

TEST_F(AnimatorCulling, AnAnimatorThatAlwaysAnimatesIsNeverCulled) {
    BootCulled(Scene("AlwaysAnimate"));
    engine.Step(30);
    EXPECT_FALSE(Required(Object("/Unseen").GetComponent<VisibilityGroup>(), "/Unseen").IsVisible());
    EXPECT_NEAR(ArmHeight("/Unseen"), 0.5f, 1e-3f);
}

TEST_F(AnimatorCulling, WithoutACameraNothingIsCulled) {
    BootCulled(Scene("CullUpdateTransforms", false));
    engine.Step(30);
    EXPECT_NEAR(ArmHeight("/Unseen"), 0.5f, 1e-3f);
}

} // namespace
} // namespace tw::test
