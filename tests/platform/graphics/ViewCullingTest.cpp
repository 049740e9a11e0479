/*
 * Checks view culling in two stages: the visibility the culling system decides for a group during
 * a step, and the meshes that BuildRenderFrame then puts in the frame for a given window shape.
 * Boot builds the scene from JSON, adds the system before the start and runs one step, so a
 * decision exists when a test begins. Figures carry a number in their red channel, and the tests
 * read those numbers back from the frame to see who was drawn and in what order. After a change to
 * groups or parents another step is needed before the decision follows.
 */
#include "platform/graphics/ViewCulling.h"

#include "platform/graphics/GraphicsComponents.h"
#include "platform/graphics/RenderPass.h"
#include "support/CaseName.h"
#include "support/TestEngine.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace tw::test {
namespace {

// A square window's view from (0, 20, -20) looking 45 degrees down at the origin, where it reaches about
// 16.3 m either side; the sun straight overhead.
constexpr const char* VIEW = R"(
  {"name": "Camera", "tag": "MainCamera", "position": [0, 20, -20], "rotation": [45, 0, 0],
   "components": [{"type": "Camera", "m_FieldOfView": 60}]},
  {"name": "Sun", "rotation": [90, 0, 0], "components": [{"type": "DirectionalLight"}]})";

// A figure of two unit boxes, one above the other, as one group; the red channel of each mesh is `tag`.
std::string Figure(const std::string& name, const std::string& place, float tag, bool shadows = true,
                   float padding = 0.0f) {
    // Both boxes use this same text, so a drawn figure adds its tag to the frame twice and a
    // culled one not at all.
    const std::string mesh = R"({"type": "MeshRenderer", "m_Color": [)" + FloatText(tag) +
                             R"(, 1, 1, 1], "m_CastShadows": )" + (shadows ? "true" : "false") + "}";
    // The place is pasted in as raw JSON members, so a caller can pass more than a position, such
    // as a scale after it.
    return R"({"name": ")" + name + "\", " + place +
           R"(, "components": [{"type": "VisibilityGroup", "m_Padding": )" + FloatText(padding) + R"(}],
       "children": [{"name": "Legs", "position": [0, 0.5, 0], "components": [)" +
           mesh + R"(]}, {"name": "Top", "position": [0, 1.5, 0], "components": [)" + mesh + "]}]}";
}

class Culled : public ::testing::Test {
protected:
    void SetUp() override { RegisterGraphicsTypes(TypeRegistry::Global()); }

    // Without the camera the sun is left out too, as both come from VIEW.
    void Boot(const std::string& objects, bool withCamera = true) {
        t.Content().AddSceneText(std::string(R"({"objects": [)") +
                                     (withCamera ? std::string(VIEW) + ", " : "") + objects + "]}",
                                 "Culling.json");
        t.Create().AddSystem(culling);
        t.Start();
        t.Step(1);
    }
    // The red channels of the frame's meshes, in frame order, for a window of this shape.
    std::vector<float> Drawn(float aspect = 1.0f) {
        // No step is run here: the frame is built from the scene as it stands now and the decision
        // of the last step.
        BuildRenderFrame(t.GetScene(), frame, aspect);
        std::vector<float> tags;
        for (const DrawItem& item : frame.items) {
            tags.push_back(item.color.r);
        }
        return tags;
    }
    static std::size_t Count(const std::vector<float>& tags, float tag) {
        // Compares floats exactly, so a tag has to come through the JSON text as the very same
        // float.
        return static_cast<std::size_t>(std::count(tags.begin(), tags.end(), tag));
    }
    GameObject& Object(const char* path) {
        GameObject* found = t.GetScene().Find(path);
        // Throws because gtest's fatal assertions need a function returning void, and this one has
        // to return a reference.
        if (found == nullptr) {
            throw std::runtime_error(std::string("the fixture has nothing at ") + path);
        }
        return *found;
    }
    VisibilityGroup& Group(const char* path) {
        VisibilityGroup* group = Object(path).GetComponent<VisibilityGroup>();
        if (group == nullptr) {
            throw std::runtime_error(std::string("no group at ") + path);
        }
        return *group;
    }

    // Declared before the engine, so it is destroyed after it and the engine never outlives the
    // system it was given.
    ViewCulling culling;
    TestEngine t;
    // Shared by repeated Drawn calls in a test; their counts rely on BuildRenderFrame starting the
    // frame anew.
    RenderFrame frame;
};

// The figure has to be named "Figure" and tagged 0.5, since the test looks for exactly these.
// Visible but not drawn is a valid pair: the decision is made for a wider view than the square
// window.
struct GroupCase {
    const char* label;
    std::string figure;
    // Seen by the view culling decides (wide), and drawn for a square window.
    bool visible;
    bool drawn;
};

class CulledGroup : public Culled, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(CulledGroup, IsLeftOutWholeOnlyWhenNeitherItNorItsShadowCanShow) {
    const GroupCase& c = GetParam();
    // The marker at the origin is the control: if it is missing too, the frame is at fault and not
    // the culling of the figure.
    Boot(c.figure + ", " + Figure("Marker", R"("position": [0, 0, 0])", 0.9f));
    EXPECT_EQ(Group("/Figure").IsVisible(), c.visible);
    const std::vector<float> drawn = Drawn();
    EXPECT_EQ(Count(drawn, 0.5f), c.drawn ? 2u : 0u);
    EXPECT_EQ(Count(drawn, 0.9f), 2u) << "the group in the middle of the view";
}

// At x 16.9 the boxes begin at 16.4, a little past the 16.3 m reached at the origin, but the view
// widens with depth and reaches about 16.5 at their far lower edge (z 0.5). At x 19 they begin at
// 18.5 and are out of the square window, until a padding of 2 brings the group back in.
INSTANTIATE_TEST_SUITE_P(
    Table, CulledGroup,
    ::testing::Values(
        GroupCase{"in view", Figure("Figure", R"("position": [3, 0, 2])", 0.5f), true, true},
        GroupCase{"far off to the side", Figure("Figure", R"("position": [200, 0, 0])", 0.5f), false, false},
        GroupCase{"behind the camera", Figure("Figure", R"("position": [0, 0, -60])", 0.5f), false, false},
        GroupCase{"straddling the window's edge", Figure("Figure", R"("position": [16.9, 0, 0])", 0.5f), true,
                  true},
        // Past a square window's edge but inside the wide view the culling decides for.
        GroupCase{"past the window, inside the wide view",
                  Figure("Figure", R"("position": [19, 0, 0])", 0.5f), true, false},
        // High over the middle of the view, above its top edge: its shadow falls on the ground in view.
        GroupCase{"its shadow falls into view", Figure("Figure", R"("position": [0, 40, 0])", 0.5f), true,
                  true},
        GroupCase{"over the view casting no shadow",
                  Figure("Figure", R"("position": [0, 40, 0])", 0.5f, false), false, false},
        // Thirty times the size: the bound grows with the object's scale.
        GroupCase{"scaled up reaches in", Figure("Figure", R"("position": [40, 0, 0], "scale": 30)", 0.5f),
                  true, true},
        GroupCase{"padded reaches in", Figure("Figure", R"("position": [19, 0, 0])", 0.5f, true, 2.0f), true,
                  true}),
    [](const auto& test) { return CaseName(test.param.label); });

TEST_F(Culled, ACulledFrameIsTheFullFrameWithoutTheCulledGroupsInTheSameOrder) {
    // Three figures of two meshes and two loose ones make 8; culling takes the two of Away and
    // leaves 6, LooseAway among them despite its distance.
    Boot(
        Figure("Near", R"("position": [2, 0, 0])", 0.1f) + ", " +
        Figure("Away", R"("position": [200, 0, 0])", 0.2f) + ", " +
        R"({"name": "Loose", "position": [-2, 0, 0], "components": [{"type": "MeshRenderer", "m_Color": [0.3, 1, 1, 1]}]}, )" +
        R"({"name": "LooseAway", "position": [300, 0, 0], "components": [{"type": "MeshRenderer", "m_Color": [0.4, 1, 1, 1]}]}, )" +
        Figure("Nearer", R"("position": [-4, 0, 4])", 0.5f));
    const std::vector<float> culled = Drawn();
    culling.SetEnabled(false);
    // Lets a step pass with the system off, so the second frame is built without its earlier
    // decision.
    t.Step(1);
    std::vector<float> full = Drawn();
    EXPECT_EQ(full.size(), 8u);
    EXPECT_EQ(culled.size(), 6u) << "a mesh in no group is drawn wherever it is";
    // Removes both of Away's entries and keeps the order of the rest, so the comparison below
    // checks order as well as content.
    std::erase(full, 0.2f);
    EXPECT_EQ(culled, full);
}

TEST_F(Culled, WithoutACameraNothingIsCulled) {
    // The same place is culled when there is a camera, as the table above shows.
    Boot(Figure("Figure", R"("position": [200, 0, 0])", 0.5f), false);
    EXPECT_TRUE(Group("/Figure").IsVisible());
    EXPECT_EQ(Drawn().size(), 2u);
}

TEST_F(Culled, AMeshMovedOutOfACulledGroupIsDrawnAndOneMovedInIsNot) {
    Boot(Figure("Away", R"("position": [200, 0, 0])", 0.2f) + ", " +
         Figure("Near", R"("position": [2, 0, 0])", 0.1f));
    Transform& top = Object("/Away/Top").GetTransform();
    // With false the part keeps its local position and so moves with its new parent: the top goes
    // from x 200 to x 2, and the legs below go the other way.
    top.SetParent(&Object("/Near").GetTransform(), false);
    Transform& legs = Object("/Near/Legs").GetTransform();
    legs.SetParent(&Object("/Away").GetTransform(), false);
    // Membership and visibility are settled again in this step, after both moves.
    t.Step(1);
    const std::vector<float> drawn = Drawn();
    EXPECT_EQ(Count(drawn, 0.2f), 1u) << "the top now stands with Near";
    EXPECT_EQ(Count(drawn, 0.1f), 1u) << "the legs went away with Away";
}

TEST_F(Culled, AGroupTakesInTheMeshesBelowItWhenEnabledAndLetsThemGoWhenDisabled) {
    Boot(Figure("Away", R"("position": [200, 0, 0])", 0.2f));
    VisibilityGroup& group = Group("/Away");
    // Disabling the group releases its meshes, and a mesh in no group is drawn even at x 200.
    group.SetEnabled(false);
    t.Step(1);
    EXPECT_EQ(Count(Drawn(), 0.2f), 2u) << "in no group: drawn";
    group.SetEnabled(true);
    t.Step(1);
    EXPECT_EQ(Count(Drawn(), 0.2f), 0u);
    // A part shown later joins the group it is under.
    GameObject& hat = t.GetScene().CreateObject("Hat", &Object("/Away").GetTransform());
    // The hat gets the same tag as the figure, so a count of 0 proves it was culled too; left
    // outside the group it would be drawn and counted once.
    if (auto* mesh = hat.AddComponent<MeshRenderer>()) {
        mesh->m_Color = Color{0.2f, 1.0f, 1.0f, 1.0f};
    }
    t.Step(1);
    EXPECT_EQ(Count(Drawn(), 0.2f), 0u);
}

TEST_F(Culled, AGroupIsDecidedForTheCameraAsItStandsAfterThePhysicsSteps) {
    Boot(Figure("Figure", R"("position": [200, 0, 0])", 0.5f));
    EXPECT_FALSE(Group("/Figure").IsVisible());
    // Moves the camera 200 along x, which puts the figure where the origin was in its view. The
    // flag changes with the step that follows.
    Object("/Camera").GetTransform().SetPosition(glm::vec3(200.0f, 20.0f, -20.0f));
    t.Step(1);
    EXPECT_TRUE(Group("/Figure").IsVisible());
    EXPECT_EQ(Drawn().size(), 2u);
    // Moved after the decision (as a late update could): drawing does not trust it and tests again.
    Object("/Camera").GetTransform().SetPosition(glm::vec3(0.0f, 20.0f, -20.0f));
    // No step has run, so the group's flag still says visible; the empty frame comes from the test
    // made while drawing.
    EXPECT_EQ(Drawn().size(), 0u);
    Object("/Camera").GetTransform().SetPosition(glm::vec3(200.0f, 20.0f, -20.0f));
    // An aspect of 0 gives no window to test against, so the flag from the last step counts, and
    // that is still visible.
    EXPECT_EQ(Drawn(0.0f).size(), 2u) << "no window shape: drawn unless decided away";
}

TEST_F(Culled, AWindowWiderThanTheDecisionIsDrawnWhole) {
    Boot(Figure("WideRight", R"("position": [75, 0, 0])", 0.5f));
    EXPECT_FALSE(Group("/WideRight").IsVisible()) << "past the widest view culling allows for";
    EXPECT_EQ(Drawn(ViewCulling::CULLING_ASPECT).size(), 0u);
    // At aspect 8 the view reaches about 8 * 16.3 = 130 m to the side at the origin, well past 75.
    // The decision covered a narrower view, so its "not visible" cannot be used to leave the group
    // out here.
    EXPECT_EQ(Drawn(8.0f).size(), 2u);
}

} // namespace
} // namespace tw::test
