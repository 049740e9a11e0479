#pragma once

#include "platform/core/Color.h"
#include "platform/core/Reflection.h"
#include "platform/render/UiDrawData.h"

#include <string>
#include <string_view>

namespace tw {

enum class CanvasMode { Screen, World };

// The root of a UI tree. A screen canvas covers the screen in design pixels (540 x 960 scaled to the
// window's height; the width follows the window's shape). A world canvas hangs its elements at their
// objects' world positions, sized as if one design pixel were m_WorldScale world units.
class Canvas final : public Component {
public:
    CanvasMode m_Mode = CanvasMode::Screen;
    int m_SortOrder = 0;
    float m_WorldScale = 0.01f;
    // Whether a press that starts on one of its shown images belongs to the UI rather than to the game
    // under it. World canvases never take presses; a layer of labels over the world turns this off.
    bool m_BlocksPointer = true;

    static void Reflect(TypeBuilder<Canvas>& t);
};

// Where a UI element sits inside its parent's rectangle, in design pixels with y down: anchors and pivot
// run from (0, 0) at the top-left to (1, 1) at the bottom-right.
class RectTransform final : public Component {
public:
    glm::vec2 m_AnchorMin{0.5f};
    glm::vec2 m_AnchorMax{0.5f};
    glm::vec2 m_Pivot{0.5f};
    glm::vec2 m_AnchoredPosition{0.0f};
    glm::vec2 m_SizeDelta{100.0f, 100.0f};

    UiRect Place(const UiRect& parent) const;
    static void Reflect(TypeBuilder<RectTransform>& t);
};

enum class ImageShape { Rect, Circle, Icon, Fill };

// A coloured shape: a (rounded) rectangle, a circle, one of the drawn icons, or a bar or pie filled to
// m_FillAmount.
class UIImage final : public Component {
public:
    Color m_Color;
    ImageShape m_Shape = ImageShape::Rect;
    Icon m_Icon = Icon::Coin;
    float m_CornerRadius = 0.0f;
    float m_FillAmount = 1.0f;
    FillDirection m_FillDirection = FillDirection::LeftToRight;
    Color m_Background{0, 0, 0, 0};
    Color m_OutlineColor{0, 0, 0, 0};
    float m_OutlineThickness = 0.0f;
    float m_IconRotation = 0.0f;
    // Shown on a screen canvas that blocks the pointer, a press starting on it belongs to the UI.
    bool m_BlocksPointer = true;

    static void Reflect(TypeBuilder<UIImage>& t);
};

// One line of text; rich-text colour tags (<color=#RRGGBB>...</color>) colour parts of it.
class UIText final : public Component {
public:
    std::string m_Text;
    float m_FontSize = 24.0f;
    Color m_Color;
    HAlign m_HAlign = HAlign::Center;
    VAlign m_VAlign = VAlign::Middle;
    Color m_OutlineColor{0, 0, 0, 0.6f};
    bool m_Shadow = true;

    void SetText(std::string text) { m_Text = std::move(text); }
    // The text made of these parts, written into the text's own room (no allocation once it has grown).
    template <class... Parts> void SetTextJoined(const Parts&... parts) {
        m_Text.clear();
        (m_Text.append(std::string_view(parts)), ...);
    }
    static void Reflect(TypeBuilder<UIText>& t);
};

// A tap target: a press calls the method m_Method (registered by name) on the components of m_Target.
// The binding is checked when the content is loaded.
class UIButton final : public Component {
public:
    Ref<GameObject> m_Target;
    std::string m_Method;
    bool m_Interactable = true;
    float m_PressedScale = 0.93f;

    // Calls the bound method; false when the button cannot be pressed now.
    bool Press();
    bool IsHeld() const { return m_Held; }
    void SetHeld(bool held) { m_Held = held; }
    static void Reflect(TypeBuilder<UIButton>& t);

private:
    bool m_Held = false;
};

// Marks where the on-screen joystick takes presses: a press inside the element's rectangle that starts on no
// shown panel or button drives the stick. While the element is hidden the stick is off and reads zero. A
// scene without one lets the stick take presses anywhere.
class JoystickArea final : public Component {
public:
    static void Reflect(TypeBuilder<JoystickArea>& t);
};

void RegisterUiTypes(TypeRegistry& registry);

class ContentLibrary;
// Checks every button in the content's scenes (and every template button that names its target): the
// target object has a component with a method of that name taking no argument. Throws SceneDataError naming
// the file, the button and the field.
void ValidateButtons(const ContentLibrary& content);

} // namespace tw

template <> struct tw::EnumNames<tw::CanvasMode> {
    static constexpr EnumName<tw::CanvasMode> values[] = {{tw::CanvasMode::Screen, "Screen"},
                                                          {tw::CanvasMode::World, "World"}};
};
template <> struct tw::EnumNames<tw::ImageShape> {
    static constexpr EnumName<tw::ImageShape> values[] = {{tw::ImageShape::Rect, "Rect"},
                                                          {tw::ImageShape::Circle, "Circle"},
                                                          {tw::ImageShape::Icon, "Icon"},
                                                          {tw::ImageShape::Fill, "Fill"}};
};
template <> struct tw::EnumNames<tw::Icon> {
    static constexpr EnumName<tw::Icon> values[] = {
        {tw::Icon::Coin, "Coin"},   {tw::Icon::Material, "Material"}, {tw::Icon::Heart, "Heart"},
        {tw::Icon::Sword, "Sword"}, {tw::Icon::Arrow, "Arrow"},       {tw::Icon::Lock, "Lock"},
        {tw::Icon::Gear, "Gear"},   {tw::Icon::Check, "Check"},       {tw::Icon::Army, "Army"},
        {tw::Icon::Crate, "Crate"}, {tw::Icon::Wheat, "Wheat"}};
};
template <> struct tw::EnumNames<tw::FillDirection> {
    static constexpr EnumName<tw::FillDirection> values[] = {{tw::FillDirection::LeftToRight, "LeftToRight"},
                                                             {tw::FillDirection::RightToLeft, "RightToLeft"},
                                                             {tw::FillDirection::BottomToTop, "BottomToTop"},
                                                             {tw::FillDirection::TopToBottom, "TopToBottom"},
                                                             {tw::FillDirection::Radial, "Radial"}};
};
template <> struct tw::EnumNames<tw::HAlign> {
    static constexpr EnumName<tw::HAlign> values[] = {
        {tw::HAlign::Left, "Left"}, {tw::HAlign::Center, "Center"}, {tw::HAlign::Right, "Right"}};
};
template <> struct tw::EnumNames<tw::VAlign> {
    static constexpr EnumName<tw::VAlign> values[] = {
        {tw::VAlign::Top, "Top"}, {tw::VAlign::Middle, "Middle"}, {tw::VAlign::Bottom, "Bottom"}};
};
