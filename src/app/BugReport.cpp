/*
 * Makes the report folder first and gives up if that fails. After that each file is best effort: a
 * failure adds a line to one shared list and the next file is still tried. The list has to be
 * complete before report.txt is written, so the text comes last.
 */
#include "app/BugReport.h"

#include "app/OutputFiles.h"
#include "app/session/SessionRecording.h"
#include "platform/backend/Screenshot.h"
#include "platform/log/Log.h"
#include "platform/services/JsonLinesAnalytics.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace tw {

std::optional<std::filesystem::path> WriteBugReport(const std::filesystem::path& dataDir,
                                                    SessionRecorder* recorder, const BugReportFacts& facts) {
    // The stamp becomes part of a folder name, so "14:05:09" turns into "14-05-09" and spaces into
    // underscores.
    std::string stamp = facts.clock;
    std::replace(stamp.begin(), stamp.end(), ' ', '_');
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    const std::filesystem::path parent = dataDir / "bug-reports";
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    const std::filesystem::path dir = NextFreeFile(parent, "bug-" + stamp, "");
    // Testing ec first keeps an error of create_directories from being overwritten by the next
    // call.
    if (ec || !std::filesystem::create_directory(dir, ec) || ec) {
        LogError("cannot make the bug report folder " + dir.string() + ": " + ec.message());
        return std::nullopt;
    }
    std::string missing;
    auto copy = [&](const std::filesystem::path& from, const char* to) {
        std::error_code copyError;
        if (!std::filesystem::copy_file(from, dir / to, copyError)) {
            missing += std::string("  ") + to + ": " + copyError.message() + "\n";
        }
    };
    // Flushing before the copy puts what was recorded so far into the file. A null recorder and a
    // failed flush get the same line in the list.
    if (recorder != nullptr && recorder->Flush()) {
        copy(recorder->File(), "recording.twrec");
    } else {
        missing += "  recording.twrec: this session is not being recorded\n";
    }
    copy(dataDir / "tarnwick.log", "tarnwick.log");
    copy(dataDir / std::string(ANALYTICS_FILE_NAME), std::string(ANALYTICS_FILE_NAME).c_str());
    if (!WriteScreenshotPng((dir / "screenshot.png").string(), facts.drawable)) {
        missing += "  screenshot.png: the screen could not be read\n";
    }
    std::ofstream text(dir / "report.txt");
    text << facts.version << "\n"
         << "platform: " << facts.platform << "\n"
         << "window: " << facts.window.x << "x" << facts.window.y << " (drawable " << facts.drawable.x << "x"
         << facts.drawable.y << ")\n"
         << "reported at: " << facts.clock << " UTC, after " << facts.frames << " frames\n"
         << "seed: " << facts.seed << "\n"
         << "replay it: scripts/replay-bundle " << dir.string() << "\n";
    if (!missing.empty()) {
        text << "left out:\n" << missing;
    }
    // Flushing makes a write error show in the stream's state while it can still be tested. It is
    // logged, and the folder is returned all the same.
    text.flush();
    if (!text) {
        LogError("cannot write " + (dir / "report.txt").string());
    }
    LogInfo("bug report written to " + dir.string());
    return dir;
}

} // namespace tw
