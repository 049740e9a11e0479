#include "app/WindowedGame.h"
#include "app/session/GameSession.h"
#include "app/session/ScenarioRunner.h"
#include "platform/core/Content.h"
#include "platform/log/Log.h"
#include "platform/storage/DataDirLock.h"
#include "platform/storage/SettingsStore.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

namespace {

struct Flags {
    bool headless = false;
    std::string scenario;
    long frames = 600;
    std::string dataDir;
    std::string contentDir = TW_DEFAULT_CONTENT_DIR;
    std::uint64_t seed = 0;
    std::string logLevel = "info";
    bool dev = false;
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    long screenshotAfterFrames = 0;
    std::string screenshot;
    bool showFps = false;
    std::string publisher = "ready";
};

spdlog::level::level_enum LevelFromName(const std::string& name) {
    const auto level = spdlog::level::from_str(name);
    return level;
}

// A scenario must never touch the player's own save: it gets a scratch directory unless told otherwise.
std::filesystem::path ScratchDataDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto dir = base / ("tarnwick-run-" + std::to_string(rd()));
        if (std::filesystem::create_directory(dir)) {
            return dir;
        }
    }
}

int RunHeadless(const Flags& flags, const std::filesystem::path& dataDir) {
    tw::SessionOptions options;
    options.contentDir = flags.contentDir;
    options.dataDir = dataDir;
    options.seed = flags.seed;
    options.dev = flags.dev;
    if (flags.publisher == "never") {
        options.publisher = tw::SessionOptions::PublisherReadiness::Never;
    } else if (flags.publisher == "missing") {
        options.publisher = tw::SessionOptions::PublisherReadiness::Missing;
    } else if (flags.publisher != "ready") {
        options.publisher = tw::SessionOptions::PublisherReadiness::Later;
        options.publisherReadySeconds = std::stod(flags.publisher);
    }
    if (!flags.scenario.empty()) {
        const tw::Json scenario = tw::ContentLibrary::ParseFile(flags.scenario, flags.scenario);
        tw::ScenarioRunner runner(scenario, flags.scenario, options);
        return runner.Run(std::cout, std::cerr);
    }
    options.clockStart = tw::UtcTime::FromCivil(2026, 1, 1, 9, 0, 0);
    tw::GameSession session(options);
    session.Boot();
    for (long i = 0; i < flags.frames; ++i) {
        session.Frame(1.0f / 60.0f);
    }
    session.Quit();
    std::cout << "ran " << flags.frames << " frames headless\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Flags flags;
    CLI::App app{"Tarnwick: lead your army, farm at home, hold the gate."};
    app.add_flag("--headless", flags.headless, "Run without a window");
    app.add_option("--scenario", flags.scenario, "Run a scenario file headless (see docs/scenarios.md)")
        ->check(CLI::ExistingFile);
    app.add_option("--frames", flags.frames, "Frames to run headless without a scenario")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--data-dir", flags.dataDir, "Where the stored settings, log and analytics live");
    app.add_option("--content-dir", flags.contentDir, "The scene data")->check(CLI::ExistingDirectory);
    app.add_option("--seed", flags.seed, "The random seed");
    app.add_option("--log-level", flags.logLevel, "trace, debug, info, warn, error or off");
    app.add_flag("--dev", flags.dev, "Developer keys (A adds a character, D damages the last one)");
    app.add_option("--width", flags.width, "Window width")->check(CLI::Range(180, 8192));
    app.add_option("--height", flags.height, "Window height")->check(CLI::Range(320, 8192));
    app.add_flag("--fullscreen", flags.fullscreen, "Start in full screen (Alt+Enter toggles)");
    app.add_option("--screenshot-after-frames", flags.screenshotAfterFrames,
                   "Write a screenshot after N frames and exit");
    app.add_option("--screenshot", flags.screenshot, "The PNG file for --screenshot-after-frames");
    app.add_flag("--show-fps", flags.showFps, "Show frames per second and the CPU frame time (F3 toggles)");
    app.add_option("--publisher", flags.publisher,
                   "Headless: the publisher analytics SDK is ready, never, missing, or ready after SECONDS");
    CLI11_PARSE(app, argc, argv);
    if (!flags.scenario.empty()) {
        flags.headless = true;
    }

    try {
        std::filesystem::path dataDir;
        if (!flags.dataDir.empty()) {
            dataDir = flags.dataDir;
        } else if (!flags.scenario.empty()) {
            dataDir = ScratchDataDir();
        } else {
            dataDir = tw::SettingsStore::DefaultDataDir();
        }
        std::filesystem::create_directories(dataDir);
        // Before the log or the store is touched: a second copy must change nothing of the first one's.
        const tw::DataDirLock lock(dataDir);
        tw::InitLog(dataDir / "tarnwick.log", LevelFromName(flags.logLevel));
        if (flags.headless) {
            return RunHeadless(flags, dataDir);
        }
        tw::SessionOptions options;
        options.contentDir = flags.contentDir;
        options.dataDir = dataDir;
        options.seed = flags.seed;
        options.dev = flags.dev;
        tw::WindowOptions window;
        window.width = flags.width;
        window.height = flags.height;
        window.fullscreen = flags.fullscreen;
        window.screenshotAfterFrames = flags.screenshotAfterFrames;
        window.screenshotFile = flags.screenshot;
        window.showFps = flags.showFps;
        return tw::RunWindowed(options, window);
    } catch (const tw::SceneDataError& e) {
        std::cerr << "tarnwick: bad scene data: " << e.what() << "\n";
    } catch (const tw::DataDirInUse& e) {
        std::cerr << "tarnwick: " << e.what() << "\n";
    } catch (const tw::StorageError& e) {
        std::cerr << "tarnwick: stored settings: " << e.what() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "tarnwick: " << e.what() << "\n";
    }
    return EXIT_FAILURE;
}
