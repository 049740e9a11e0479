#pragma once

#include <filesystem>
#include <glm/vec2.hpp>
#include <optional>
#include <string>

namespace tw {

class SessionRecorder;

// What goes into a bug report besides the files of the data folder.
struct BugReportFacts {
    std::string version;
    std::string platform;
    glm::ivec2 window{0};
    glm::ivec2 drawable{0};
    std::string clock; // the wall clock when the report was made
    std::uint64_t seed = 0;
    long frames = 0;
};

// F9: a folder under dataDir/bug-reports with the session's recording so far (recording.twrec), the log,
// the analytics file, a screenshot of the back buffer as it was last drawn (screenshot.png) and
// report.txt. The folder, or nothing when it could not be made (the reason is logged); a file that is
// missing or cannot be copied is left out and named in report.txt.
std::optional<std::filesystem::path> WriteBugReport(const std::filesystem::path& dataDir,
                                                    SessionRecorder* recorder, const BugReportFacts& facts);

} // namespace tw
