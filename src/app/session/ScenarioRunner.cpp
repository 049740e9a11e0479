#include "app/session/ScenarioRunner.h"

#include "app/session/SessionReplay.h"
#include "platform/text/DateTimeText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <ostream>
#include <set>

namespace tw {
namespace {

enum CompareMode { EXACT = 0, AT_LEAST = 1, AT_MOST = 2 };

const std::set<std::string, std::less<>> STEP_KINDS = {
    "joystick", "walk_to", "press",           "wait",           "wait_until", "clock", "app",
    "dump",     "expect",  "expect_at_least", "expect_at_most", "frames"};
const std::set<std::string, std::less<>> STEP_OPTIONS = {"seconds", "within", "timeout", "to"};
const std::map<std::string, std::set<std::string, std::less<>>, std::less<>> STEP_OPTION_KINDS = {
    {"seconds", {"joystick", "app"}},
    {"within", {"walk_to"}},
    {"timeout", {"walk_to", "wait_until"}},
    {"to", {"dump"}}};

// The ranges numbers in a scenario are checked against before the game starts.
constexpr double MAX_SECONDS = 86400.0;  // one day of game time per step
constexpr double MAX_CLOCK_JUMP = 3.2e9; // about a hundred years either way
constexpr double MAX_DISTANCE = 10000.0; // world units
constexpr double MIN_FRAME_TIME = 0.001; // seconds
constexpr double MAX_FRAME_TIME = 1.0;
constexpr std::uint64_t MAX_FRAMES = 10'000'000;
constexpr double MAX_FROM_REPLAY_SECONDS = 10.0 * 86400.0;

bool NumberIn(const Json& value, double min, double max) {
    if (!value.is_number()) {
        return false;
    }
    const double v = value.get<double>();
    return std::isfinite(v) && v >= min && v <= max;
}

bool NumbersEqual(double a, double b) {
    return std::abs(a - b) <= 1e-5 * std::max(1.0, std::abs(b));
}

bool Matches(const StateReader::Value& found, const Json& expected, int mode) {
    const Json& f = found.json;
    if (found.enumValue && expected.is_number()) {
        const double v = static_cast<double>(*found.enumValue);
        const double e = expected.get<double>();
        return mode == EXACT ? v == e : mode == AT_LEAST ? v >= e : v <= e;
    }
    if (f.is_number() && expected.is_number()) {
        const double v = f.get<double>();
        const double e = expected.get<double>();
        if (mode == AT_LEAST) {
            return v >= e || NumbersEqual(v, e);
        }
        if (mode == AT_MOST) {
            return v <= e || NumbersEqual(v, e);
        }
        return NumbersEqual(v, e);
    }
    if (mode != EXACT) {
        return false;
    }
    if (f.is_array() && expected.is_array() && f.size() == expected.size()) {
        for (std::size_t i = 0; i < f.size(); ++i) {
            if (!Matches(StateReader::Value{f[i], std::nullopt}, expected[i], EXACT)) {
                return false;
            }
        }
        return true;
    }
    return f == expected;
}

} // namespace

ScenarioHooks& GameScenarioHooks() {
    static ScenarioHooks hooks;
    return hooks;
}

ScenarioRunner::ScenarioRunner(Json scenario, std::string label, SessionOptions options)
    : m_Scenario(std::move(scenario)), m_Label(std::move(label)), m_Options(std::move(options)) {}

std::string ScenarioRunner::Describe(std::size_t index, const Json& step) const {
    return m_Label + ": step " + std::to_string(index + 1) + " " + step.dump();
}

StateReader ScenarioRunner::Reader() {
    StateReader reader(m_Session->GetEngine(), m_Session->Settings());
    if (GameScenarioHooks().addRoots) {
        GameScenarioHooks().addRoots(reader);
    }
    return reader;
}

void ScenarioRunner::Frames(double seconds) {
    if (m_Session->IsPaused()) {
        // The app is in the background: no frames, but the world's clock goes on.
        if (SimulatedWallClock* clock = m_Session->SimulatedClock()) {
            clock->Jump(seconds);
        }
        return;
    }
    const long frames = std::lround(seconds / m_FrameTime);
    for (long i = 0; i < frames; ++i) {
        m_Session->Frame(m_FrameTime);
    }
}

bool ScenarioRunner::Compare(const Json& expectations, int mode, std::string& failure) {
    if (!expectations.is_object()) {
        failure = "expectations must be an object of path: value";
        return false;
    }
    StateReader reader = Reader();
    for (const auto& [path, expected] : expectations.items()) {
        std::string error;
        auto found = reader.Read(path, error);
        if (!found) {
            failure = path + ": " + error;
            return false;
        }
        if (!Matches(*found, expected, mode)) {
            const char* relation = mode == EXACT ? "" : mode == AT_LEAST ? "at least " : "at most ";
            failure =
                "expected " + path + " to be " + relation + expected.dump() + ", found " + found->json.dump();
            return false;
        }
    }
    return true;
}

std::string ScenarioRunner::CheckStep(std::size_t index, const Json& step) const {
    auto problem = [&](const std::string& message) { return Describe(index, step) + ": " + message; };
    if (!step.is_object()) {
        return problem("a step is an object");
    }
    int kinds = 0;
    std::string kind;
    for (const auto& [key, value] : step.items()) {
        if (STEP_KINDS.count(key) != 0) {
            ++kinds;
            kind = key;
        } else if (STEP_OPTIONS.count(key) == 0) {
            return problem("unknown key \"" + key + "\"");
        }
    }
    if (kinds != 1) {
        return problem("a step has exactly one kind");
    }
    // Each option belongs to the kinds that read it; anywhere else it would be silently ignored.
    for (const auto& [option, kindsTaking] : STEP_OPTION_KINDS) {
        if (step.contains(option) && kindsTaking.count(kind) == 0) {
            return problem(kind + " does not take \"" + option + "\"");
        }
    }
    const std::string seconds = "from 0 to " + std::to_string(static_cast<long>(MAX_SECONDS));
    if (kind == "app" && step.contains("seconds")) {
        if (step["app"] != "relaunch") {
            return problem("only a relaunch takes \"seconds\" (how long the app stays closed)");
        }
        if (!NumberIn(step["seconds"], 0.0, MAX_CLOCK_JUMP)) {
            return problem("seconds takes how long the app stays closed, from 0 to " +
                           std::to_string(static_cast<long long>(MAX_CLOCK_JUMP)));
        }
    } else if (step.contains("seconds") && !NumberIn(step["seconds"], 0.0, MAX_SECONDS)) {
        return problem("seconds takes game seconds " + seconds);
    }
    if (step.contains("timeout") && !NumberIn(step["timeout"], 0.0, MAX_SECONDS)) {
        return problem("timeout takes game seconds " + seconds);
    }
    if (step.contains("within") && !NumberIn(step["within"], 0.0, MAX_DISTANCE)) {
        return problem("within takes a distance from 0 to " +
                       std::to_string(static_cast<long>(MAX_DISTANCE)));
    }
    if (step.contains("to") && (!step["to"].is_string() || step["to"].get<std::string>().empty())) {
        return problem("to takes a file path");
    }
    const Json& value = step[kind];
    if (kind == "joystick") {
        if (!value.is_array() || value.size() != 2 || !NumberIn(value[0], -1.0, 1.0) ||
            !NumberIn(value[1], -1.0, 1.0)) {
            return problem("joystick takes [x, y], each from -1 to 1");
        }
    } else if (kind == "frames") {
        if (!value.is_number_unsigned() || value.get<std::uint64_t>() > MAX_FRAMES) {
            return problem("frames takes a count from 0 to " + std::to_string(MAX_FRAMES));
        }
    } else if (kind == "wait") {
        if (!NumberIn(value, 0.0, MAX_SECONDS)) {
            return problem("wait takes game seconds " + seconds);
        }
    } else if (kind == "clock") {
        if (!NumberIn(value, -MAX_CLOCK_JUMP, MAX_CLOCK_JUMP)) {
            return problem("clock takes seconds to jump (negative: back), at most " +
                           std::to_string(static_cast<long long>(MAX_CLOCK_JUMP)) + " either way");
        }
    } else if (kind == "app") {
        const std::string what = value.is_string() ? value.get<std::string>() : "";
        if (what != "pause" && what != "resume" && what != "quit" && what != "relaunch") {
            return problem("app takes \"pause\", \"resume\", \"quit\" or \"relaunch\"");
        }
    } else if (kind == "press" || kind == "walk_to") {
        if (!value.is_string() || value.get<std::string>().empty()) {
            return problem(kind + " takes an object path");
        }
    } else if (kind == "dump") {
        if (!value.is_array() ||
            !std::all_of(value.begin(), value.end(), [](const Json& p) { return p.is_string(); })) {
            return problem("dump takes an array of state paths");
        }
    } else if (!value.is_object()) {
        return problem(kind + " takes an object of path: value");
    }
    return {};
}

std::string ScenarioRunner::Check() {
    if (!m_Scenario.is_object() || !m_Scenario.contains("steps") || !m_Scenario["steps"].is_array()) {
        return m_Label + ": a scenario is an object with a \"steps\" array";
    }
    for (const auto& [key, value] : m_Scenario.items()) {
        if (key != "seed" && key != "clock" && key != "frame_time" && key != "settings" && key != "steps" &&
            key != "publisher" && key != "from_replay" && key != "at") {
            return m_Label + ": unknown key \"" + key + "\"";
        }
    }
    if (m_Scenario.contains("from_replay")) {
        // The recording decides how the session starts.
        for (const char* key : {"seed", "clock", "settings", "publisher"}) {
            if (m_Scenario.contains(key)) {
                return m_Label + ": \"" + key + "\" comes from the recording in a scenario with from_replay";
            }
        }
        if (!m_Scenario["from_replay"].is_string() || m_Scenario["from_replay"].get<std::string>().empty()) {
            return m_Label + ": from_replay takes a recording's file (relative to the scenario's folder)";
        }
        if (!m_Scenario.contains("at") || !NumberIn(m_Scenario["at"], 0.0, MAX_FROM_REPLAY_SECONDS)) {
            return m_Label + ": at takes the game seconds into the recording to start from, from 0 to " +
                   std::to_string(static_cast<long>(MAX_FROM_REPLAY_SECONDS));
        }
    } else if (m_Scenario.contains("at")) {
        return m_Label + ": at belongs to from_replay";
    }
    const Json& steps = m_Scenario["steps"];
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (std::string problem = CheckStep(i, steps[i]); !problem.empty()) {
            return problem;
        }
    }
    if (m_Scenario.contains("seed")) {
        if (!m_Scenario["seed"].is_number_unsigned()) {
            return m_Label + ": seed must be a whole number from 0 to 18446744073709551615";
        }
        m_Options.seed = m_Scenario["seed"].get<std::uint64_t>();
    }
    if (m_Scenario.contains("frame_time")) {
        // Checked as the float it becomes: far shorter frames would be zero or never add up to a second.
        if (!NumberIn(m_Scenario["frame_time"], MIN_FRAME_TIME, MAX_FRAME_TIME)) {
            return m_Label + ": frame_time must be seconds from " +
                   FloatText(static_cast<float>(MIN_FRAME_TIME)) + " to " +
                   FloatText(static_cast<float>(MAX_FRAME_TIME));
        }
        m_FrameTime = m_Scenario["frame_time"].get<float>();
    }
    m_Options.clockStart = UtcTime::FromCivil(2026, 1, 1, 9, 0, 0);
    if (m_Scenario.contains("clock")) {
        auto start =
            m_Scenario["clock"].is_string() ? ParseUtc(m_Scenario["clock"].get<std::string>()) : std::nullopt;
        if (!start) {
            return m_Label + ": clock must read \"YYYY-MM-DD HH:MM:SS\" (UTC)";
        }
        m_Options.clockStart = *start;
    }
    if (m_Scenario.contains("publisher")) {
        const Json& publisher = m_Scenario["publisher"];
        using Readiness = SessionOptions::PublisherReadiness;
        if (publisher == "ready") {
            m_Options.publisher = Readiness::Ready;
        } else if (publisher == "never") {
            m_Options.publisher = Readiness::Never;
        } else if (publisher == "missing") {
            m_Options.publisher = Readiness::Missing;
        } else if (NumberIn(publisher, 0.0, MAX_SECONDS)) {
            m_Options.publisher = Readiness::Later;
            m_Options.publisherReadySeconds = publisher.get<double>();
        } else {
            return m_Label + ": publisher must be \"ready\", \"never\", \"missing\" or seconds from 0 to " +
                   std::to_string(static_cast<long>(MAX_SECONDS)) + " until ready";
        }
    }
    if (m_Scenario.contains("settings")) {
        const Json& settings = m_Scenario["settings"];
        if (!settings.is_object()) {
            return m_Label + ": settings must be an object of key: int or string";
        }
        for (const auto& [key, value] : settings.items()) {
            const bool fits = value.is_number_unsigned()
                                  ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX)
                                  : value.is_number_integer() && value.get<std::int64_t>() >= INT32_MIN &&
                                        value.get<std::int64_t>() <= INT32_MAX;
            if (value.is_number_integer() && !fits) {
                return m_Label + ": settings." + key + ": " + value.dump() +
                       " does not fit a 32-bit integer (-2147483648 to 2147483647)";
            }
            if (!value.is_number_integer() && !value.is_string()) {
                return m_Label + ": settings." + key + ": must be an integer or a string, not " +
                       value.dump();
            }
        }
    }
    return {};
}

int ScenarioRunner::Run(std::ostream& out, std::ostream& err) {
    if (std::string problem = Check(); !problem.empty()) {
        err << problem << "\n";
        return 1;
    }
    const Json& steps = m_Scenario["steps"];

    if (m_Scenario.contains("from_replay")) {
        if (!StartFromReplay(out, err)) {
            return 1;
        }
    } else {
        StartFresh();
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (!RunStep(i, steps[i], out, err)) {
            return 1;
        }
    }
    if (!m_Quit) {
        m_Session->Quit();
    }
    return 0;
}

bool ScenarioRunner::StartFromReplay(std::ostream& out, std::ostream& err) {
    std::filesystem::path file = m_Scenario["from_replay"].get<std::string>();
    if (file.is_relative()) {
        file = std::filesystem::path(m_Label).parent_path() / file;
    }
    const double at = m_Scenario["at"].get<double>();
    std::unique_ptr<SessionReplay> replay;
    try {
        replay = std::make_unique<SessionReplay>(file);
    } catch (const RecordingError& e) {
        err << m_Label << ": from_replay: " << e.what() << "\n";
        return false;
    }
    m_Session = replay->Start(m_Options);
    while (replay->Seconds() < at && replay->Next(*m_Session, nullptr) != SessionReplay::Step::End) {
    }
    if (replay->FirstDifferingFrame() != 0 || replay->CheckpointsDiffering() != 0) {
        err << m_Label << ": from_replay: " << replay->Summary() << "\n";
        return false;
    }
    if (replay->Seconds() < at) {
        err << m_Label << ": from_replay: the recording ends at "
            << FloatText(static_cast<float>(replay->Seconds())) << " s, before "
            << FloatText(static_cast<float>(at)) << " s\n";
        return false;
    }
    if (!m_Session->IsRunning()) {
        err << m_Label << ": from_replay: the recorded session has quit by then\n";
        return false;
    }
    // From here on the clock moves with the scenario's frames and jumps, as in any scenario.
    m_Session->SimulatedClock()->Hold(false);
    out << m_Label << ": from " << file.filename().string() << " at "
        << FloatText(static_cast<float>(replay->Seconds())) << " s (frame " << replay->Frames() << ")\n";
    return true;
}

void ScenarioRunner::StartFresh() {
    m_Session = std::make_unique<GameSession>(m_Options);
    m_Session->RequireStore();
    if (m_Scenario.contains("settings")) {
        for (const auto& [key, value] : m_Scenario["settings"].items()) {
            if (value.is_string()) {
                m_Session->Settings().SetString(key, value.get<std::string>());
            } else {
                m_Session->Settings().SetInt(key, static_cast<int>(value.get<std::int64_t>()));
            }
        }
    }
    m_Session->Boot();
}

bool ScenarioRunner::RunStep(std::size_t index, const Json& step, std::ostream& out, std::ostream& err) {
    auto fail = [&](const std::string& message) {
        err << Describe(index, step) << ": " << message << "\n";
        return false;
    };
    auto number = [&](const char* key, double fallback) {
        return step.contains(key) && step[key].is_number() ? step[key].get<double>() : fallback;
    };
    if (!m_Session->IsRunning() && !step.contains("app")) {
        return fail("the game is not running (quit earlier)");
    }
    if (step.contains("joystick")) {
        const Json& j = step["joystick"];
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) {
            return fail("joystick takes [x, y]");
        }
        glm::vec2 v(j[0].get<float>(), j[1].get<float>());
        if (glm::length(v) > 1.0f) {
            v = glm::normalize(v);
        }
        m_Session->Input().joystick = v;
        Frames(number("seconds", 0.0));
        return true;
    }
    if (step.contains("frames")) {
        if (!step["frames"].is_number_unsigned()) {
            return fail("frames takes a count");
        }
        for (std::uint64_t f = 0; f < step["frames"].get<std::uint64_t>(); ++f) {
            m_Session->Frame(m_FrameTime);
        }
        return true;
    }
    if (step.contains("wait")) {
        if (!step["wait"].is_number() || step["wait"].get<double>() < 0.0) {
            return fail("wait takes game seconds");
        }
        Frames(step["wait"].get<double>());
        return true;
    }
    if (step.contains("clock")) {
        if (!step["clock"].is_number()) {
            return fail("clock takes seconds to jump (negative: back)");
        }
        SimulatedWallClock* clock = m_Session->SimulatedClock();
        clock->Jump(step["clock"].get<double>());
        return true;
    }
    if (step.contains("app")) {
        const std::string what = step["app"].is_string() ? step["app"].get<std::string>() : "";
        if (what == "pause" || what == "resume") {
            m_Session->Pause(what == "pause");
        } else if (what == "quit") {
            m_Session->Quit();
            m_Quit = true;
        } else if (what == "relaunch") {
            if (step.contains("seconds") && !step["seconds"].is_number()) {
                return fail("relaunch takes the seconds the app stays closed");
            }
            m_Session->Relaunch(step.value("seconds", 0.0));
        } else {
            return fail("app takes \"pause\", \"resume\", \"quit\" or \"relaunch\"");
        }
        return true;
    }
    if (step.contains("press")) {
        if (!step["press"].is_string()) {
            return fail("press takes an object path");
        }
        GameObject* object = m_Session->GetEngine().GetScene().Find(step["press"].get<std::string>());
        if (object == nullptr) {
            return fail("no object " + step["press"].get<std::string>());
        }
        if (!object->ActiveInHierarchy()) {
            return fail("the button " + object->Path() + " is not shown");
        }
        if (!GameScenarioHooks().press || !GameScenarioHooks().press(m_Session->GetEngine(), *object)) {
            return fail(object->Path() + " is not a button");
        }
        return true;
    }
    if (step.contains("walk_to")) {
        if (!step["walk_to"].is_string()) {
            return fail("walk_to takes an object path");
        }
        const std::string path = step["walk_to"].get<std::string>();
        const double within = number("within", 1.0);
        const double timeout = number("timeout", 60.0);
        Engine& engine = m_Session->GetEngine();
        if (!GameScenarioHooks().leader) {
            return fail("the game has no leader to steer");
        }
        const long maxFrames = std::lround(timeout / m_FrameTime);
        for (long f = 0; f <= maxFrames; ++f) {
            GameObject* target = engine.GetScene().Find(path);
            GameObject* leader = GameScenarioHooks().leader(engine);
            if (target == nullptr) {
                return fail("no object " + path);
            }
            if (leader == nullptr) {
                return fail("the army has no leader");
            }
            const glm::vec3 d = target->GetTransform().Position() - leader->GetTransform().Position();
            const glm::vec2 flat(d.x, d.z);
            if (glm::length(flat) <= within) {
                m_Session->Input().joystick = glm::vec2(0.0f);
                return true;
            }
            // The joystick steers relative to the camera's yaw.
            const float worldYaw = std::atan2(flat.x, flat.y);
            const float cameraYaw =
                GameScenarioHooks().cameraYaw ? glm::radians(GameScenarioHooks().cameraYaw(engine)) : 0.0f;
            const float a = worldYaw - cameraYaw;
            m_Session->Input().joystick = glm::vec2(std::sin(a), std::cos(a));
            m_Session->Frame(m_FrameTime);
        }
        m_Session->Input().joystick = glm::vec2(0.0f);
        return fail("the leader did not come within " + FloatText(static_cast<float>(within)) + " of " +
                    path + " in " + FloatText(static_cast<float>(timeout)) + " s");
    }
    if (step.contains("wait_until")) {
        const double timeout = number("timeout", 60.0);
        const long maxFrames = std::lround(timeout / m_FrameTime);
        std::string failure;
        for (long f = 0; f <= maxFrames; ++f) {
            if (Compare(step["wait_until"], EXACT, failure)) {
                return true;
            }
            if (f < maxFrames) {
                m_Session->Frame(m_FrameTime);
            }
        }
        return fail("timed out after " + FloatText(static_cast<float>(timeout)) + " s: " + failure);
    }
    if (step.contains("expect") || step.contains("expect_at_least") || step.contains("expect_at_most")) {
        const int mode = step.contains("expect")            ? EXACT
                         : step.contains("expect_at_least") ? AT_LEAST
                                                            : AT_MOST;
        const Json& e = step.contains("expect")            ? step["expect"]
                        : step.contains("expect_at_least") ? step["expect_at_least"]
                                                           : step["expect_at_most"];
        std::string failure;
        if (!Compare(e, mode, failure)) {
            return fail(failure);
        }
        return true;
    }
    if (step.contains("dump")) {
        const Json& paths = step["dump"];
        if (!paths.is_array()) {
            return fail("dump takes an array of state paths");
        }
        StateReader reader = Reader();
        Json result = Json::object();
        for (const Json& p : paths) {
            if (!p.is_string()) {
                return fail("dump takes an array of state paths");
            }
            std::string error;
            auto value = reader.Read(p.get<std::string>(), error);
            if (!value) {
                return fail(p.get<std::string>() + ": " + error);
            }
            result[p.get<std::string>()] = value->json;
        }
        const std::string text = result.dump(2) + "\n";
        if (step.contains("to")) {
            if (!step["to"].is_string()) {
                return fail("to takes a file path");
            }
            std::ofstream file(step["to"].get<std::string>(), std::ios::binary | std::ios::trunc);
            file << text;
            if (!file) {
                return fail("cannot write " + step["to"].get<std::string>());
            }
        } else {
            out << text;
        }
        return true;
    }
    return fail("unknown step");
}

} // namespace tw
