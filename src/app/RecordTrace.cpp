/*
 * Slows the frames to wall time and logs each change of the player record or game state as one
 * line. The last written record and state are kept for comparison, so unchanged frames write
 * nothing.
 */
#include "app/RecordTrace.h"

#include "game/core/GameManager.h"
#include "game/core/PlayerData.h"
#include "game/presentation/GameUIController.h"

#include <stdexcept>
#include <thread>

namespace tw {

RecordTrace::RecordTrace(const std::filesystem::path& file, double frameSeconds)
    : m_FrameSeconds(frameSeconds), m_Start(std::chrono::steady_clock::now()) {
    m_File = std::fopen(file.c_str(), "w");
    if (m_File == nullptr) {
        throw std::runtime_error("cannot write the record trace " + file.string());
    }
}

RecordTrace::~RecordTrace() {
    if (m_File != nullptr) {
        std::fclose(m_File);
    }
}

void RecordTrace::AfterFrame() {
    ++m_Frames;
    // Each due time is counted from the start, so sleeping errors do not add up: at 0.02 s a
    // frame, frame 50 is due after 1 s. A late frame does not sleep, and the following ones catch
    // up.
    const auto due =
        m_Start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(static_cast<double>(m_Frames) * m_FrameSeconds));
    std::this_thread::sleep_until(due);
    // What the screen is: home, a battle, or a won or lost screen after one.
    const GameManager* game = GameManager::instance.Get();
    const int state = game != nullptr ? static_cast<int>(game->m_CurrentGameState) : -1;
    // Nothing is written until a player exists; the empty m_Last then forces the first line.
    if (!PlayerData::m_Player || (m_Last && *m_Last == *PlayerData::m_Player && state == m_State)) {
        return;
    }
    m_Last = PlayerData::m_Player;
    m_State = state;
    // The machine's monotonic clock, which the kill loop reads too.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    m_Line = std::to_string(now.count());
    m_Line += ' ';
    m_Line += std::to_string(state);
    m_Line += ' ';
    PlayerData::AppendJson(*m_Last, m_Line);
    m_Line += '\n';
    // The line is written whole and flushed at once, which hands it to the system before the next
    // frame.
    std::fwrite(m_Line.data(), 1, m_Line.size(), m_File);
    std::fflush(m_File);
}

} // namespace tw
