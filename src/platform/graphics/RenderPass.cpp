#include "platform/graphics/RenderPass.h"

#include "platform/core/Reflection.h"
#include "platform/core/Scene.h"
#include "platform/graphics/GraphicsComponents.h"

#include <glm/gtc/matrix_transform.hpp>

namespace tw {
namespace {

// The drawing components are final classes: a look at the registered type tells them apart, without a
// dynamic cast over each of the scene's many components.
template <class T> const T* As(const Component& c, const TypeInfo* type) {
    if (const TypeInfo* t = c.GetTypeInfo()) {
        return t == type ? static_cast<const T*>(&c) : nullptr;
    }
    return dynamic_cast<const T*>(&c);
}

// The registered type of T, found once it is registered.
template <class T> const TypeInfo* TypeOf() {
    static const TypeInfo* type = nullptr;
    if (type == nullptr) {
        type = TypeRegistry::Global().Find(typeid(T));
    }
    return type;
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
    const TypeInfo* meshType = TypeOf<MeshRenderer>();
    const TypeInfo* lightType = TypeOf<DirectionalLight>();
    const TypeInfo* emitterType = TypeOf<ParticleEmitter>();
    for (const auto& object : scene.Objects()) {
        if (object->IsBeingDestroyed() || !object->ActiveInHierarchy()) {
            continue;
        }
        for (const auto& c : object->Components()) {
            if (!c->IsEnabled()) {
                continue;
            }
            if (const auto* mesh = As<MeshRenderer>(*c, meshType)) {
                const glm::mat4 local =
                    glm::scale(glm::translate(glm::mat4(1.0f), mesh->m_Offset), mesh->m_Size);
                frame.items.push_back(DrawItem{mesh->m_Mesh, object->GetTransform().WorldMatrix() * local,
                                               mesh->m_Color.ToVec4(), mesh->m_CastShadows});
            } else if (const auto* light = As<DirectionalLight>(*c, lightType)) {
                frame.light.direction = object->GetTransform().Forward();
                frame.light.color = glm::vec3(light->m_Color.ToVec4());
                frame.light.intensity = light->m_Intensity;
                frame.light.ambientSky = glm::vec3(light->m_AmbientSky.ToVec4());
                frame.light.ambientGround = glm::vec3(light->m_AmbientGround.ToVec4());
                frame.light.shadowStrength = light->m_ShadowStrength;
                frame.fog.start = light->m_FogStart;
                frame.fog.end = light->m_FogEnd;
            } else if (const auto* emitter = As<ParticleEmitter>(*c, emitterType)) {
                emitter->Burst().AppendParticles(frame.particles);
            }
        }
    }
}

} // namespace tw
