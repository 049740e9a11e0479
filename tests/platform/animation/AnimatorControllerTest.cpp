/*
 * Tests how animation controllers are read from JSON: what is refused and where the error points,
 * what each part of the format becomes in memory, how rotation tracks are sampled, and how a
 * folder of controllers is loaded. Most tests go through AnimatorControllerLibrary, which parses a
 * text and keeps the result under a name; the sampling test calls AnimatorController::Parse
 * directly. Parsed layers refer to states and transitions by index, so many checks compare
 * positions in the file.
 */
#include "AnimationFixtures.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace tw::test {
namespace {

// One faulty controller text and the error it must raise.
struct BadController {
    const char* label;
    const char* text;
    // The place inside the controller, written with slashes. It is empty when the fault belongs to
    // the document as a whole.
    const char* path;
    // The key at fault at that place, which can also be a required key that is absent. It is empty
    // for text that is not JSON, where no key can be named.
    const char* field;
    // A fragment that must occur somewhere in the full message, so the wording around it may
    // change.
    const char* message;
};

class BadControllerData : public ::testing::TestWithParam<BadController> {};

TEST_P(BadControllerData, IsRefusedNamingFilePathAndField) {
    const BadController& bad = GetParam();
    AnimatorControllerLibrary library;
    try {
        // The file name is only a label for error messages here; the text comes from the row and
        // nothing is read from disk.
        library.AddControllerText("Hero", bad.text, "animators/Hero.json");
        // Reached only if the text was accepted, since the call above is expected to throw.
        FAIL() << "accepted bad data: " << bad.label;
    } catch (const SceneDataError& e) {
        EXPECT_EQ(e.File(), "animators/Hero.json");
        EXPECT_EQ(e.ObjectPath(), bad.path) << e.what();
        EXPECT_EQ(e.Field(), bad.field) << e.what();
        EXPECT_NE(std::string(e.what()).find(bad.message), std::string::npos) << e.what();
    }
    // A refused controller must leave nothing under its name, so no half-read data can be picked
    // up later.
    EXPECT_EQ(library.Find("Hero"), nullptr);
}

// Each row is meant to break a single rule, with the rest of the text valid, so that the expected
// error is the first one met. Layers, transitions, conditions, tracks and events appear in the
// path by index, while parameters, states and clips appear by name. When two entries clash the
// error points at the later one: "less" after "greater", or tracks/1 when tracks/0 already keys
// the same property of that path.
INSTANTIATE_TEST_SUITE_P(
    Table, BadControllerData,
    ::testing::Values(
        BadController{"unknown state in a transition",
                      R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}],
                          "transitions": [{"from": "Idle", "to": "Run", "exitTime": 1}]}]})",
                      "layers/0/transitions/0", "to", "no state \"Run\""},
        BadController{"unknown source state",
                      R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}],
                          "transitions": [{"from": "Walk", "to": "Idle", "exitTime": 1}]}]})",
                      "layers/0/transitions/0", "from", "no state \"Walk\""},
        BadController{"unknown parameter in a condition",
                      R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Walk"}],
                          "transitions": [{"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Speed", "greater": 1}]}]}]})",
                      "layers/0/transitions/0/conditions/0", "parameter", "no parameter \"Speed\""},
        BadController{"test that does not fit the kind",
                      R"({"parameters": [{"name": "IsHarvesting", "type": "bool"}],
                          "layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Walk"}],
                          "transitions": [{"from": "Idle", "to": "Walk", "conditions": [{"parameter": "IsHarvesting", "greater": 0}]}]}]})",
                      "layers/0/transitions/0/conditions/0", "greater", "is a bool"},
        BadController{"fraction for an int test",
                      R"({"parameters": [{"name": "MoveCondition", "type": "int"}],
                          "layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Walk"}],
                          "transitions": [{"from": "Idle", "to": "Walk", "conditions": [{"parameter": "MoveCondition", "equals": 1.5}]}]}]})",
                      "layers/0/transitions/0/conditions/0", "equals", "expected an integer"},
        BadController{"two tests in a condition",
                      R"({"parameters": [{"name": "Speed", "type": "float"}],
                          "layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Walk"}],
                          "transitions": [{"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Speed", "greater": 0, "less": 1}]}]}]})",
                      "layers/0/transitions/0/conditions/0", "less", "one test"},
        BadController{"transition that can never wait",
                      R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Walk"}],
                          "transitions": [{"from": "Idle", "to": "Walk"}]}]})",
                      "layers/0/transitions/0", "conditions", "a condition or an exit time"},
        BadController{"self flag on a state's own transition",
                      R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}],
                          "transitions": [{"from": "Idle", "to": "Idle", "exitTime": 1, "canTransitionToSelf": true}]}]})",
                      "layers/0/transitions/0", "canTransitionToSelf", "only AnyState"},
        BadController{"unknown clip in a state",
                      R"({"layers": [{"name": "Base", "states": [{"name": "Walk", "clip": "Walking"}]}]})",
                      "layers/0/states/Walk", "clip", "no clip \"Walking\""},
        BadController{"unknown key in a state",
                      R"({"layers": [{"name": "Base", "states": [{"name": "Walk", "colour": 1}]}]})",
                      "layers/0/states/Walk", "colour", "unknown key"},
        BadController{"unknown top-level key",
                      R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}]}], "speed": 1})", "",
                      "speed", "unknown key"},
        BadController{"two states of one name",
                      R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Idle"}]}]})",
                      "layers/0/states/Idle", "name", "a second state"},
        BadController{"speed parameter that is no float",
                      R"({"parameters": [{"name": "MoveCondition", "type": "int"}],
                          "layers": [{"name": "Base", "states": [{"name": "Walk", "speedParameter": "MoveCondition"}]}]})",
                      "layers/0/states/Walk", "speedParameter", "is not a float"},
        BadController{
            "unknown default state",
            R"({"layers": [{"name": "Base", "defaultState": "Run", "states": [{"name": "Idle"}]}]})",
            "layers/0", "defaultState", "no state \"Run\""},
        BadController{"layer weight above one",
                      R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}]},
                                     {"name": "Upper", "weight": 2, "states": [{"name": "Empty"}]}]})",
                      "layers/1", "weight", "outside"},
        BadController{"layer without states", R"({"layers": [{"name": "Base", "states": []}]})", "layers/0",
                      "states", "at least one state"},
        BadController{"no layers", R"({"parameters": []})", "", "layers", "at least one layer"},
        BadController{"unknown parameter type", R"({"parameters": [{"name": "Speed", "type": "double"}],
                          "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})",
                      "parameters/Speed", "type", "unknown type"},
        BadController{"trigger with a default",
                      R"({"parameters": [{"name": "Go", "type": "trigger", "default": true}],
                          "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})",
                      "parameters/Go", "default", "no default"},
        BadController{
            "clip of no length",
            R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}]}], "clips": [{"name": "Walk", "length": 0}]})",
            "clips/Walk", "length", "more than 0"},
        BadController{
            "negative clip length",
            R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}]}], "clips": [{"name": "Walk", "length": -1}]})",
            "clips/Walk", "length", "outside"},
        BadController{
            "key times that do not rise",
            R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}]}], "clips": [{"name": "Walk", "length": 1,
                          "tracks": [{"path": "Arm", "position": [[0.5, 0, 0, 0], [0.5, 1, 0, 0]]}]}]})",
            "clips/Walk/tracks/0", "position", "key 1: times must rise"},
        BadController{
            "key after the clip's end",
            R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}]}], "clips": [{"name": "Walk", "length": 1,
                          "tracks": [{"path": "Arm", "rotation": [[1.5, 0, 0, 0]]}]}]})",
            "clips/Walk/tracks/0", "rotation", "outside the clip's 0..1"},
        BadController{
            "key of the wrong shape",
            R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}]}], "clips": [{"name": "Walk", "length": 1,
                          "tracks": [{"path": "Arm", "scale": [[0, 1, 1]]}]}]})",
            "clips/Walk/tracks/0", "scale", "expected [seconds, x, y, z]"},
        BadController{
            "property keyed twice",
            R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}]}], "clips": [{"name": "Walk", "length": 1,
                          "tracks": [{"path": "Arm", "scale": [[0, 1, 1, 1]]}, {"path": "Arm", "scale": [[0, 2, 2, 2]]}]}]})",
            "clips/Walk/tracks/1", "scale", "already keys"},
        BadController{
            "track that keys nothing",
            R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}]}], "clips": [{"name": "Walk", "length": 1,
                          "tracks": [{"path": "Arm"}]}]})",
            "clips/Walk/tracks/0", "position", "at least one"},
        BadController{
            "event after the end",
            R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}]}], "clips": [{"name": "Walk", "length": 1,
                          "events": [{"time": 1.5, "method": "Step"}]}]})",
            "clips/Walk/events/0", "time", "outside"},
        BadController{
            "event with two arguments",
            R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}]}], "clips": [{"name": "Walk", "length": 1,
                          "events": [{"time": 0.5, "method": "Step", "int": 1, "float": 2}]}]})",
            "clips/Walk/events/0", "float", "one argument"},
        BadController{
            "event without a method",
            R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}]}], "clips": [{"name": "Walk", "length": 1,
                          "events": [{"time": 0.5}]}]})",
            "clips/Walk/events/0", "method", "name of the method"},
        BadController{"not JSON", R"({"layers": [})", "", "", "not valid JSON"}),
    [](const auto& test) { return CaseName(test.param.label); });

// One text uses the optional parts of the format together, and the checks below follow it from
// parameters through layers to clips. Values left out on purpose, such as the layer weights, show
// the defaults.
TEST(AnimatorControllerData, ReadsEveryPartOfTheFormat) {
    AnimatorControllerLibrary library;
    library.AddControllerText("Hero", R"({
      // comments are allowed
      "parameters": [{"name": "MoveCondition", "type": "int", "default": 2}, {"name": "FireRate", "type": "float", "default": 2},
                     {"name": "IsHarvesting", "type": "bool", "default": true}, {"name": "TR_Attack", "type": "trigger"}],
      "layers": [
        {"name": "Base", "defaultState": "Walk",
         "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Walk", "clip": "Idle", "loop": false, "speed": 2}],
         "transitions": [{"from": "AnyState", "to": "Idle", "conditions": [{"parameter": "TR_Attack"},
                                                                       {"parameter": "MoveCondition", "less": 1}],
                          "canTransitionToSelf": true, "duration": 0.25},
                         {"from": "Walk", "to": "Idle", "exitTime": 0.5}]},
        {"name": "UpperBody", "states": [{"name": "Empty"}]}],
      "clips": [{"name": "Idle", "length": 3, "loop": true,
                 "tracks": [{"path": "Body/Arm", "position": [[0, 1, 2, 3]],
                             "rotation": [[0, 0, 0, 0], [1, 0, 120, 0], [2, 0, 240, 0], [3, 0, 360, 0]]},
                            {"path": "", "scale": [[0, 1, 1, 1]]}],
                 "events": [{"time": 0.75, "method": "B", "float": 0.5}, {"time": 0.25, "method": "A", "int": 3},
                            {"time": 0.75, "method": "C"}]}]})",
                              "Hero.json");
    const AnimatorController* c = library.Find("Hero");
    ASSERT_NE(c, nullptr);
    // The sizes are asserted before the elements are indexed, so a short list ends the test
    // instead of being read past its end.
    ASSERT_EQ(c->Parameters().size(), 4u);
    EXPECT_EQ(c->Parameters()[0].defaultInt, 2);
    // The file writes this default as the integer 2; a float parameter has to accept that.
    EXPECT_FLOAT_EQ(c->Parameters()[1].defaultFloat, 2.0f);
    EXPECT_TRUE(c->Parameters()[2].defaultBool);
    EXPECT_EQ(c->Parameters()[3].kind, AnimatorParameterKind::Trigger);
    // The lookup returns a position in the parameter list, and FireRate is the second entry. The
    // hash comes from the same function callers of Animator use.
    EXPECT_EQ(c->FindParameterByHash(Animator::StringToHash("FireRate")), 1);

    ASSERT_EQ(c->Layers().size(), 2u);
    const AnimatorLayer& base = c->Layers()[0];
    // Neither layer states a weight. The first then counts fully with 1, and a later one starts at
    // 0 and has no effect until its weight is raised.
    EXPECT_FLOAT_EQ(base.defaultWeight, 1.0f);
    EXPECT_FLOAT_EQ(c->Layers()[1].defaultWeight, 0.0f);
    // The state is kept as an index: "Walk" is the second state of the layer.
    EXPECT_EQ(base.defaultState, 1);
    EXPECT_TRUE(base.states[0].loop); // from the clip
    // Walk plays the same looping clip but sets loop to false itself, and the state's own value
    // wins over the clip's.
    EXPECT_FALSE(base.states[1].loop);
    EXPECT_FLOAT_EQ(base.states[1].speed, 2.0f);
    // The layer holds its transitions in one list in file order, and these lists hold indexes into
    // it. The AnyState entry is number 0 and is kept apart from the states' own lists; the one
    // leaving Walk is number 1.
    ASSERT_EQ(base.anyStateTransitions, std::vector<int>{0});
    EXPECT_EQ(base.states[1].transitions, std::vector<int>{1});
    EXPECT_EQ(base.transitions[0].conditions.size(), 2u);
    // The second condition is the one with "less"; the first names just the trigger and needs no
    // test. Conditions stay in file order.
    EXPECT_EQ(base.transitions[0].conditions[1].mode, AnimatorConditionMode::Less);
    EXPECT_TRUE(base.transitions[0].canTransitionToSelf);
    // Nothing in the file sets this flag. It follows from the transition having an exitTime.
    EXPECT_TRUE(base.transitions[1].hasExitTime);
    EXPECT_FLOAT_EQ(base.transitions[1].exitTime, 0.5f);

    const AnimationClip& clip = c->Clips()[0];
    ASSERT_EQ(clip.events.size(), 3u);
    // The file lists B at 0.75, A at 0.25 and C at 0.75. Sorting moves A to the front, and B stays
    // ahead of C only if the sort is stable.
    EXPECT_EQ(clip.events[0].method, "A"); // sorted by time; equal times keep file order
    EXPECT_EQ(clip.events[0].argument.kind, MethodArg::Kind::Int);
    EXPECT_EQ(clip.events[1].method, "B");
    EXPECT_EQ(clip.events[2].method, "C");
    // Paths lists each animated path once, in the order the tracks name them.
    EXPECT_EQ(c->Paths(), (std::vector<std::string>{"Body/Arm", ""}));
    // A channel is one property of one path: position and rotation of Body/Arm plus the scale of
    // the other track make three. The first track in the file is therefore split in two, which is
    // why the rotation is found at tracks[1].
    EXPECT_EQ(c->Channels().size(), 3u);
    // A full turn in thirds keeps turning the same way instead of snapping back.
    const AnimationTrack& rotation = clip.tracks[1];
    // 2.5 lies halfway between the keys at 2 and 3 seconds, so the yaw is halfway from 240 to 360,
    // which is 300. The tolerance covers float rounding in the conversion to and from a
    // quaternion.
    EXPECT_NEAR(YawDegrees(rotation.SampleRotation(2.5f)), 300.0f, 1e-3f);
}

// Samples between rotation keys use what the load worked out per pair of keys; they must be the slerp of the
// two keys to the bit, or the pose (and a run's results) would drift from what it was.
TEST(AnimatorControllerData, RotationSamplesAreTheSlerpOfTheirKeysToTheBit) {
    // The tracks are chosen for the different ways a slerp can go. Same and Close have equal or
    // nearly equal keys, where glm::slerp can fall back to linear interpolation because the angle
    // is too small to divide by. Wide has large turns on several axes and unevenly spaced keys.
    // The last pair of Turn goes from 360 to 179, a difference of 181 degrees, so the shorter way
    // runs round the other side.
    const auto c = AnimatorController::Parse(Json::parse(R"({
      "layers": [{"name": "Base", "states": [{"name": "A", "clip": "A"}]}],
      "clips": [{"name": "A", "length": 4, "tracks": [
        {"path": "Same", "rotation": [[0, 10, 20, 30], [1, 10, 20, 30]]},
        {"path": "Close", "rotation": [[0, 0, 0, 0], [1, 0, 0.001, 0], [2, 0, 0.01, 0]]},
        {"path": "Wide", "rotation": [[0, 28, 0, 0], [0.3, -28, 0, 0], [0.6, 0, 55, -6], [1, 150, 0, 12]]},
        {"path": "Turn", "rotation": [[0, 0, 0, 0], [1, 0, 120, 0], [2, 0, 240, 0], [3, 0, 360, 0], [4, 0, 179, 0]]}]}]})"),
                                             "Hero", "Hero.json");
    for (const AnimationTrack& track : c->Clips()[0].tracks) {
        // There is one prepared arc between each two neighbouring keys, so five keys give four
        // arcs. Passing this also means there is at least one key, which the calls to front and
        // back below rely on.
        ASSERT_EQ(track.arcs.size() + 1, track.rotations.size()) << "the load left the track unprepared";
        // Steps of 1/64 second from just before the start to just after the end of the 4 second
        // clip: i runs from -2 to 258, about -0.028 to 4.034 seconds. Both ends are included to
        // test times outside the keys.
        for (int i = -2; i <= 4 * 64 + 2; ++i) {
            // The small offset keeps the samples off the whole seconds where most keys lie, so
            // they fall between keys.
            const float seconds = static_cast<float>(i) / 64.0f + 0.003f;
            // Finds the first key later than the sample, so the sample lies between next - 1 and
            // next. In Wide, with keys at 0, 0.3, 0.6 and 1, a time of 0.5 gives next = 2.
            const auto next = static_cast<std::size_t>(
                std::upper_bound(track.times.begin(), track.times.end(), seconds) - track.times.begin());
            // Outside the keys the pose is held: the first key before the start, the last key
            // after the end. Tracks that end at 1 or 2 seconds spend the rest of the loop in the
            // second case.
            glm::quat expected = next == 0 ? track.rotations.front() : track.rotations.back();
            // Both bounds are needed, because next - 1 would wrap round at 0 and next would be
            // past the end at the size.
            if (next > 0 && next < track.times.size()) {
                const float t0 = track.times[next - 1];
                // The fraction is the time since the earlier key divided by the gap between the
                // two keys. For 0.5 in Wide that is 0.2 / 0.3, about 0.67. The order of the
                // arithmetic matters here, since another order could round differently and change
                // the last bit.
                expected = glm::slerp(track.rotations[next - 1], track.rotations[next],
                                      (seconds - t0) / (track.times[next] - t0));
            }
            const glm::quat got = track.SampleRotation(seconds);
            // Compares bytes because a tolerance would hide the very drift this test looks for,
            // and == would treat 0 and -0 as equal. EXPECT lets the loop go on, so all differing
            // samples are listed with their channel and time.
            EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
                << "channel " << track.channel << " at " << seconds;
        }
    }
}

TEST(AnimatorControllerData, LoadsEveryFileOfTheFolderTheManifestNames) {
    TempDir dir;
    // The folders are made first, since an output stream does not create missing directories and
    // the write would fail without a word.
    std::filesystem::create_directories(dir.Path() / "anims");
    // Takes paths relative to the temporary folder. The stream is a temporary and closes at once,
    // so the file is complete when it is loaded.
    auto write = [&](const std::filesystem::path& file, const char* text) {
        std::ofstream(dir.Path() / file) << text;
    };
    std::filesystem::create_directories(dir.Path() / "scenes");
    // The folder is called "anims" so that the test passes only if the name is taken from the
    // manifest.
    write("game.json", R"({"animators": "anims", "scenes": ["scenes/Empty.json"]})");
    write("scenes/Empty.json", R"({"objects": []})");
    write("anims/Hero.json", R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})");
    write("anims/Enemy.json", R"({"layers": [{"name": "Base", "states": [{"name": "Run"}]}]})");
    // Would be refused as invalid JSON if it were parsed, so a clean load shows that it is
    // skipped.
    write("anims/notes.txt", "not a controller");
    Time time;
    ContentLibrary content(time);
    // Reads the manifest, from which the library's Load below learns the folder.
    content.LoadDirectory(dir.Path());
    AnimatorControllerLibrary library;
    library.Load(content);
    // The names come out in alphabetical order, although Hero was written first, and they are the
    // file names without the extension.
    EXPECT_EQ(library.Names(), (std::vector<std::string>{"Enemy", "Hero"}));
    // The controller remembers the full path of its file, the same form in which errors name it.
    EXPECT_EQ(library.Find("Hero")->File(), (dir.Path() / "anims" / "Hero.json").string());

    // Written after LoadDirectory has run, and the same content object is used again, so Load has
    // to look at the folder when it is called. The fault is a state whose clip is not defined.
    write("anims/Broken.json",
          R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "clip": "Nope"}]}]})");
    // A new library is used because the first one already holds Hero and Enemy; here the broken
    // file is the only thing that can stop the load.
    AnimatorControllerLibrary again;
    try {
        again.Load(content);
        FAIL() << "accepted a broken controller";
    } catch (const SceneDataError& e) {
        // Of the three controller files in the folder, the error has to name the broken one by its
        // full path and then the place inside it.
        EXPECT_EQ(e.File(), (dir.Path() / "anims" / "Broken.json").string());
        EXPECT_EQ(e.ObjectPath(), "layers/0/states/Idle");
    }
    EXPECT_THROW(library.AddControllerText("Hero", "{}", "again.json"), SceneDataError);
}

} // namespace
} // namespace tw::test
