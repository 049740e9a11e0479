/*
 * Checks that AnimationSystem::Validate refuses content whose Animators name no known controller,
 * or whose clip events do not fit a method on the Animator's own object. ContentFolder writes a
 * small game folder to a temporary directory and loads it into the content and controller
 * libraries; the table then swaps one piece of known good data for a bad one. A failure must
 * arrive as a SceneDataError that names the file, the object and the field.
 */
#include "AnimationFixtures.h"

#include <fstream>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

// Its three events cover the argument forms: none, an int and a float, matching Hit, HitInt and
// HitFloat of EventSink.
const char* const GOOD_CONTROLLER = R"({
  "layers": [{"name": "Base", "states": [{"name": "Swing", "clip": "Swing"}]}],
  "clips": [{"name": "Swing", "length": 1, "loop": true, "events": [
    {"time": 0.2, "method": "Hit"}, {"time": 0.4, "method": "HitInt", "int": 1},
    {"time": 0.6, "method": "HitFloat", "float": 0.5}]}]})";
const char* const GOOD_TEMPLATE =
    R"({"components": [{"type": "Animator", "m_Controller": "Hero"}, {"type": "EventSink"}]})";
// Reaches the controller both from an Animator written in the scene, on a child object, and from a
// copy of the template.
const char* const GOOD_SCENE = R"({"objects": [{"name": "Stage", "children": [
  {"name": "Actor", "components": [{"type": "EventSink"}, {"type": "Animator", "m_Controller": "Hero"}]},
  {"template": "Hero", "name": "Copy"}]}]})";

// A content folder on disk, as the game reads it.
class ContentFolder {
public:
    // All files are written before LoadDirectory, and the controller library loads last because it
    // takes its folder from the content. An error thrown here lies outside the test's try block,
    // so table rows must hold data that loads and fails only in Validate.
    ContentFolder(const char* controller, const char* heroTemplate, const char* scene) {
        for (const char* sub : {"templates", "scenes", "animators"}) {
            std::filesystem::create_directories(m_Dir.Path() / sub);
        }
        Write("game.json",
              R"({"templates": "templates", "animators": "animators", "scenes": ["scenes/Home.json"]})");
        Write("animators/Hero.json", controller);
        Write("templates/Hero.json", heroTemplate);
        Write("scenes/Home.json", scene);
        m_Content.LoadDirectory(m_Dir.Path());
        m_Library.Load(m_Content);
    }
    void Validate() const { AnimationSystem(m_Library).Validate(m_Content); }
    // Gives the full path, as the errors report it.
    std::string File(const char* relative) const { return (m_Dir.Path() / relative).string(); }

private:
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything reads it.
    void Write(const char* file, const char* text) const { std::ofstream(m_Dir.Path() / file) << text; }

    TempDir m_Dir;
    // Has to be declared before m_Content, whose initializer takes it; members are built in order
    // of declaration.
    Time m_Time;
    ContentLibrary m_Content{m_Time};
    AnimatorControllerLibrary m_Library;
};

// One row: the three pieces of content, then the error they must give. The file is relative to the
// folder, and the message is only a part of the full text.
struct BadContent {
    const char* label;
    const char* controller;
    const char* heroTemplate;
    const char* scene;
    const char* file;
    const char* path;
    const char* message;
};

class BadAnimatorContent : public ::testing::TestWithParam<BadContent> {
protected:
    void SetUp() override { RegisterAnimationFixtureTypes(); }
};

TEST_P(BadAnimatorContent, StopsStartUpNamingFileObjectAndField) {
    const BadContent& bad = GetParam();
    ContentFolder folder(bad.controller, bad.heroTemplate, bad.scene);
    try {
        folder.Validate();
        // Reached only when Validate accepts the data. An exception of another type is not caught
        // below and fails the test through gtest.
        FAIL() << "accepted bad data: " << bad.label;
    } catch (const SceneDataError& e) {
        EXPECT_EQ(e.File(), folder.File(bad.file)) << e.what();
        EXPECT_EQ(e.ObjectPath(), bad.path) << e.what();
        // The field is the controller reference even when an event is at fault, since that
        // reference is what ties the object to the clip.
        EXPECT_EQ(e.Field(), "Animator.m_Controller") << e.what();
        EXPECT_NE(std::string(e.what()).find(bad.message), std::string::npos) << e.what();
    }
}

// The event rows keep the good template, so the controller is found and only the event is wrong.
// In the last row EventSink sits on the child Body: events look only at the Animator's own object,
// so the error names /Hero and not the child.
INSTANTIATE_TEST_SUITE_P(
    Table, BadAnimatorContent,
    ::testing::Values(
        BadContent{
            "missing controller in a template", GOOD_CONTROLLER,
            R"({"components": [{"type": "Animator", "m_Controller": "Ghost"}, {"type": "EventSink"}]})",
            R"({"objects": []})", "templates/Hero.json", "/Hero", "no animation controller \"Ghost\""},
        BadContent{"missing controller in the scene", GOOD_CONTROLLER, GOOD_TEMPLATE,
                   R"({"objects": [{"name": "Stage", "children": [
                       {"name": "Actor", "components": [{"type": "Animator", "m_Controller": "Ghost"}]}]}]})",
                   "scenes/Home.json", "/Stage/Actor", "no animation controller \"Ghost\""},
        BadContent{"no controller named", GOOD_CONTROLLER, R"({"components": [{"type": "Animator"}]})",
                   R"({"objects": []})", "templates/Hero.json", "/Hero", "names no animation controller"},
        BadContent{"unknown event method",
                   R"({"layers": [{"name": "Base", "states": [{"name": "Swing", "clip": "Swing"}]}],
                       "clips": [{"name": "Swing", "length": 1, "events": [{"time": 0.5, "method": "Swnig"}]}]})",
                   GOOD_TEMPLATE, R"({"objects": []})", "templates/Hero.json", "/Hero",
                   "clip \"Swing\", event at 0.5: no component of this object declares a method \"Swnig\""},
        BadContent{"argument the method does not take",
                   R"({"layers": [{"name": "Base", "states": [{"name": "Swing", "clip": "Swing"}]}],
                       "clips": [{"name": "Swing", "length": 1, "events": [{"time": 0.5, "method": "Hit", "int": 2}]}]})",
                   GOOD_TEMPLATE, R"({"objects": []})", "templates/Hero.json", "/Hero",
                   "\"Hit\" takes no argument, but the event passes an int"},
        BadContent{"argument the event leaves out",
                   R"({"layers": [{"name": "Base", "states": [{"name": "Swing", "clip": "Swing"}]}],
                       "clips": [{"name": "Swing", "length": 1, "events": [{"time": 0.5, "method": "HitFloat"}]}]})",
                   GOOD_TEMPLATE, R"({"objects": []})", "templates/Hero.json", "/Hero",
                   "\"HitFloat\" takes a float, but the event passes no argument"},
        BadContent{"method on another object of the tree", GOOD_CONTROLLER,
                   R"({"components": [{"type": "Animator", "m_Controller": "Hero"}],
                       "children": [{"name": "Body", "components": [{"type": "EventSink"}]}]})",
                   R"({"objects": []})", "templates/Hero.json", "/Hero", "declares a method \"Hit\""}),
    [](const auto& test) { return CaseName(test.param.label); });

TEST(AnimatorContent, GoodContentPasses) {
    RegisterAnimationFixtureTypes();
    ContentFolder folder(GOOD_CONTROLLER, GOOD_TEMPLATE, GOOD_SCENE);
    EXPECT_NO_THROW(folder.Validate());
}

// The scene has no Animator of its own. The bad template is reachable only through the Spawner's
// m_PF field, so Validate has to follow template fields to find it.
TEST(AnimatorContent, TemplatesReachedThroughFieldsAreCheckedToo) {
    RegisterAnimationFixtureTypes();
    Time time;
    ContentLibrary content(time);
    content.AddTemplateText("Bad", R"({"components": [{"type": "Animator", "m_Controller": "Ghost"}]})",
                            "Bad.json");
    content.AddSceneText(
        R"({"objects": [{"name": "Spawn", "components": [{"type": "Spawner", "m_PF": "Bad"}]}]})",
        "scene.json");
    // Comes after both texts are added, so the template named in m_PF is there to be linked.
    content.Resolve();
    // Left empty, so no controller name can be found in it.
    AnimatorControllerLibrary library;
    try {
        AnimationSystem(library).Validate(content);
        FAIL() << "accepted a template without its controller";
    } catch (const SceneDataError& e) {
        // A template added as text is reported by its name, not by the "Bad.json" it was added
        // with.
        EXPECT_EQ(e.File(), "template \"Bad\"");
        EXPECT_EQ(e.ObjectPath(), "/Bad");
    }
}

} // namespace
} // namespace tw::test
