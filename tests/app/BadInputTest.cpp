// The program refuses bad flags, scenario files and scene data before the game starts: a one-line
// message that names the flag, or the file, the step or object and the member, and a non-zero exit.
#include "support/CaseName.h"
#include "support/ChildProcess.h"
#include "support/TestEngine.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace tw::test {
namespace {

namespace fs = std::filesystem;

// The argument list is taken by value, so putting the program's path in front changes only this
// copy and callers pass nothing but flags. The path has to come first because RunChild gets
// program and arguments as one list.
ChildResult RunGame(std::vector<std::string> args) {
    args.insert(args.begin(), TW_GAME_PATH);
    return RunChild(args, true);
}

// The checks before the emptiness check are EXPECTs, so one run reports a wrong exit code and
// every missing word together. The words are plain, case-sensitive substrings that may stand
// anywhere in the output and in any order.
void ExpectMessage(const ChildResult& result, int exitCode, const std::vector<std::string>& words) {
    EXPECT_EQ(result.exitCode, exitCode) << result.output;
    for (const std::string& word : words) {
        EXPECT_NE(result.output.find(word), std::string::npos)
            << "no \"" << word << "\" in: " << result.output;
    }
    // One line: the message and nothing after it.
    ASSERT_FALSE(result.output.empty());
    // The first newline must also be the last character: for "bad\n" both sides are 3. An empty
    // output has to be ruled out beforehand, because find would then give npos and size() - 1
    // would wrap round to the same value, so the comparison would hold for a child that printed
    // nothing.
    EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << result.output;
}

// Missing parent folders are made first, since an ofstream creates files but not folders. The
// stream is a temporary that closes at the end of its statement, so the text is on disk before a
// child process is started to read it. Binary mode keeps the bytes exactly as given.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The one-line refusal, and no game started: nothing was stored in its data folder.
void ExpectRefused(const ChildResult& result, int exitCode, const std::vector<std::string>& words,
                   const fs::path& data) {
    // An ASSERT that fails in ExpectMessage leaves only that function, so the check of the data
    // folder below still runs and is reported too.
    ExpectMessage(result, exitCode, words);
    // The settings store's file stands for a started game: a refusal has to come before the store
    // is created in the folder the child was given.
    EXPECT_FALSE(fs::exists(data / "settings.db")) << "the game started";
}

// Each table below: rows printed and named by their label (letters and digits), each row with a scratch
// folder of its own.
template <class Case>
requires requires(const Case& c) {
    // The constraint limits the printer to types with a label member. Without it this template
    // would be a candidate for every type looked up in this namespace, also those that have no
    // label to print.
    c.label;
}
// GoogleTest finds this overload through the namespace of the row types and uses it when it prints
// a test's parameter. Without it a row would show up as raw bytes in a failure message.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.label;
}
// GoogleTest builds a new fixture object for each row, which is what gives each row its own
// folder. Each table derives its own class from this one, so that its tests and rows form a suite
// apart from the others.
template <class Case> class LabelledTable : public ::testing::TestWithParam<Case> {
protected:
    // Protected rather than private, because every TEST_P body is a member of a class derived from
    // the fixture and uses the folder directly.
    TempDir dir;
};
// GoogleTest passes a TestParamInfo, so param.param is the row itself. Generic, so that one lambda
// serves tables with different row types. Test names must be unique within a table, so two labels
// must still differ once CaseName has reduced them to letters and digits.
const auto BY_LABEL = [](const auto& param) { return CaseName(param.param.label); };

// ---- flags

struct FlagCase {
    const char* label;
    // Flags without the program's path, which RunGame adds.
    std::vector<std::string> args;
    // Texts the refusal must contain: normally the flag itself, then the value as quoted back or
    // the range or choices it takes.
    std::vector<std::string> words;
};

class BadFlags : public LabelledTable<FlagCase> {};

TEST_P(BadFlags, AreRefusedBeforeTheGameStartsNamingTheFlagAndWhatItTakes) {
    const fs::path data = dir.Path() / "data";
    // A copy, because GetParam returns a const reference and the data folder may have to be
    // appended.
    std::vector<std::string> args = GetParam().args;
    // Every row names a data folder (the rows about --data-dir their own), so nothing here can reach
    // the player's.
    if (std::find(args.begin(), args.end(), "--data-dir") == args.end()) {
        args.insert(args.end(), {"--data-dir", data.string()});
    }
    // Exit code 2 is the one expected for a bad command line; the scenario and scene data tables
    // below expect 1 for bad files.
    ExpectRefused(RunGame(args), 2, GetParam().words, data);
}

// Must not exist on the machine that runs the tests. Rows use it both as a missing folder and as
// the missing parent of a file, as in NOWHERE + "/x.png". It is a std::string so that the file
// name can be added with +.
const std::string NOWHERE = "/nonexistent-tarnwick-folder";

// Limits are tried just past their edge: 10000001 frames against 10000000, 47h against 46h, and
// seed 18446744073709551616, one more than 2^64 - 1. A word with escaped quotes checks that the
// message repeats the value given. TW_GAME_PATH serves as a file sure to exist, so the row with
// autoplay and a scenario cannot be refused for a missing file. The other screenshot rows leave
// out --headless, since that combination is a refusal of its own.
INSTANTIATE_TEST_SUITE_P(
    Table, BadFlags,
    ::testing::Values(
        FlagCase{"log level misspelt",
                 {"--headless", "--log-level", "bogus"},
                 {"--log-level", "\"bogus\"", "trace", "warn", "off"}},
        FlagCase{"log level empty", {"--headless", "--log-level", ""}, {"--log-level", "trace"}},
        FlagCase{"frames beyond 64 bits",
                 {"--headless", "--frames", "99999999999999999999"},
                 {"--frames", "from 0 to 10000000"}},
        FlagCase{"frames beyond the limit", {"--headless", "--frames", "10000001"}, {"--frames", "10000000"}},
        FlagCase{"frames negative", {"--headless", "--frames", "-1"}, {"--frames", "\"-1\""}},
        FlagCase{"frames a fraction", {"--headless", "--frames", "1.5"}, {"--frames", "whole number"}},
        FlagCase{"seed negative", {"--headless", "--seed", "-1"}, {"--seed", "18446744073709551615"}},
        FlagCase{"seed beyond 64 bits",
                 {"--headless", "--seed", "18446744073709551616"},
                 {"--seed", "\"18446744073709551616\""}},
        FlagCase{"seed with a sign", {"--headless", "--seed", "+5"}, {"--seed"}},
        FlagCase{"screenshot into a missing folder",
                 {"--screenshot-after-frames", "2", "--screenshot", NOWHERE + "/x.png"},
                 {"--screenshot", NOWHERE, "does not exist"}},
        FlagCase{"screenshot onto a folder",
                 {"--screenshot-after-frames", "2", "--screenshot", "/tmp"},
                 {"--screenshot", "is a folder"}},
        FlagCase{"screenshot without a frame count",
                 {"--screenshot", "/tmp/tarnwick-shot.png"},
                 {"--screenshot", "--screenshot-after-frames"}},
        FlagCase{"screenshot after negative frames",
                 {"--screenshot-after-frames", "-5"},
                 {"--screenshot-after-frames", "from 1 to"}},
        FlagCase{"screenshot after no frames",
                 {"--screenshot-after-frames", "0"},
                 {"--screenshot-after-frames", "\"0\""}},
        FlagCase{"screenshot headless",
                 {"--headless", "--screenshot-after-frames", "3"},
                 {"--screenshot-after-frames", "--headless"}},
        FlagCase{"data dir empty", {"--data-dir", "", "--headless"}, {"--data-dir", "empty name"}},
        FlagCase{"data dir is a file",
                 {"--data-dir", TW_GAME_PATH, "--headless"},
                 {"--data-dir", "something else is there"}},
        FlagCase{
            "content dir missing", {"--headless", "--content-dir", NOWHERE}, {"--content-dir", "not found"}},
        FlagCase{"scenario missing", {"--scenario", NOWHERE + "/s.json"}, {"--scenario", "not found"}},
        FlagCase{"width too small", {"--width", "100"}, {"--width", "from 180 to 8192"}},
        FlagCase{"height not a number", {"--height", "tall"}, {"--height", "\"tall\""}},
        FlagCase{"publisher misspelt",
                 {"--headless", "--publisher", "soon"},
                 {"--publisher", "ready, never, missing or seconds"}},
        FlagCase{"publisher never ready in time",
                 {"--headless", "--publisher", "1e300"},
                 {"--publisher", "86400"}},
        FlagCase{"autoplay for no time", {"--autoplay", "0"}, {"--autoplay", "\"0\"", "30m", "2h"}},
        FlagCase{"autoplay in days", {"--autoplay", "2d"}, {"--autoplay", "\"2d\"", "s, m or h"}},
        FlagCase{"autoplay past the limit", {"--autoplay", "47h"}, {"--autoplay", "46h"}},
        FlagCase{"autoplay and a scenario",
                 {"--autoplay", "1m", "--scenario", TW_GAME_PATH},
                 {"--autoplay", "--scenario"}},
        FlagCase{"policy unknown",
                 {"--autoplay", "1m", "--policy", "lazy"},
                 {"--policy", "\"lazy\"", "greedy", "army-first"}},
        FlagCase{"policy without autoplay", {"--headless", "--policy", "greedy"}, {"--policy", "--autoplay"}},
        FlagCase{"economy into a missing folder",
                 {"--autoplay", "1m", "--economy-out", NOWHERE + "/e.csv"},
                 {"--economy-out", NOWHERE, "does not exist"}},
        FlagCase{"unknown flag", {"--headless", "--frmaes", "3"}, {"--frmaes"}}),
    BY_LABEL);

// No expected words here: every row is checked for the same success line.
struct GoodFlagCase {
    const char* label;
    std::vector<std::string> args;
};

class GoodFlags : public LabelledTable<GoodFlagCase> {};

// The counterpart of BadFlags: values near the refused ones that must still be accepted, so that a
// stricter parser does not go unnoticed.
TEST_P(GoodFlags, RunTheGame) {
    std::vector<std::string> args = {"--headless", "--frames", "1", "--data-dir",
                                     (dir.Path() / "d").string()};
    // The row's flags follow the common ones, which keep the run to one frame without a window and
    // inside the scratch folder.
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const ChildResult result = RunGame(args);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The exit code alone would also be 0 for a child that stopped early without an error. This
    // line shows that the frame asked for with --frames 1 was run.
    EXPECT_NE(result.output.find("ran 1 frames headless"), std::string::npos) << result.output;
}

// Level names are accepted in any mix of case tried here, and "warning" as well as "warn". The
// seed is 2^64 - 1, exactly one below the value that BadFlags expects to be refused.
INSTANTIATE_TEST_SUITE_P(Table, GoodFlags,
                         ::testing::Values(GoodFlagCase{"log level in capitals", {"--log-level", "WARN"}},
                                           GoodFlagCase{"log level mixed case", {"--log-level", "Error"}},
                                           GoodFlagCase{"log level warning", {"--log-level", "warning"}},
                                           GoodFlagCase{"largest seed", {"--seed", "18446744073709551615"}}),
                         BY_LABEL);

// ---- scenario files

struct ScenarioCase {
    const char* label;
    // The whole scenario file, written byte for byte, so a row can also hold text that is not
    // valid JSON.
    std::string text;
    // What the message must say besides the file's name, which the test adds for every row.
    std::vector<std::string> words;
};

class BadScenarios : public LabelledTable<ScenarioCase> {};

// The command line has neither --headless nor --frames, so nothing but the refusal of the file
// ends the child early.
TEST_P(BadScenarios, AreRefusedBeforeTheGameStartsNamingTheStepAndMember) {
    const fs::path file = dir.Path() / "bad-scenario.json";
    const fs::path data = dir.Path() / "data";
    Write(file, GetParam().text);
    const ChildResult result = RunGame({"--scenario", file.string(), "--data-dir", data.string()});
    std::vector<std::string> words = GetParam().words;
    // Only the file's name is looked for, not its full path, which differs from run to run with
    // the scratch folder.
    words.emplace_back("bad-scenario.json");
    ExpectRefused(result, 1, words, data);
}

// Takes step objects separated by commas and makes a whole scenario of them: {"wait": 1} becomes
// {"steps": [{"wait": 1}]}. It adds no other member, so a row that needs a seed or settings writes
// out its full text.
std::string Steps(const std::string& steps) {
    return R"({"steps": [)" + steps + "]}";
}

// Nested(3) gives "[[[]]]". The brackets balance, so the text is well-formed JSON and its depth is
// what there is to refuse. The depth must not be negative, because the cast would turn it into an
// enormous length.
std::string Nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

// The numbers fail at different widths. -2147483649 is one below the 32-bit minimum. 1e-50 is a
// valid double but becomes zero as a float, while 1e-30 stays above zero and yet is lost when
// added to a time of ordinary size. 1e39 is past the largest float, about 3.4e38, and 1e400 past
// the largest double, about 1.8e308. Messages count steps from 1 ("step 2"), but the path of a
// duplicate key counts from 0 ("steps[1].wait").
INSTANTIATE_TEST_SUITE_P(
    Table, BadScenarios,
    ::testing::Values(
        ScenarioCase{"setting beyond 64 bits",
                     R"({"settings": {"Big": 18446744073709551615}, "steps": []})",
                     {"settings.Big", "18446744073709551615", "32-bit"}},
        ScenarioCase{"setting beyond 32 bits",
                     R"({"settings": {"Big": -2147483649}, "steps": []})",
                     {"settings.Big", "32-bit"}},
        ScenarioCase{"setting a fraction",
                     R"({"settings": {"Half": 0.5}, "steps": []})",
                     {"settings.Half", "an integer or a string"}},
        ScenarioCase{"frame time that is zero as a float",
                     R"({"frame_time": 1e-50, "steps": []})",
                     {"frame_time", "from 0.001 to 1"}},
        ScenarioCase{
            "frame time too short to add up", R"({"frame_time": 1e-30, "steps": []})", {"frame_time"}},
        ScenarioCase{"frame time negative", R"({"frame_time": -0.1, "steps": []})", {"frame_time"}},
        ScenarioCase{"seed negative", R"({"seed": -1, "steps": []})", {"seed", "whole number"}},
        ScenarioCase{"wait beyond a day",
                     Steps(R"({"wait": 1}, {"wait": 1e300})"),
                     {"step 2", "wait", "from 0 to 86400"}},
        ScenarioCase{"wait negative", Steps(R"({"wait": -1})"), {"step 1", "wait"}},
        ScenarioCase{"seconds huge",
                     Steps(R"({"joystick": [0, 1], "seconds": 1e300})"),
                     {"step 1", "seconds", "86400"}},
        ScenarioCase{"seconds negative",
                     Steps(R"({"frames": 1}, {"joystick": [0, 1], "seconds": -2})"),
                     {"step 2", "seconds"}},
        ScenarioCase{"timeout huge",
                     Steps(R"({"wait_until": {"save.m_CoinCount": 1}, "timeout": 1e300})"),
                     {"step 1", "timeout", "86400"}},
        ScenarioCase{"timeout not a number",
                     Steps(R"({"walk_to": "/Gate", "timeout": "long"})"),
                     {"step 1", "timeout"}},
        ScenarioCase{"within negative", Steps(R"({"walk_to": "/Gate", "within": -1})"), {"step 1", "within"}},
        ScenarioCase{"joystick beyond a float",
                     Steps(R"({"joystick": [1e39, 0]})"),
                     {"step 1", "joystick", "each from -1 to 1"}},
        ScenarioCase{"joystick one number", Steps(R"({"joystick": [0.5]})"), {"step 1", "joystick"}},
        ScenarioCase{
            "frames beyond the limit", Steps(R"({"frames": 99999999999})"), {"step 1", "frames", "10000000"}},
        ScenarioCase{"frames negative", Steps(R"({"frames": -3})"), {"step 1", "frames"}},
        ScenarioCase{"clock jump huge", Steps(R"({"clock": 1e300})"), {"step 1", "clock"}},
        ScenarioCase{"closed for negative seconds",
                     Steps(R"({"app": "relaunch", "seconds": -60})"),
                     {"step 1", "seconds", "stays closed"}},
        ScenarioCase{
            "seconds on a pause", Steps(R"({"app": "pause", "seconds": 60})"), {"step 1", "only a relaunch"}},
        ScenarioCase{"publisher misspelt", R"({"publisher": "soon", "steps": []})", {"publisher"}},
        ScenarioCase{"app step misspelt", Steps(R"({"app": "sleep"})"), {"step 1", "app", "relaunch"}},
        ScenarioCase{"option on the wrong step",
                     Steps(R"({"wait": 1, "seconds": 2})"),
                     {"step 1", "wait does not take \"seconds\""}},
        ScenarioCase{"dump to nowhere", Steps(R"({"dump": ["save"], "to": ""})"), {"step 1", "to"}},
        ScenarioCase{
            "duplicate key", Steps(R"({"frames": 1}, {"wait": 1, "wait": 2})"), {"steps[1].wait", "twice"}},
        ScenarioCase{"unknown top key", R"({"sed": 4, "steps": []})", {"\"sed\""}},
        ScenarioCase{"nested 200000 deep", Nested(200000), {"deeper than 256"}},
        ScenarioCase{"not JSON", R"({"steps": [)", {"not valid JSON"}},
        ScenarioCase{"number beyond a double", Steps(R"({"wait": 1e400})"), {"1e400"}}),
    BY_LABEL);

// ---- scene data

struct SceneCase {
    const char* label;
    // Files of the content folder that differ from the base game below.
    std::map<std::string, std::string> files;
    std::vector<std::string> words;
};

// It names no templates folder, so a row that uses templates must bring its own game.json as well
// as the template files.
const char* const BASE_MANIFEST = R"({"layers": ["Default"], "tags": [], "scenes": ["scenes/S.json"]})";

class BadSceneData : public LabelledTable<SceneCase> {};

// Builds a complete content folder from a small valid game plus the row's files, then runs one
// headless frame on it. A row therefore states only what is wrong, and everything it leaves out
// stays valid.
ChildResult RunContent(const fs::path& dir, const std::map<std::string, std::string>& files) {
    std::map<std::string, std::string> all = {{"game.json", BASE_MANIFEST},
                                              {"scenes/S.json", R"({"objects": [{"name": "Thing"}]})"}};
    for (const auto& [name, text] : files) {
        // Replaces the base file of the same name or adds a new one; a row that changes only
        // game.json still has the valid scene to point at.
        all[name] = text;
    }
    for (const auto& [name, text] : all) {
        // Write makes the scenes and templates folders as the names call for them.
        Write(dir / "content" / name, text);
    }
    // One headless frame bounds the run even when the content is accepted, as it is for the
    // unchanged base game.
    return RunGame({"--headless", "--frames", "1", "--content-dir", (dir / "content").string(), "--data-dir",
                    (dir / "data").string()});
}

// The control for the table below. If the base game were itself refused, rows could fail to load
// for a reason other than their own fault. It is a plain TEST without the fixture, hence its own
// folder.
TEST(BaseSceneData, Runs) {
    TempDir dir;
    const ChildResult result = RunContent(dir.Path(), {});
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST_P(BadSceneData, IsRefusedNamingTheFileObjectAndMember) {
    const ChildResult result = RunContent(dir.Path(), GetParam().files);
    std::vector<std::string> words = GetParam().words;
    // Every refusal of content must carry this phrase, so it is added here instead of in each row.
    words.insert(words.begin(), "bad scene data");
    // The folder has to be the same "data" that RunContent passes to the child, or the check that
    // nothing was stored would look in the wrong place.
    ExpectRefused(result, 1, words, dir.Path() / "data");
}

std::string Scene(const std::string& objects) {
    return R"({"objects": [)" + objects + "]}";
}

// NestedChildren(1) is an object N whose only child is Leaf, so the objects are depth + 1 deep.
// Each level adds an object and an array to the JSON. With 70 the text is 2 + 140 + 1 = 143 deep,
// under the JSON limit of 256, so the limit of 64 on objects is what refuses it. With 50000 the
// JSON limit is passed.
std::string NestedChildren(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += R"({"name": "N", "children": [)";
    }
    text += R"({"name": "Leaf"})";
    for (int i = 0; i < depth; ++i) {
        text += "]}";
    }
    return Scene(text);
}

// Templates each holding a copy of the next: each file is shallow, the objects they make are not.
std::map<std::string, std::string> TemplateChain(int length) {
    // The scene holds a single object made from T0; all further depth comes from the templates.
    std::map<std::string, std::string> files = {{"game.json", R"({"layers": ["Default"], "tags": [],
        "templates": "templates", "scenes": ["scenes/S.json"]})"},
                                                {"scenes/S.json", Scene(R"({"template": "T0"})")}};
    for (int i = 0; i < length; ++i) {
        // For i = 0 this writes {"children": [{"template": "T1"}]} into templates/T0.json.
        files["templates/T" + std::to_string(i) + ".json"] =
            R"({"children": [{"template": "T)" + std::to_string(i + 1) + R"("}]})";
    }
    // The last template is empty and ends the chain, so the final reference resolves and depth
    // stays the only thing to refuse. A length of 70 therefore makes 71 files, T0 to T70.
    files["templates/T" + std::to_string(length) + ".json"] = "{}";
    return files;
}

// Shared by both objects of the row with two game managers, whose message must name the second
// object, /Other, and also point to the first, /Game.
const std::string MANAGER = R"({"type": "GameManager"})";

// 1e39 and 3.5e38 are ordinary doubles but lie above the largest float, about 3.4e38. Duplicate
// keys are reported by their place in the JSON, counted from 0, as in objects[1].name, while bad
// values are reported by the object's path, as in /Far. In the template chain T0 makes level 1, so
// T63 makes level 64 and its child would be the 65th, which is why the message names T63.json.
INSTANTIATE_TEST_SUITE_P(
    Table, BadSceneData,
    ::testing::Values(
        // Values that would hang or break a game: refused at load, not played.
        SceneCase{
            "plots past what can be laid out",
            {{"scenes/S.json",
              Scene(
                  R"({"name": "Manager", "components": [{"type": "GameManager", "m_AmountOfFarms": 100000}]})")}},
            {"scenes/S.json", "Manager", "m_AmountOfFarms"}},
        SceneCase{
            "a starting army of none",
            {{"scenes/S.json",
              Scene(
                  R"({"name": "Army", "components": [{"type": "PlayerController", "m_StartingSnakeSize": 0}]})")}},
            {"scenes/S.json", "Army", "m_StartingSnakeSize"}},
        SceneCase{
            "a plot price below nothing",
            {{"scenes/S.json",
              Scene(
                  R"({"name": "Plot", "components": [{"type": "FarmAreaController", "m_UnlockPrice": -50}]})")}},
            {"scenes/S.json", "Plot", "m_UnlockPrice"}},
        SceneCase{"manifest an array", {{"game.json", "[]"}}, {"game.json", "expected an object"}},
        SceneCase{"templates a number",
                  {{"game.json", R"({"templates": 5, "scenes": ["scenes/S.json"]})"}},
                  {"game.json", "field templates", "templates folder"}},
        SceneCase{"templates folder missing",
                  {{"game.json", R"({"templates": "tmpl", "scenes": ["scenes/S.json"]})"}},
                  {"game.json", "field templates", "tmpl"}},
        SceneCase{"scenes empty", {{"game.json", R"({"scenes": []})"}}, {"game.json", "field scenes"}},
        SceneCase{
            "scenes missing", {{"game.json", R"({"layers": ["Default"]})"}}, {"game.json", "field scenes"}},
        SceneCase{"unknown manifest key",
                  {{"game.json", R"({"scenes": ["scenes/S.json"], "scene": ["scenes/S.json"]})"}},
                  {"game.json", "field scene", "unknown key \"scene\""}},
        SceneCase{"manifest duplicate key",
                  {{"game.json", R"({"tags": [], "tags": [], "scenes": ["scenes/S.json"]})"}},
                  {"game.json", "field tags", "twice"}},
        SceneCase{"gravity beyond a float",
                  {{"game.json", R"({"physics": {"gravity": [0, -1e39, 0]}, "scenes": ["scenes/S.json"]})"}},
                  {"game.json", "physics.gravity", "too large"}},
        SceneCase{"scene file an array", {{"scenes/S.json", "[]"}}, {"S.json", "objects"}},
        SceneCase{"object name a number",
                  {{"scenes/S.json", Scene(R"({"name": 5})")}},
                  {"S.json", "field name", "non-empty name"}},
        SceneCase{"object name with a slash",
                  {{"scenes/S.json", Scene(R"({"name": "a/b"})")}},
                  {"S.json", "field name"}},
        SceneCase{"template name a number",
                  {{"game.json", R"({"templates": "templates", "scenes": ["scenes/S.json"]})"},
                   {"templates/Box.json", R"({"name": 5})"}},
                  {"Box.json", "field name"}},
        SceneCase{"position beyond a float",
                  {{"scenes/S.json", Scene(R"({"name": "Far", "position": [1e39, 0, 0]})")}},
                  {"S.json", "object /Far", "field position", "too large"}},
        SceneCase{"scale beyond a float",
                  {{"scenes/S.json", Scene(R"({"name": "Big", "scale": -1e39})")}},
                  {"S.json", "object /Big", "field scale"}},
        SceneCase{"rotation beyond a float",
                  {{"scenes/S.json", Scene(R"({"name": "Spun", "rotation": [0, 3.5e38, 0]})")}},
                  {"S.json", "object /Spun", "field rotation"}},
        SceneCase{"float field beyond a float",
                  {{"scenes/S.json",
                    Scene(R"({"name": "Eye", "components": [{"type": "Camera", "m_NearPlane": 1e39}]})")}},
                  {"S.json", "object /Eye", "Camera.m_NearPlane", "too large"}},
        SceneCase{
            "vector field beyond a float",
            {{"scenes/S.json",
              Scene(R"({"name": "Box", "components": [{"type": "MeshRenderer", "m_Size": [1, 1e39, 1]}]})")}},
            {"S.json", "object /Box", "MeshRenderer.m_Size"}},
        SceneCase{
            "colour beyond a float",
            {{"scenes/S.json",
              Scene(
                  R"({"name": "Box", "components": [{"type": "MeshRenderer", "m_Color": [1e39, 0, 0]}]})")}},
            {"S.json", "object /Box", "MeshRenderer.m_Color"}},
        SceneCase{"number beyond a double",
                  {{"scenes/S.json", Scene(R"({"name": "Far", "position": [1e400, 0, 0]})")}},
                  {"S.json", "1e400"}},
        SceneCase{"object duplicate key",
                  {{"scenes/S.json", Scene(R"({"name": "A"}, {"name": "B", "name": "C"})")}},
                  {"S.json", "objects[1].name", "twice"}},
        SceneCase{"component duplicate key",
                  {{"scenes/S.json", Scene(R"({"name": "Eye", "components": [{"type": "Camera",
                     "m_FieldOfView": 60, "m_FieldOfView": 70}]})")}},
                  {"S.json", "objects[0].components[0].m_FieldOfView", "twice"}},
        SceneCase{"two game managers",
                  {{"scenes/S.json", Scene(R"({"name": "Game", "components": [)" + MANAGER +
                                           R"(]}, {"name": "Other", "components": [)" + MANAGER + "]}")}},
                  {"S.json", "object /Other", "field GameManager", "/Game"}},
        SceneCase{
            "farms per row zero",
            {{"scenes/S.json",
              Scene(R"({"name": "Game", "components": [{"type": "GameManager", "m_FarmsPerRow": 0}]})")}},
            {"S.json", "object /Game", "GameManager.m_FarmsPerRow", "1..100000"}},
        SceneCase{
            "farms per row negative",
            {{"scenes/S.json",
              Scene(R"({"name": "Game", "components": [{"type": "GameManager", "m_FarmsPerRow": -3}]})")}},
            {"S.json", "GameManager.m_FarmsPerRow"}},
        SceneCase{"children nested 50000 deep",
                  {{"scenes/S.json", NestedChildren(50000)}},
                  {"S.json", "deeper than 256"}},
        SceneCase{"objects nested deeper than the limit",
                  {{"scenes/S.json", NestedChildren(70)}},
                  {"S.json", "field children", "deeper than 64"}},
        SceneCase{"template copies nested deeper than the limit",
                  TemplateChain(70),
                  {"T63.json", "field children", "deeper than 64"}}),
    BY_LABEL);

} // namespace
} // namespace tw::test

namespace tw::test {
namespace {

// A headless run keeps a simulated wall clock: moments it stored in the player's own folder would be
// months off (a main base period started in January, full at once on the next real launch).
TEST(HeadlessRun, LeavesThePlayersOwnFolderAlone) {
    const TempDir home;
    // No --data-dir is given, because the default folder is what is being tested. env sets
    // XDG_DATA_HOME for the child alone and leaves the test process as it was. RunChild is called
    // directly since RunGame would put the game's path ahead of env.
    const ChildResult result = RunChild({"/usr/bin/env", "XDG_DATA_HOME=" + home.Path().string(),
                                         TW_GAME_PATH, "--headless", "--frames", "5"},
                                        true);
    // Without this a child that failed at once would also leave no folder behind, and the check
    // below would prove nothing.
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_FALSE(std::filesystem::exists(home.Path() / "tarnwick")) << result.output;
}

} // namespace
} // namespace tw::test
