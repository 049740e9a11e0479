#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <vector>

namespace tw {

// Unit-size meshes: box 1x1x1 centred; sphere diameter 1; cylinder and cone height 1, diameter 1 along y,
// centred; capsule height 1, diameter 0.5 along y (the usual 2:1 capsule, so a uniform scale keeps the
// caps round); plane 1x1 in x-z facing +y; torus major radius 0.5, minor 0.15 in the x-z plane.
enum class MeshKind { Box, Sphere, Cylinder, Capsule, Cone, Plane, Torus, Ring };
inline constexpr int MESH_KIND_COUNT = 8;

struct DrawItem {
    MeshKind mesh = MeshKind::Box;
    glm::mat4 world{1.0f};
    glm::vec4 color{1.0f};
    bool castsShadow = true;
};

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
};

// The camera looks along its own +z with +y up and +x to its right, in the game's left-handed world frame.
struct CameraView {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float fovYDegrees = 60.0f;
    float nearPlane = 0.3f;
    float farPlane = 1000.0f;

    // World to GL eye space (right-handed, looking down -z): the game's z is flipped here.
    glm::mat4 View() const;
    // GL clip space, depth -1..1.
    glm::mat4 Projection(float aspect) const;
    // Pixels with the origin at the top-left; z is the distance in front of the camera along its view axis.
    // Points to the side of the view still map (off screen); points at or behind the camera give none.
    std::optional<glm::vec3> WorldToScreen(glm::vec3 world, glm::vec2 screenSize) const;
    // The ray from the camera through a pixel (origin top-left); the direction is unit length.
    Ray ScreenToRay(glm::vec2 screen, glm::vec2 screenSize) const;

    glm::vec3 Forward() const;
    glm::vec3 Right() const;
    glm::vec3 Up() const;
};

// direction: the way the light travels (from the light toward the scene).
struct LightSetup {
    glm::vec3 direction{0.35f, -0.8f, 0.45f};
    glm::vec3 color{1.0f, 0.96f, 0.88f};
    float intensity = 1.0f;
    glm::vec3 ambientSky{0.62f, 0.70f, 0.82f};
    glm::vec3 ambientGround{0.42f, 0.38f, 0.32f};
    float shadowStrength = 0.55f;
    // The polish on top of lambert: a soft rim toward the sky colour and a small highlight.
    float rimStrength = 0.22f;
    float specularStrength = 0.12f;
};

// Distance fog toward the sky colour behind each pixel; strength 0 turns it off.
struct FogSetup {
    float start = 30.0f;
    float end = 90.0f;
    float strength = 0.65f;
};

struct Particle {
    glm::vec3 position{0.0f};
    float size = 0.1f;
    glm::vec4 color{1.0f};
};

struct RenderFrame {
    CameraView camera;
    LightSetup light;
    FogSetup fog;
    // Sky gradient, top of the screen to the bottom.
    glm::vec4 clearTop{0.42f, 0.68f, 0.95f, 1.0f};
    glm::vec4 clearBottom{0.85f, 0.93f, 1.0f, 1.0f};
    std::vector<DrawItem> items;
    std::vector<Particle> particles;
};

} // namespace tw
