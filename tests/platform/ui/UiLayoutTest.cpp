/*
 * Tests UI layout from scene text to screen pixels: where rectangles land, what gets drawn, and
 * who receives a press. Scenes are JSON given to a TestEngine, started, and passed to
 * UiLayout::Build, which fills the draw commands and prepares the layout for questions such as
 * ButtonAt, ClaimsPointer and JoystickTakes. Screen canvases scale with window height relative to
 * 960 design pixels, so points are converted before they are compared. Since a layout answers for
 * its latest Build, a change in the scene has to be followed by another one.
 */
#include "platform/ui/UiLayout.h"

#include "platform/graphics/GraphicsComponents.h"
#include "support/CaseName.h"
#include "support/Checked.h"
#include "support/TestEngine.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

// A press target that counts calls. Reflect exposes Tap by name, which lets a button's m_Method in
// the JSON refer to it.
class Tapped : public Component {
public:
    int m_Taps = 0;
    static void Reflect(TypeBuilder<Tapped>& t) { t.Method("Tap", &Tapped::Tap); }
    void Tap() { ++m_Taps; }
};

class UiLayoutTest : public ::testing::Test {
protected:
    // The types must be known before scene text that uses their names is read. The registry is
    // global, so tests sharing a process register the same names again.
    void SetUp() override {
        RegisterUiTypes(TypeRegistry::Global());
        RegisterGraphicsTypes(TypeRegistry::Global());
        TypeRegistry::Global().Register<Tapped>("Tapped");
    }
};

// The expected rectangle is given by its min and max corners, not by position and size.
struct Placing {
    glm::vec2 anchorMin, anchorMax, pivot, position, size;
    UiRect expected;
};

TEST_F(UiLayoutTest, RectanglesFollowAnchorsAndPivot) {
    const UiRect parent{{0, 0}, {540, 960}};
    const Placing cases[] = {
        // centred 100x50
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {{220, 455}, {320, 505}}},
        // top-left corner, pivot top-left, nudged in
        {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {80, 40}, {{10, 20}, {90, 60}}},
        // bottom-right corner, pivot bottom-right
        {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {80, 40}, {{450, 910}, {530, 950}}},
        // stretched across the top with a margin of 20 on each side
        {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {-40, 100}, {{20, 0}, {520, 100}}},
    };
    // y grows downward. In the bottom-right case the right edge is 540 - 10 = 530 and the left
    // edge 530 - 80 = 450. In the stretched case the anchors span 540, so a size of -40 leaves
    // 500, centred on 270: x runs from 20 to 520. Where the anchors coincide, m_SizeDelta is the
    // size itself.
    for (const Placing& c : cases) {
        RectTransform rt;
        rt.m_AnchorMin = c.anchorMin;
        rt.m_AnchorMax = c.anchorMax;
        rt.m_Pivot = c.pivot;
        rt.m_AnchoredPosition = c.position;
        rt.m_SizeDelta = c.size;
        const UiRect r = rt.Place(parent);
        EXPECT_NEAR(r.min.x, c.expected.min.x, 1e-3f);
        EXPECT_NEAR(r.min.y, c.expected.min.y, 1e-3f);
        EXPECT_NEAR(r.max.x, c.expected.max.x, 1e-3f);
        EXPECT_NEAR(r.max.y, c.expected.max.y, 1e-3f);
    }
}

TEST_F(UiLayoutTest, ButtonsAreFoundWhereTheyAreDrawnAtAnyWindowSize) {
    TestEngine t;
    // The button hangs from the bottom centre, (270, 960). The offset of -40 puts its lower edge
    // at 920, and the bottom pivot with size 200x80 extends it up to 840 and from 170 to 370
    // across.
    t.Content().AddSceneText(R"({"objects": [
      {"name": "Target", "components": [{"type": "Tapped"}]},
      {"name": "HUD", "components": [{"type": "Canvas"}], "children": [
        {"name": "Play", "components": [
          {"type": "RectTransform", "m_AnchorMin": [0.5, 1], "m_AnchorMax": [0.5, 1], "m_Pivot": [0.5, 1],
           "m_AnchoredPosition": [0, -40], "m_SizeDelta": [200, 80]},
          {"type": "UIImage", "m_Color": "#33AA55", "m_CornerRadius": 20},
          {"type": "UIText", "m_Text": "Play <color=#FFD700>now</color>", "m_FontSize": 30},
          {"type": "UIButton", "m_Target": "/Target", "m_Method": "Tap"}]}]}]})",
                             "hud.json");
    t.Start();
    for (glm::vec2 screen : {glm::vec2(540, 960), glm::vec2(1080, 1920)}) {
        UiLayout layout;
        UiDrawData ui;
        layout.Build(t.GetScene(), CameraView{}, screen, ui);
        // 1 for the first window and 2 for the second. Multiplying the design points by it keeps
        // the checks below the same for both.
        const float s = screen.y / 960.0f;
        EXPECT_FLOAT_EQ(ui.scale, s);
        // One command for the image and one for the text, in that order so that the text lies on
        // top. UIButton adds no command of its own.
        ASSERT_EQ(ui.commands.size(), 2u);
        const auto& text = std::get<UiTextCmd>(ui.commands[1]);
        // The colour tag splits the label into runs, and the tag itself must not appear in their
        // text.
        ASSERT_EQ(text.runs.size(), 2u);
        EXPECT_EQ(text.runs[1].text, "now");
        // The button spans x 170..370 and y 840..920 in design pixels.
        EXPECT_NE(layout.ButtonAt(glm::vec2(270, 880) * s), nullptr);
        // Ten design pixels above the top edge, and in the next check ten left of the left edge.
        EXPECT_EQ(layout.ButtonAt(glm::vec2(270, 830) * s), nullptr);
        EXPECT_EQ(layout.ButtonAt(glm::vec2(160, 880) * s), nullptr);
    }
    UIButton& button = Must(t.GetScene().Find("/HUD/Play")->GetComponent<UIButton>(), "the play button");
    // Press calls Tap on the object at "/Target", so the count proves that path and method name
    // were both resolved.
    EXPECT_TRUE(button.Press());
    EXPECT_EQ(Must(t.GetScene().Find("/Target")->GetComponent<Tapped>(), "the target").m_Taps, 1);
    button.m_Interactable = false;
    // A button that is not interactable reports that nothing was pressed.
    EXPECT_FALSE(button.Press());
}

TEST_F(UiLayoutTest, WorldCanvasElementsHangAtTheirObjectsAndShrinkWithDistance) {
    TestEngine t;
    t.Content().AddSceneText(R"({"objects": [
      {"name": "World", "components": [{"type": "Canvas", "m_Mode": "World", "m_WorldScale": 0.01}], "children": [
        {"name": "Near", "position": [0, 0, 5], "components": [{"type": "RectTransform", "m_SizeDelta": [100, 20]}, {"type": "UIImage"}]},
        {"name": "Far", "position": [0, 0, 10], "components": [{"type": "RectTransform", "m_SizeDelta": [100, 20]}, {"type": "UIImage"}]},
        {"name": "Behind", "position": [0, 0, -5], "components": [{"type": "RectTransform"}, {"type": "UIImage"}]}]}]})",
                             "world.json");
    t.Start();
    CameraView camera;
    // The remaining camera values stay at their defaults, under which positive z lies in front, as
    // the dropped object at z = -5 shows.
    camera.fovYDegrees = 60.0f;
    UiLayout layout;
    UiDrawData ui;
    layout.Build(t.GetScene(), camera, {540, 960}, ui);
    // Also guards the two indexed reads below, which rely on Near coming before Far as in the
    // scene.
    ASSERT_EQ(ui.commands.size(), 2u); // the one behind the camera is not drawn
    const UiRect nearRect = std::get<UiRoundedRectCmd>(ui.commands[0]).rect;
    const UiRect farRect = std::get<UiRoundedRectCmd>(ui.commands[1]).rect;
    // Near lies on the view axis, so it appears at the middle of the 540x960 window.
    EXPECT_NEAR(nearRect.Centre().x, 270.0f, 0.5f);
    EXPECT_NEAR(nearRect.Centre().y, 480.0f, 0.5f);
    // Far is at 10 units and Near at 5, so Near appears twice as large. In numbers, 100 * 0.01 is
    // one world unit, about 166.3 px wide for Near and 83.1 for Far.
    EXPECT_NEAR(nearRect.Size().x, 2.0f * farRect.Size().x, 0.01f);
    // One world unit at 5 units' distance with a 60 degree view of 960 px: 960 / (2 * 5 * tan 30).
    EXPECT_NEAR(nearRect.Size().x, 100 * 0.01f * 960.0f / (2.0f * 5.0f * std::tan(glm::radians(30.0f))),
                0.05f);
}

} // namespace
} // namespace tw::test

namespace tw::test {
namespace {

TEST_F(UiLayoutTest, ButtonBindingsAreCheckedWhenTheContentIsRead) {
    // field is the component and field name the error must report, so that whoever edits the scene
    // finds the faulty entry.
    struct Case {
        const char* scene;
        const char* field;
    };
    // The first scene has a valid target but a misspelt method, the second a method but no target.
    // Each must be blamed on its own field.
    const Case cases[] = {
        {R"({"objects": [{"name": "T", "components": [{"type": "Tapped"}]},
            {"name": "B", "components": [{"type": "UIButton", "m_Target": "/T", "m_Method": "Tapp"}]}]})",
         "UIButton.m_Method"},
        {R"({"objects": [{"name": "B", "components": [{"type": "UIButton", "m_Method": "Tap"}]}]})",
         "UIButton.m_Target"},
    };
    for (const Case& c : cases) {
        TestEngine t;
        t.Content().AddSceneText(c.scene, "buttons.json");
        // Validation runs on resolved content without starting the engine, so a bad binding is
        // found before anyone presses the button.
        t.Content().Resolve();
        try {
            ValidateButtons(t.Content());
            // Reached only when no exception was thrown.
            ADD_FAILURE() << "accepted " << c.scene;
        } catch (const SceneDataError& e) {
            EXPECT_EQ(e.Field(), c.field);
            // The path names the object that holds the button, not the target it points to.
            EXPECT_EQ(e.ObjectPath(), "/B");
            EXPECT_EQ(e.File(), "buttons.json");
        }
    }
}

} // namespace
} // namespace tw::test

namespace tw::test {
namespace {

// A HUD in the shape of the game's: a pill at the top, a gear button, a settings panel that dims the whole
// screen, labels over the world on a layer that does not take presses, and the joystick's area.
constexpr const char* POINTER_HUD = R"({"objects": [
  {"name": "Target", "components": [{"type": "Tapped"}]},
  {"name": "Labels", "components": [{"type": "Canvas", "m_BlocksPointer": false}], "children": [
    {"name": "Counter", "components": [
      {"type": "RectTransform", "m_SizeDelta": [100, 40]}, {"type": "UIImage", "m_Color": "#1B2838D0"}]}]},
  {"name": "HUD", "components": [{"type": "Canvas", "m_SortOrder": 10}], "children": [
    {"name": "Joystick", "components": [
      {"type": "RectTransform", "m_AnchorMin": [0, 0], "m_AnchorMax": [1, 1], "m_SizeDelta": [0, 0]},
      {"type": "JoystickArea"}]},
    {"name": "Coins", "components": [
      {"type": "RectTransform", "m_AnchorMin": [0, 0], "m_AnchorMax": [0, 0], "m_Pivot": [0, 0],
       "m_AnchoredPosition": [20, 20], "m_SizeDelta": [180, 56]},
      {"type": "UIImage", "m_Color": "#1B2838C8"}]},
    {"name": "Banner", "components": [
      {"type": "RectTransform", "m_AnchorMin": [0, 0], "m_AnchorMax": [1, 0], "m_AnchoredPosition": [0, 300],
       "m_SizeDelta": [0, 80]},
      {"type": "UIImage", "m_Color": "#FFB526", "m_BlocksPointer": false}]},
    {"name": "Gear", "components": [
      {"type": "RectTransform", "m_AnchorMin": [1, 0], "m_AnchorMax": [1, 0], "m_Pivot": [1, 0],
       "m_AnchoredPosition": [-20, 20], "m_SizeDelta": [66, 66]},
      {"type": "UIButton", "m_Target": "/Target", "m_Method": "Tap"}]},
    {"name": "Settings", "active": false, "components": [
      {"type": "RectTransform", "m_AnchorMin": [0, 0], "m_AnchorMax": [1, 1], "m_SizeDelta": [0, 0]},
      {"type": "UIImage", "m_Color": "#0B1A2A99"}]}]}]})";

// pixels is the window size. The name ends up in the test's name.
struct PointerCase {
    const char* name;
    glm::vec2 pixels;
};

// Starts the same HUD for each window size and offers helpers that turn design positions into
// window pixels.
class PointerRouting : public UiLayoutTest, public ::testing::WithParamInterface<PointerCase> {
protected:
    void SetUp() override {
        // The base registers the component types and has to run before the scene text is read.
        UiLayoutTest::SetUp();
        t.Content().AddSceneText(POINTER_HUD, "hud.json");
        t.Start();
    }
    // Called again after each SetActive, because hit tests use the last Build. The draw data is
    // not needed here and is dropped.
    void Layout() {
        UiDrawData ui;
        layout.Build(t.GetScene(), CameraView{}, GetParam().pixels, ui);
    }
    // A design point near a corner or the middle of the window, in its own pixels.
    glm::vec2 Pixel(glm::vec2 design) const { return design * (GetParam().pixels.y / 960.0f); }
    // Taken from the window itself, since (270, 480) in design pixels is not the middle of a
    // landscape window.
    glm::vec2 Middle() const { return GetParam().pixels * 0.5f; }
    // Measures inward from the right edge, because the design width changes with the window's
    // shape. At 960x540 the scale is 0.5625, so (50, 50) becomes x = 960 - 28.125 = 931.875 and y
    // = 28.125.
    glm::vec2 TopRight(glm::vec2 in) const {
        return glm::vec2(GetParam().pixels.x, 0.0f) + glm::vec2(-in.x, in.y) * (GetParam().pixels.y / 960.0f);
    }
    void SetActive(const char* path, bool active) { Must(t.GetScene().Find(path), path).SetActive(active); }

    // layout is declared after t and so destroyed first, while the scene it was built from still
    // exists.
    TestEngine t;
    UiLayout layout;
};

TEST_P(PointerRouting, PressesOnPanelsAndButtonsBelongToTheUi) {
    Layout();
    // The pill covers x 20..200 and y 20..76 in design pixels, so the point lies well inside.
    EXPECT_TRUE(layout.ClaimsPointer(Pixel({100, 48}))) << "the coin pill";
    // The gear is 66 wide and 20 from the right edge, so it reaches from 20 to 86 inward and
    // contains 50.
    EXPECT_TRUE(layout.ClaimsPointer(TopRight({50, 50}))) << "the gear button";
    EXPECT_FALSE(layout.JoystickTakes(TopRight({50, 50})));
    EXPECT_TRUE(layout.JoystickTakes(Pixel({270, 700}))) << "the open world";
    // The label lies here, but its whole canvas has m_BlocksPointer off. The banner in the next
    // check does the same with the flag on its image alone, inside a canvas that blocks.
    EXPECT_TRUE(layout.JoystickTakes(Middle() + glm::vec2(0.0f, 1.0f))) << "a label over the world";
    EXPECT_TRUE(layout.JoystickTakes(Pixel({40, 320}))) << "the announcement is news, not a panel";

    // Settings starts inactive and fills the screen. Once shown, it must take points that went to
    // the joystick a moment ago, including the banner.
    SetActive("/HUD/Settings", true);
    Layout();
    for (const glm::vec2 p : {Middle(), Pixel({40, 320}), Pixel({5, 900})}) {
        EXPECT_TRUE(layout.ClaimsPointer(p)) << p.x << "," << p.y;
        EXPECT_FALSE(layout.JoystickTakes(p)) << p.x << "," << p.y;
    }
    // Hiding the panel must give the same point back to the joystick, so no claim may outlast the
    // next Build.
    SetActive("/HUD/Settings", false);
    Layout();
    EXPECT_TRUE(layout.JoystickTakes(Middle()));
}

TEST_P(PointerRouting, AHiddenJoystickTakesNothing) {
    Layout();
    EXPECT_TRUE(layout.JoystickShown());
    SetActive("/HUD/Joystick", false);
    Layout();
    EXPECT_FALSE(layout.JoystickShown());
    // With the joystick active this point would be its own, so the refusal comes from hiding it
    // and not from something above it.
    EXPECT_FALSE(layout.JoystickTakes(Middle()));
    SetActive("/HUD/Joystick", true);
    Layout();
    EXPECT_TRUE(layout.JoystickShown());
}

// The landscape window has a different aspect ratio, which exposes positions scaled by width. The
// generator names the tests after the case instead of an index.
INSTANTIATE_TEST_SUITE_P(Windows, PointerRouting,
                         ::testing::Values(PointerCase{"Portrait540x960", {540, 960}},
                                           PointerCase{"Portrait1080x1920", {1080, 1920}},
                                           PointerCase{"Landscape960x540", {960, 540}}),
                         [](const auto& test) { return CaseName(test.param.name); });

// A plain TEST without the fixture, so it registers the UI types itself.
TEST(PointerRoutingWithoutArea, TheStickTakesAnyPressOffTheUi) {
    RegisterUiTypes(TypeRegistry::Global());
    TestEngine t;
    t.Content().AddSceneText(R"({"objects": [{"name": "HUD", "components": [{"type": "Canvas"}]}]})",
                             "hud.json");
    t.Start();
    UiLayout layout;
    UiDrawData ui;
    layout.Build(t.GetScene(), CameraView{}, {540, 960}, ui);
    // Having no JoystickArea differs from having a hidden one: here the joystick counts as shown
    // and the open window is its area, while an inactive area above switches it off.
    EXPECT_TRUE(layout.JoystickShown());
    EXPECT_TRUE(layout.JoystickTakes({270, 480}));
}

} // namespace
} // namespace tw::test
