/*
 * Turns the command line into one run of the game and returns its exit status. Flag texts are
 * checked while they are parsed, then rules between flags are applied, and only then is a data
 * folder chosen, locked and given a log. From there a run goes either to the headless branch,
 * which picks a replay, an autoplay, a scenario or a plain count of frames, or to the window. Both
 * branches start from the same session options. Failures thrown after parsing end up in one chain
 * of handlers that prints a line and returns a failure status.
 */
#include "app/FlagChecks.h"
#include "app/OutputFiles.h"
#include "app/RecordTrace.h"
#include "app/ScriptedInput.h"
#include "app/WindowedGame.h"
#include "app/autoplay/AutoplayDriver.h"
#include "app/session/GameSession.h"
#include "app/session/ScenarioRunner.h"
#include "app/session/SessionReplay.h"
#include "platform/core/Content.h"
#include "platform/log/Log.h"
#include "platform/storage/DataDirLock.h"
#include "platform/storage/SettingsStore.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <utility>

namespace {

// Holds the parsed flags with their defaults. The parser writes into these fields by reference, so
// the object has to outlive the parse. Empty strings and zero counts mean that a flag was not
// given.
struct Flags {
    bool headless = false;
    std::string scenario;
    long frames = 600;
    std::string dataDir;
    std::string contentDir = TW_DEFAULT_CONTENT_DIR;
    std::uint64_t seed = 0;
    spdlog::level::level_enum logLevel = spdlog::level::info;
    bool dev = false;
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    long screenshotAfterFrames = 0;
    std::string screenshot;
    bool showFps = false;
    bool noCulling = false;
    // Kept as text because it is either a word or a number of seconds; RunHeadless turns it into a
    // readiness.
    std::string publisher = "ready";
    std::uint64_t autoplaySeconds = 0; // 0: no autoplay
    std::string policy = "greedy";
    std::string economyOut;
    std::string recordTrace;
    std::string replay;
    std::string inputScript;
};

// Headless runs stop on their own: about 46 hours of game time at most.
constexpr std::uint64_t MAX_FRAMES = 10'000'000;

// A whole number flag, checked before the game starts: the message says what the flag accepts.
template <class T>
CLI::Option* AddWholeNumber(CLI::App& app, const char* name, T& value, std::uint64_t min, std::uint64_t max,
                            const char* help) {
    // The text goes through a callback instead of straight into T, so the range and the wording of
    // the error stay under this helper's control. The lambda keeps a reference to value, which
    // must live until parsing is done.
    return app
        .add_option_function<std::string>(
            name,
            [&value, min, max](const std::string& text) {
                // CLI11 runs the check below before this callback, so the optional holds a value
                // by the time it is dereferenced.
                value = static_cast<T>(*tw::ReadWholeNumber(text, min, max));
            },
            help)
        ->check(CLI::Validator(
            [min, max](const std::string& text) {
                // For a CLI11 validator an empty string means the text is accepted; anything else
                // is the error shown to the user.
                return tw::ReadWholeNumber(text, min, max)
                           ? std::string()
                           : "expected " + tw::DescribeWholeNumber(min, max) + ", got \"" + text + "\"";
            },
            "N"));
}

// A folder or file flag that must name something.
CLI::Validator Named(const char* what, bool (*exists)(const std::filesystem::path&)) {
    return CLI::Validator(
        [what, exists](const std::string& text) {
            // Tested before the predicate, because IsDirectoryOrAbsent would accept an empty name
            // as a path where nothing exists.
            if (text.empty()) {
                return std::string("expected ") + what + ", got an empty name";
            }
            if (exists(text)) {
                return std::string();
            }
            // The error_code overload keeps a failed lookup from throwing inside the validator;
            // such a path is reported as not found. A file given where a folder is wanted gets the
            // other ending, since something does exist there.
            std::error_code ec;
            return std::string("expected ") + what + ", got \"" + text + "\"" +
                   (std::filesystem::exists(text, ec) ? " (something else is there)" : " (not found)");
        },
        what);
}

// A file flag the program writes: its folder must be there and the file writable ("a CSV", "a PNG").
CLI::Validator OutputFile(const char* what) {
    return CLI::Validator(
        [what](const std::string& text) {
            // A problem is a text to show, and no problem becomes the empty string that accepts
            // the flag.
            const auto problem = tw::OutputFileProblem(text);
            return problem ? std::string("cannot write ") + what + " there: " + *problem : std::string();
        },
        "FILE");
}

// A lookup that fails counts as "not a directory" instead of throwing, so the user gets the flag's
// own message.
bool IsDirectory(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_directory(p, ec);
}
bool IsFile(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}
// Absent is accepted because main creates the data folder, parents included, before using it. An
// existing regular file is refused.
bool IsDirectoryOrAbsent(const std::filesystem::path& p) {
    std::error_code ec;
    return !std::filesystem::exists(p, ec) || std::filesystem::is_directory(p, ec);
}

// Seconds until the publisher SDK is ready: a plain number from 0 to a day.
std::optional<double> PublisherSeconds(const std::string& text) {
    double seconds = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The whole text must be consumed: "12s" parses as 12 but stops at the "s", so it is refused.
    // Writing the lower bound as a negated >= also refuses NaN, which from_chars can read and
    // which would pass a plain "< 0" test. Infinity fails the upper bound.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !(seconds >= 0.0) ||
        seconds > 86400.0) {
        return std::nullopt;
    }
    return seconds;
}

// A headless run (a scenario or a count of frames) keeps its own simulated wall clock, so it must never
// touch the player's own save: it gets a scratch directory unless told otherwise.
std::filesystem::path ScratchDataDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto dir = base / ("tarnwick-run-" + std::to_string(rd()));
        // create_directory returns true only when this call made the folder, so a name already
        // taken by another run leads to a new number instead of a shared folder. Other failures
        // throw and are reported by main.
        if (std::filesystem::create_directory(dir)) {
            return dir;
        }
    }
}

// What every run takes from the flags: the content, the data folder, the seed, the developer keys, culling.
tw::SessionOptions SessionFromFlags(const Flags& flags, const std::filesystem::path& dataDir) {
    // The clock start stays empty here, which makes a session use the machine's clock; a caller
    // that wants simulated time sets it afterwards.
    tw::SessionOptions options;
    options.contentDir = flags.contentDir;
    options.dataDir = dataDir;
    options.seed = flags.seed;
    options.dev = flags.dev;
    options.viewCulling = !flags.noCulling;
    return options;
}

// Runs without a window and returns the exit status. Replay, autoplay and scenario exclude one
// another on the command line, so the order of the tests below matters only for the count of
// frames, which is the fallback when none of them was given.
int RunHeadless(const Flags& flags, const std::filesystem::path& dataDir) {
    tw::SessionOptions options = SessionFromFlags(flags, dataDir);
    if (flags.publisher == "never") {
        options.publisher = tw::SessionOptions::PublisherReadiness::Never;
    } else if (flags.publisher == "missing") {
        options.publisher = tw::SessionOptions::PublisherReadiness::Missing;
    } else if (flags.publisher != "ready") {
        // Whatever is left has passed the flag's check, so it must be a number of seconds and the
        // dereference below has a value. With "0" the session's wait starts at 0.0 and drops below
        // zero in the first frame, so the SDK is initialised just before the engine runs that
        // frame.
        options.publisher = tw::SessionOptions::PublisherReadiness::Later;
        options.publisherReadySeconds = *PublisherSeconds(flags.publisher);
    }
    if (!flags.replay.empty()) {
        return tw::RunReplayHeadless(flags.replay, options, std::cout, std::cerr);
    }
    if (flags.autoplaySeconds > 0) {
        tw::autoplay::AutoplayOptions autoplay;
        autoplay.session = options;
        autoplay.seconds = static_cast<double>(flags.autoplaySeconds);
        autoplay.policy = flags.policy;
        autoplay.economyOut = flags.economyOut;
        // Declared before the driver because the afterFrame hook refers to it: locals are
        // destroyed in reverse order, so the trace outlives the driver that calls it.
        std::optional<tw::RecordTrace> trace;
        if (!flags.recordTrace.empty()) {
            // Takes the frame time while the autoplay options are still intact; they are moved
            // into the driver below.
            trace.emplace(flags.recordTrace, static_cast<double>(autoplay.frameTime));
            autoplay.afterFrame = [&trace] { trace->AfterFrame(); };
        }
        tw::autoplay::AutoplayDriver driver(std::move(autoplay));
        return driver.Run(std::cout, std::cerr);
    }
    if (!flags.scenario.empty()) {
        tw::Json scenario;
        // Only the parsing is guarded here, so the message can name the scenario file as the
        // culprit. What the runner throws later goes on to the handlers in main.
        try {
            scenario = tw::ContentLibrary::ParseFile(flags.scenario, flags.scenario);
        } catch (const tw::SceneDataError& e) {
            std::cerr << "tarnwick: bad scenario file: " << e.what() << "\n";
            return EXIT_FAILURE;
        }
        tw::ScenarioRunner runner(std::move(scenario), flags.scenario, options);
        return runner.Run(std::cout, std::cerr);
    }
    // A fixed start gives the session a simulated clock, so the run does not depend on the date of
    // the machine.
    options.clockStart = tw::UtcTime::FromCivil(2026, 1, 1, 9, 0, 0);
    tw::GameSession session(options);
    session.Boot();
    // Each pass is a sixtieth of a second, so the default 600 frames make ten seconds of game
    // time. Zero frames is allowed and just boots and quits.
    for (long i = 0; i < flags.frames; ++i) {
        session.Frame(1.0f / 60.0f);
    }
    // Quit sends the engine its quit callbacks before tearing it down; the session's destructor
    // alone would stop the engine without them.
    session.Quit();
    std::cout << "ran " << flags.frames << " frames headless\n";
    return 0;
}

} // namespace

// Declares the flags, parses them, settles the data folder and starts the run. Returns 2 for a bad
// command line, EXIT_FAILURE for an exception during the run, and otherwise what the run itself
// returns.
int main(int argc, char** argv) {
    Flags flags;
    CLI::App app{"Tarnwick: lead your army, farm at home, hold the gate."};
    app.add_flag("--headless", flags.headless, "Run without a window");
    // The pointer is kept so that later flags can exclude this one; autoplay and replay both do.
    CLI::Option* scenario =
        app.add_option("--scenario", flags.scenario, "Run a scenario file headless (see docs/scenarios.md)")
            ->check(Named("a scenario file", IsFile));
    CLI::Option* autoplay =
        app.add_option_function<std::string>(
               "--autoplay",
               [&flags](const std::string& text) { flags.autoplaySeconds = *tw::ReadDuration(text); },
               "Play headless for this much game time with a bot (120, 90s, 30m, 2h; see docs/balance.md)")
            ->check(CLI::Validator(
                [](const std::string& text) {
                    return tw::ReadDuration(text)
                               ? std::string()
                               : "expected " + tw::DescribeDuration() + ", got \"" + text + "\"";
                },
                "DURATION"))
            ->excludes(scenario);
    std::string policyHelp = "The autoplayer's policy:";
    // Each policy adds " name (summary);" and the last semicolon then becomes a full stop. If the
    // list were empty, the colon of the heading would be replaced instead, so back() always has a
    // character to change.
    for (const tw::autoplay::PolicyEntry& entry : tw::autoplay::Policies()) {
        policyHelp += std::string(" ") + entry.name + " (" + entry.summary + ");";
    }
    policyHelp.back() = '.';
    app.add_option("--policy", flags.policy, policyHelp)
        ->check(CLI::Validator(
            [](const std::string& text) {
                // Makes a policy just to learn whether the name is known and drops it; the run
                // gets the name itself.
                return tw::autoplay::MakePolicy(text)
                           ? std::string()
                           : "expected one of " + tw::autoplay::PolicyNames() + ", got \"" + text + "\"";
            },
            "NAME"))
        ->needs(autoplay);
    app.add_option("--economy-out", flags.economyOut, "The autoplayer's CSV of the economy, one row a second")
        ->check(OutputFile("a CSV"))
        ->needs(autoplay);
    app.add_option(
           "--record-trace", flags.recordTrace,
           "Plays the autoplay at the wall clock's pace and writes each new save record to FILE, with "
           "the milliseconds since the start (scripts/kill-loop)")
        ->check(OutputFile("a trace"))
        ->needs(autoplay);
    AddWholeNumber(app, "--frames", flags.frames, 0, MAX_FRAMES, "Frames to run headless without a scenario");
    app.add_option("--data-dir", flags.dataDir, "Where the stored settings, log and analytics live")
        ->check(Named("a folder", IsDirectoryOrAbsent));
    app.add_option("--content-dir", flags.contentDir, "The scene data")
        ->check(Named("a folder", IsDirectory));
    AddWholeNumber(app, "--seed", flags.seed, 0, UINT64_MAX, "The random seed");
    app.add_option_function<std::string>(
           "--log-level", [&flags](const std::string& text) { flags.logLevel = *tw::ReadLogLevel(text); },
           std::string(tw::LOG_LEVEL_NAMES) + " (default info)")
        ->check(CLI::Validator(
            [](const std::string& text) {
                return tw::ReadLogLevel(text)
                           ? std::string()
                           : std::string("expected ") + tw::LOG_LEVEL_NAMES + ", got \"" + text + "\"";
            },
            "LEVEL"));
    app.add_flag("--dev", flags.dev, "Developer keys: A refills the army by one, D knocks out the last one");
    AddWholeNumber(app, "--width", flags.width, 180, 8192, "Window width");
    AddWholeNumber(app, "--height", flags.height, 320, 8192, "Window height");
    app.add_flag("--fullscreen", flags.fullscreen, "Start in full screen (Alt+Enter toggles)");
    // Starts at 1 because 0 is the field's default and stands for no screenshot.
    CLI::Option* after = AddWholeNumber(app, "--screenshot-after-frames", flags.screenshotAfterFrames, 1,
                                        MAX_FRAMES, "Write a screenshot after N frames and exit");
    app.add_option("--screenshot", flags.screenshot, "The PNG file for --screenshot-after-frames")
        ->check(OutputFile("a PNG"))
        ->needs(after);
    app.add_flag("--show-fps", flags.showFps, "Show frames per second and the CPU frame time (F3 toggles)");
    app.add_flag("--no-culling", flags.noCulling,
                 "Draw and pose everything, seen or not (to compare pictures and runs with the culled ones)");
    app.add_option("--publisher", flags.publisher,
                   "Headless: the publisher analytics SDK is ready, never, missing, or ready after SECONDS")
        ->check(CLI::Validator(
            [](const std::string& text) {
                return text == "ready" || text == "never" || text == "missing" || PublisherSeconds(text)
                           ? std::string()
                           : "expected ready, never, missing or seconds from 0 to 86400, got \"" + text +
                                 "\"";
            },
            "WHEN"));
    // Declared after the scenario and autoplay flags because it needs their pointers to exclude
    // them.
    CLI::Option* replay =
        app.add_option("--replay", flags.replay,
                       "Play a session's recording back: in the window, or --headless to check it")
            ->check(Named("a recording file", IsFile))
            ->excludes(scenario)
            ->excludes(autoplay);
    app.add_option("--input-script", flags.inputScript,
                   "Drive the window with a script of taps and drags (tests; see src/app/ScriptedInput.h)")
        ->check(Named("a script file", IsFile))
        ->excludes(replay);
    try {
        app.parse(argc, argv);
        // Asks whether the flags were given, not what they hold. The errors thrown in this block
        // are ParseErrors too, so they end in the same message and status as a malformed flag.
        if (replay->count() > 0 && app.get_option("--data-dir")->count() > 0) {
            throw CLI::ValidationError("--replay", "a replay runs on a scratch folder, not --data-dir");
        }
        if (flags.headless && !flags.inputScript.empty()) {
            throw CLI::ValidationError("--input-script", "an input script drives the window, not --headless");
        }
        // Scenario and autoplay are tested by themselves because they switch on headless only
        // after the parse.
        if ((flags.headless || !flags.scenario.empty() || flags.autoplaySeconds > 0) && after->count() > 0) {
            throw CLI::ValidationError("--screenshot-after-frames",
                                       "a screenshot needs the window, not --headless");
        }
    } catch (const CLI::CallForHelp& e) {
        // Help is itself a kind of ParseError in CLI11, so it has to be caught first; otherwise
        // asking for help would be reported as a mistake. exit() prints the help and returns
        // success.
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "tarnwick: " << e.what() << " (see --help)\n";
        return 2;
    }
    // Both run without a window whether or not --headless was given, and the choice of data folder
    // below relies on this being settled.
    if (!flags.scenario.empty() || flags.autoplaySeconds > 0) {
        flags.headless = true;
    }

    try {
        std::filesystem::path dataDir;
        if (!flags.dataDir.empty()) {
            dataDir = flags.dataDir;
        } else if (flags.headless || !flags.replay.empty()) {
            dataDir = ScratchDataDir();
        } else {
            dataDir = tw::SettingsStore::DefaultDataDir();
        }
        // Must come before the lock and the log, which both need the folder. It does nothing when
        // the folder is already there.
        std::filesystem::create_directories(dataDir);
        // Before the log or the store is touched: a second copy must change nothing of the first one's.
        const tw::DataDirLock lock(dataDir);
        tw::InitLog(dataDir / "tarnwick.log", flags.logLevel);
        if (flags.headless) {
            return RunHeadless(flags, dataDir);
        }
        tw::SessionOptions options = SessionFromFlags(flags, dataDir);
        tw::WindowOptions window;
        window.width = flags.width;
        window.height = flags.height;
        window.fullscreen = flags.fullscreen;
        window.screenshotAfterFrames = flags.screenshotAfterFrames;
        window.screenshotFile = flags.screenshot;
        window.showFps = flags.showFps;
        window.replay = flags.replay;
        // Owns the script while the window options carry only a raw pointer to it, so it is
        // declared here, outside the if, to live until RunWindowed returns.
        std::unique_ptr<tw::ScriptedInput> script;
        if (!flags.inputScript.empty()) {
            script = std::make_unique<tw::ScriptedInput>(
                tw::ContentLibrary::ParseFile(flags.inputScript, flags.inputScript), flags.inputScript);
            window.script = script.get();
        }
        return tw::RunWindowed(options, window);
    } catch (const tw::SceneDataError& e) {
        std::cerr << "tarnwick: bad scene data: " << e.what() << "\n";
    } catch (const tw::DataDirInUse& e) {
        std::cerr << "tarnwick: " << e.what() << "\n";
    } catch (const tw::StorageError& e) {
        std::cerr << "tarnwick: stored settings: " << e.what() << "\n";
    } catch (const tw::RecordingError& e) {
        std::cerr << "tarnwick: cannot replay: " << e.what() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "tarnwick: " << e.what() << "\n";
    }
    return EXIT_FAILURE;
}
