#pragma once

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>

namespace tw {
class Camera;
}

// A UI element that belongs to something in the world and follows it every frame. Elements live under one
// of the HUD's layers and are created only through its factories. On the screen layer an element's
// position is a screen point in the UI's pixels (the window's pixels divided by the UI scale, so the
// height is always 960 and the width follows the window's shape): x from the left edge, y from the bottom
// edge, z the distance in front of the camera. On a world layer it is a world position.
class FloatingUIBase : public tw::Component {
public:
    // From the anchor: world units for projected and world elements, screen pixels for gains texts.
    glm::vec3 m_Offset{0.0f};
    // The anchor; empty means the element stays where it is.
    tw::Ref<tw::GameObject> m_Target;

    // Far outside the screen until the first update, so a new element never flashes at a corner.
    void Awake() override;
    void Start() override {}
    void Update() override;
    // On the screen at the projection of the target plus the offset; nothing without a target.
    virtual void UpdateCameraPos();

    // The screen the elements are placed on, in UI pixels: the window's shape at a height of 960.
    glm::vec2 ScreenSize() const;
    // None for points at or behind the camera, or without a main camera.
    std::optional<glm::vec3> WorldToScreenPoint(glm::vec3 world) const;
    glm::vec3 GetPosition() const;
    void SetPosition(glm::vec3 position);
    // Whether the element sits under a screen layer (or under no layer at all).
    bool OnScreenLayer() const;

    static constexpr glm::vec3 FAR_AWAY{10000.0f, 10000.0f, 10000.0f};

    static void Reflect(tw::TypeBuilder<FloatingUIBase>& t);

protected:
    tw::Camera* MainCamera() const;

private:
    mutable tw::Ref<tw::Camera> m_Camera;
};
