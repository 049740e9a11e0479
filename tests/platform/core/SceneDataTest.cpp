/*
 * Loads scene and template JSON held in the tests and checks what the engine makes of it: field
 * values, references between objects, copies of templates, and the error for bad input. Text goes
 * in first through the engine's content, and Start or Resolve then turns it into objects or throws
 * SceneDataError. References are written as paths or template names, so a test follows the loaded
 * pointer and compares it with the object found by path. The registered types and the journal are
 * reached without an engine, which is why the fixture prepares them before the test body builds
 * its own.
 */
#include "Fixtures.h"
#include "support/CaseName.h"
#include "support/Checked.h"
#include "support/TestEngine.h"

#include <gtest/gtest.h>

namespace tw::test {
namespace {

class SceneData : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before the body of each test, so within one process it has to bear being repeated.
        RegisterFixtureTypes();
        // The journal is static and would otherwise still hold the lines of the test before.
        Journal::Lines().clear();
    }
};

TEST_F(SceneData, EveryKindOfFieldLoadsAndDumps) {
    TestEngine t;
    t.Content().AddTemplateText("Bolt", R"({"components": [{"type": "Recorder", "m_Value": 3}]})",
                                "Bolt.json");
    // "/Other" stands after "E" in the list, so m_Objects refers forward to an object not yet
    // read. The two entries of m_StatList leave out one field each, and the null in m_Objects has
    // to survive as an empty reference.
    t.Content().AddSceneText(R"({
      // comments are allowed
      "objects": [
        {"name": "E", "components": [{"type": "Everything",
          "m_Int": -7, "m_Float": 0.25, "m_Bool": true, "m_String": "hi", "m_Vec": [1, 2, 3],
          "m_Color": "#FF8000", "m_Mood": "Angry", "m_Stats": {"m_Health": 9, "m_Speed": 1.5},
          "m_StatList": [{"m_Health": 1}, {"m_Speed": 2}], "m_PF": "Bolt", "m_Objects": ["/Other", null],
          "m_Layers": ["Ground", "UI"]}]},
        {"name": "Other"}
      ]})",
                             "scene.json");
    t.Start();
    // The pointer is checked before use below, but a missing "/E" would already crash in this
    // chained call.
    const Everything* e = t.GetScene().Find("/E")->GetComponent<Everything>();
    ASSERT_NE(e, nullptr);
    // The template is named by a plain string in the scene, yet the field leads to the Recorder on
    // "Bolt", whose value is 3.
    EXPECT_EQ(e->m_PF->m_Value, 3);
    EXPECT_EQ(e->m_Objects[0].Get(), t.GetScene().Find("/Other"));
    // Dumping is the way back: pointers have to become names and paths again, and the layer bits
    // names.
    const Json dump = DumpFields(*e);
    EXPECT_EQ(dump["m_Int"], -7);
    EXPECT_EQ(dump["m_Float"], 0.25);
    EXPECT_EQ(dump["m_Mood"], "Angry");
    EXPECT_EQ(dump["m_Stats"]["m_Speed"], 1.5);
    EXPECT_EQ(dump["m_StatList"][1]["m_Speed"], 2.0);
    EXPECT_EQ(dump["m_PF"], "Bolt");
    EXPECT_EQ(dump["m_Objects"][0], "/Other");
    EXPECT_TRUE(dump["m_Objects"][1].is_null());
    // Index 1 is green: the 80 in "#FF8000" is hexadecimal for 128, so about 0.502 after dividing
    // by 255.
    EXPECT_EQ(dump["m_Color"][1], FloatJson(128.0f / 255.0f));
    // Each name sets the bit of its layer's number: 8 for layer 3 plus 32 for layer 5 gives 40.
    EXPECT_EQ(e->m_Layers.value, (1u << 3) | (1u << 5)); // the test engine's layers 3 and 5
    EXPECT_TRUE(e->m_Layers.Contains(3));
    EXPECT_FALSE(e->m_Layers.Contains(0));
    EXPECT_EQ(dump["m_Layers"], Json::array({"Ground", "UI"}));
}

// Paths without a leading slash are resolved from the template's root, also when a child holds
// them: "Child" on the root finds the child, and "." on the child finds the root. The field's type
// decides what is stored, the object for m_Target and its Recorder for m_Peer.
TEST_F(SceneData, TemplateCopiesPointIntoThemselves) {
    TestEngine t;
    t.Content().AddTemplateText("Pair", R"({
      "components": [{"type": "Recorder", "m_Target": "Child", "m_Peer": "Child", "m_Value": 5}],
      "children": [{"name": "Child", "components": [{"type": "Recorder", "m_Target": "."}]}]})",
                                "Pair.json");
    t.Start();
    GameObject* tmpl = t.Content().FindTemplate("Pair");
    // glm takes w first, so this quaternion is no rotation at all.
    GameObject& one = t.GetScene().Instantiate(*tmpl, {1, 0, 0}, glm::quat(1, 0, 0, 0));
    GameObject& two = t.GetScene().Instantiate(*tmpl);
    // Compares against the copy's own child, so a pointer still aimed at the template or at the
    // other copy fails here.
    for (GameObject* copy : {&one, &two}) {
        const Recorder& root = Must(copy->GetComponent<Recorder>(), "the copy's recorder");
        GameObject* child = &copy->GetTransform().GetChild(0)->GetGameObject();
        EXPECT_EQ(root.m_Target.Get(), child);
        EXPECT_EQ(root.m_Peer.Get(), child->GetComponent<Recorder>());
        EXPECT_EQ(Must(child->GetComponent<Recorder>(), "the child's recorder").m_Target.Get(), copy);
        EXPECT_EQ(root.m_Value, 5);
    }
    EXPECT_NE(&one, &two);
    EXPECT_FLOAT_EQ(one.GetTransform().Position().x, 1.0f);
}

TEST_F(SceneData, SceneCanPlaceTemplateCopiesWithChanges) {
    TestEngine t;
    t.Content().AddTemplateText("Thing", R"({"components": [{"type": "Recorder", "m_Value": 1}]})",
                                "Thing.json");
    // Left's Recorder entry has to change the component that came with the template rather than
    // leave it at 1. Right gives no components and shows that the template itself kept its value.
    t.Content().AddSceneText(R"({"objects": [
        {"template": "Thing", "name": "Left", "position": [-1, 0, 0], "components": [{"type": "Recorder", "m_Value": 2}]},
        {"template": "Thing", "name": "Right"}]})",
                             "scene.json");
    t.Start();
    EXPECT_EQ(t.GetScene().Find("/Left")->GetComponent<Recorder>()->m_Value, 2);
    EXPECT_EQ(t.GetScene().Find("/Right")->GetComponent<Recorder>()->m_Value, 1);
    EXPECT_FLOAT_EQ(t.GetScene().Find("/Left")->GetTransform().Position().x, -1.0f);
}

TEST_F(SceneData, OneSceneFromSeveralFilesWithReferencesAcrossThem) {
    TestEngine t;
    // "/B" does not exist until the second text is added, so the reference has to wait for Start
    // to be resolved.
    t.Content().AddSceneText(
        R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "m_Target": "/B"}]}]})", "a.json");
    // With 0 as the last argument the text joins the scene begun by a.json, so the count stays at
    // 1.
    t.Content().AddSceneText(
        R"({"objects": [{"name": "B", "components": [{"type": "Recorder", "m_Target": "/A"}]}]})", "b.json",
        0);
    t.Start();
    EXPECT_EQ(t.Content().SceneCount(), 1);
    EXPECT_EQ(Must(t.GetScene().Find("/A")->GetComponent<Recorder>(), "A").m_Target.Get(),
              t.GetScene().Find("/B"));
    EXPECT_EQ(Must(t.GetScene().Find("/B")->GetComponent<Recorder>(), "B").m_Target.Get(),
              t.GetScene().Find("/A"));
}

// One faulty scene and the error it has to raise. The field is "Type.member" for a component's
// member, the bare type for an unknown component, and the bare key for a fault on the object
// itself. Path and field are empty when the text is not JSON, since no object was reached.
struct BadData {
    const char* label;
    const char* scene;
    const char* path;
    const char* field;
    // Compared as a part of what(), so a case needs just the telling words.
    const char* message;
};

class BadSceneData : public SceneData, public ::testing::WithParamInterface<BadData> {};

TEST_P(BadSceneData, StopsStartupNamingFilePathAndField) {
    const BadData& bad = GetParam();
    TestEngine t;
    // Adding and resolving share one block because a case may fail in either; the test fixes what
    // is reported, not when.
    try {
        t.Content().AddSceneText(bad.scene, "bad.json");
        t.Content().Resolve();
        // Records the failure and returns from the test, so the checks in the handler are skipped.
        FAIL() << "accepted bad data: " << bad.label;
    } catch (const SceneDataError& e) {
        EXPECT_EQ(e.File(), "bad.json");
        EXPECT_EQ(e.ObjectPath(), bad.path) << e.what();
        EXPECT_EQ(e.Field(), bad.field) << e.what();
        EXPECT_NE(std::string(e.what()).find(bad.message), std::string::npos) << e.what();
    }
}

// Numbers sit right at a rule: 2147483648 is one more than a 32-bit int holds, while 5000 fits an
// int and fails on the range declared for Recorder.m_Value. In the nested record the path runs
// through the parent to "/P/A", the field stops at m_Stats, and the member inside it is named in
// the message.
INSTANTIATE_TEST_SUITE_P(
    Table, BadSceneData,
    ::testing::Values(
        BadData{"unknown field",
                R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "m_Nope": 1}]}]})", "/A",
                "Recorder.m_Nope", "unknown field"},
        BadData{"wrong type",
                R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "m_Value": "x"}]}]})", "/A",
                "Recorder.m_Value", "expected an integer"},
        BadData{"fraction for int",
                R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "m_Value": 1.5}]}]})", "/A",
                "Recorder.m_Value", "expected an integer"},
        BadData{
            "out of 32-bit range",
            R"({"objects": [{"name": "A", "components": [{"type": "Everything", "m_Int": 2147483648}]}]})",
            "/A", "Everything.m_Int", "out of range"},
        BadData{"outside declared range",
                R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "m_Value": 5000}]}]})",
                "/A", "Recorder.m_Value", "outside"},
        BadData{"missing object",
                R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "m_Target": "/Gone"}]}]})",
                "/A", "Recorder.m_Target", "no object \"/Gone\""},
        BadData{"missing template",
                R"({"objects": [{"name": "A", "components": [{"type": "Everything", "m_PF": "Nope"}]}]})",
                "/A", "Everything.m_PF", "no template \"Nope\""},
        BadData{"unknown component", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                "/A", "Nope", "unknown component type"},
        BadData{"unknown object key", R"({"objects": [{"name": "A", "colour": 1}]})", "/A", "colour",
                "unknown key"},
        BadData{"unknown layer", R"({"objects": [{"name": "A", "layer": "Lava"}]})", "/A", "layer",
                "unknown layer"},
        BadData{
            "unknown layer in a mask",
            R"({"objects": [{"name": "A", "components": [{"type": "Everything", "m_Layers": ["Ground", "Lava"]}]}]})",
            "/A", "Everything.m_Layers", "no layer \"Lava\""},
        BadData{
            "mask not a list of names",
            R"({"objects": [{"name": "A", "components": [{"type": "Everything", "m_Layers": "Ground"}]}]})",
            "/A", "Everything.m_Layers", "expected a list of layer names"},
        BadData{"bad enum",
                R"({"objects": [{"name": "A", "components": [{"type": "Everything", "m_Mood": "Sad"}]}]})",
                "/A", "Everything.m_Mood", "unknown value"},
        BadData{
            "bad nested record",
            R"({"objects": [{"name": "P", "children": [{"name": "A", "components": [{"type": "Everything", "m_Stats": {"m_Health": true}}]}]}]})",
            "/P/A", "Everything.m_Stats", "m_Health: expected an integer"},
        BadData{"not json", R"({"objects": [}")", "", "", "not valid JSON"}),
    [](const auto& param) { return CaseName(param.param.label); });

// Adding the text lies outside the expectation, so the loop has to be found by Resolve. Expanding
// such a template would never end.
TEST_F(SceneData, TemplateThatContainsItselfIsRejected) {
    TestEngine t;
    t.Content().AddTemplateText("Loop", R"({"children": [{"template": "Loop"}]})", "Loop.json");
    EXPECT_THROW(t.Content().Resolve(), SceneDataError);
}

} // namespace
} // namespace tw::test
