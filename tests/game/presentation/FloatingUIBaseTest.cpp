#include "game/presentation/FloatingUIBase.h"

#include "PresentationFixture.h"
#include "game/presentation/GameUIController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/graphics/GraphicsComponents.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiLayout.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace {

constexpr const char* SCENE = R"({"objects": [
  {"name": "MainCamera", "tag": "MainCamera", "position": [0, 12, -12], "rotation": [45, 0, 0],
   "components": [{"type": "Camera", "m_FieldOfView": 55}]},
  {"name": "Building", "position": [2, 0, 3]},
  {"name": "Screen", "components": [{"type": "Canvas"}]},
  {"name": "World", "components": [{"type": "Canvas", "m_Mode": "World"}]},
  {"name": "UI", "components": [{"type": "GameUIController", "m_PFNumericHealth": "Label", "m_PFFarmTimerBar": "Label",
    "m_IndicatorParent": "/Screen", "m_IndicatorWorldParent": "/World"}]}
]})";

constexpr const char* LABEL = R"({"components": [{"type": "FloatingUIBase"},
  {"type": "RectTransform", "m_SizeDelta": [80, 30]}, {"type": "UIText", "m_Text": "100"}]})";

class Floating : public ::testing::Test {
protected:
    void SetUp() override {
        presentation_test::RegisterTypes();
        t.Content().AddTemplateText("Label", LABEL, "Label.json");
        t.Content().AddSceneText(SCENE, "Floating.json");
        t.Start();
        t.Step(1);
    }
    GameUIController& Ui() { return *GameUIController::instance; }
    tw::GameObject& Building() { return *t.GetScene().Find("/Building"); }
    // Where the main camera puts a world point, in design pixels from the bottom-left.
    glm::vec3 Expected(glm::vec3 world) {
        const auto p = tw::Camera::Main(t.GetScene())->View().WorldToScreen(world, {540.0f, 960.0f});
        return {p->x, 960.0f - p->y, p->z};
    }
    // The element's drawn centre in design pixels, y down, as the UI lays it out.
    glm::vec2 LaidOutCentre(const FloatingUIBase& element) {
        const tw::UiRect screen{{0.0f, 0.0f}, {540.0f, 960.0f}};
        return element.GetGameObject().GetComponent<tw::RectTransform>()->Place(screen).Centre();
    }
    tw::test::TestEngine t;
};

TEST_F(Floating, ANewElementWaitsFarOffScreenUntilItsFirstFrame) {
    FloatingUIBase* label = Ui().CreateFloatingText(Ui().m_PFNumericHealth);
    ASSERT_NE(label, nullptr);
    label->m_Target = &Building();
    EXPECT_EQ(label->GetPosition(), FloatingUIBase::FAR_AWAY);
    const glm::vec2 centre = LaidOutCentre(*label);
    EXPECT_GT(centre.x, 540.0f);
    EXPECT_LT(centre.y, 0.0f);
}

TEST_F(Floating, FollowsItsTargetsProjectionWithTheOffset) {
    FloatingUIBase* label = Ui().CreateFloatingText(Ui().m_PFNumericHealth);
    label->m_Target = &Building();
    label->m_Offset = glm::vec3(0.0f, 2.0f, 0.0f);
    t.Step(1);
    const glm::vec3 expected = Expected(glm::vec3(2, 2, 3));
    EXPECT_NEAR(glm::distance(label->GetPosition(), expected), 0.0f, 1e-3f);
    const glm::vec2 centre = LaidOutCentre(*label);
    EXPECT_NEAR(centre.x, expected.x, 1e-3f);
    EXPECT_NEAR(centre.y, 960.0f - expected.y, 1e-3f);
    // On screen, above the building's own point.
    EXPECT_GT(expected.y, Expected(glm::vec3(2, 0, 3)).y);
    EXPECT_GT(expected.x, 270.0f);

    Building().GetTransform().SetPosition({-4, 0, 6});
    t.Step(1);
    EXPECT_NEAR(glm::distance(label->GetPosition(), Expected(glm::vec3(-4, 2, 6))), 0.0f, 1e-3f);
}

TEST_F(Floating, WithoutATargetItStaysWhereItIs) {
    FloatingUIBase* label = Ui().CreateFloatingText(Ui().m_PFNumericHealth);
    t.Step(3);
    EXPECT_EQ(label->GetPosition(), FloatingUIBase::FAR_AWAY);
    label->SetPosition({100, 200, 5});
    t.Step(2);
    EXPECT_EQ(label->GetPosition(), glm::vec3(100, 200, 5));
}

TEST_F(Floating, KeepsItsLastPlaceWhenTheTargetGoes) {
    FloatingUIBase* label = Ui().CreateFloatingText(Ui().m_PFNumericHealth);
    label->m_Target = &Building();
    t.Step(1);
    const glm::vec3 last = label->GetPosition();
    t.GetScene().Destroy(Building());
    t.Step(3);
    EXPECT_FALSE(label->m_Target);
    EXPECT_EQ(label->GetPosition(), last);
}

TEST_F(Floating, BehindTheCameraIsOutOfSight) {
    FloatingUIBase* label = Ui().CreateFloatingText(Ui().m_PFNumericHealth);
    label->m_Target = &Building();
    Building().GetTransform().SetPosition({0, 0, -40});
    t.Step(1);
    EXPECT_EQ(label->GetPosition(), FloatingUIBase::FAR_AWAY);
}

TEST_F(Floating, OnAWorldLayerThePositionIsInTheWorld) {
    FloatingUIBase* bar = Ui().CreateFillableImageWorld(Ui().m_PFFarmTimerBar);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->OnScreenLayer());
    EXPECT_EQ(bar->GetTransform().Position(), FloatingUIBase::FAR_AWAY);
    bar->SetPosition({1, 2, 3});
    EXPECT_EQ(bar->GetTransform().Position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(bar->GetPosition(), glm::vec3(1, 2, 3));
}

} // namespace
