#pragma once

#include "game/core/Player.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace tw {

// For the kill loop (scripts/kill-loop): paces a headless run to real time, one frame per frame time of
// the wall, and appends a line to a file each time the save record or the game state changes: the
// milliseconds of the machine's monotonic clock, the game state (0 home, 1 battle, 2 a battle's end screen),
// the record as stored text, separated by spaces. Each line is flushed when written, so a run killed at any
// moment leaves every record the player had seen.
class RecordTrace {
public:
    RecordTrace(const std::filesystem::path& file, double frameSeconds);
    ~RecordTrace();
    RecordTrace(const RecordTrace&) = delete;
    RecordTrace& operator=(const RecordTrace&) = delete;

    // After each frame.
    void AfterFrame();

private:
    std::FILE* m_File = nullptr;
    double m_FrameSeconds;
    long long m_Frames = 0;
    std::chrono::steady_clock::time_point m_Start;
    std::optional<Player> m_Last;
    int m_State = -2;
    std::string m_Line;
};

} // namespace tw
