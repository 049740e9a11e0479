/*
 * Checks that a floating UI element ends up where the camera projects its target, by running
 * frames of a tiny scene and comparing the element's position with the camera's own answer.
 * Elements come from the controller's factories; a test then sets a target and an offset and steps
 * a frame, because following happens during the step and not when the target is assigned.
 * Positions on a screen layer count up from the bottom-left, while the camera and the layout count
 * down from the top, so the checks convert between the two. The last suite also builds the draw
 * data, to compare drawn pixels at several window sizes.
 */
#include "game/presentation/FloatingUIBase.h"

#include "PresentationFixture.h"
#include "game/presentation/GameUIController.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/graphics/GraphicsComponents.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiLayout.h"
#include "support/CaseName.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <optional>
#include <variant>

namespace {

// The camera sits at (0, 12, -12) and is pitched down 45 degrees, so it looks straight at the
// origin. The building at x = 2 therefore projects right of the centre line, which the tests rely
// on.
constexpr const char* SCENE = R"({"objects": [
  {"name": "MainCamera", "tag": "MainCamera", "position": [0, 12, -12], "rotation": [45, 0, 0],
   "components": [{"type": "Camera", "m_FieldOfView": 55}]},
  {"name": "Building", "position": [2, 0, 3]},
  {"name": "Screen", "components": [{"type": "Canvas"}]},
  {"name": "World", "components": [{"type": "Canvas", "m_Mode": "World"}]},
  {"name": "UI", "components": [{"type": "GameUIController", "m_PFNumericHealth": "Label", "m_PFFarmTimerBar": "Bar",
    "m_IndicatorParent": "/Screen", "m_IndicatorWorldParent": "/World"}]}
]})";

// The UIText matters to the window-size suite: it is the one text in the scene, so the one text
// command in the draw data is this label's.
constexpr const char* LABEL = R"({"components": [{"type": "FloatingText", "m_TxtCounter": "."},
  {"type": "RectTransform", "m_SizeDelta": [80, 30]}, {"type": "UIText", "m_Text": "100"}]})";
constexpr const char* BAR = R"({"components": [{"type": "FloatingFillableImageWorld"},
  {"type": "RectTransform", "m_SizeDelta": [80, 30]}]})";

class Floating : public ::testing::Test {
protected:
    void SetUp() override {
        presentation_test::RegisterTypes();
        // Templates and scene are added before Start, since the controller in the scene refers to
        // both templates by name.
        t.Content().AddTemplateText("Label", LABEL, "Label.json");
        t.Content().AddTemplateText("Bar", BAR, "Bar.json");
        t.Content().AddSceneText(SCENE, "Floating.json");
        t.Start();
        t.Step(1);
    }
    GameUIController& Ui() { return *GameUIController::instance; }
    tw::GameObject& Building() { return *t.GetScene().Find("/Building"); }
    const tw::Camera& MainCamera() { return *tw::Camera::Main(t.GetScene()); }
    // Where the main camera puts a world point, in UI pixels of a 540x960 screen from the bottom-left.
    glm::vec3 Expected(glm::vec3 world) {
        // The camera's y runs down from the top, so 200 becomes 760 here. The optional is read
        // without a check: pass only points that the camera can project.
        const auto p = MainCamera().View().WorldToScreen(world, {540.0f, 960.0f});
        return {p->x, 960.0f - p->y, p->z};
    }
    tw::test::TestEngine t;
};

TEST_F(Floating, ANewElementWaitsFarOffScreenUntilItsFirstFrame) {
    FloatingText* label = Ui().CreateFloatingText(Ui().m_PFNumericHealth);
    ASSERT_NE(label, nullptr);
    label->m_Target = &Building();
    // No step has run since the creation, so this is the place the factory gave it. On the screen
    // it lies past the right edge and, with y running down in a placed rectangle, above the top.
    EXPECT_EQ(label->GetPosition(), FloatingUIBase::FAR_AWAY);
    const tw::UiRect screen{{0.0f, 0.0f}, {540.0f, 960.0f}};
    const glm::vec2 centre = label->GetGameObject().GetComponent<tw::RectTransform>()->Place(screen).Centre();
    EXPECT_GT(centre.x, 540.0f);
    EXPECT_LT(centre.y, 0.0f);
}

TEST_F(Floating, FollowsItsTargetsProjectionWithTheOffset) {
    FloatingText* label = Ui().CreateFloatingText(Ui().m_PFNumericHealth);
    label->m_Target = &Building();
    label->m_Offset = glm::vec3(0.0f, 2.0f, 0.0f);
    t.Step(1);
    // The building at (2, 0, 3) plus the offset (0, 2, 0) gives (2, 2, 3): the offset is added in
    // the world, before projection, and not in pixels.
    const glm::vec3 expected = Expected(glm::vec3(2, 2, 3));
    EXPECT_NEAR(glm::distance(label->GetPosition(), expected), 0.0f, 1e-3f);
    // On screen, above the building's own point.
    EXPECT_GT(expected.y, Expected(glm::vec3(2, 0, 3)).y);
    EXPECT_GT(expected.x, 270.0f);

    Building().GetTransform().SetPosition({-4, 0, 6});
    t.Step(1);
    EXPECT_NEAR(glm::distance(label->GetPosition(), Expected(glm::vec3(-4, 2, 6))), 0.0f, 1e-3f);
}

TEST_F(Floating, WithoutATargetItStaysWhereItIs) {
    FloatingText* label = Ui().CreateFloatingText(Ui().m_PFNumericHealth);
    t.Step(3);
    EXPECT_EQ(label->GetPosition(), FloatingUIBase::FAR_AWAY);
    label->SetPosition({100, 200, 5});
    t.Step(2);
    EXPECT_EQ(label->GetPosition(), glm::vec3(100, 200, 5));
}

TEST_F(Floating, KeepsItsLastPlaceWhenTheTargetGoes) {
    FloatingText* label = Ui().CreateFloatingText(Ui().m_PFNumericHealth);
    label->m_Target = &Building();
    t.Step(1);
    // Taken while the target still exists. The frames after the destruction give the label a
    // chance to move, and it must not.
    const glm::vec3 last = label->GetPosition();
    t.GetScene().Destroy(Building());
    t.Step(3);
    EXPECT_FALSE(label->m_Target);
    EXPECT_EQ(label->GetPosition(), last);
}

TEST_F(Floating, BehindTheCameraIsOutOfSight) {
    FloatingText* label = Ui().CreateFloatingText(Ui().m_PFNumericHealth);
    label->m_Target = &Building();
    // Seen from the camera the target is at (0, -12, -28), which along the view direction is (12 -
    // 28) x 0.707, about -11: behind the lens, where a plain perspective divide would still give a
    // mirrored point.
    Building().GetTransform().SetPosition({0, 0, -40});
    t.Step(1);
    EXPECT_EQ(label->GetPosition(), FloatingUIBase::FAR_AWAY);
}

TEST_F(Floating, OnAWorldLayerThePositionIsInTheWorld) {
    FloatingFillableImageWorld* bar = Ui().CreateFillableImageWorld(Ui().m_PFFarmTimerBar);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->OnScreenLayer());
    EXPECT_EQ(bar->GetTransform().Position(), FloatingUIBase::FAR_AWAY);
    bar->SetPosition({1, 2, 3});
    EXPECT_EQ(bar->GetTransform().Position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(bar->GetPosition(), glm::vec3(1, 2, 3));
}

struct WindowCase {
    const char* name;
    glm::vec2 pixels;
};

class FloatingAtWindowSize : public Floating, public ::testing::WithParamInterface<WindowCase> {};

// The label is drawn where the camera draws its world point, in the window's own pixels, whatever the
// window's size and shape.
TEST_P(FloatingAtWindowSize, LandsOnItsObjectsPixel) {
    const glm::vec2 pixels = GetParam().pixels;
    // The size is set before the label gets its first frame, so that every position it takes is
    // worked out for this window.
    t.GetEngine().SetScreenSize(pixels);
    FloatingText* label = Ui().CreateFloatingText(Ui().m_PFNumericHealth);
    label->m_Target = &Building();
    label->m_Offset = glm::vec3(0.0f, 1.5f, 0.0f);
    // One label is reused for the three places, so each pass also shows that it leaves the
    // previous place within a single frame.
    for (const glm::vec3 place : {glm::vec3(2, 0, 3), glm::vec3(-5, 0, 8), glm::vec3(6, 1, -2)}) {
        Building().GetTransform().SetPosition(place);
        t.Step(1);
        tw::UiLayout layout;
        tw::UiDrawData ui;
        layout.Build(t.GetScene(), MainCamera().View(), pixels, ui);
        std::optional<glm::vec2> drawn;
        for (const tw::UiCommand& command : ui.commands) {
            if (const auto* text = std::get_if<tw::UiTextCmd>(&command); text != nullptr) {
                // The layout's rectangles are in its own units and the scale turns them into
                // window pixels, the unit the camera answers in below. Both count down from the
                // top, so no flip is needed.
                drawn = text->rect.Centre() * ui.scale;
            }
        }
        ASSERT_TRUE(drawn.has_value());
        const std::optional<glm::vec3> object =
            MainCamera().View().WorldToScreen(place + label->m_Offset, pixels);
        ASSERT_TRUE(object.has_value());
        EXPECT_NEAR(drawn->x, object->x, 0.05f) << place.x << "," << place.z;
        EXPECT_NEAR(drawn->y, object->y, 0.05f) << place.x << "," << place.z;
    }
}

// The second window is exactly twice the first, which changes the size alone; the third swaps the
// sides, which changes the shape.
INSTANTIATE_TEST_SUITE_P(Windows, FloatingAtWindowSize,
                         ::testing::Values(WindowCase{"Portrait540x960", {540.0f, 960.0f}},
                                           WindowCase{"Portrait1080x1920", {1080.0f, 1920.0f}},
                                           WindowCase{"Landscape960x540", {960.0f, 540.0f}}),
                         [](const auto& test) { return tw::test::CaseName(test.param.name); });

} // namespace
