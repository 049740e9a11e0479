#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <variant>
#include <vector>

namespace tw {

// The UI is laid out for a 540x960 portrait screen and scaled by the window height.
inline constexpr float UI_DESIGN_WIDTH = 540.0f;
inline constexpr float UI_DESIGN_HEIGHT = 960.0f;

inline float UiScaleForHeight(float screenHeight) {
    return screenHeight / UI_DESIGN_HEIGHT;
}

enum class Icon { Coin, Material, Heart, Sword, Arrow, Lock, Gear, Check, Army, Crate, Wheat };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };
// Radial fills run clockwise from twelve o'clock.
enum class FillDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom, Radial };

// Coordinates have the origin at the top-left, y down.
struct UiRect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};

    glm::vec2 Size() const { return max - min; }
    glm::vec2 Centre() const { return (min + max) * 0.5f; }
};

// A colour with alpha 0 means "not drawn" wherever a command has an optional outline or shadow.
struct UiRoundedRectCmd {
    UiRect rect;
    glm::vec4 fill{1.0f};
    float cornerRadius = 0.0f;
    glm::vec4 outline{0.0f};
    float outlineThickness = 0.0f;
};

// A ring is a circle with a transparent fill and an outline.
struct UiCircleCmd {
    glm::vec2 centre{0.0f};
    float radius = 1.0f;
    glm::vec4 fill{1.0f};
    glm::vec4 outline{0.0f};
    float outlineThickness = 0.0f;
};

// A bar or pie filled to `amount` (clamped to 0..1) over a background; a radial fill uses the circle
// inscribed in the rectangle.
struct UiFillCmd {
    UiRect rect;
    float amount = 1.0f;
    FillDirection direction = FillDirection::LeftToRight;
    glm::vec4 color{1.0f};
    glm::vec4 background{0.0f};
    float cornerRadius = 0.0f;
};

struct UiLineCmd {
    glm::vec2 from{0.0f};
    glm::vec2 to{0.0f};
    glm::vec4 color{1.0f};
    float thickness = 1.0f;
};

struct UiTriangleCmd {
    std::array<glm::vec2, 3> points{};
    glm::vec4 color{1.0f};
};

// Icons are drawn from primitives in their own colours, multiplied by the tint. Rotation is clockwise in
// degrees; the arrow points up at 0.
struct UiIconCmd {
    Icon icon = Icon::Coin;
    glm::vec2 centre{0.0f};
    float size = 32.0f;
    glm::vec4 tint{1.0f};
    float rotationDegrees = 0.0f;
};

struct TextRun {
    std::string text;
    glm::vec4 color{1.0f};
};

// UTF-8 runs laid out on one line and aligned inside the rectangle.
struct UiTextCmd {
    std::vector<TextRun> runs;
    float fontSize = 24.0f;
    UiRect rect;
    HAlign hAlign = HAlign::Center;
    VAlign vAlign = VAlign::Middle;
    glm::vec4 outline{0.0f};
    // 0 picks a width that suits the font size.
    float outlineWidth = 0.0f;
    glm::vec4 shadow{0.0f};
    glm::vec2 shadowOffset{0.0f, 2.0f};
};

// Clip rectangles nest; each push intersects with the one in force.
struct UiPushClipCmd {
    UiRect rect;
};
struct UiPopClipCmd {};

using UiCommand = std::variant<UiRoundedRectCmd, UiCircleCmd, UiFillCmd, UiLineCmd, UiTriangleCmd, UiIconCmd,
                               UiTextCmd, UiPushClipCmd, UiPopClipCmd>;

struct UiDrawData {
    // Screen pixels per unit of the commands' coordinates: 1 for commands in screen pixels,
    // UiScaleForHeight(height) for commands in design pixels.
    float scale = 1.0f;
    std::vector<UiCommand> commands;

    // Clears the commands, keeping their texts' storage for the next frame's texts: first that of this
    // frame's texts in order, then what earlier frames left untaken (a panel that closes and opens again
    // finds its texts' storage still there).
    void Clear() {
        const std::size_t taken = m_NextSpare;
        const std::size_t untaken = m_SpareRuns.size();
        for (UiCommand& command : commands) {
            if (auto* text = std::get_if<UiTextCmd>(&command)) {
                m_SpareRuns.push_back(std::move(text->runs));
            }
        }
        const auto first = m_SpareRuns.begin();
        std::rotate(first + static_cast<std::ptrdiff_t>(taken), first + static_cast<std::ptrdiff_t>(untaken),
                    m_SpareRuns.end());
        m_SpareRuns.erase(first, first + static_cast<std::ptrdiff_t>(taken)); // emptied by TakeRuns
        m_NextSpare = 0;
        commands.clear();
    }
    // Runs for a new text command, holding storage from an earlier frame's text where there is one: a frame
    // that shows the texts of the last one allocates nothing (fill them with ParseRichText).
    std::vector<TextRun> TakeRuns() {
        return m_NextSpare < m_SpareRuns.size() ? std::move(m_SpareRuns[m_NextSpare++])
                                                : std::vector<TextRun>{};
    }

private:
    std::vector<std::vector<TextRun>> m_SpareRuns;
    std::size_t m_NextSpare = 0;
};

} // namespace tw
