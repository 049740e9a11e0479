/*
 * Runs JSON scenarios through ScenarioRunner on a small fixture scene and checks the exit code,
 * the dumped values and the error text. The fixture registers two test components and puts its own
 * hooks in place, so steps such as walk_to and press act on the scene's objects instead of the
 * real game's. Its Run method then gives the text to a new runner and hands back both output
 * streams for the tests to compare.
 */
#include "app/session/ScenarioRunner.h"

#include "platform/core/Engine.h"
#include "platform/ui/UiComponents.h"
#include "support/CaseName.h"
#include "support/TestEngine.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace tw::test {
namespace {

// Walks wherever the joystick points, as the army's leader will.
class JoystickWalker : public Component {
public:
    float m_Speed = 1.0f;
    static void Reflect(TypeBuilder<JoystickWalker>& t) { t.Field("m_Speed", &JoystickWalker::m_Speed); }
    void Update() override {
        const glm::vec2 j = GetEngine().GetServices().input->joystick;
        // Joystick x and y become world x and z. Scaling by the frame time makes the distance
        // depend on the seconds walked, not on the number of frames.
        GetTransform().Translate(glm::vec3(j.x, 0.0f, j.y) * m_Speed * GetEngine().GetTime().DeltaTime());
    }
};

class TapCounter : public Component {
public:
    int m_Taps = 0;
    static void Reflect(TypeBuilder<TapCounter>& t) {
        t.Field("m_Taps", &TapCounter::m_Taps);
        t.Method("Tap", &TapCounter::Tap);
    }
    // The counts go to the settings, not to a field, so a scenario can read them as
    // settings.Paused and settings.Resumed.
    void OnApplicationPause(bool paused) {
        GetEngine().Settings().SetInt(paused ? "Paused" : "Resumed",
                                      GetEngine().Settings().GetInt(paused ? "Paused" : "Resumed") + 1);
    }
    void Tap() { ++m_Taps; }
};

class Runner : public ::testing::Test {
protected:
    // The component types must be registered before a scenario loads the scene that uses them. The
    // hooks are shared by the whole process, so the old ones are kept here and TearDown puts them
    // back for later tests.
    void SetUp() override {
        RegisterAllTypes();
        TypeRegistry::Global().Register<JoystickWalker>("JoystickWalker");
        TypeRegistry::Global().Register<TapCounter>("TapCounter");
        ScenarioHooks& hooks = GameScenarioHooks();
        saved = hooks;
        hooks.leader = [](Engine& e) { return e.GetScene().Find("/Leader"); };
        // A yaw of zero fits JoystickWalker, which moves along the world axes and takes no account
        // of the camera.
        hooks.cameraYaw = [](Engine&) { return 0.0f; };
        // An object without a UIButton gives false, the same as a button that does not take the
        // press.
        hooks.press = [](Engine&, GameObject& o) {
            auto* b = o.GetComponent<UIButton>();
            return b != nullptr && b->Press();
        };
    }
    void TearDown() override { GameScenarioHooks() = saved; }

    // Needs TW_SOURCE_DIR in the environment to find the fixture content. Calls within one test
    // share the same data folder, and each call replaces what out and err held.
    int Run(const std::string& text, std::string& out, std::string& err) {
        SessionOptions options;
        options.contentDir = std::filesystem::path(std::getenv("TW_SOURCE_DIR")) / "tests/app/content";
        options.dataDir = dir.Path() / "data";
        ScenarioRunner runner(ContentLibrary::ParseText(text, "test.json"), "test.json", options);
        std::ostringstream o;
        std::ostringstream e;
        const int code = runner.Run(o, e);
        out = o.str();
        err = e.str();
        return code;
    }

    ScenarioHooks saved;
    TempDir dir;
};

// One pass over the step kinds, where later steps lean on earlier ones: the press makes m_Taps 1,
// which the wait_until finds already true, and the relaunch brings it back to 0 while the stored
// settings stay for the dumps.
TEST_F(Runner, EveryStepKindRuns) {
    const std::string dump = (dir.Path() / "dump.json").string();
    std::string out;
    std::string err;
    const int code = Run(R"({
      "seed": 3, "clock": "2026-03-01 09:00:00", "frame_time": 0.02,
      "settings": { "Greeting": "hello", "Level": 4 },
      "steps": [
        { "expect": { "settings.Greeting": "hello", "settings.Level": 4, "settings.Missing": null } },
        { "joystick": [0.0, 1.0], "seconds": 1.0 },
        { "joystick": [0.0, 0.0] },
        { "expect_at_least": { "/Leader.position.2": 3.9 } },
        { "expect_at_most": { "/Leader.position.2": 4.1 } },
        { "walk_to": "/Flag", "within": 0.5, "timeout": 10 },
        { "press": "/HUD/Button" },
        { "expect": { "TapCounter.m_Taps": 1, "/Counter:TapCounter.m_Taps": 1, "/HUD/Button.active": true } },
        { "wait": 0.5 },
        { "frames": 3 },
        { "wait_until": { "TapCounter.m_Taps": 1 }, "timeout": 1 },
        { "app": "pause" },
        { "clock": 3600 },
        { "app": "resume" },
        { "expect": { "settings.Paused": 1, "settings.Resumed": 1 } },
        { "app": "relaunch" },
        { "expect": { "TapCounter.m_Taps": 0 } },
        { "dump": ["settings.Greeting", "/Flag.position", "/HUD/Button:UIButton.m_Target"], "to": ")" +
                             dump + R"(" },
        { "dump": ["settings.Level"] },
        { "app": "quit" }
      ]})",
                         out, err);
    EXPECT_EQ(code, 0) << err;
    // Only the dump without "to" goes to the output stream; the other one is written to its file.
    EXPECT_EQ(out, "{\n  \"settings.Level\": 4\n}\n");
    std::ifstream in(dump);
    std::stringstream text;
    text << in.rdbuf();
    // The keys come out sorted, not in the order the step lists them: settings.Greeting is asked
    // for first but stands last.
    EXPECT_EQ(
        text.str(),
        "{\n  \"/Flag.position\": [\n    3.0,\n    0.0,\n    4.0\n  ],\n  \"/HUD/Button:UIButton.m_Target\": "
        "\"/Counter\",\n  \"settings.Greeting\": \"hello\"\n}\n");
}

struct Failing {
    const char* label;
    const char* steps;
    const char* message;
};

// Runner already derives from testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class RunnerFailures : public Runner, public ::testing::WithParamInterface<Failing> {};

TEST_P(RunnerFailures, NameTheStepWhatWasExpectedAndWhatWasFound) {
    std::string out;
    std::string err;
    const int code = Run(std::string(R"({"steps": )") + GetParam().steps + "}", out, err);
    EXPECT_EQ(code, 1);
    // The table holds only a part of each message, so this searches for it instead of comparing
    // the whole error text.
    EXPECT_NE(err.find(GetParam().message), std::string::npos) << err;
}

// The first case pins the full form: steps count from 1, so the expect after the wait is step 2,
// and the step is quoted as compact JSON. The rest cover timeouts, targets that cannot be pressed,
// malformed steps and a step after quit.
INSTANTIATE_TEST_SUITE_P(
    Table, RunnerFailures,
    ::testing::Values(
        Failing{"expect", R"([{"wait": 0.1}, {"expect": {"TapCounter.m_Taps": 2}}])",
                "step 2 {\"expect\":{\"TapCounter.m_Taps\":2}}: expected TapCounter.m_Taps to be 2, found 0"},
        Failing{"at_least", R"([{"expect_at_least": {"TapCounter.m_Taps": 1}}])",
                "to be at least 1, found 0"},
        Failing{"wait_until", R"([{"wait_until": {"TapCounter.m_Taps": 1}, "timeout": 0.5}])",
                "timed out after 0.5 s"},
        Failing{"walk_to", R"([{"walk_to": "/Flag", "timeout": 0.1}])", "did not come within 1 of /Flag"},
        Failing{"hidden button", R"([{"press": "/HUD/Hidden"}])", "is not shown"},
        Failing{"not a button", R"([{"press": "/Flag"}])", "/Flag is not a button"},
        Failing{"bad path", R"([{"expect": {"Nothing.m_X": 1}}])", "no Nothing in the scene"},
        Failing{"two kinds", R"([{"wait": 1, "frames": 2}])", "exactly one kind"},
        Failing{"unknown key", R"([{"wiat": 1}])", "unknown key \"wiat\""},
        Failing{"after quit", R"([{"app": "quit"}, {"wait": 1}])", "the game is not running (quit earlier)"}),
    [](const auto& param) { return CaseName(param.param.label); });

TEST_F(Runner, SameSeedAndScenarioGiveTheSameDumpByteForByte) {
    // The joystick vector has length 1 (0.36 + 0.64), so the leader walks at full speed. The dump
    // takes in the position, the rotation and all settings, so a difference in any of them shows.
    const std::string scenario = R"({"seed": 11, "steps": [
        {"joystick": [0.6, 0.8], "seconds": 2}, {"walk_to": "/Flag", "timeout": 20},
        {"dump": ["/Leader.position", "/Leader.rotation_y", "settings"]}]})";
    std::string first;
    std::string second;
    std::string err;
    ASSERT_EQ(Run(scenario, first, err), 0) << err;
    ASSERT_EQ(Run(scenario, second, err), 0) << err;
    EXPECT_EQ(first, second);
    // Two empty outputs would also be equal, so the comparison counts only if something was
    // dumped.
    EXPECT_FALSE(first.empty());
}

} // namespace
} // namespace tw::test
