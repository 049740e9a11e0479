/*
 * Plays a recorded session back through a GameSession and lays a one-line status banner over the
 * picture. Keys sets the pause flag and the speed, Play reads both to advance the recording, and
 * AppendOverlay reads them again to word the banner. Once Play has met the end it stays ended,
 * whatever keys follow.
 */
#include "app/WindowedReplay.h"

#include <cstdio>
#include <iostream>

namespace tw {

void AppendBanner(std::span<const std::string> lines, float top, glm::vec2 design, UiDrawData& ui) {
    constexpr float LINE = 26.0f;
    // Two lines give a band 12 + 2 * 26 = 64 pixels high; text starts 6 below its top, which
    // leaves 6 at the bottom.
    const UiRect rect{{10.0f, top},
                      {design.x - 10.0f, top + 12.0f + LINE * static_cast<float>(lines.size())}};
    ui.commands.emplace_back(UiRoundedRectCmd{rect, {0.05f, 0.08f, 0.12f, 0.75f}, 12.0f});
    for (std::size_t i = 0; i < lines.size(); ++i) {
        UiTextCmd line;
        line.runs = {TextRun{lines[i], {1.0f, 0.95f, 0.7f, 1.0f}}};
        line.fontSize = 19.0f;
        const float y = top + 6.0f + LINE * static_cast<float>(i);
        line.rect = {{rect.min.x, y}, {rect.max.x, y + LINE}};
        ui.commands.emplace_back(std::move(line));
    }
}

void ReplayViewer::Keys(const BackendInput& input) {
    if (input.Pressed(BackendKey::Space)) {
        m_Paused = !m_Paused;
    }
    const BackendKey speeds[] = {BackendKey::Num1, BackendKey::Num2, BackendKey::Num3, BackendKey::Num4};
    for (int i = 0; i < 4; ++i) {
        if (input.Pressed(speeds[i])) {
            // Keys 1 to 4 give 1, 2, 4 and 8; with several pressed in one frame the highest wins.
            m_Speed = 1 << i;
        }
    }
}

bool ReplayViewer::Play(GameSession& session) {
    if (m_Ended) {
        return false;
    }
    if (m_Paused) {
        return true;
    }
    for (int frames = 0; frames < m_Speed;) {
        const SessionReplay::Step step = m_Replay->Next(session, &std::cout);
        if (step == SessionReplay::Step::End) {
            m_Ended = true;
            std::cout << m_Replay->Summary() << "\n";
            return false;
        }
        // Only a Frame step counts towards the speed, so at 4x Next may run more than four times.
        frames += step == SessionReplay::Step::Frame ? 1 : 0;
    }
    return true;
}

void ReplayViewer::AppendOverlay(glm::vec2 design, UiDrawData& ui) const {
    char text[160];
    const SessionReplay& r = *m_Replay;
    if (m_Ended) {
        std::snprintf(text, sizeof text, "Replay ended at %.1f s: %s", r.Seconds(),
                      r.FirstDifferingFrame() == 0 ? "it agrees with the recording" : "it differs");
    } else if (r.FirstDifferingFrame() != 0) {
        std::snprintf(text, sizeof text, "Replay %dx  %.1f s  differs since frame %ld%s", m_Speed,
                      r.Seconds(), r.FirstDifferingFrame(), m_Paused ? "  (paused)" : "");
    } else {
        std::snprintf(text, sizeof text, "Replay %dx  %.1f s%s   space: pause  1-4: speed", m_Speed,
                      r.Seconds(), m_Paused ? "  (paused)" : "");
    }
    const std::string line = text;
    AppendBanner({&line, 1}, design.y - 60.0f, design, ui);
}

} // namespace tw
