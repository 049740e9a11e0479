#pragma once

#include "app/session/SessionReplay.h"
#include "platform/backend/BackendInput.h"
#include "platform/render/UiDrawData.h"

#include <memory>
#include <span>
#include <string>

namespace tw {

// A recording shown in the window as it was played: space pauses and goes on, 1-4 play at 1x, 2x, 4x and
// 8x (that many recorded frames each window frame). A line at the top says where the replay is and, at
// the end, whether every frame agreed with the recording.
class ReplayViewer {
public:
    explicit ReplayViewer(std::unique_ptr<SessionReplay> replay) : m_Replay(std::move(replay)) {}

    SessionReplay& Replay() { return *m_Replay; }
    void Keys(const BackendInput& input);
    // Plays this window frame's share of the recording; false once it has ended.
    bool Play(GameSession& session);
    bool Paused() const { return m_Paused || m_Ended; }
    void AppendOverlay(glm::vec2 design, UiDrawData& ui) const;

private:
    std::unique_ptr<SessionReplay> m_Replay;
    int m_Speed = 1;
    bool m_Paused = false;
    bool m_Ended = false;
};

// Lines of text over a dark band across the screen from top (design pixels) down: the replay's state, where
// a bug report went.
void AppendBanner(std::span<const std::string> lines, float top, glm::vec2 design, UiDrawData& ui);

} // namespace tw
