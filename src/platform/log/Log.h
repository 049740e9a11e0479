#pragma once

#include <filesystem>
#include <functional>
#include <spdlog/common.h>
#include <string_view>

namespace tw {

// Console (stderr) always; a file too when logFile is not empty (appended, flushed every line so a
// crash loses nothing). Times are UTC. Calling it again replaces the previous set-up.
// Logging before InitLog goes to the console at info level.
void InitLog(const std::filesystem::path& logFile, spdlog::level::level_enum level);

void LogDebug(std::string_view message);
// Whether a debug line would go anywhere (the level, or a capture): a line that costs something to put
// together is put together only then.
bool LogsDebug();
void LogInfo(std::string_view message);
void LogWarning(std::string_view message);
void LogError(std::string_view message);

using LogCaptureFunction = std::function<void(spdlog::level::level_enum, std::string_view)>;

// Test hook: sees every line of every level (the configured level filters only the console and the
// file), until replaced or cleared with an empty function. It must not log itself.
void SetLogCapture(LogCaptureFunction capture);

} // namespace tw
