#include "platform/graphics/RenderPass.h"

#include "platform/core/Scene.h"
#include "platform/graphics/GraphicsComponents.h"
#include "platform/graphics/ViewCulling.h"
#include "platform/render/ViewVolume.h"

#include <glm/mat4x4.hpp>
#include <span>

namespace tw {
namespace {

template <class T> std::span<Component* const> Enabled(const Scene& scene) {
    const std::vector<Component*>* list = scene.EnabledOfType<T>();
    return list != nullptr ? std::span<Component* const>(*list) : std::span<Component* const>{};
}

// world * translate(offset) * scale(size), without the two sparse matrices: the same sums in the same order.
glm::mat4 PlaceMesh(const glm::mat4& world, glm::vec3 offset, glm::vec3 size) {
    return {world[0] * size.x, world[1] * size.y, world[2] * size.z,
            world[0] * offset.x + world[1] * offset.y + world[2] * offset.z + world[3]};
}

// The renderers and their objects lie all over the heap: ask for them some items ahead, so the memory
// waits overlap instead of coming one after the other.
template <class R> void AddMeshes(std::span<R* const> meshes, RenderFrame& frame) {
    constexpr std::size_t AHEAD = 8;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        if (i + 2 * AHEAD < meshes.size()) {
            __builtin_prefetch(meshes[i + 2 * AHEAD]);
        }
        if (i + AHEAD < meshes.size()) {
            const GameObject* ahead = &meshes[i + AHEAD]->GetGameObject();
            __builtin_prefetch(ahead);
            __builtin_prefetch(reinterpret_cast<const char*>(ahead) + 64);
            const Transform* transform = &ahead->GetTransform();
            __builtin_prefetch(reinterpret_cast<const char*>(transform) + 64);
            __builtin_prefetch(reinterpret_cast<const char*>(transform) + 128);
        }
        const auto* mesh = static_cast<const MeshRenderer*>(meshes[i]);
        const GameObject& object = mesh->GetGameObject();
        if (object.IsBeingDestroyed()) {
            continue;
        }
        // Built whole, not zeroed first and then filled in.
        frame.items.push_back(DrawItem{
            mesh->m_Mesh, PlaceMesh(object.GetTransform().WorldMatrix(), mesh->m_Offset, mesh->m_Size),
            mesh->m_Color.ToVec4(), mesh->m_CastShadows});
    }
}

void ReadLight(const Scene& scene, RenderFrame& frame) {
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
}

} // namespace

void BuildRenderFrame(const Scene& scene, RenderFrame& frame, float aspect, const ShadowFitSettings& shadow) {
    frame.items.clear();
    frame.particles.clear();
    const Camera* camera = Camera::Main(scene);
    if (camera != nullptr) {
        frame.camera = camera->View();
        frame.clearTop = camera->m_SkyTop.ToVec4();
        frame.clearBottom = camera->m_SkyBottom.ToVec4();
    }
    ReadLight(scene, frame);
    ViewCulling* culling = ViewCulling::Of(scene);
    if (culling == nullptr) {
        // Only what is enabled on active objects, not a walk over the whole scene (most of which is hidden).
        AddMeshes(Enabled<MeshRenderer>(scene), frame);
    } else {
        culling->Refresh(scene);
        // Room for every mesh: how much the view takes in changes as the camera moves, and a new most-ever
        // should cost no allocation.
        if (frame.items.capacity() < culling->MeshCount()) {
            frame.items.reserve(culling->MeshCount() + culling->MeshCount() / 2);
        }
        AddMeshes(culling->Ungrouped(), frame);
        const bool culled = camera != nullptr && culling->IsEnabled();
        const bool decided =
            culled && culling->DecidedFor(frame.camera, scene.GetTime().frameCount, aspect, shadow);
        const ViewVolume window =
            culled ? ViewVolume(frame.camera, aspect, frame.light.direction, shadow) : ViewVolume();
        for (const VisibilityGroup* group : culling->Groups()) {
            if (decided && !group->IsVisible()) {
                continue;
            }
            glm::vec3 centre(0.0f);
            float radius = 0.0f;
            if (!window.KeepsEverything() && ViewCulling::WorldBound(*group, centre, radius) &&
                !window.Keeps(centre, radius, ViewCulling::CastsShadow(*group))) {
                continue;
            }
            AddMeshes(ViewCulling::Meshes(*group), frame);
        }
    }
    for (Component* c : Enabled<ParticleEmitter>(scene)) {
        static_cast<const ParticleEmitter*>(c)->Burst().AppendParticles(frame.particles);
    }
}

} // namespace tw
