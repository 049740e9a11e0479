/*
 * Runs a list of scripted steps against a live game session and turns the outcome into an exit
 * code. Run first lets Check go through the whole scenario, which also fills m_Options and
 * m_FrameTime, then starts the session fresh or from a recording and hands the steps one by one to
 * RunStep. RunStep finds the step's entry in the StepKinds table, the same table CheckStep uses,
 * and calls its run function, which works on the shared m_Session. The run functions rely on the
 * checks for the shape of the JSON, so no step may run before Check has passed.
 */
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
#include <string_view>
#include <vector>

namespace tw {
namespace {

// EXACT also covers values that have no order, such as strings and arrays. The other two hold for
// numbers and enum values only.
enum CompareMode { EXACT = 0, AT_LEAST = 1, AT_MOST = 2 };

// The ranges numbers in a scenario are checked against before the game starts.
constexpr double MAX_SECONDS = 86400.0;  // one day of game time per step
// Too large for a 32-bit long, so messages print it through long long, unlike the smaller limits
// here.
constexpr double MAX_CLOCK_JUMP = 3.2e9; // about a hundred years either way
constexpr double MAX_DISTANCE = 10000.0; // world units
// The frame time is the divisor when seconds are turned into frames, so it must stay above zero. A
// full day at this length is 86400 / 0.001 = 86.4 million frames, which still fits a 32-bit long.
constexpr double MIN_FRAME_TIME = 0.001; // seconds
constexpr double MAX_FRAME_TIME = 1.0;
// At the default frame time of 1/60 s this is about 46 hours of game time in one step.
constexpr std::uint64_t MAX_FRAMES = 10'000'000;
constexpr double MAX_FROM_REPLAY_SECONDS = 10.0 * 86400.0;

// Both ends count as inside. Anything that is not a JSON number gives false, so callers need no
// type test of their own before they read the value as a number.
bool NumberIn(const Json& value, double min, double max) {
    if (!value.is_number()) {
        return false;
    }
    const double v = value.get<double>();
    return std::isfinite(v) && v >= min && v <= max;
}

// The tolerance grows with the expected value b, but does not shrink below 1e-5. For b = 5000 it
// is 0.05, for b = 0.5 it is 0.00001. The arguments are not interchangeable: b has to be the
// expected one.
bool NumbersEqual(double a, double b) {
    return std::abs(a - b) <= 1e-5 * std::max(1.0, std::abs(b));
}

// Numbers and enum values follow the mode, arrays of equal length go element by element, and the
// rest needs equal JSON. Numbers inside an object therefore get no tolerance, because objects go
// to the plain comparison at the end.
bool Matches(const StateReader::Value& found, const Json& expected, int mode) {
    const Json& f = found.json;
    // A number expected of an enum is compared with its numeric value and without tolerance. An
    // expected string skips this branch and is compared with the JSON that was read.
    if (found.enumValue && expected.is_number()) {
        const double v = static_cast<double>(*found.enumValue);
        const double e = expected.get<double>();
        return mode == EXACT ? v == e : mode == AT_LEAST ? v >= e : v <= e;
    }
    if (f.is_number() && expected.is_number()) {
        const double v = f.get<double>();
        const double e = expected.get<double>();
        // The tolerance widens the limit a little, so rounding does not fail a value that sits on
        // it: at least 5 accepts 4.99996, since the difference of 0.00004 is within 0.00005.
        if (mode == AT_LEAST) {
            return v >= e || NumbersEqual(v, e);
        }
        if (mode == AT_MOST) {
            return v <= e || NumbersEqual(v, e);
        }
        return NumbersEqual(v, e);
    }
    // What is left has no order here, so "at least" and "at most" fail instead of falling back to
    // equality.
    if (mode != EXACT) {
        return false;
    }
    if (f.is_array() && expected.is_array() && f.size() == expected.size()) {
        for (std::size_t i = 0; i < f.size(); ++i) {
            // The elements carry no enum value of their own, so an enum inside an array can only
            // match by the JSON that was read for it.
            if (!Matches(StateReader::Value{f[i], std::nullopt}, expected[i], EXACT)) {
                return false;
            }
        }
        return true;
    }
    return f == expected;
}

// "from 0 to 86400": the game seconds a step may take.
std::string SecondsRange() {
    return "from 0 to " + std::to_string(static_cast<long>(MAX_SECONDS));
}

// A number option of a step, or the fallback where the step does not give it.
double OptionOr(const Json& step, const char* key, double fallback) {
    // The presence test has to come first: reading a missing key of a const Json with [] is
    // undefined behaviour.
    return step.contains(key) && step[key].is_number() ? step[key].get<double>() : fallback;
}

// Looks at the shape only. Whether a path exists and its value can be read is found out when the
// step runs, because the objects may not be there before.
std::string ExpectationsFault(std::string_view kind, const Json& value) {
    return value.is_object() ? std::string() : std::string(kind) + " takes an object of path: value";
}

} // namespace

// The static inside the function is built on the first call, so subsystems may fill in hooks
// during static initialization in whatever order they run. A hook that nobody filled in is empty,
// and the code here tests each one before calling it.
ScenarioHooks& GameScenarioHooks() {
    static ScenarioHooks hooks;
    return hooks;
}

ScenarioRunner::ScenarioRunner(Json scenario, std::string label, SessionOptions options)
    : m_Scenario(std::move(scenario)), m_Label(std::move(label)), m_Options(std::move(options)) {}

// Steps are counted from 1 in messages. Index 2 of a scenario labelled walk.json reads: walk.json:
// step 3 {"wait":2}.
std::string ScenarioRunner::Describe(std::size_t index, const Json& step) const {
    return m_Label + ": step " + std::to_string(index + 1) + " " + step.dump();
}

// A reader is built for each use from the engine and settings the session gives at that moment, so
// no step holds on to one across a quit or relaunch. Needs m_Session to be set.
StateReader ScenarioRunner::Reader() {
    StateReader reader(m_Session->GetEngine(), m_Session->Settings());
    if (GameScenarioHooks().addRoots) {
        GameScenarioHooks().addRoots(reader);
    }
    return reader;
}

// Lets game time pass for the steps that take seconds. Such a step means frames while the app is
// in front and a jump of the clock while it is paused.
void ScenarioRunner::Frames(double seconds) {
    if (m_Session->IsPaused()) {
        // The app is in the background: no frames, but the world's clock goes on.
        if (SimulatedWallClock* clock = m_Session->SimulatedClock()) {
            clock->Jump(seconds);
        }
        return;
    }
    // Rounded to the nearest whole frame: 0.99 s at 1/60 s is 59.4 and runs 59 frames. Less than
    // half a frame runs none.
    const long frames = std::lround(seconds / m_FrameTime);
    for (long i = 0; i < frames; ++i) {
        m_Session->Frame(m_FrameTime);
    }
}

// Stops at the first entry that does not hold and describes only that one in failure. An empty
// object holds, as there is nothing to compare.
bool ScenarioRunner::Compare(const Json& expectations, int mode, std::string& failure) {
    if (!expectations.is_object()) {
        failure = "expectations must be an object of path: value";
        return false;
    }
    StateReader reader = Reader();
    for (const auto& [path, expected] : expectations.items()) {
        std::string error;
        // A path that cannot be read counts as an unmet expectation. wait_until builds on this: it
        // can wait for an object whose path does not read yet.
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

// The step kinds: each one's key, the options it takes, what its value must be (checked with the whole
// scenario before the game starts) and what it does. A kind is added here and nowhere else.
struct ScenarioRunner::StepKind {
    // The name is both the key in the step and the key under which run finds its value. Names and
    // options are views, so they must point to text that outlives the table, as string literals
    // do.
    std::string_view name;
    // These only say which options may stand beside the kind. Their values are checked by option
    // name in CheckStep, as check sees nothing but the kind's own value, so a new option needs its
    // range check there.
    std::vector<std::string_view> options;
    // What is wrong with the kind's value; empty when nothing.
    std::string (*check)(const Json& value);
    // Runs a checked step; false with the failure set when it did not pass.
    bool (*run)(ScenarioRunner& runner, const Json& step, std::ostream& out, std::string& failure);
};

const std::vector<ScenarioRunner::StepKind>& ScenarioRunner::StepKinds() {
    // Built once and then constant, so the pointers FindStepKind gives out stay valid. The lambdas
    // capture nothing, which lets them convert to the plain function pointers of StepKind. Being
    // written inside a member function, they may use the runner's private members.
    static const std::vector<StepKind> kinds = {
        {"joystick",
         {"seconds"},
         [](const Json& value) -> std::string {
             if (!value.is_array() || value.size() != 2 || !NumberIn(value[0], -1.0, 1.0) ||
                 !NumberIn(value[1], -1.0, 1.0)) {
                 return "joystick takes [x, y], each from -1 to 1";
             }
             return {};
         },
         [](ScenarioRunner& r, const Json& step, std::ostream&, std::string&) {
             const Json& j = step["joystick"];
             glm::vec2 v(j[0].get<float>(), j[1].get<float>());
             // Each axis may reach 1 by itself, but the stick moves in a circle: [1, 1] has length
             // 1.41 and becomes about [0.71, 0.71]. Shorter vectors such as [0.3, 0.4] keep their
             // length, so half speed stays possible.
             if (glm::length(v) > 1.0f) {
                 v = glm::normalize(v);
             }
             r.m_Session->Input().joystick = v;
             // Without "seconds" no frame runs and only the input is set. The step does not centre
             // the joystick afterwards, so a scenario that wants the leader to stop says so with
             // [0, 0].
             r.Frames(OptionOr(step, "seconds", 0.0));
             return true;
         }},
        {"walk_to",
         {"within", "timeout"},
         [](const Json& value) -> std::string {
             return value.is_string() && !value.get<std::string>().empty() ? ""
                                                                           : "walk_to takes an object path";
         },
         [](ScenarioRunner& r, const Json& step, std::ostream&, std::string& failure) {
             const std::string path = step["walk_to"].get<std::string>();
             const double within = OptionOr(step, "within", 1.0);
             const double timeout = OptionOr(step, "timeout", 60.0);
             Engine& engine = r.m_Session->GetEngine();
             if (!GameScenarioHooks().leader) {
                 failure = "the game has no leader to steer";
                 return false;
             }
             const long maxFrames = std::lround(timeout / r.m_FrameTime);
             for (long f = 0; f <= maxFrames; ++f) {
                 // Target and leader are looked up again for each frame, because either can
                 // disappear or be replaced while the game runs. A pointer kept from the frame
                 // before could be dangling.
                 GameObject* target = engine.GetScene().Find(path);
                 GameObject* leader = GameScenarioHooks().leader(engine);
                 if (target == nullptr) {
                     failure = "no object " + path;
                     return false;
                 }
                 if (leader == nullptr) {
                     failure = "the army has no leader";
                     return false;
                 }
                 // Only the ground plane counts: x and z are used and the height is left out, so a
                 // target on a ledge above the leader can be reached.
                 const glm::vec3 d = target->GetTransform().Position() - leader->GetTransform().Position();
                 const glm::vec2 flat(d.x, d.z);
                 if (glm::length(flat) <= within) {
                     r.m_Session->Input().joystick = glm::vec2(0.0f);
                     return true;
                 }
                 // The joystick steers relative to the camera's yaw.
                 const float worldYaw = std::atan2(flat.x, flat.y);
                 const float cameraYaw = GameScenarioHooks().cameraYaw
                                             ? glm::radians(GameScenarioHooks().cameraYaw(engine))
                                             : 0.0f;
                 // Both angles are in radians here, with 0 along +z and growing towards +x. A
                 // target straight along +x has worldYaw of 90 degrees; with the camera also at 90
                 // degrees the difference is 0 and the joystick becomes (0, 1), straight ahead.
                 const float a = worldYaw - cameraYaw;
                 r.m_Session->Input().joystick = glm::vec2(std::sin(a), std::cos(a));
                 r.m_Session->Frame(r.m_FrameTime);
             }
             // The stick is centred on a timeout just as on arrival, so the leader is not left
             // walking.
             r.m_Session->Input().joystick = glm::vec2(0.0f);
             failure = "the leader did not come within " + FloatText(static_cast<float>(within)) + " of " +
                       path + " in " + FloatText(static_cast<float>(timeout)) + " s";
             return false;
         }},
        {"press",
         {},
         [](const Json& value) -> std::string {
             return value.is_string() && !value.get<std::string>().empty() ? ""
                                                                           : "press takes an object path";
         },
         [](ScenarioRunner& r, const Json& step, std::ostream&, std::string& failure) {
             // The tests go from the general to the particular, so the message names the first
             // reason: no such object, hidden, or not a button. The step itself runs no frame; a
             // following wait or wait_until gives the game time to react.
             GameObject* object = r.m_Session->GetEngine().GetScene().Find(step["press"].get<std::string>());
             if (object == nullptr) {
                 failure = "no object " + step["press"].get<std::string>();
             } else if (!object->ActiveInHierarchy()) {
                 failure = "the button " + object->Path() + " is not shown";
             } else if (!GameScenarioHooks().press ||
                        !GameScenarioHooks().press(r.m_Session->GetEngine(), *object)) {
                 failure = object->Path() + " is not a button";
             }
             // RunStep hands in an empty string, so a failure that is still empty means the press
             // went through.
             return failure.empty();
         }},
        {"wait",
         {},
         [](const Json& value) -> std::string {
             return NumberIn(value, 0.0, MAX_SECONDS) ? "" : "wait takes game seconds " + SecondsRange();
         },
         [](ScenarioRunner& r, const Json& step, std::ostream&, std::string&) {
             r.Frames(step["wait"].get<double>());
             return true;
         }},
        {"wait_until",
         {"timeout"},
         [](const Json& value) { return ExpectationsFault("wait_until", value); },
         [](ScenarioRunner& r, const Json& step, std::ostream&, std::string& failure) {
             const double timeout = OptionOr(step, "timeout", 60.0);
             const long maxFrames = std::lround(timeout / r.m_FrameTime);
             std::string unmet;
             // Checks before the first frame and after each one. With the default 60 s at 1/60 s
             // that is 3601 checks around 3600 frames, and a timeout of 0 is one check with no
             // frame at all.
             for (long f = 0; f <= maxFrames; ++f) {
                 // Each failed check overwrites unmet, so the timeout message tells what was still
                 // wrong at the end, not at the start.
                 if (r.Compare(step["wait_until"], EXACT, unmet)) {
                     return true;
                 }
                 if (f < maxFrames) {
                     r.m_Session->Frame(r.m_FrameTime);
                 }
             }
             failure = "timed out after " + FloatText(static_cast<float>(timeout)) + " s: " + unmet;
             return false;
         }},
        {"clock",
         {},
         [](const Json& value) -> std::string {
             if (!NumberIn(value, -MAX_CLOCK_JUMP, MAX_CLOCK_JUMP)) {
                 return "clock takes seconds to jump (negative: back), at most " +
                        std::to_string(static_cast<long long>(MAX_CLOCK_JUMP)) + " either way";
             }
             return {};
         },
         [](ScenarioRunner& r, const Json& step, std::ostream&, std::string&) {
             // Only the wall clock moves. No frame runs in this step, so the game first sees the
             // new time in a later one.
             r.m_Session->SimulatedClock()->Jump(step["clock"].get<double>());
             return true;
         }},
        {"app",
         {"seconds"},
         [](const Json& value) -> std::string {
             const std::string what = value.is_string() ? value.get<std::string>() : "";
             if (what != "pause" && what != "resume" && what != "quit" && what != "relaunch") {
                 return "app takes \"pause\", \"resume\", \"quit\" or \"relaunch\"";
             }
             return {};
         },
         [](ScenarioRunner& r, const Json& step, std::ostream&, std::string&) {
             const std::string what = step["app"].get<std::string>();
             if (what == "pause" || what == "resume") {
                 r.m_Session->Pause(what == "pause");
             } else if (what == "quit") {
                 r.m_Session->Quit();
                 r.m_Quit = true;
             } else {
                 // "seconds" is how long the app stays closed, and CheckStep allows it for this
                 // value only.
                 r.m_Session->Relaunch(step.value("seconds", 0.0));
             }
             return true;
         }},
        {"dump",
         {"to"},
         [](const Json& value) -> std::string {
             if (!value.is_array() ||
                 !std::all_of(value.begin(), value.end(), [](const Json& p) { return p.is_string(); })) {
                 return "dump takes an array of state paths";
             }
             return {};
         },
         [](ScenarioRunner& r, const Json& step, std::ostream& out, std::string& failure) {
             StateReader reader = r.Reader();
             Json result = Json::object();
             // All values are gathered before anything is written. A path that does not read fails
             // the step with nothing printed and an existing "to" file left as it was.
             for (const Json& p : step["dump"]) {
                 std::string error;
                 auto value = reader.Read(p.get<std::string>(), error);
                 if (!value) {
                     failure = p.get<std::string>() + ": " + error;
                     return false;
                 }
                 result[p.get<std::string>()] = value->json;
             }
             const std::string text = result.dump(2) + "\n";
             if (!step.contains("to")) {
                 out << text;
                 return true;
             }
             // A relative path is taken from the working directory, not from the scenario's folder
             // as with from_replay. Binary mode keeps line ends the same on each platform.
             std::ofstream file(step["to"].get<std::string>(), std::ios::binary | std::ios::trunc);
             file << text;
             if (!file) {
                 failure = "cannot write " + step["to"].get<std::string>();
                 return false;
             }
             return true;
         }},
        {"expect",
         {},
         [](const Json& value) { return ExpectationsFault("expect", value); },
         [](ScenarioRunner& r, const Json& step, std::ostream&, std::string& failure) {
             return r.Compare(step["expect"], EXACT, failure);
         }},
        {"expect_at_least",
         {},
         [](const Json& value) { return ExpectationsFault("expect_at_least", value); },
         [](ScenarioRunner& r, const Json& step, std::ostream&, std::string& failure) {
             return r.Compare(step["expect_at_least"], AT_LEAST, failure);
         }},
        {"expect_at_most",
         {},
         [](const Json& value) { return ExpectationsFault("expect_at_most", value); },
         [](ScenarioRunner& r, const Json& step, std::ostream&, std::string& failure) {
             return r.Compare(step["expect_at_most"], AT_MOST, failure);
         }},
        {"frames",
         {},
         [](const Json& value) -> std::string {
             // Only a whole number without a sign passes: 5.0 and -1 are refused by their JSON
             // type before the limit is looked at.
             if (!value.is_number_unsigned() || value.get<std::uint64_t>() > MAX_FRAMES) {
                 return "frames takes a count from 0 to " + std::to_string(MAX_FRAMES);
             }
             return {};
         },
         [](ScenarioRunner& r, const Json& step, std::ostream&, std::string&) {
             for (std::uint64_t f = 0; f < step["frames"].get<std::uint64_t>(); ++f) {
                 r.m_Session->Frame(r.m_FrameTime);
             }
             return true;
         }},
    };
    return kinds;
}

// Null means the key names no kind. That is the normal case for option keys, which both callers
// pass in as well.
const ScenarioRunner::StepKind* ScenarioRunner::FindStepKind(std::string_view key) {
    for (const StepKind& kind : StepKinds()) {
        if (kind.name == key) {
            return &kind;
        }
    }
    return nullptr;
}

// Goes from the step's shape to its keys, then to the options' values and last to the kind's own
// value. The later tests lean on the earlier ones, so the order matters.
std::string ScenarioRunner::CheckStep(std::size_t index, const Json& step) const {
    auto problem = [&](const std::string& message) { return Describe(index, step) + ": " + message; };
    if (!step.is_object()) {
        return problem("a step is an object");
    }
    // Every option any kind takes, in name order: the order their faults are told in.
    std::set<std::string_view> options;
    // A key that some kind takes is let through at first and judged against the step's own kind
    // below. This way {"wait": 1, "timeout": 5} is told that wait does not take "timeout", instead
    // of that the key is unknown.
    for (const StepKind& kind : StepKinds()) {
        options.insert(kind.options.begin(), kind.options.end());
    }
    int kinds = 0;
    const StepKind* kind = nullptr;
    for (const auto& [key, value] : step.items()) {
        if (const StepKind* named = FindStepKind(key)) {
            ++kinds;
            kind = named;
        } else if (options.count(key) == 0) {
            return problem("unknown key \"" + key + "\"");
        }
    }
    // Also guards the code below, which uses kind without a null test: with no kind named it is
    // still null here.
    if (kinds != 1) {
        return problem("a step has exactly one kind");
    }
    // Each option belongs to the kinds that read it; anywhere else it would be silently ignored.
    for (std::string_view option : options) {
        if (step.contains(option) &&
            std::find(kind->options.begin(), kind->options.end(), option) == kind->options.end()) {
            return problem(std::string(kind->name) + " does not take \"" + std::string(option) + "\"");
        }
    }
    const std::string seconds = SecondsRange();
    // For app the option is real time with the app closed and may be as long as a clock jump. For
    // the other kinds it is game time that has to be played frame by frame, hence the much lower
    // limit there.
    if (kind->name == std::string_view("app") && step.contains("seconds")) {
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
    if (std::string fault = kind->check(step[kind->name]); !fault.empty()) {
        return problem(fault);
    }
    return {};
}

// Returns the first problem found. Besides checking, it stores seed, clock, publisher and frame
// time in the members as it goes, so it has to run before the session is created.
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
        // Negative numbers and numbers with a fraction have another JSON type and are refused.
        // Without a seed, the one in the options given to the constructor stays.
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
    // A fixed start instead of the computer's time, so that a scenario without "clock" begins at
    // the same moment on each run. It replaces whatever start the constructor was given.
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
            // Unsigned values are compared as unsigned first. Read as a signed 64-bit number,
            // 18446744073709551615 would turn into -1 and seem to fit.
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

// The first failure ends the run: the steps after it are not tried, as they would start from a
// state the scenario did not mean.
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

// Plays the recording up to "at" and then leaves the session to the scenario's steps, which run
// with m_FrameTime and not with the recorded frame lengths.
bool ScenarioRunner::StartFromReplay(std::ostream& out, std::ostream& err) {
    std::filesystem::path file = m_Scenario["from_replay"].get<std::string>();
    // The label doubles as the scenario's path: with the label tests/walk.json, a recording named
    // a.rec is looked for as tests/a.rec. A label without a folder leaves the path relative to the
    // working directory.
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
    // Stops at the first point where the replayed time reaches "at", which can lie slightly after
    // it, or at the end of the recording. The message at the end therefore prints the time reached
    // and not the one asked for.
    while (replay->Seconds() < at && replay->Next(*m_Session, nullptr) != SessionReplay::Step::End) {
    }
    // Comes before the test of the length: once the replay has drifted from the recording, its
    // state is not the recorded one and no step should be run on it.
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

// The order counts: the settings are written after the store is required and before Boot, so the
// game already finds them when it starts up.
void ScenarioRunner::StartFresh() {
    m_Session = std::make_unique<GameSession>(m_Options);
    m_Session->RequireStore();
    if (m_Scenario.contains("settings")) {
        for (const auto& [key, value] : m_Scenario["settings"].items()) {
            if (value.is_string()) {
                m_Session->Settings().SetString(key, value.get<std::string>());
            } else {
                // Check has refused numbers outside the 32-bit range, so the cast loses nothing.
                m_Session->Settings().SetInt(key, static_cast<int>(value.get<std::int64_t>()));
            }
        }
    }
    m_Session->Boot();
}

// Prints the failure together with the step's number and text, and returns false so that Run
// stops.
bool ScenarioRunner::RunStep(std::size_t index, const Json& step, std::ostream& out, std::ostream& err) {
    std::string failure;
    // After a quit only app steps go on, since relaunch is the way back to a running game.
    // Anything else fails here, before it touches the engine.
    if (!m_Session->IsRunning() && !step.contains("app")) {
        failure = "the game is not running (quit earlier)";
    } else {
        // The whole scenario was checked before the game started: each step has exactly one known kind.
        const StepKind* kind = nullptr;
        // The step's keys can come in any order with options among them, so the first key that
        // names a kind decides. CheckStep has made sure there is just one.
        for (const auto& [key, value] : step.items()) {
            kind = kind != nullptr ? kind : FindStepKind(key);
        }
        if (kind != nullptr && kind->run(*this, step, out, failure)) {
            return true;
        }
        if (kind == nullptr) {
            failure = "unknown step";
        }
    }
    err << Describe(index, step) << ": " << failure << "\n";
    return false;
}

} // namespace tw
