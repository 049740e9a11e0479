#pragma once

#include "platform/render/RenderFrame.h"
#include "platform/render/UiDrawData.h"
#include "platform/ui/UiComponents.h"

#include <optional>
#include <vector>

namespace tw {

class Scene;

// Lays out every active canvas of a scene into draw commands (design pixels, UiDrawData::scale maps them
// to the screen) and keeps the buttons' rectangles for taps. Presentation only: it changes no game state.
class UiLayout {
public:
    void Build(const Scene& scene, const CameraView& camera, glm::vec2 screenPixels, UiDrawData& out);

    // The topmost shown, interactable button under a point in screen pixels, or none.
    UIButton* ButtonAt(glm::vec2 screenPixel) const;
    // Where a shown button lies on the screen, or nothing (scripted taps aim at it).
    std::optional<UiRect> RectOf(const UIButton& button) const;
    // Whether a press starting at this point belongs to the UI: a shown button or panel is under it.
    bool ClaimsPointer(glm::vec2 screenPixel) const;
    // Whether a press starting at this point drives the joystick (see JoystickArea).
    bool JoystickTakes(glm::vec2 screenPixel) const;
    // False while the scene's joystick area is hidden.
    bool JoystickShown() const { return !m_HasJoystickArea || !m_JoystickAreas.empty(); }
    float Scale() const { return m_Scale; }
    glm::vec2 DesignSize() const { return m_DesignSize; }

private:
    struct Placement {
        glm::vec2 offset{0.0f};
        float k = 1.0f;
        glm::vec2 Map(glm::vec2 p) const { return offset + p * k; }
        UiRect Map(const UiRect& r) const { return {Map(r.min), Map(r.max)}; }
    };
    void Element(GameObject& object, const UiRect& parent, const Placement& place, bool blocks,
                 UiDrawData& out);

    struct ButtonRect {
        Ref<UIButton> button;
        UiRect rect; // screen pixels
    };
    std::vector<ButtonRect> m_Buttons;
    // Screen pixels.
    std::vector<UiRect> m_Blockers;
    std::vector<UiRect> m_JoystickAreas;
    bool m_HasJoystickArea = false;
    std::vector<JoystickArea*> m_AllJoystickAreas;
    std::vector<Canvas*> m_Canvases;
    float m_Scale = 1.0f;
    glm::vec2 m_DesignSize{UI_DESIGN_WIDTH, UI_DESIGN_HEIGHT};
};

} // namespace tw
