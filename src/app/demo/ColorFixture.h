#pragma once

#include "platform/render/RenderFrame.h"
#include "platform/render/UiDrawData.h"

#include <array>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace tw {

// A scene of flat colours at known places, lit so that every surface shows exactly its own colour. The
// demo draws it with --fixture colors and the GL test checks the screenshot against the same table.
struct ColorFixtureObject {
    MeshKind mesh;
    glm::vec3 position;
    float size;
    glm::vec4 color;
};

inline constexpr std::array<ColorFixtureObject, 4> COLOR_FIXTURE_OBJECTS{{
    {MeshKind::Box, {-1.8f, 1.0f, 0.0f}, 1.2f, {0.9f, 0.1f, 0.1f, 1.0f}},        // left: red
    {MeshKind::Box, {1.8f, 1.0f, 0.0f}, 1.2f, {0.1f, 0.8f, 0.2f, 1.0f}},         // right: green
    {MeshKind::Sphere, {0.0f, 3.6f, 0.0f}, 1.6f, {0.15f, 0.3f, 0.9f, 1.0f}},     // above: blue
    {MeshKind::Cylinder, {0.0f, -1.4f, 0.0f}, 1.4f, {0.95f, 0.85f, 0.1f, 1.0f}}, // below: yellow
}};

inline constexpr glm::vec4 COLOR_FIXTURE_SKY_TOP{0.2f, 0.4f, 0.8f, 1.0f};
inline constexpr glm::vec4 COLOR_FIXTURE_SKY_BOTTOM{0.9f, 0.9f, 0.6f, 1.0f};
// A UI panel in design pixels, top-left corner of the screen.
inline constexpr UiRect COLOR_FIXTURE_PANEL{{20.0f, 20.0f}, {140.0f, 90.0f}};
inline constexpr glm::vec4 COLOR_FIXTURE_PANEL_COLOR{0.85f, 0.2f, 0.85f, 1.0f};

inline CameraView ColorFixtureCamera() {
    CameraView camera;
    camera.position = glm::vec3(0.0f, 1.0f, -10.0f);
    camera.fovYDegrees = 50.0f;
    camera.nearPlane = 0.3f;
    camera.farPlane = 100.0f;
    return camera;
}

inline void BuildColorFixtureFrame(RenderFrame& frame) {
    frame.camera = ColorFixtureCamera();
    frame.light = LightSetup{};
    frame.light.intensity = 0.0f;
    frame.light.ambientSky = glm::vec3(1.0f);
    frame.light.ambientGround = glm::vec3(1.0f);
    frame.light.shadowStrength = 0.0f;
    frame.light.rimStrength = 0.0f;
    frame.light.specularStrength = 0.0f;
    frame.fog.strength = 0.0f;
    frame.clearTop = COLOR_FIXTURE_SKY_TOP;
    frame.clearBottom = COLOR_FIXTURE_SKY_BOTTOM;
    frame.items.clear();
    frame.particles.clear();
    for (const ColorFixtureObject& object : COLOR_FIXTURE_OBJECTS) {
        DrawItem item;
        item.mesh = object.mesh;
        item.world = glm::scale(glm::translate(glm::mat4(1.0f), object.position), glm::vec3(object.size));
        item.color = object.color;
        frame.items.push_back(item);
    }
}

inline void BuildColorFixtureUi(UiDrawData& ui, glm::vec2 drawableSize) {
    ui.Clear();
    ui.scale = UiScaleForHeight(drawableSize.y);
    ui.commands.push_back(UiRoundedRectCmd{COLOR_FIXTURE_PANEL, COLOR_FIXTURE_PANEL_COLOR, 12.0f});
}

} // namespace tw
