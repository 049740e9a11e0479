#pragma once

#include "platform/core/Color.h"
#include "platform/core/Reflection.h"
#include "platform/render/ParticleBurst.h"
#include "platform/render/RenderFrame.h"

#include <cstdint>
#include <string>

namespace tw {

class VisibilityGroup;

// Draws one of the unit meshes with its object's transform, offset and scaled by m_Offset/m_Size. The
// colour is this renderer's own material copy: changing it (a hit flash) affects nothing else.
class MeshRenderer final : public Component {
public:
    MeshKind m_Mesh = MeshKind::Box;
    Color m_Color;
    glm::vec3 m_Offset{0.0f};
    glm::vec3 m_Size{1.0f};
    bool m_CastShadows = true;

    Color GetColor() const { return m_Color; }
    void SetColor(Color c) { m_Color = c; }
    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<MeshRenderer>& t);

private:
    friend class ViewCulling;
    // Where the view culling filed it: its group (none for the ungrouped) and its place in that list.
    VisibilityGroup* m_Group = nullptr;
    int m_CullSlot = -1;
    // The group box this mesh has joined.
    std::uint64_t m_BoxEpoch = 0;
};

// The view the world is drawn from; the scene's main camera is the one tagged "MainCamera".
class Camera final : public Component {
public:
    float m_FieldOfView = 55.0f; // vertical, degrees
    float m_NearPlane = 0.3f;
    float m_FarPlane = 300.0f;
    Color m_SkyTop{0.42f, 0.68f, 0.95f, 1.0f};
    Color m_SkyBottom{0.86f, 0.94f, 1.0f, 1.0f};

    CameraView View() const;
    static Camera* Main(const Scene& scene);
    static void Reflect(TypeBuilder<Camera>& t);
};

// The sun: light travels along the object's forward axis.
class DirectionalLight final : public Component {
public:
    Color m_Color{1.0f, 0.96f, 0.88f, 1.0f};
    float m_Intensity = 1.0f;
    Color m_AmbientSky{0.62f, 0.70f, 0.82f, 1.0f};
    Color m_AmbientGround{0.42f, 0.38f, 0.32f, 1.0f};
    float m_ShadowStrength = 0.55f;
    float m_FogStart = 40.0f;
    float m_FogEnd = 120.0f;

    static void Reflect(TypeBuilder<DirectionalLight>& t);
};

// A burst of particles played when the object is enabled (effect templates), with an optional sound.
class ParticleEmitter final : public Component {
public:
    int m_Count = 16;
    float m_Speed = 4.0f;
    float m_Spread = 1.0f; // 0: straight up, 1: every direction of the upper half
    float m_Gravity = 9.0f;
    float m_Lifetime = 0.8f;
    float m_StartSize = 0.25f;
    float m_EndSize = 0.05f;
    Color m_StartColor{1.0f, 0.9f, 0.4f, 1.0f};
    Color m_EndColor{1.0f, 0.5f, 0.1f, 0.0f};
    std::string m_Sound;

    void OnEnable() override;
    void Update() override;
    void Play();
    const ParticleBurst& Burst() const { return m_Burst; }
    static void Reflect(TypeBuilder<ParticleEmitter>& t);

private:
    ParticleBurst m_Burst;
};

void RegisterGraphicsTypes(TypeRegistry& registry);

} // namespace tw

template <> struct tw::EnumNames<tw::MeshKind> {
    static constexpr EnumName<tw::MeshKind> values[] = {
        {tw::MeshKind::Box, "Box"},           {tw::MeshKind::Sphere, "Sphere"},
        {tw::MeshKind::Cylinder, "Cylinder"}, {tw::MeshKind::Capsule, "Capsule"},
        {tw::MeshKind::Cone, "Cone"},         {tw::MeshKind::Plane, "Plane"},
        {tw::MeshKind::Torus, "Torus"},       {tw::MeshKind::Ring, "Ring"}};
};
