/*
 * Creates each kind of floating UI element through the HUD controller and checks its text, fill,
 * colour, place and lifetime on a 540 by 960 screen. The Kinds fixture registers the types, adds
 * the templates and the scene that refers to them by name, then starts the engine and runs one
 * frame. Tests then change an element or move the plot or camera, and step 60 frames to the second
 * before reading the result. The arrow tests build on the same scene with an indicator already
 * aimed at the plot.
 */
#include "PresentationFixture.h"
#include "game/army/PlayerController.h"
#include "game/core/GameProps.h"
#include "game/core/PlayerData.h"
#include "game/presentation/GameUIController.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/graphics/GraphicsComponents.h"
#include "support/CaseName.h"
#include "support/Checked.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <string>

namespace {

// Values with a leading slash are paths to objects in the scene, while the m_PF fields name
// templates. The counter's text, panel and script share one object, so both of its references lead
// back to that object.
constexpr const char* SCENE = R"({"objects": [
  {"name": "Army", "components": [{"type": "PlayerController", "m_MultiplierPerMergelvl": 2}]},
  {"name": "MainCamera", "tag": "MainCamera", "position": [0, 12, -12], "rotation": [45, 0, 0],
   "components": [{"type": "Camera", "m_FieldOfView": 55}]},
  {"name": "Plot", "position": [2, 0, 3]},
  {"name": "Screen", "components": [{"type": "Canvas"}], "children": [
    {"name": "Counter", "components": [
      {"type": "UI_PlayerCounter", "m_TextCount": "/Screen/Counter", "m_ImgMainPanel": "/Screen/Counter",
       "m_NormalColor": "#202020", "m_LowCountColor": "#C00000", "m_LowCount": 1},
      {"type": "RectTransform"}, {"type": "UIImage", "m_Color": "#202020"}, {"type": "UIText"}]}]},
  {"name": "World", "components": [{"type": "Canvas", "m_Mode": "World"}]},
  {"name": "UI", "components": [{"type": "GameUIController", "m_IndicatorParent": "/Screen",
    "m_IndicatorWorldParent": "/World", "m_PlayerCounter": "/Screen/Counter",
    "m_PFNumericHealth": "Label", "m_PFGoldGainTxt": "Gain", "m_PFFarmTimerBar": "WorldBar", "m_PFIndicator": "Arrow"}]}
]})";

// Inside a template "." means the object that holds the component, and a plain name means a child.
// ScreenBar is the one entry that the scene's controller does not name; its test fetches it
// through Kind.
constexpr std::pair<const char*, const char*> TEMPLATES[] = {
    {"Label", R"({"components": [{"type": "FloatingText", "m_TxtCounter": "Text"}, {"type": "RectTransform"}],
       "children": [{"name": "Text", "components": [{"type": "UIText", "m_Text": "?"}]}]})"},
    {"Gain", R"({"components": [{"type": "FloatingGainsText", "m_LifeTime": 1, "m_TxtAmount": "."},
       {"type": "RectTransform"}, {"type": "UIText"}]})"},
    {"WorldBar", R"({"components": [{"type": "FloatingFillableImageWorld", "m_Filler": "Fill"},
       {"type": "RectTransform"}], "children": [{"name": "Fill", "components": [{"type": "UIImage", "m_Shape": "Fill"}]}]})"},
    {"ScreenBar", R"({"components": [{"type": "FloatingFillableImage", "m_Filler": "."},
       {"type": "RectTransform"}, {"type": "UIImage", "m_Shape": "Fill"}]})"},
    {"Arrow", R"({"components": [{"type": "FloatingIndicator", "m_BorderSize": 40, "m_RotationDampening": 6,
       "m_AlphaFadeRate": 1, "m_Image": "."}, {"type": "RectTransform"}, {"type": "UIImage", "m_Shape": "Icon"}]})"}};

class Kinds : public ::testing::Test {
protected:
    void SetUp() override {
        presentation_test::RegisterTypes();
        for (const auto& [name, text] : TEMPLATES) {
            t.Content().AddTemplateText(name, text, std::string(name) + ".json");
        }
        // The names used in the m_PF fields of the scene belong to the templates added just above,
        // and both must be in place before Start.
        t.Content().AddSceneText(SCENE, "Kinds.json");
        t.Start();
        t.Step(1);
    }
    GameUIController& Ui() { return tw::test::Must(GameUIController::instance, "the HUD"); }
    tw::GameObject& Plot() { return tw::test::Must(t.GetScene().Find("/Plot"), "the plot"); }
    tw::Transform& CameraTransform() { return tw::Camera::Main(t.GetScene())->GetTransform(); }
    // Gives the place where an element should be for a world point. The vertical axis is flipped,
    // so a projected y of 100 becomes 860, and the depth is passed through. The projection's
    // result is dereferenced directly, so the point must be one the camera can project.
    glm::vec3 Screen(glm::vec3 world) {
        const auto p = tw::Camera::Main(t.GetScene())->View().WorldToScreen(world, {540.0f, 960.0f});
        return {p->x, 960.0f - p->y, p->z};
    }
    template <class T> tw::Template<T> Kind(const char* name) {
        return tw::Template<T>(t.Content().FindTemplate(name));
    }
    tw::test::TestEngine t;
};

TEST_F(Kinds, AFloatingTextShowsItsTextAsGiven) {
    FloatingText& label = tw::test::Must(Ui().CreateFloatingText(Ui().m_PFNumericHealth), "the label");
    // The decimal point and the tag must come back character for character, which shows that the
    // text is neither parsed nor formatted.
    label.UpdateText("12.5 <b>");
    EXPECT_EQ(label.m_TxtCounter->m_Text, "12.5 <b>");
}

TEST_F(Kinds, AGainsTextReadsPlusTheAmountStaysOverItsPlaceAndGoesAfterItsLifetime) {
    FloatingGainsText& gain = tw::test::Must(Ui().CreateFloatingGainsText(Ui().m_PFGoldGainTxt), "the text");
    EXPECT_NE(gain.GetPosition(), FloatingUIBase::FAR_AWAY) << "gains texts are not sent off screen";
    // The place is a fixed world point, while the offset is added after projection and so counts
    // in screen units.
    gain.m_StartingPoint = glm::vec3(2, 0, 3);
    gain.m_Offset = glm::vec3(0, 30, 0);
    gain.m_Target = &Plot(); // given one, it still does not follow it
    gain.UpdateTxtCount(12);
    EXPECT_EQ(gain.m_TxtAmount->m_Text, "+12");
    gain.UpdateTxtCount(0);
    EXPECT_EQ(gain.m_TxtAmount->m_Text, "+0");
    // The reference turns empty once the object is destroyed, which lets the test see the end of
    // the lifetime. The plain reference gain must not be used after that.
    const tw::Ref<FloatingGainsText> ref = &gain;

    t.Step(6); // 0.1 s
    EXPECT_NEAR(glm::distance(gain.GetPosition(), Screen({2, 0, 3}) + glm::vec3(0, 30, 0)), 0.0f, 1e-3f);
    // The camera follows the army away; the text stays over the plot.
    CameraTransform().SetPosition(CameraTransform().Position() + glm::vec3(4, 0, 2));
    // The target moves as well as the camera, so a text that followed the plot would end up in the
    // wrong place.
    Plot().GetTransform().SetPosition({-6, 0, 0});
    t.Step(6);
    // Screen is evaluated again with the moved camera. The world point is the same as before but
    // its place on the screen is not, so the text has to be projected anew.
    EXPECT_NEAR(glm::distance(gain.GetPosition(), Screen({2, 0, 3}) + glm::vec3(0, 30, 0)), 0.0f, 1e-3f);

    // 6 + 6 + 42 frames make 0.9 s and nine more make 1.05 s. The lifetime of 1 s lies between the
    // two, so the test does not depend on the exact frame of removal.
    t.Step(42); // 0.9 s after creation
    EXPECT_TRUE(ref);
    t.Step(9); // 1.05 s
    EXPECT_FALSE(ref);
}

struct FillCase {
    const char* name;
    float value;
    float expected;
};

class FillValue : public Kinds, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillValue, IsClampedToTheBar) {
    FloatingFillableImage& screen =
        tw::test::Must(Ui().CreateFillableImage(Kind<FloatingFillableImage>("ScreenBar")), "the screen bar");
    FloatingFillableImageWorld& world =
        tw::test::Must(Ui().CreateFillableImageWorld(Ui().m_PFFarmTimerBar), "the world bar");
    // The cast gives both list entries the same pointer type, without which the loop's type could
    // not be deduced. It also sends the world bar through the base class, so both kinds are
    // checked by the same call.
    for (FloatingFillableImage* bar : {&screen, static_cast<FloatingFillableImage*>(&world)}) {
        bar->SetFillValue(GetParam().value);
        EXPECT_FLOAT_EQ(bar->m_Filler->m_FillAmount, GetParam().expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, FillValue,
                         ::testing::Values(FillCase{"Over", 1.7f, 1.0f}, FillCase{"Under", -0.2f, 0.0f},
                                           FillCase{"Half", 0.5f, 0.5f}, FillCase{"Full", 1.0f, 1.0f},
                                           FillCase{"Empty", 0.0f, 0.0f}),
                         [](const auto& test) { return tw::test::CaseName(test.param.name); });

// The offset is added in world units: (2, 0, 3) + (0, 1.4, 0) = (2, 1.4, 3). One frame after a
// move the bar is exactly at the new place, so it follows without easing.
TEST_F(Kinds, AWorldBarHangsAtItsTargetInTheWorld) {
    FloatingFillableImageWorld& bar =
        tw::test::Must(Ui().CreateFillableImageWorld(Ui().m_PFFarmTimerBar), "the bar");
    bar.m_Target = &Plot();
    bar.m_Offset = glm::vec3(0, 1.4f, 0);
    t.Step(1);
    EXPECT_EQ(bar.GetTransform().Position(), glm::vec3(2, 1.4f, 3));
    Plot().GetTransform().SetPosition({-3, 0, 7});
    t.Step(1);
    EXPECT_EQ(bar.GetTransform().Position(), glm::vec3(-3, 1.4f, 7));
}

// count and max are given as merged characters; text is what the player reads after both have been
// multiplied out.
struct CounterCase {
    const char* name;
    int mergeLvl;
    int count;
    int max;
    const char* text;
    bool low;
};

class ArmyCounter : public Kinds, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(ArmyCounter, CountsUnmergedCharactersAndTurnsLowAtTheLowCount) {
    const CounterCase& c = GetParam();
    ASSERT_TRUE(PlayerData::m_Player);
    // The level is set on the shared player data before UpdateCount, because the counter takes it
    // from there and not from an argument. Each level doubles both numbers: at level 2, 3 of 10
    // becomes 12/40.
    PlayerData::m_Player->m_MergeLvl = c.mergeLvl;
    UI_PlayerCounter& counter = tw::test::Must(Ui().m_PlayerCounter, "the counter");
    counter.UpdateCount(c.count, c.max);
    EXPECT_EQ(counter.m_TextCount->m_Text, c.text);
    EXPECT_EQ(counter.m_ImgMainPanel->m_Color, c.low ? counter.m_LowCountColor : counter.m_NormalColor);
}

// The army's merge multiplier is 2: merge level 1 counts each character twice.
INSTANTIATE_TEST_SUITE_P(Counts, ArmyCounter,
                         ::testing::Values(CounterCase{"Unmerged", 0, 8, 10, "8/10", false},
                                           CounterCase{"MergedOnce", 1, 8, 10, "16/20", false},
                                           CounterCase{"MergedTwice", 2, 3, 10, "12/40", false},
                                           CounterCase{"TwoLeft", 0, 2, 10, "2/10", false},
                                           CounterCase{"OneLeft", 0, 1, 10, "1/10", true},
                                           CounterCase{"NoneLeft", 0, 0, 10, "0/10", true}),
                         [](const auto& test) { return tw::test::CaseName(test.param.name); });

// The first call turns the panel to the low colour and the second, one above the low count of 1,
// must turn it back. The colour is therefore chosen anew on each update and does not stick.
TEST_F(Kinds, TheCounterGoesBackToNormalWhenTheArmyGrows) {
    UI_PlayerCounter& counter = tw::test::Must(Ui().m_PlayerCounter, "the counter");
    counter.UpdateCount(1, 10);
    counter.UpdateCount(2, 10);
    EXPECT_EQ(counter.m_ImgMainPanel->m_Color, counter.m_NormalColor);
}

// The base SetUp has to run first, since the HUD and the arrow's template exist only after it. If
// no arrow is created, the assertion ends the setup before the pointer is used, and GoogleTest
// skips the test body.
class Arrow : public Kinds {
protected:
    void SetUp() override {
        Kinds::SetUp();
        arrow = Ui().CreateFloatingIndicator(Ui().m_PFIndicator);
        ASSERT_NE(arrow, nullptr);
        arrow->m_Target = &Plot();
    }
    tw::UIImage& Image() { return tw::test::Must(arrow->m_Image, "the arrow's image"); }
    FloatingIndicator* arrow = nullptr;
};

struct BoundCase {
    glm::vec3 point;
    bool within;
};

TEST_F(Arrow, TheInnerBorderDecidesWhatIsOnScreenAndABorderLineCountsAsWithin) {
    // A border of 40 on the 540 by 960 screen leaves x from 40 to 500 and y from 40 to 920, both
    // ends included. The cases lie on those lines and a tenth outside them.
    const BoundCase cases[] = {{{270, 480, 5}, true},     {{40, 40, 5}, true},       {{500, 920, 5}, true},
                               {{39.9f, 480, 5}, false},  {{500.1f, 480, 5}, false}, {{270, 39.9f, 5}, false},
                               {{270, 920.1f, 5}, false}, {{-300, 2000, 5}, false}};
    for (const BoundCase& c : cases) {
        EXPECT_EQ(arrow->IsWithinBound(c.point), c.within) << c.point.x << "," << c.point.y;
    }
    // Each axis is clamped by itself and the depth is left alone: -300 rises to 40, 2000 drops to
    // 920, and 7 stays.
    EXPECT_EQ(arrow->ClampPostion({-300, 2000, 7}), glm::vec3(40, 920, 7));
    EXPECT_EQ(arrow->ClampPostion({600, 10, 7}), glm::vec3(500, 40, 7));
    EXPECT_EQ(arrow->ClampPostion({100, 200, 7}), glm::vec3(100, 200, 7));
}

TEST_F(Arrow, AHitOnScreenShowsNoArrowAndLeavingTheScreenSoonAfterShowsItPartlyFaded) {
    arrow->ActivateIndicator();
    EXPECT_FLOAT_EQ(Image().m_Color.a, 1.0f);
    t.Step(1);
    EXPECT_FALSE(Image().IsEnabled()) << "the plot is on screen";
    // The alpha keeps falling while the image is hidden. At a fade rate of 1 per second, 19 frames
    // after the hit leave about 0.68, so the arrow appears partly faded and not at full strength.
    t.Step(17); // 0.3 s after the hit
    Plot().GetTransform().SetPosition({60, 0, 3});
    t.Step(1);
    ASSERT_TRUE(Image().IsEnabled());
    EXPECT_GT(Image().m_Color.a, 0.0f);
    EXPECT_LT(Image().m_Color.a, 0.8f);
    const glm::vec3 at = arrow->GetPosition();
    // The right border is 540 - 40 = 500.
    EXPECT_FLOAT_EQ(at.x, 500.0f) << "pinned to the right border";
    EXPECT_GE(at.y, 40.0f);
    EXPECT_LE(at.y, 920.0f);
    // It fades out, and only a new hit brings it back.
    t.Step(120);
    EXPECT_FALSE(Image().IsEnabled());
    // Another second passes with the plot still off screen, which shows that being out of view
    // does not light the arrow by itself.
    t.Step(60);
    EXPECT_FALSE(Image().IsEnabled());
    arrow->ActivateIndicator();
    t.Step(1);
    EXPECT_TRUE(Image().IsEnabled());
    // One frame of fading takes off about 0.017, leaving roughly 0.98.
    EXPECT_GT(Image().m_Color.a, 0.95f);
}

TEST_F(Arrow, AHitLongAgoDoesNotLightTheArrowWhenTheBuildingLeavesTheScreen) {
    arrow->ActivateIndicator();
    // Five seconds are far more than the one second a full fade takes, so nothing is left to show
    // when the plot moves out of view.
    t.Step(300);
    Plot().GetTransform().SetPosition({60, 0, 3});
    t.Step(1);
    EXPECT_FALSE(Image().IsEnabled());
}

struct TurnCase {
    float from;
    float to;
    int sign;
};

TEST_F(Arrow, TurnsTheShorterWayRound) {
    // The first four pairs are 20 degrees apart across the wrap, although plain subtraction gives
    // 340. Two of them use negative angles, so both ways of writing an angle are covered.
    const TurnCase cases[] = {{10, 350, -1}, {350, 10, 1}, {170, -170, 1}, {-170, 170, -1}, {0, 90, 1}};
    for (const TurnCase& c : cases) {
        // Settle at the start angle, then take one eased step toward the goal.
        for (int i = 0; i < 400; ++i) {
            arrow->RotateIndicator(c.from);
        }
        const float before = arrow->GetRotation();
        arrow->RotateIndicator(c.to);
        const float step = arrow->GetRotation() - before;
        // Brings the difference into -180 to 180. If the angle went from 5 to 358, the raw step of
        // 353 would become -7, the short turn it really was.
        const float wrapped = step > 180.0f ? step - 360.0f : (step < -180.0f ? step + 360.0f : step);
        EXPECT_EQ(wrapped > 0.0f ? 1 : -1, c.sign) << c.from << " -> " << c.to;
        // In the wrap cases 20 degrees is the whole distance and in the last one it is 90, so a
        // jump straight to the goal fails in each.
        EXPECT_LT(std::abs(wrapped), 20.0f) << "eased, not snapped";
        EXPECT_FLOAT_EQ(Image().m_IconRotation, -arrow->GetRotation()) << "the icon turns with it";
    }
}

struct PointCase {
    const char* name;
    // The vector runs from the building to the army. For a building ahead, along +z, the army is
    // behind it, which gives (0, 0, -1).
    glm::vec3 leaderMinusTarget;
    float iconDegrees; // clockwise from up
};

class ArrowPoints : public Arrow, public ::testing::WithParamInterface<PointCase> {};

// With the camera looking along +z, the arrow points from the army toward the building on the screen.
TEST_P(ArrowPoints, TowardTheBuilding) {
    const float goal =
        GameProps::CalculateAngleNormalized(GetParam().leaderMinusTarget, arrow->m_AngleOffset);
    // One call covers only part of the turn, so the many repeats let the arrow settle before its
    // direction is read.
    for (int i = 0; i < 400; ++i) {
        arrow->RotateIndicator(goal);
    }
    // Adding 720 keeps the value positive before fmod, which would otherwise return a negative
    // remainder. An icon at -90 with 270 expected gives 360, and so 0. Tiny errors may fall on
    // either side of zero, hence the two accepted ranges.
    const float icon = std::fmod(Image().m_IconRotation - GetParam().iconDegrees + 720.0f, 360.0f);
    EXPECT_TRUE(icon < 0.5f || icon > 359.5f) << Image().m_IconRotation;
}

INSTANTIATE_TEST_SUITE_P(Directions, ArrowPoints,
                         ::testing::Values(PointCase{"Ahead", {0, 0, -1}, 0.0f},
                                           PointCase{"Right", {-1, 0, 0}, 90.0f},
                                           PointCase{"Behind", {0, 0, 1}, 180.0f},
                                           PointCase{"Left", {1, 0, 0}, 270.0f}),
                         [](const auto& test) { return tw::test::CaseName(test.param.name); });

} // namespace
