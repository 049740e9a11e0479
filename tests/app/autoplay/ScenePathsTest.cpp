// The bot's remembered paths give what Scene::Find gives, on a small scene changed under them.
#include "app/autoplay/ScenePaths.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "support/TestEngine.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace tw::test {
namespace {

using autoplay::ScenePaths;

// Tutorial starts with no child, so /Tutorial/Marker is a miss until a change makes it. Other has
// no Button, so moving the button there makes its old path fail.
constexpr const char* SCENE = R"({"objects": [
    {"name": "Hud", "children": [{"name": "Panel", "children": [{"name": "Button"}]}, {"name": "Other"}]},
    {"name": "Tutorial"}]})";
// Hits, misses and odd spellings together: a path without the leading slash, and one with an empty
// step and a dot. The comparison never states what these give, only that both lookups agree.
constexpr const char* PATHS[] = {"/Hud/Panel/Button",   "/Hud/Panel",       "Hud",
                                 "/Hud/Missing",        "/Tutorial/Marker", "/Nowhere",
                                 "/Hud//Panel/./Button"};

struct Change {
    const char* label;
    std::function<void(Scene&)> apply;
};

GameObject& At(Scene& scene, const char* path) {
    GameObject* o = scene.Find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
}

const Change CHANGES[] = {
    {"nothing", [](Scene&) {}},
    {"the marker is made", [](Scene& s) { s.CreateObject("Marker", &At(s, "/Tutorial").GetTransform()); }},
    {"the button is destroyed", [](Scene& s) { s.DestroyImmediate(At(s, "/Hud/Panel/Button")); }},
    {"the root is being destroyed", [](Scene& s) { s.Destroy(At(s, "/Hud")); }},
    {"the panel is renamed", [](Scene& s) { At(s, "/Hud/Panel").SetName("Shut"); }},
    {"the button moves to another parent",
     [](Scene& s) {
         At(s, "/Hud/Panel/Button").GetTransform().SetParent(&At(s, "/Hud/Other").GetTransform());
     }},
    {"an earlier object becomes a root of the same name",
     [](Scene& s) {
         // The reference is taken while the old path still holds, since the rename takes
         // /Hud/Other away. The detached object then makes two roots named Hud, each with a Panel,
         // and only the fixture's own Panel has a Button under it.
         GameObject& other = At(s, "/Hud/Other");
         other.SetName("Hud");
         s.CreateObject("Panel", &other.GetTransform());
         other.GetTransform().SetParent(nullptr);
     }},
    {"a second root of the same name is made later",
     [](Scene& s) {
         GameObject& hud = s.CreateObject("Hud");
         s.CreateObject("Panel", &hud.GetTransform());
     }},
};

TEST(ScenePaths, FindsWhatTheSceneFindsAfterEachChange) {
    for (const Change& change : CHANGES) {
        SCOPED_TRACE(change.label);
        TestEngine t;
        t.Content().AddSceneText(SCENE, "fixture");
        t.Start();
        Scene& scene = t.GetScene();
        ScenePaths paths;
        // Fills the remembered paths before the change; without this round the next lookups would
        // all be first ones, and a stale entry could not show.
        for (const char* path : PATHS) {
            EXPECT_EQ(paths.Find(scene, path), scene.Find(path)) << path;
        }
        change.apply(scene);
        for (const char* path : PATHS) {
            EXPECT_EQ(paths.Find(scene, path), scene.Find(path)) << path;
        }
        // The answers are compared once more a frame later, since a change such as Destroy may
        // finish only when the frame runs.
        t.Step();
        for (const char* path : PATHS) {
            EXPECT_EQ(paths.Find(scene, path), scene.Find(path)) << path;
        }
    }
}

TEST(ScenePaths, SearchesTheSceneOnlyWhenItChanged) {
    TestEngine t;
    t.Content().AddSceneText(SCENE, "fixture");
    t.Start();
    Scene& scene = t.GetScene();
    ScenePaths paths;
    for (int i = 0; i < 3; ++i) {
        paths.Find(scene, "/Hud/Panel/Button");
        paths.Find(scene, "/Tutorial/Marker");
    }
    // Six lookups cost two searches, one for each path, so the miss on the Marker is remembered as
    // well as the hit.
    EXPECT_EQ(paths.Searches(), 2u);
    // A new object: the path that found nothing looks again, the one that found its object does not.
    scene.CreateObject("Elsewhere");
    EXPECT_NE(paths.Find(scene, "/Hud/Panel/Button"), nullptr);
    EXPECT_EQ(paths.Find(scene, "/Tutorial/Marker"), nullptr);
    EXPECT_EQ(paths.Searches(), 3u);
}

} // namespace
} // namespace tw::test
