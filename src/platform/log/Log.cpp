/*
 * Sends log lines to stderr, an optional file and a capture callback through one spdlog logger
 * kept in a function-local static. A write fetches that logger under the state mutex, building a
 * console-only one first if none exists, and logs after the mutex is released. InitLog builds a
 * new logger, but the capture sink belongs to the state and joins each one built, so a capture
 * survives a new set-up.
 */
#include "platform/log/Log.h"

#include <memory>
#include <mutex>
#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <string>
#include <utility>
#include <vector>

namespace tw {

namespace {

class CaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    void SetCapture(LogCaptureFunction capture) {
        const std::lock_guard lock(mutex_);
        m_Capture = std::move(capture);
    }

    bool HasCapture() {
        const std::lock_guard lock(mutex_);
        return static_cast<bool>(m_Capture);
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (m_Capture) {
            // Runs with the sink's non-recursive mutex held, so a callback that logged would lock
            // it a second time. The view points into the message being logged and is valid only
            // during the call.
            m_Capture(msg.level, std::string_view(msg.payload.data(), msg.payload.size()));
        }
    }

    void flush_() override {}

private:
    LogCaptureFunction m_Capture;
};

struct LogState {
    std::mutex mutex;
    std::shared_ptr<spdlog::logger> logger;
    std::shared_ptr<CaptureSink> capture = std::make_shared<CaptureSink>();
    spdlog::level::level_enum level = spdlog::level::info;
};

LogState& State() {
    static LogState state;
    return state;
}

constexpr const char* LOGGER_NAME = "tarnwick";
constexpr const char* PATTERN = "[%Y-%m-%d %H:%M:%S.%e] [%l] %v";

// The logger itself lets everything through to the capture sink while one is set.
void ApplyLevel(LogState& state) {
    // With level warn and a capture set, a debug line passes the logger and reaches the capture,
    // while the console's own warn level still drops it.
    state.logger->set_level(state.capture->HasCapture() ? spdlog::level::trace : state.level);
}

// The caller holds state.mutex.
void Build(LogState& state, const std::filesystem::path& logFile, spdlog::level::level_enum level) {
    std::vector<spdlog::sink_ptr> sinks;
    auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    console->set_level(level);
    sinks.push_back(console);

    std::string fileError;
    if (!logFile.empty()) {
        try {
            auto file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(logFile.string(), false);
            file->set_level(level);
            sinks.push_back(file);
        } catch (const spdlog::spdlog_ex& error) {
            // Kept until the logger exists, then reported through the remaining sinks; logging
            // goes on without the file.
            fileError = error.what();
        }
    }
    state.capture->set_level(spdlog::level::trace);
    sinks.push_back(state.capture);

    state.level = level;
    state.logger = std::make_shared<spdlog::logger>(LOGGER_NAME, sinks.begin(), sinks.end());
    state.logger->set_pattern(PATTERN, spdlog::pattern_time_type::utc);
    state.logger->flush_on(spdlog::level::trace);
    ApplyLevel(state);
    // Library code that logs through spdlog's default logger ends up in the same places.
    spdlog::set_default_logger(state.logger);

    if (!fileError.empty()) {
        // Goes straight to the logger because LogError would lock state.mutex again.
        state.logger->error("cannot open log file {}: {}", logFile.string(), fileError);
    }
}

std::shared_ptr<spdlog::logger> CurrentLogger() {
    LogState& state = State();
    // Check and build share one lock, so threads logging first at the same time build one logger.
    // The returned shared_ptr keeps it alive if InitLog replaces it meanwhile.
    const std::lock_guard lock(state.mutex);
    if (!state.logger) {
        Build(state, {}, spdlog::level::info);
    }
    return state.logger;
}

void Write(spdlog::level::level_enum level, std::string_view message) {
    // Passed as text, not as a format string, so braces in a message are written as they are.
    CurrentLogger()->log(level, spdlog::string_view_t(message.data(), message.size()));
}

} // namespace

void InitLog(const std::filesystem::path& logFile, spdlog::level::level_enum level) {
    LogState& state = State();
    const std::lock_guard lock(state.mutex);
    if (state.logger) {
        state.logger->flush();
    }
    Build(state, logFile, level);
}

bool LogsDebug() {
    return CurrentLogger()->should_log(spdlog::level::debug);
}

void LogDebug(std::string_view message) {
    Write(spdlog::level::debug, message);
}

void LogInfo(std::string_view message) {
    Write(spdlog::level::info, message);
}

void LogWarning(std::string_view message) {
    Write(spdlog::level::warn, message);
}

void LogError(std::string_view message) {
    Write(spdlog::level::err, message);
}

void SetLogCapture(LogCaptureFunction capture) {
    LogState& state = State();
    const std::lock_guard lock(state.mutex);
    state.capture->SetCapture(std::move(capture));
    // Without a logger there is nothing to adjust yet; Build applies the level when it makes one.
    if (state.logger) {
        ApplyLevel(state);
    }
}

} // namespace tw
