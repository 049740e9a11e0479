/*
 * Connects the graphics components to the scene: meshes enter and leave view culling as they are
 * enabled and disabled, the main camera is chosen, and emitters fill and step their particle
 * bursts. The Reflect methods bind field names to members, and RegisterGraphicsTypes enters the
 * component types in the registry under their names. BuildRenderFrame later reads the results, so
 * nothing is drawn from here.
 */
#include "platform/graphics/GraphicsComponents.h"

#include "platform/core/Engine.h"
#include "platform/graphics/ViewCulling.h"
#include "platform/random/Random.h"

namespace tw {

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) {
    t.Field("m_Mesh", &MeshRenderer::m_Mesh);
    t.Field("m_Color", &MeshRenderer::m_Color);
    t.Field("m_Offset", &MeshRenderer::m_Offset);
    t.Field("m_Size", &MeshRenderer::m_Size);
    t.Field("m_CastShadows", &MeshRenderer::m_CastShadows);
}

// A scene may have no ViewCulling; BuildRenderFrame then goes through the enabled renderers
// directly, so there is nothing to file.
void MeshRenderer::OnEnable() {
    if (ViewCulling* culling = ViewCulling::Of(GetScene())) {
        culling->Add(*this);
    }
}

void MeshRenderer::OnDisable() {
    if (ViewCulling* culling = ViewCulling::Of(GetScene())) {
        culling->Remove(*this);
    }
}

// Uses the world position and rotation; the object's scale plays no part in the view.
CameraView Camera::View() const {
    CameraView v;
    v.position = GetTransform().Position();
    v.rotation = GetTransform().Rotation();
    v.fovYDegrees = m_FieldOfView;
    v.nearPlane = m_NearPlane;
    v.farPlane = m_FarPlane;
    return v;
}

Camera* Camera::Main(const Scene& scene) {
    // The first made of the enabled cameras tagged "MainCamera", else the first made of them all.
    Camera* tagged = nullptr;
    Camera* first = nullptr;
    // With no list, or only cameras being destroyed, the result is null, and callers must allow
    // for that.
    if (const std::vector<Component*>* cameras = scene.EnabledOfType<Camera>()) {
        for (Component* c : *cameras) {
            auto* camera = static_cast<Camera*>(c);
            if (camera->GetGameObject().IsBeingDestroyed()) {
                continue;
            }
            // Age is compared explicitly, so the choice does not depend on the order of the list.
            if (first == nullptr || Scene::MadeBefore(*camera, *first)) {
                first = camera;
            }
            if (camera->GetGameObject().CompareTag("MainCamera") &&
                (tagged == nullptr || Scene::MadeBefore(*camera, *tagged))) {
                tagged = camera;
            }
        }
    }
    return tagged != nullptr ? tagged : first;
}

void Camera::Reflect(TypeBuilder<Camera>& t) {
    // A perspective projection breaks down at 0 and at 180 degrees, so the declared range stops
    // one degree short of both.
    t.Field("m_FieldOfView", &Camera::m_FieldOfView).Range(1.0, 179.0);
    t.Field("m_NearPlane", &Camera::m_NearPlane);
    t.Field("m_FarPlane", &Camera::m_FarPlane);
    t.Field("m_SkyTop", &Camera::m_SkyTop);
    t.Field("m_SkyBottom", &Camera::m_SkyBottom);
}

void DirectionalLight::Reflect(TypeBuilder<DirectionalLight>& t) {
    t.Field("m_Color", &DirectionalLight::m_Color);
    t.Field("m_Intensity", &DirectionalLight::m_Intensity);
    t.Field("m_AmbientSky", &DirectionalLight::m_AmbientSky);
    t.Field("m_AmbientGround", &DirectionalLight::m_AmbientGround);
    t.Field("m_ShadowStrength", &DirectionalLight::m_ShadowStrength).Range(0.0, 1.0);
    t.Field("m_FogStart", &DirectionalLight::m_FogStart);
    t.Field("m_FogEnd", &DirectionalLight::m_FogEnd);
}

void ParticleEmitter::OnEnable() {
    Play();
}

void ParticleEmitter::Play() {
    ParticleBurstSettings s;
    s.count = m_Count;
    s.origin = GetTransform().Position();
    // Maps a spread of 0 to 1 onto 10 to 90 degrees; 0.5 gives 50.
    s.spreadDegrees = 10.0f + 80.0f * m_Spread;
    // Each range runs from a fraction of the field up to its full value: a speed of 4 gives 2 to
    // 4, and a lifetime of 0.8 gives 0.48 to 0.8.
    s.speedMin = m_Speed * 0.5f;
    s.speedMax = m_Speed;
    s.gravity = glm::vec3(0.0f, -m_Gravity, 0.0f);
    s.lifetimeMin = m_Lifetime * 0.6f;
    s.lifetimeMax = m_Lifetime;
    s.startColor = m_StartColor.ToVec4();
    s.endColor = m_EndColor.ToVec4();
    s.startSize = m_StartSize;
    s.endSize = m_EndSize;
    s.groundHeight = 0.0f;
    // Effects draw from a generator of their own, so how an effect looks never shifts the game's dice.
    Random local(static_cast<std::uint64_t>(GetEngine().GetTime().frameCount) * 7919u + HandleIndex());
    m_Burst.Emit(s, [&local] { return local.Value(); });
    // The sound is optional: an empty name or an engine without a mixer leaves the burst silent.
    if (!m_Sound.empty() && GetEngine().GetServices().audioMixer != nullptr) {
        GetEngine().GetServices().audioMixer->PlaySound(m_Sound);
    }
}

void ParticleEmitter::Update() {
    // DeltaTime is scaled game time, so particles slow down and stop with the game.
    m_Burst.Step(GetEngine().GetTime().DeltaTime());
}

void ParticleEmitter::Reflect(TypeBuilder<ParticleEmitter>& t) {
    t.Field("m_Count", &ParticleEmitter::m_Count).Range(0, 2000);
    t.Field("m_Speed", &ParticleEmitter::m_Speed);
    t.Field("m_Spread", &ParticleEmitter::m_Spread).Range(0.0, 1.0);
    t.Field("m_Gravity", &ParticleEmitter::m_Gravity);
    t.Field("m_Lifetime", &ParticleEmitter::m_Lifetime);
    t.Field("m_StartSize", &ParticleEmitter::m_StartSize);
    t.Field("m_EndSize", &ParticleEmitter::m_EndSize);
    t.Field("m_StartColor", &ParticleEmitter::m_StartColor);
    t.Field("m_EndColor", &ParticleEmitter::m_EndColor);
    t.Field("m_Sound", &ParticleEmitter::m_Sound);
}

void RegisterGraphicsTypes(TypeRegistry& registry) {
    // Each name is passed as text, separate from the class name, so renaming a class does not
    // change its registered name.
    registry.Register<MeshRenderer>("MeshRenderer");
    registry.Register<VisibilityGroup>("VisibilityGroup");
    registry.Register<Camera>("Camera");
    registry.Register<DirectionalLight>("DirectionalLight");
    registry.Register<ParticleEmitter>("ParticleEmitter");
}

} // namespace tw
