#include "platform/graphics/RenderPass.h"

#include "platform/core/Scene.h"
#include "platform/graphics/GraphicsComponents.h"

#include <glm/gtc/matrix_transform.hpp>
#include <span>

namespace tw {
namespace {

template <class T> std::span<Component* const> Enabled(const Scene& scene) {
    const std::vector<Component*>* list = scene.EnabledOfType<T>();
    return list != nullptr ? std::span<Component* const>(*list) : std::span<Component* const>{};
}

} // namespace

void BuildRenderFrame(const Scene& scene, RenderFrame& frame) {
    frame.items.clear();
    frame.particles.clear();
    if (Camera* camera = Camera::Main(scene)) {
        frame.camera = camera->View();
        frame.clearTop = camera->m_SkyTop.ToVec4();
        frame.clearBottom = camera->m_SkyBottom.ToVec4();
    }
    // Only what is enabled on active objects, not a walk over the whole scene (most of which is hidden).
    for (Component* c : Enabled<MeshRenderer>(scene)) {
        const auto* mesh = static_cast<const MeshRenderer*>(c);
        const GameObject& object = mesh->GetGameObject();
        if (object.IsBeingDestroyed()) {
            continue;
        }
        const glm::mat4 local = glm::scale(glm::translate(glm::mat4(1.0f), mesh->m_Offset), mesh->m_Size);
        frame.items.push_back(DrawItem{mesh->m_Mesh, object.GetTransform().WorldMatrix() * local,
                                       mesh->m_Color.ToVec4(), mesh->m_CastShadows});
    }
    for (Component* c : Enabled<DirectionalLight>(scene)) {
        const auto* light = static_cast<const DirectionalLight*>(c);
        frame.light.direction = light->GetTransform().Forward();
        frame.light.color = glm::vec3(light->m_Color.ToVec4());
        frame.light.intensity = light->m_Intensity;
        frame.light.ambientSky = glm::vec3(light->m_AmbientSky.ToVec4());
        frame.light.ambientGround = glm::vec3(light->m_AmbientGround.ToVec4());
        frame.light.shadowStrength = light->m_ShadowStrength;
        frame.fog.start = light->m_FogStart;
        frame.fog.end = light->m_FogEnd;
    }
    for (Component* c : Enabled<ParticleEmitter>(scene)) {
        static_cast<const ParticleEmitter*>(c)->Burst().AppendParticles(frame.particles);
    }
}

} // namespace tw
