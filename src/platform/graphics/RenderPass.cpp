#include "platform/graphics/RenderPass.h"

#include "platform/core/Scene.h"
#include "platform/graphics/GraphicsComponents.h"

#include <glm/gtc/matrix_transform.hpp>

namespace tw {

void BuildRenderFrame(const Scene& scene, RenderFrame& frame) {
    frame.items.clear();
    frame.particles.clear();
    if (Camera* camera = Camera::Main(scene)) {
        frame.camera = camera->View();
        frame.clearTop = camera->m_SkyTop.ToVec4();
        frame.clearBottom = camera->m_SkyBottom.ToVec4();
    }
    for (const auto& object : scene.Objects()) {
        if (object->IsBeingDestroyed()) {
            continue;
        }
        bool activeKnown = false;
        bool active = false;
        for (const auto& c : object->Components()) {
            // One active-in-hierarchy walk per object, and only for objects that draw something.
            auto shown = [&] {
                if (!activeKnown) {
                    active = object->ActiveInHierarchy();
                    activeKnown = true;
                }
                return active && c->IsEnabled();
            };
            if (const auto* mesh = dynamic_cast<const MeshRenderer*>(c.get())) {
                if (!shown()) {
                    continue;
                }
                const glm::mat4 local =
                    glm::scale(glm::translate(glm::mat4(1.0f), mesh->m_Offset), mesh->m_Size);
                frame.items.push_back(DrawItem{mesh->m_Mesh, object->GetTransform().LocalToWorld() * local,
                                               mesh->m_Color.ToVec4(), mesh->m_CastShadows});
            } else if (const auto* light = dynamic_cast<const DirectionalLight*>(c.get())) {
                if (!shown()) {
                    continue;
                }
                frame.light.direction = object->GetTransform().Forward();
                frame.light.color = glm::vec3(light->m_Color.ToVec4());
                frame.light.intensity = light->m_Intensity;
                frame.light.ambientSky = glm::vec3(light->m_AmbientSky.ToVec4());
                frame.light.ambientGround = glm::vec3(light->m_AmbientGround.ToVec4());
                frame.light.shadowStrength = light->m_ShadowStrength;
                frame.fog.start = light->m_FogStart;
                frame.fog.end = light->m_FogEnd;
            } else if (const auto* emitter = dynamic_cast<const ParticleEmitter*>(c.get())) {
                if (shown()) {
                    emitter->Burst().AppendParticles(frame.particles);
                }
            }
        }
    }
}

} // namespace tw
