/*
 * Replays a list of UI commands as shapes, icons and text through Dear ImGui and draws the result
 * with OpenGL. The constructor builds a context, a ladder of baked font sizes and the SDL and
 * OpenGL backends, which Render relies on. Render walks the commands in order, so later ones paint
 * over earlier ones, and multiplies their design units by the frame's scale to get drawable
 * pixels. Icons are built from simple shapes placed by a pen that applies position, size, turn and
 * tint. Text measuring and drawing share the same font choice, which keeps alignment in step with
 * what is painted.
 */
#include "platform/backend/UiRenderer.h"

#include "platform/backend/Gl.h"
#include "platform/backend/Window.h"

#include <algorithm>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <glm/common.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>
#include <imgui.h>
#include <imgui_freetype.h>
#include <spdlog/spdlog.h>
#include <stdexcept>
#include <variant>

namespace tw {

namespace {

// ASCII and Latin-1, typographic dashes, quotes, bullet and ellipsis, arrows, multiplication sign.
const ImWchar GLYPH_RANGES[] = {0x0020, 0x00FF, 0x2013, 0x2026, 0x2190, 0x2193, 0x2713, 0x2717, 0};

ImVec2 ToIm(glm::vec2 v) {
    return ImVec2(v.x, v.y);
}

ImU32 ToColor(glm::vec4 c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}

// Lets callers skip shapes that would add vertices without changing a pixel.
bool Visible(glm::vec4 c) {
    return c.a > 0.0f;
}

// Icon geometry lives in a unit box (-0.5..0.5, y down) that is scaled, rotated and tinted here.
class IconPen {
public:
    // The sine and cosine are worked out once here, since every point of the icon needs them.
    IconPen(ImDrawList& list, glm::vec2 centre, float size, float rotationDegrees, glm::vec4 tint)
        : m_List(list), m_Centre(centre), m_Size(size), m_Tint(tint) {
        const float radians = glm::radians(rotationDegrees);
        m_Cos = std::cos(radians);
        m_Sin = std::sin(radians);
    }

    // Turned by 90 degrees, the top point (0, -0.5) becomes (0.5, 0), the right-hand edge; it is
    // then scaled by the size and moved to the centre.
    ImVec2 P(float x, float y) const {
        // Clockwise on screen because y points down.
        return ToIm(m_Centre + glm::vec2(x * m_Cos - y * m_Sin, x * m_Sin + y * m_Cos) * m_Size);
    }
    float S(float length) const { return length * m_Size; }
    // The tint multiplies each channel: white keeps the icon's own colours, and a tint alpha of
    // 0.5 fades the whole icon by half.
    ImU32 C(float r, float g, float b, float a = 1.0f) const {
        return ToColor(glm::vec4(r, g, b, a) * m_Tint);
    }

    void Circle(float x, float y, float radius, ImU32 color) const {
        m_List.AddCircleFilled(P(x, y), S(radius), color);
    }
    // A segment count of 0 lets ImGui choose one from the radius.
    void Ring(float x, float y, float radius, ImU32 color, float thickness) const {
        m_List.AddCircle(P(x, y), S(radius), color, 0, S(thickness));
    }
    // A convex polygon given in any winding; ImGui's anti-aliasing wants it clockwise on screen.
    void Poly(std::initializer_list<glm::vec2> points, ImU32 color) const {
        // Room for 16 corners; further ones are dropped. The icons in this file use at most 6.
        ImVec2 screen[16];
        int count = 0;
        for (const glm::vec2 p : points) {
            if (count < 16) {
                screen[count++] = P(p.x, p.y);
            }
        }
        // The shoelace sum is twice the signed area, positive for clockwise on a y-down screen.
        // The square (0,0), (1,0), (1,1), (0,1) gives 2 and keeps its order; listed backwards it
        // gives -2 and is reversed.
        float area = 0.0f;
        for (int i = 0; i < count; ++i) {
            const ImVec2& a = screen[i];
            const ImVec2& b = screen[(i + 1) % count];
            area += a.x * b.y - b.x * a.y;
        }
        if (area < 0.0f) {
            std::reverse(screen, screen + count);
        }
        m_List.AddConvexPolyFilled(screen, count, color);
    }
    // Goes through Poly so that the box turns with the icon; ImGui's own rectangles stay aligned
    // to the axes.
    void Box(float x0, float y0, float x1, float y1, ImU32 color) const {
        Poly({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, color);
    }
    void Line(float x0, float y0, float x1, float y1, ImU32 color, float thickness) const {
        m_List.AddLine(P(x0, y0), P(x1, y1), color, S(thickness));
    }
    ImDrawList& List() const { return m_List; }

private:
    // Held by reference, so a pen must not outlive the draw list it was made with.
    ImDrawList& m_List;
    glm::vec2 m_Centre;
    float m_Size;
    glm::vec4 m_Tint;
    float m_Cos = 1.0f;
    float m_Sin = 0.0f;
};

// Painted from back to front. The darkest disc sits 0.03 lower and is slightly larger, so it shows
// as a thick lower edge.
void DrawCoin(const IconPen& pen) {
    pen.Circle(0.0f, 0.03f, 0.47f, pen.C(0.72f, 0.45f, 0.05f));
    pen.Circle(0.0f, 0.0f, 0.45f, pen.C(0.98f, 0.74f, 0.14f));
    pen.Circle(0.0f, 0.0f, 0.34f, pen.C(1.0f, 0.84f, 0.30f));
    pen.Ring(0.0f, 0.0f, 0.34f, pen.C(0.85f, 0.58f, 0.08f), 0.05f);
    pen.Box(-0.06f, -0.19f, 0.06f, 0.19f, pen.C(0.86f, 0.58f, 0.08f));
    pen.Circle(-0.2f, -0.2f, 0.07f, pen.C(1.0f, 1.0f, 0.9f, 0.85f));
}

// Nested discs from the outside in: bark, cut wood, a growth ring and the core.
void DrawLogEnd(const IconPen& pen, float x, float y) {
    pen.Circle(x, y, 0.23f, pen.C(0.45f, 0.26f, 0.12f));
    pen.Circle(x, y, 0.18f, pen.C(0.93f, 0.74f, 0.47f));
    pen.Ring(x, y, 0.1f, pen.C(0.74f, 0.52f, 0.28f), 0.035f);
    pen.Circle(x, y, 0.03f, pen.C(0.74f, 0.52f, 0.28f));
}

// The top log comes last, so it overlaps the two beneath it.
void DrawMaterial(const IconPen& pen) {
    DrawLogEnd(pen, -0.22f, 0.2f);
    DrawLogEnd(pen, 0.22f, 0.2f);
    DrawLogEnd(pen, 0.0f, -0.18f);
}

// A heart is not convex, so it is put together from two circles and a triangle. The set is drawn
// twice, first larger in the dark shade and then smaller in red, which leaves a dark rim.
void DrawHeart(const IconPen& pen) {
    const ImU32 shade = pen.C(0.7f, 0.08f, 0.16f);
    const ImU32 red = pen.C(0.95f, 0.22f, 0.3f);
    pen.Circle(-0.21f, -0.1f, 0.26f, shade);
    pen.Circle(0.21f, -0.1f, 0.26f, shade);
    pen.Poly({{-0.46f, -0.02f}, {0.46f, -0.02f}, {0.0f, 0.47f}}, shade);
    pen.Circle(-0.2f, -0.12f, 0.22f, red);
    pen.Circle(0.2f, -0.12f, 0.22f, red);
    pen.Poly({{-0.41f, -0.04f}, {0.41f, -0.04f}, {0.0f, 0.4f}}, red);
    pen.Circle(-0.24f, -0.18f, 0.08f, pen.C(1.0f, 0.9f, 0.9f, 0.8f));
}

// The sword stands upright with its tip at the top; DrawIcon adds the lean. The second polygon
// darkens the right half of the blade to suggest a ridge.
void DrawSword(const IconPen& base) {
    const IconPen& pen = base;
    pen.Poly({{-0.07f, 0.12f}, {-0.07f, -0.32f}, {0.0f, -0.47f}, {0.07f, -0.32f}, {0.07f, 0.12f}},
             pen.C(0.82f, 0.86f, 0.92f));
    pen.Poly({{0.0f, 0.12f}, {0.0f, -0.44f}, {0.07f, -0.32f}, {0.07f, 0.12f}}, pen.C(0.62f, 0.67f, 0.75f));
    pen.Box(-0.22f, 0.12f, 0.22f, 0.2f, pen.C(0.95f, 0.7f, 0.16f));
    pen.Box(-0.05f, 0.2f, 0.05f, 0.39f, pen.C(0.5f, 0.3f, 0.15f));
    pen.Circle(0.0f, 0.43f, 0.065f, pen.C(0.95f, 0.7f, 0.16f));
}

// Points up at zero rotation. It is pure white, so the tint alone sets its colour, and the shaft
// reaches 0.02 into the head so no gap shows between them.
void DrawArrow(const IconPen& pen) {
    const ImU32 color = pen.C(1.0f, 1.0f, 1.0f);
    pen.Poly({{0.0f, -0.5f}, {0.42f, -0.04f}, {-0.42f, -0.04f}}, color);
    pen.Box(-0.15f, -0.06f, 0.15f, 0.45f, color);
}

// The angle runs from pi to two pi, where the sine is negative, so on a y-down screen the shackle
// bows upward: it starts at (-0.22, -0.08), peaks at (0, -0.30) and ends at (0.22, -0.08).
void DrawLock(const IconPen& pen) {
    const ImU32 steel = pen.C(0.72f, 0.75f, 0.82f);
    ImDrawList& list = pen.List();
    // Points left on the list's path would otherwise be joined to this arc.
    list.PathClear();
    for (int i = 0; i <= 12; ++i) {
        const float a = glm::pi<float>() + glm::pi<float>() * static_cast<float>(i) / 12.0f;
        list.PathLineTo(pen.P(std::cos(a) * 0.22f, -0.08f + std::sin(a) * 0.22f));
    }
    list.PathStroke(steel, 0, pen.S(0.1f));
    pen.Box(-0.27f, -0.09f, -0.17f, 0.05f, steel);
    pen.Box(0.17f, -0.09f, 0.27f, 0.05f, steel);
    pen.List().AddRectFilled(pen.P(-0.36f, -0.02f), pen.P(0.36f, 0.46f), pen.C(0.8f, 0.55f, 0.1f),
                             pen.S(0.08f));
    pen.List().AddRectFilled(pen.P(-0.33f, -0.02f), pen.P(0.33f, 0.4f), pen.C(0.98f, 0.76f, 0.2f),
                             pen.S(0.07f));
    pen.Circle(0.0f, 0.14f, 0.07f, pen.C(0.35f, 0.22f, 0.05f));
    pen.Box(-0.03f, 0.15f, 0.03f, 0.3f, pen.C(0.35f, 0.22f, 0.05f));
}

void DrawGear(const IconPen& pen) {
    const ImU32 grey = pen.C(0.72f, 0.76f, 0.82f);
    constexpr int TEETH = 8;
    // Teeth are 45 degrees apart and taper from a half-width of 0.1 to 0.075. They start at radius
    // 0.3, inside the 0.36 disc drawn afterwards, so their inner ends are hidden.
    for (int i = 0; i < TEETH; ++i) {
        const float a = glm::two_pi<float>() * static_cast<float>(i) / TEETH;
        const glm::vec2 dir(std::cos(a), std::sin(a));
        const glm::vec2 side(-dir.y, dir.x);
        const glm::vec2 p0 = dir * 0.3f - side * 0.1f;
        const glm::vec2 p1 = dir * 0.48f - side * 0.075f;
        const glm::vec2 p2 = dir * 0.48f + side * 0.075f;
        const glm::vec2 p3 = dir * 0.3f + side * 0.1f;
        pen.Poly({p0, p1, p2, p3}, grey);
    }
    pen.Circle(0.0f, 0.0f, 0.36f, grey);
    // The hub is a dark disc painted on top, not a hole: the background does not show through.
    pen.Circle(0.0f, 0.0f, 0.15f, pen.C(0.3f, 0.34f, 0.42f));
}

void DrawCheck(const IconPen& pen) {
    ImDrawList& list = pen.List();
    const ImVec2 points[] = {pen.P(-0.36f, 0.02f), pen.P(-0.1f, 0.28f), pen.P(0.38f, -0.28f)};
    // The same line is drawn twice. The wide dark stroke shows 0.045 on each side of the narrower
    // bright one and acts as its outline.
    list.AddPolyline(points, 3, pen.C(0.1f, 0.45f, 0.15f), 0, pen.S(0.22f));
    list.AddPolyline(points, 3, pen.C(0.35f, 0.9f, 0.4f), 0, pen.S(0.13f));
}

// Three little soldiers, the middle one in front.
void DrawArmy(const IconPen& pen) {
    // Offsets are multiplied by the soldier's size, so one shape serves both ranks. Each dark
    // shape is painted first and slightly larger, leaving an outline around body and head.
    auto soldier = [&pen](float x, float y, float size, ImU32 body, ImU32 dark) {
        pen.Poly({{x - 0.17f * size, y + 0.42f * size},
                  {x - 0.13f * size, y + 0.02f * size},
                  {x + 0.13f * size, y + 0.02f * size},
                  {x + 0.17f * size, y + 0.42f * size}},
                 dark);
        pen.Poly({{x - 0.14f * size, y + 0.38f * size},
                  {x - 0.1f * size, y + 0.05f * size},
                  {x + 0.1f * size, y + 0.05f * size},
                  {x + 0.14f * size, y + 0.38f * size}},
                 body);
        pen.Circle(x, y - 0.13f * size, 0.16f * size, dark);
        pen.Circle(x, y - 0.13f * size, 0.13f * size, pen.C(1.0f, 0.86f, 0.7f));
    };
    soldier(-0.27f, -0.02f, 0.85f, pen.C(0.36f, 0.58f, 0.92f), pen.C(0.16f, 0.3f, 0.55f));
    soldier(0.27f, -0.02f, 0.85f, pen.C(0.36f, 0.58f, 0.92f), pen.C(0.16f, 0.3f, 0.55f));
    soldier(0.0f, 0.04f, 1.0f, pen.C(0.27f, 0.5f, 0.9f), pen.C(0.12f, 0.25f, 0.5f));
}

// A wooden crate: what the main base holds.
void DrawCrate(const IconPen& pen) {
    const ImU32 dark = pen.C(0.5f, 0.3f, 0.13f);
    pen.Box(-0.42f, -0.36f, 0.42f, 0.42f, dark);
    pen.Box(-0.36f, -0.3f, 0.36f, 0.36f, pen.C(0.86f, 0.6f, 0.32f));
    pen.Box(-0.36f, -0.05f, 0.36f, 0.05f, dark);
    // The brace runs from lower left to upper right. Six corners instead of four let its ends fill
    // the panel's corners without crossing onto the frame.
    pen.Poly(
        {{-0.36f, 0.28f}, {0.28f, -0.3f}, {0.36f, -0.3f}, {0.36f, -0.22f}, {-0.28f, 0.36f}, {-0.36f, 0.36f}},
        pen.C(0.65f, 0.42f, 0.2f));
}

// An ear of wheat: the farm's level.
void DrawWheat(const IconPen& pen) {
    pen.Line(0.0f, 0.48f, 0.0f, -0.3f, pen.C(0.62f, 0.46f, 0.14f), 0.07f);
    const ImU32 grain = pen.C(0.96f, 0.76f, 0.25f);
    const ImU32 shade = pen.C(0.8f, 0.56f, 0.12f);
    // Four pairs of grains go down the stalk at y = -0.32, -0.15, 0.02 and 0.19. Lower pairs
    // overlap the ones above, and the left side is darker for shading.
    for (int i = 0; i < 4; ++i) {
        const float y = -0.32f + 0.17f * static_cast<float>(i);
        pen.Poly({{0.0f, y + 0.02f}, {-0.24f, y - 0.08f}, {-0.26f, y + 0.06f}, {-0.02f, y + 0.15f}}, shade);
        pen.Poly({{0.0f, y + 0.02f}, {0.24f, y - 0.08f}, {0.26f, y + 0.06f}, {0.02f, y + 0.15f}}, grain);
    }
    pen.Circle(0.0f, -0.42f, 0.08f, grain);
}

void DrawIcon(ImDrawList& list, const UiIconCmd& icon, float scale) {
    const float extraTurn = icon.icon == Icon::Sword ? 45.0f : 0.0f;
    const IconPen pen(list, icon.centre * scale, icon.size * scale, icon.rotationDegrees + extraTurn,
                      icon.tint);
    // There is no default case, so an Icon value without a case here draws nothing.
    switch (icon.icon) {
    case Icon::Coin:
        DrawCoin(pen);
        break;
    case Icon::Material:
        DrawMaterial(pen);
        break;
    case Icon::Heart:
        DrawHeart(pen);
        break;
    case Icon::Sword:
        DrawSword(pen);
        break;
    case Icon::Arrow:
        DrawArrow(pen);
        break;
    case Icon::Lock:
        DrawLock(pen);
        break;
    case Icon::Gear:
        DrawGear(pen);
        break;
    case Icon::Check:
        DrawCheck(pen);
        break;
    case Icon::Army:
        DrawArmy(pen);
        break;
    case Icon::Crate:
        DrawCrate(pen);
        break;
    case Icon::Wheat:
        DrawWheat(pen);
        break;
    }
}

// Fill and outline are independent, and either is skipped when transparent. The outline comes
// second so the fill cannot cover its inner half.
void DrawRoundedRect(ImDrawList& list, const UiRoundedRectCmd& cmd, float scale) {
    const ImVec2 lo = ToIm(cmd.rect.min * scale);
    const ImVec2 hi = ToIm(cmd.rect.max * scale);
    const float radius = cmd.cornerRadius * scale;
    if (Visible(cmd.fill)) {
        list.AddRectFilled(lo, hi, ToColor(cmd.fill), radius);
    }
    if (Visible(cmd.outline) && cmd.outlineThickness > 0.0f) {
        list.AddRect(lo, hi, ToColor(cmd.outline), radius, 0, cmd.outlineThickness * scale);
    }
}

void DrawCircle(ImDrawList& list, const UiCircleCmd& cmd, float scale) {
    const ImVec2 centre = ToIm(cmd.centre * scale);
    const float radius = cmd.radius * scale;
    if (Visible(cmd.fill)) {
        list.AddCircleFilled(centre, radius, ToColor(cmd.fill));
    }
    if (Visible(cmd.outline) && cmd.outlineThickness > 0.0f) {
        list.AddCircle(centre, radius, ToColor(cmd.outline), 0, cmd.outlineThickness * scale);
    }
}

// The gauge is the largest circle that fits the rectangle, so a 100x60 rectangle gives a radius of
// 30 before scaling. DrawFill has already clamped the amount to 0..1.
void DrawRadialFill(ImDrawList& list, const UiFillCmd& cmd, float scale, float amount) {
    const glm::vec2 centre = cmd.rect.Centre() * scale;
    const float radius = std::min(cmd.rect.Size().x, cmd.rect.Size().y) * 0.5f * scale;
    if (Visible(cmd.background)) {
        list.AddCircleFilled(ToIm(centre), radius, ToColor(cmd.background));
    }
    if (amount <= 0.0f || !Visible(cmd.color)) {
        return;
    }
    // A full gauge is drawn as one circle, which has no seams where wedges would meet.
    if (amount >= 1.0f) {
        list.AddCircleFilled(ToIm(centre), radius, ToColor(cmd.color));
        return;
    }
    // Wedges of at most a quarter turn stay convex; angles grow clockwise on a y-down screen.
    const float start = -glm::half_pi<float>();
    // The sweep starts at twelve o'clock. An amount of 0.6 covers 216 degrees, from -90 to 126,
    // and becomes three wedges: -90 to 0, 0 to 90 and 90 to 126.
    const float end = start + glm::two_pi<float>() * amount;
    constexpr int ARC_SEGMENTS_PER_QUARTER = 12;
    for (int quarter = 0; quarter < 4; ++quarter) {
        const float a = start + glm::half_pi<float>() * static_cast<float>(quarter);
        if (a >= end) {
            break;
        }
        const float b = std::min(a + glm::half_pi<float>(), end);
        // The added 1 gives even a sliver one segment. A 36-degree wedge gets 1 + 4 = 5 segments,
        // a full quarter about 13.
        const int segments = 1 + static_cast<int>(ARC_SEGMENTS_PER_QUARTER * (b - a) / glm::half_pi<float>());
        list.PathLineTo(ToIm(centre));
        list.PathArcTo(ToIm(centre), radius, a, b, segments);
        // Filling also clears the path, so the next wedge starts again from the centre.
        list.PathFillConvex(ToColor(cmd.color));
    }
}

void DrawFill(ImDrawList& list, const UiFillCmd& cmd, float scale) {
    const float amount = std::clamp(cmd.amount, 0.0f, 1.0f);
    if (cmd.direction == FillDirection::Radial) {
        DrawRadialFill(list, cmd, scale, amount);
        return;
    }
    const glm::vec2 lo = cmd.rect.min * scale;
    const glm::vec2 hi = cmd.rect.max * scale;
    const float radius = cmd.cornerRadius * scale;
    if (Visible(cmd.background)) {
        list.AddRectFilled(ToIm(lo), ToIm(hi), ToColor(cmd.background), radius);
    }
    if (amount <= 0.0f || !Visible(cmd.color)) {
        return;
    }
    // The filled part is the full rounded bar clipped, so its far end is cut square like a real gauge.
    glm::vec2 clipLo = lo;
    glm::vec2 clipHi = hi;
    const glm::vec2 size = hi - lo;
    // Only the edge the bar grows towards moves. A left-to-right bar from x = 100 to 300 at 0.25
    // is clipped at x = 150. Radial has returned earlier and is listed only to complete the
    // switch.
    switch (cmd.direction) {
    case FillDirection::LeftToRight:
        clipHi.x = lo.x + size.x * amount;
        break;
    case FillDirection::RightToLeft:
        clipLo.x = hi.x - size.x * amount;
        break;
    case FillDirection::BottomToTop:
        clipLo.y = hi.y - size.y * amount;
        break;
    case FillDirection::TopToBottom:
        clipHi.y = lo.y + size.y * amount;
        break;
    case FillDirection::Radial:
        break;
    }
    // Passing true intersects with the clip already in force, so a gauge inside a clipped panel
    // cannot spill out of it.
    list.PushClipRect(ToIm(clipLo), ToIm(clipHi), true);
    list.AddRectFilled(ToIm(lo), ToIm(hi), ToColor(cmd.color), radius);
    list.PopClipRect();
}

void DrawTriangle(ImDrawList& list, const UiTriangleCmd& cmd, float scale) {
    ImVec2 a = ToIm(cmd.points[0] * scale);
    ImVec2 b = ToIm(cmd.points[1] * scale);
    const ImVec2 c = ToIm(cmd.points[2] * scale);
    // A negative cross product means the corners run anticlockwise on screen. Swapping two of them
    // reverses the order without changing the shape, as ImGui's anti-aliasing needs.
    if ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y) < 0.0f) {
        std::swap(a, b);
    }
    list.AddTriangleFilled(a, b, c, ToColor(cmd.color));
}

} // namespace

UiRenderer::UiRenderer(Window& window, const std::string& fontPath) {
    IMGUI_CHECKVERSION();
    m_Context = ImGui::CreateContext();
    ImGui::SetCurrentContext(m_Context);
    ImGuiIO& io = ImGui::GetIO();
    // Null names stop ImGui from writing its settings and log files to the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The game owns the cursor and all input; ImGui only draws.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;

    io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    io.Fonts->FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
    std::error_code error;
    // With an error code passed in, a failed lookup returns false instead of throwing, and the
    // built-in font is used.
    m_TrueType = std::filesystem::exists(fontPath, error);
    // Each ladder size is baked separately so text is drawn close to its native size. That is why
    // oversampling is off and glyphs snap to whole pixels.
    for (std::size_t i = 0; i < FONT_LADDER.size(); ++i) {
        ImFontConfig config;
        config.OversampleH = 1;
        config.OversampleV = 1;
        config.PixelSnapH = true;
        if (m_TrueType) {
            m_Fonts[i] =
                io.Fonts->AddFontFromFileTTF(fontPath.c_str(), FONT_LADDER[i], &config, GLYPH_RANGES);
        } else {
            config.SizePixels = FONT_LADDER[i];
            m_Fonts[i] = io.Fonts->AddFontDefault(&config);
        }
    }
    if (!m_TrueType) {
        spdlog::warn("ui: font {} not found; using the built-in bitmap font", fontPath);
    }
    if (!io.Fonts->Build()) {
        // A constructor that throws never reaches the destructor, so the context has to be
        // destroyed here.
        ImGui::DestroyContext(m_Context);
        throw std::runtime_error("ui: font atlas build failed");
    }
    if (!ImGui_ImplSDL2_InitForOpenGL(window.SdlWindow(), window.GlContext()) ||
        !ImGui_ImplOpenGL3_Init(OPENGL_ES ? "#version 300 es" : "#version 330 core")) {
        ImGui::DestroyContext(m_Context);
        throw std::runtime_error("ui: Dear ImGui backends failed to start");
    }
}

// The backends keep their state in the ImGui context, so they are shut down, with that context
// current, before it is destroyed.
UiRenderer::~UiRenderer() {
    ImGui::SetCurrentContext(m_Context);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(m_Context);
}

// Takes the first baked size that is no more than half a pixel too small, so text is mostly shrunk
// rather than enlarged. With sizes 24 and 32, a request for 24.4 gets 24 and one for 25 gets 32.
// This relies on the ladder being in ascending order; requests beyond it use the last font,
// stretched.
ImFont* UiRenderer::FontFor(float pixels) const {
    for (std::size_t i = 0; i < FONT_LADDER.size(); ++i) {
        if (FONT_LADDER[i] >= pixels - 0.5f) {
            return m_Fonts[i];
        }
    }
    return m_Fonts.back();
}

// The unlimited width and zero wrap width turn wrapping off. The text is passed by its two ends,
// so it needs no terminating null.
glm::vec2 UiRenderer::MeasureText(std::string_view text, float fontPixels) const {
    const ImFont* font = FontFor(fontPixels);
    const ImVec2 size =
        font->CalcTextSizeA(fontPixels, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
    return glm::vec2(size.x, size.y);
}

// Runs sit side by side on one line: widths add up and the height stays at the font size. No runs
// give a width of zero.
glm::vec2 UiRenderer::MeasureText(const std::vector<TextRun>& runs, float fontPixels) const {
    glm::vec2 size(0.0f, fontPixels);
    for (const TextRun& run : runs) {
        size.x += MeasureText(run.text, fontPixels).x;
    }
    return size;
}

void UiRenderer::DrawText(ImDrawList& list, const UiTextCmd& text, float scale) const {
    if (text.runs.empty() || text.fontSize <= 0.0f) {
        return;
    }
    const float pixels = text.fontSize * scale;
    ImFont* font = FontFor(pixels);
    const glm::vec2 size = MeasureText(text.runs, pixels);
    const glm::vec2 lo = text.rect.min * scale;
    const glm::vec2 hi = text.rect.max * scale;
    glm::vec2 origin = lo;
    // In a box from x = 100 to 300, text 50 wide starts at 175 when centred. Text wider than its
    // box sticks out equally on both sides.
    if (text.hAlign == HAlign::Center) {
        origin.x = (lo.x + hi.x - size.x) * 0.5f;
    } else if (text.hAlign == HAlign::Right) {
        origin.x = hi.x - size.x;
    }
    if (text.vAlign == VAlign::Middle) {
        origin.y = (lo.y + hi.y - size.y) * 0.5f;
    } else if (text.vAlign == VAlign::Bottom) {
        origin.y = hi.y - size.y;
    }
    // Whole pixels keep the baked glyphs sharp.
    origin = glm::floor(origin + 0.5f);

    // An override replaces each run's colour but keeps its alpha as a factor, so the shadow and
    // outline of faded text fade with it. The pen advances by the same measure the alignment used.
    auto drawRuns = [&](glm::vec2 at, const glm::vec4* overrideColor) {
        float x = at.x;
        for (const TextRun& run : text.runs) {
            const char* begin = run.text.data();
            const char* end = begin + run.text.size();
            glm::vec4 color = overrideColor != nullptr ? *overrideColor : run.color;
            if (overrideColor != nullptr) {
                color.a *= run.color.a;
            }
            list.AddText(font, pixels, ImVec2(x, at.y), ToColor(color), begin, end);
            x += font->CalcTextSizeA(pixels, FLT_MAX, 0.0f, begin, end).x;
        }
    };

    // The offset is rounded on its own, so the shadow's glyphs land on whole pixels like the
    // text's.
    if (Visible(text.shadow)) {
        drawRuns(origin + glm::floor(text.shadowOffset * scale + 0.5f), &text.shadow);
    }
    if (Visible(text.outline)) {
        // Without an explicit width the outline follows the text size, but is at least one pixel:
        // 28-pixel text gets 2.
        const float width =
            text.outlineWidth > 0.0f ? text.outlineWidth * scale : std::max(1.0f, pixels / 14.0f);
        // The outline is made of copies of the text set in a circle around it. Wider outlines use
        // 16 copies, because 8 would leave visible gaps between them.
        const int steps = width > 2.5f ? 16 : 8;
        for (int i = 0; i < steps; ++i) {
            const float a = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(steps);
            drawRuns(origin + glm::vec2(std::cos(a), std::sin(a)) * width, &text.outline);
        }
    }
    drawRuns(origin, nullptr);
}

// The counters are reset before the size check, so a frame skipped for an empty drawable reports
// zeros rather than the previous frame's numbers.
void UiRenderer::Render(const UiDrawData& data, glm::ivec2 drawableSize) {
    m_Stats = UiRenderStats{};
    if (drawableSize.x <= 0 || drawableSize.y <= 0) {
        return;
    }
    ImGui::SetCurrentContext(m_Context);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // Draw in drawable pixels so high-DPI screens get full-resolution shapes and glyphs.
    ImGuiIO& io = ImGui::GetIO();
    // The SDL backend has just filled these in from the window, so they must be replaced after its
    // NewFrame and before ImGui's, which reads them.
    io.DisplaySize = ImVec2(static_cast<float>(drawableSize.x), static_cast<float>(drawableSize.y));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    ImGui::NewFrame();

    // This list belongs to no ImGui window and starts with a clip covering the whole display.
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    const float scale = data.scale;
    int clipDepth = 0;
    for (const UiCommand& command : data.commands) {
        // The branch is picked at compile time for each command type; a type without a branch
        // compiles and draws nothing.
        std::visit(
            [&](const auto& cmd) {
                using T = std::decay_t<decltype(cmd)>;
                if constexpr (std::is_same_v<T, UiRoundedRectCmd>) {
                    DrawRoundedRect(list, cmd, scale);
                } else if constexpr (std::is_same_v<T, UiCircleCmd>) {
                    DrawCircle(list, cmd, scale);
                } else if constexpr (std::is_same_v<T, UiFillCmd>) {
                    DrawFill(list, cmd, scale);
                } else if constexpr (std::is_same_v<T, UiLineCmd>) {
                    list.AddLine(ToIm(cmd.from * scale), ToIm(cmd.to * scale), ToColor(cmd.color),
                                 cmd.thickness * scale);
                } else if constexpr (std::is_same_v<T, UiTriangleCmd>) {
                    DrawTriangle(list, cmd, scale);
                } else if constexpr (std::is_same_v<T, UiIconCmd>) {
                    DrawIcon(list, cmd, scale);
                } else if constexpr (std::is_same_v<T, UiTextCmd>) {
                    DrawText(list, cmd, scale);
                } else if constexpr (std::is_same_v<T, UiPushClipCmd>) {
                    // Nested clips intersect, so an inner one can only narrow the outer. The depth
                    // counts those still open.
                    list.PushClipRect(ToIm(cmd.rect.min * scale), ToIm(cmd.rect.max * scale), true);
                    ++clipDepth;
                } else if constexpr (std::is_same_v<T, UiPopClipCmd>) {
                    // An unmatched pop would take ImGui's own full-screen clip with it.
                    if (clipDepth > 0) {
                        list.PopClipRect();
                        --clipDepth;
                    }
                }
            },
            command);
    }
    // Closes clips the commands left open, so the list's clip stack is balanced before ImGui
    // finishes the frame.
    while (clipDepth-- > 0) {
        list.PopClipRect();
    }

    ImGui::Render();
    ImDrawData* drawData = ImGui::GetDrawData();
    // Counts the batches that reach the GPU as draws: empty ones and callback entries are left
    // out.
    for (int i = 0; i < drawData->CmdListsCount; ++i) {
        for (const ImDrawCmd& cmd : drawData->CmdLists[i]->CmdBuffer) {
            if (cmd.ElemCount > 0 && cmd.UserCallback == nullptr) {
                ++m_Stats.drawCalls;
            }
        }
    }
    m_Stats.vertices = drawData->TotalVtxCount;
    // Draws into whichever framebuffer is bound at this point, so the caller has to bind the
    // target first.
    ImGui_ImplOpenGL3_RenderDrawData(drawData);
}

} // namespace tw
