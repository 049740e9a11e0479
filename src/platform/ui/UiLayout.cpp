/*
 * Turns the scene's UI trees into draw commands and answers where a pointer press lands. Build
 * sorts the canvases and walks their children through Element, which appends commands to the
 * output and records the pixel rectangles of buttons, blocking images and joystick areas. The
 * pointer queries read only those records, so they describe the latest Build. Layout runs in
 * design pixels, with a Placement (scale k and offset) carrying extra scaling down the tree. Walk
 * order matters: commands are appended in that order, and button lookups search it backwards.
 */
#include "platform/ui/UiLayout.h"

#include "platform/core/Scene.h"
#include "platform/render/RichText.h"

#include <algorithm>
#include <cmath>

namespace tw {

void UiLayout::Build(const Scene& scene, const CameraView& camera, glm::vec2 screenPixels, UiDrawData& out) {
    m_Buttons.clear();
    m_Blockers.clear();
    m_JoystickAreas.clear();
    scene.FindObjectsOfType(m_AllJoystickAreas, true);
    // Set from the scene search, not from the walk, which records active areas only. An area that
    // is found but hidden thus leaves the stick nowhere to start, instead of everywhere.
    m_HasJoystickArea = !m_AllJoystickAreas.empty();
    // The height is held to at least one pixel because the scale is a divisor below.
    m_Scale = UiScaleForHeight(std::max(1.0f, screenPixels.y));
    m_DesignSize = screenPixels / m_Scale;
    out.scale = m_Scale;

    std::vector<Canvas*>& canvases = m_Canvases;
    scene.FindObjectsOfType(canvases);
    // World canvases sit under the screen's; then by sort order. An insertion sort: stable, and unlike
    // std::stable_sort it needs no buffer each frame.
    auto before = [](const Canvas* a, const Canvas* b) {
        if (a->m_Mode != b->m_Mode) {
            return a->m_Mode == CanvasMode::World;
        }
        // Strictly less, so canvases with equal sort orders are not swapped.
        return a->m_SortOrder < b->m_SortOrder;
    };
    for (std::size_t i = 1; i < canvases.size(); ++i) {
        for (std::size_t j = i; j > 0 && before(canvases[j], canvases[j - 1]); --j) {
            std::swap(canvases[j], canvases[j - 1]);
        }
    }
    const UiRect screen{{0.0f, 0.0f}, m_DesignSize};
    // Pixels covered by one world unit at distance 1. With a height of 960 and a 90 degree field
    // of view this is 480, so a unit at distance 10 covers 48 pixels.
    const float focal = screenPixels.y / (2.0f * std::tan(glm::radians(camera.fovYDegrees) * 0.5f));
    for (Canvas* canvas : canvases) {
        if (!canvas->IsActiveAndEnabled()) {
            continue;
        }
        GameObject& root = canvas->GetGameObject();
        if (canvas->m_Mode == CanvasMode::Screen) {
            for (Transform* child : root.GetTransform().Children()) {
                Element(child->GetGameObject(), screen, Placement{}, canvas->m_BlocksPointer, out);
            }
            continue;
        }
        // World canvas: each element hangs at its object's projected position, sized by its distance.
        for (Transform* child : root.GetTransform().Children()) {
            GameObject& element = child->GetGameObject();
            if (!element.ActiveInHierarchy()) {
                continue;
            }
            auto projected = camera.WorldToScreen(element.GetTransform().Position(), screenPixels);
            // Skips points at or before the near plane, since the scale below divides by this
            // distance.
            if (!projected || projected->z <= camera.nearPlane) {
                continue;
            }
            Placement place;
            // The division by m_Scale brings pixels back to design units, because Element
            // multiplies by m_Scale at the end. With m_Scale 1, focal 480 and world scale 0.01, an
            // element at distance 4.8 gets k = 1 and one at distance 2.4 gets k = 2.
            place.k = canvas->m_WorldScale * focal / projected->z / m_Scale;
            place.offset = glm::vec2(projected->x, projected->y) / m_Scale;
            // The element's own rectangle is centred on its anchor point, before scaling.
            Element(element, UiRect{{0.0f, 0.0f}, {0.0f, 0.0f}}, place, false, out);
        }
    }
}

// Handles one object, then its children, so children's commands follow their parent's. Rectangles
// are laid out unscaled and mapped through the placement only for drawing and hit testing; a held
// button therefore shrinks its whole subtree without changing the layout inside it. An inactive
// object ends the walk for everything below it.
void UiLayout::Element(GameObject& object, const UiRect& parent, const Placement& place, bool blocks,
                       UiDrawData& out) {
    if (!object.ActiveInHierarchy()) {
        return;
    }
    // Without a RectTransform the element takes its parent's whole rectangle.
    UiRect rect = parent;
    if (const RectTransform* rt = object.GetComponent<RectTransform>()) {
        rect = rt->Place(parent);
    }
    UIButton* button = object.GetComponent<UIButton>();
    Placement local = place;
    if (button != nullptr && button->IsHeld()) {
        // A held button shrinks about its centre.
        const glm::vec2 c = place.Map(rect.Centre());
        local.k = place.k * button->m_PressedScale;
        // Solves for the offset that keeps the centre in place: with k 1, offset 0, a centre at
        // 100 and a pressed scale of 0.93, the offset is 100 - 93 = 7, and the centre maps to 93 +
        // 7 = 100.
        local.offset = c - rect.Centre() * local.k;
    }
    const UiRect drawn = local.Map(rect);
    // Draw commands take design pixels, while the recorded rectangles are in screen pixels to
    // match the pointer.
    const UiRect onScreen{drawn.min * m_Scale, drawn.max * m_Scale};
    if (object.GetComponent<JoystickArea>() != nullptr) {
        m_JoystickAreas.push_back(onScreen);
    }
    if (const UIImage* image = object.GetComponent<UIImage>(); image != nullptr && image->IsEnabled()) {
        // A faded arrow can carry an alpha below zero: it is simply not seen.
        const glm::vec4 color =
            glm::vec4(glm::vec3(image->m_Color.ToVec4()), std::max(0.0f, image->m_Color.a));
        // Blocking needs the canvas, the image and a visible alpha together; a fully transparent
        // image lets the press through.
        if (blocks && image->m_BlocksPointer && color.a > 0.0f) {
            m_Blockers.push_back(onScreen);
        }
        // Lengths such as radius, outline and font size do not go through Map, so each is
        // multiplied by k separately.
        const float radius = image->m_CornerRadius * local.k;
        switch (image->m_Shape) {
        case ImageShape::Rect:
            out.commands.emplace_back(UiRoundedRectCmd{drawn, color, radius, image->m_OutlineColor.ToVec4(),
                                                       image->m_OutlineThickness * local.k});
            break;
        case ImageShape::Circle:
            out.commands.emplace_back(
                UiCircleCmd{drawn.Centre(), std::min(drawn.Size().x, drawn.Size().y) * 0.5f, color,
                            image->m_OutlineColor.ToVec4(), image->m_OutlineThickness * local.k});
            break;
        case ImageShape::Icon:
            out.commands.emplace_back(UiIconCmd{image->m_Icon, drawn.Centre(),
                                                std::min(drawn.Size().x, drawn.Size().y), color,
                                                image->m_IconRotation});
            break;
        case ImageShape::Fill:
            out.commands.emplace_back(UiFillCmd{drawn, image->m_FillAmount, image->m_FillDirection, color,
                                                image->m_Background.ToVec4(), radius});
            break;
        }
    }
    if (const UIText* text = object.GetComponent<UIText>();
        text != nullptr && text->IsEnabled() && !text->m_Text.empty()) {
        UiTextCmd cmd;
        cmd.runs = out.TakeRuns();
        ParseRichText(text->m_Text, text->m_Color.ToVec4(), cmd.runs);
        cmd.fontSize = text->m_FontSize * local.k;
        cmd.rect = drawn;
        cmd.hAlign = text->m_HAlign;
        cmd.vAlign = text->m_VAlign;
        cmd.outline = text->m_OutlineColor.ToVec4();
        if (text->m_Shadow) {
            cmd.shadow = glm::vec4(0.0f, 0.0f, 0.0f, 0.35f);
            cmd.shadowOffset = glm::vec2(0.0f, 2.0f * local.k);
        }
        out.commands.emplace_back(std::move(cmd));
    }
    // Recorded before the children are visited, so a button nested in this one comes later in the
    // list and wins the backward search.
    if (button != nullptr && button->m_Interactable && button->IsEnabled()) {
        m_Buttons.push_back({Ref<UIButton>(button), onScreen});
    }
    for (Transform* child : object.GetTransform().Children()) {
        Element(child->GetGameObject(), rect, local, blocks, out);
    }
}

namespace {

// All four edges count as inside, so a point on a shared border belongs to both rectangles.
bool Contains(const UiRect& r, glm::vec2 p) {
    return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y;
}

} // namespace

bool UiLayout::ClaimsPointer(glm::vec2 screenPixel) const {
    // Buttons are asked separately because they claim a press even with no blocking image of their
    // own.
    if (ButtonAt(screenPixel) != nullptr) {
        return true;
    }
    return std::any_of(m_Blockers.begin(), m_Blockers.end(),
                       [&](const UiRect& r) { return Contains(r, screenPixel); });
}

bool UiLayout::JoystickTakes(glm::vec2 screenPixel) const {
    // Comes first so that a panel or button lying over a joystick area keeps its press.
    if (ClaimsPointer(screenPixel)) {
        return false;
    }
    if (!m_HasJoystickArea) {
        return true;
    }
    return std::any_of(m_JoystickAreas.begin(), m_JoystickAreas.end(),
                       [&](const UiRect& r) { return Contains(r, screenPixel); });
}

UIButton* UiLayout::ButtonAt(glm::vec2 screenPixel) const {
    // Later buttons are drawn on top.
    for (auto it = m_Buttons.rbegin(); it != m_Buttons.rend(); ++it) {
        if (Contains(it->rect, screenPixel)) {
            // If the reference no longer yields a button, the search goes on to the one beneath.
            if (UIButton* b = it->button.Get()) {
                return b;
            }
        }
    }
    return nullptr;
}

// Compares identity, not position. Gives nothing for a button the latest Build did not record,
// such as one that was inactive, disabled or not interactable.
std::optional<UiRect> UiLayout::RectOf(const UIButton& button) const {
    for (auto it = m_Buttons.rbegin(); it != m_Buttons.rend(); ++it) {
        if (it->button.Get() == &button) {
            return it->rect;
        }
    }
    return std::nullopt;
}

} // namespace tw
