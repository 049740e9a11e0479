#pragma once

#include "platform/render/UiDrawData.h"

#include <array>
#include <glm/vec2.hpp>
#include <string>
#include <string_view>
#include <vector>

struct ImDrawList;
struct ImFont;
struct ImGuiContext;

namespace tw {

class Window;

inline constexpr const char* DEFAULT_UI_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct UiRenderStats {
    int drawCalls = 0;
    int vertices = 0;
};

// Draws UiDrawData through Dear ImGui's draw lists on top of whatever is in the default framebuffer.
// The font is baked by FreeType at a ladder of pixel sizes; text picks the nearest size at or above the
// one asked for, so it is only ever scaled down a little and stays crisp at any window size.
class UiRenderer {
public:
    explicit UiRenderer(Window& window, const std::string& fontPath = DEFAULT_UI_FONT);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    void Render(const UiDrawData& data, glm::ivec2 drawableSize);

    // Size in screen pixels of the runs laid out on one line at the given pixel size.
    glm::vec2 MeasureText(const std::vector<TextRun>& runs, float fontPixels) const;
    glm::vec2 MeasureText(std::string_view text, float fontPixels) const;

    const UiRenderStats& LastFrameStats() const { return m_Stats; }
    bool HasTrueTypeFont() const { return m_TrueType; }

private:
    static constexpr std::array<float, 11> FONT_LADDER{12, 15, 19, 24, 30, 37, 46, 58, 72, 90, 112};

    ImFont* FontFor(float pixels) const;
    void DrawText(ImDrawList& list, const UiTextCmd& text, float scale) const;

    ImGuiContext* m_Context = nullptr;
    std::array<ImFont*, FONT_LADDER.size()> m_Fonts{};
    bool m_TrueType = false;
    UiRenderStats m_Stats;
};

} // namespace tw
