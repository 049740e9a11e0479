/*
 * Fills a UI command list with a fixed test sheet: an icon grid, bars and pies, bare shapes, rich
 * text samples and a clipped rectangle. Commands are appended in order, so a card or bar is pushed
 * before whatever sits on it. Positions are constants that do not adapt to the window. The
 * drawable's height sets only the scale, and time turns only the arrow, so equal arguments give an
 * equal list.
 */
#include "app/demo/UiGallery.h"

#include "platform/render/RichText.h"

#include <array>
#include <string>

namespace tw {

void BuildUiGallery(UiDrawData& ui, glm::vec2 drawableSize, float time) {
    ui.Clear();
    ui.scale = UiScaleForHeight(drawableSize.y);
    const glm::vec4 ink(0.08f, 0.1f, 0.18f, 0.9f);
    const glm::vec4 card(0.1f, 0.13f, 0.25f, 0.85f);
    auto label = [&](std::string_view markup, float size, UiRect rect, HAlign h = HAlign::Center) {
        UiTextCmd text;
        text.runs = ParseRichText(markup, glm::vec4(1.0f));
        text.fontSize = size;
        text.rect = rect;
        text.hAlign = h;
        text.outline = ink;
        ui.commands.push_back(std::move(text));
    };

    // Matched by index with the names below: keep both arrays in the same order and of the same
    // length.
    const std::array<Icon, 8> icons{Icon::Coin,  Icon::Material, Icon::Heart, Icon::Sword,
                                    Icon::Arrow, Icon::Lock,     Icon::Gear,  Icon::Check};
    const std::array<const char*, 8> names{"Coin",  "Material", "Heart", "Sword",
                                           "Arrow", "Lock",     "Gear",  "Check"};
    for (std::size_t i = 0; i < icons.size(); ++i) {
        // Four icons to a row: i = 5 gives column 1, row 1, so its centre is (70 + 133, 90 + 150)
        // = (203, 240).
        const std::size_t column = i % 4;
        const std::size_t row = i / 4;
        const glm::vec2 at(70.0f + 133.0f * static_cast<float>(column),
                           90.0f + 150.0f * static_cast<float>(row));
        // The card reaches 58 units left, right and above the icon's centre but 75 below, which
        // leaves room for the name at 44 to 72 below.
        ui.commands.push_back(UiRoundedRectCmd{{at - 58.0f, at + glm::vec2(58.0f, 75.0f)}, card, 18.0f});
        ui.commands.push_back(UiIconCmd{icons[i], at, 84.0f});
        label(names[i], 20.0f, UiRect{at + glm::vec2(-58, 44), at + glm::vec2(58, 72)});
    }

    const float fill = 0.6f;
    ui.commands.push_back(UiFillCmd{{{40, 400}, {500, 432}},
                                    fill,
                                    FillDirection::LeftToRight,
                                    glm::vec4(0.45f, 0.9f, 0.3f, 1.0f),
                                    glm::vec4(0.2f, 0.1f, 0.12f, 1.0f),
                                    16.0f});
    ui.commands.push_back(UiIconCmd{Icon::Heart, {40, 416}, 52.0f});
    // The caption is plain text and not derived from fill, so a change to one needs the same
    // change to the other.
    label("60%", 22.0f, UiRect{{40, 400}, {500, 432}});
    ui.commands.push_back(UiFillCmd{{{40, 450}, {500, 470}},
                                    0.35f,
                                    FillDirection::RightToLeft,
                                    glm::vec4(1.0f, 0.75f, 0.2f, 1.0f),
                                    glm::vec4(0, 0, 0, 0.4f),
                                    10.0f});
    // One value in the first quarter turn, one in the second, one in the last, and a full circle.
    const std::array<float, 4> pies{0.2f, 0.45f, 0.8f, 1.0f};
    for (std::size_t i = 0; i < pies.size(); ++i) {
        const glm::vec2 at(80.0f + 125.0f * static_cast<float>(i), 540.0f);
        ui.commands.push_back(UiFillCmd{{at - 42.0f, at + 42.0f},
                                        pies[i],
                                        FillDirection::Radial,
                                        glm::vec4(1.0f, 0.85f, 0.3f, 1.0f),
                                        glm::vec4(0, 0, 0, 0.45f)});
    }
    ui.commands.push_back(UiCircleCmd{{80, 650}, 40.0f, glm::vec4(0.0f), glm::vec4(1, 1, 1, 0.9f), 6.0f});
    ui.commands.push_back(UiLineCmd{{150, 620}, {260, 680}, glm::vec4(1, 0.4f, 0.4f, 1), 6.0f});
    ui.commands.push_back(UiTriangleCmd{{glm::vec2(300, 690), glm::vec2(350, 610), glm::vec2(400, 690)},
                                        glm::vec4(0.4f, 0.7f, 1.0f, 1.0f)});
    // The rotation is computed from time and not accumulated: it grows by 90 per second, or 1.5
    // for each 1/60 s frame.
    ui.commands.push_back(
        UiIconCmd{Icon::Arrow, {470, 650}, 60.0f, glm::vec4(1, 0.3f, 0.3f, 1), time * 90.0f});

    ui.commands.push_back(
        UiRoundedRectCmd{{{30, 720}, {510, 930}}, card, 24.0f, glm::vec4(1, 1, 1, 0.2f), 2.0f});
    label("Battle <color=#FFD23F>3</color> Won!", 44.0f, UiRect{{30, 730}, {510, 790}});
    label("<color=#7CFC00>+250</color> coins  <color=#FF6060>-1</color> hat", 28.0f,
          UiRect{{30, 790}, {510, 830}});
    label("Small 14px text stays sharp", 14.0f, UiRect{{50, 840}, {490, 860}}, HAlign::Left);
    label("Medium 20px text: 0123456789", 20.0f, UiRect{{50, 862}, {490, 888}}, HAlign::Left);
    // This colour has two digits where the other samples have six, to show what a malformed tag
    // looks like on screen.
    label("Broken <color=#12>tag</color> shows", 20.0f, UiRect{{50, 892}, {490, 918}}, HAlign::Left);
    // The rectangle pushed next sticks out of this clip on all four sides, by 10 to 30 units, so a
    // visible edge would mean clipping failed. The pop after it keeps the clip from applying to
    // later commands.
    ui.commands.push_back(UiPushClipCmd{{{300, 840}, {490, 870}}});
    ui.commands.push_back(UiRoundedRectCmd{{{280, 830}, {520, 880}}, glm::vec4(1, 0.5f, 0.2f, 0.35f), 0.0f});
    ui.commands.push_back(UiPopClipCmd{});
}

} // namespace tw
