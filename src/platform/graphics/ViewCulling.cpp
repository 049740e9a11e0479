/*
 * Sorts enabled meshes into lists, one for each visibility group in effect and one for the
 * ungrouped, and once a frame tests each group's bounding sphere against the camera's view.
 * Enabling and disabling move single entries through File and Unfile, while a scene load or a
 * parent change makes the next Refresh sort everything again. Each group's box grows as meshes
 * join, and Cull turns it into a visible flag. Drawing calls Refresh before it reads the lists,
 * then asks DecidedFor whether those flags also hold for its own camera, window and shadows.
 */
#include "platform/graphics/ViewCulling.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/graphics/GraphicsComponents.h"
#include "platform/render/ViewVolume.h"

#include <algorithm>
#include <array>
#include <glm/gtc/matrix_transform.hpp>

namespace tw {
namespace {

// Every reset of a group's box takes a new number, so a renderer knows whether the box it helped make is
// still the group's.
std::uint64_t g_BoxEpochs = 0;

// The group is returned even when it is not in effect, so callers check m_InEffect themselves.
VisibilityGroup* GroupOn(const GameObject& object) {
    for (const auto& c : object.Components()) {
        if (auto* group = ComponentCast<VisibilityGroup>(c.get())) {
            return group;
        }
    }
    return nullptr;
}

// Scale applies first, then rotation, then translation.
glm::mat4 LocalMatrix(const Transform& t) {
    return glm::scale(glm::translate(glm::mat4(1.0f), t.LocalPosition()) * glm::mat4_cast(t.LocalRotation()),
                      t.LocalScale());
}

} // namespace

void VisibilityGroup::OnEnable() {
    if (ViewCulling* culling = ViewCulling::Of(GetScene())) {
        culling->Add(*this);
    }
}

// Without a culling system nothing is filed.
void VisibilityGroup::OnDisable() {
    if (ViewCulling* culling = ViewCulling::Of(GetScene())) {
        culling->Remove(*this);
    }
    // A group out of effect is no longer tested, so a false left here would stay and keep readers
    // such as animators stopped.
    m_Visible = true;
}

void VisibilityGroup::Reflect(TypeBuilder<VisibilityGroup>& t) {
    t.Field("m_Padding", &VisibilityGroup::m_Padding).Range(0.0, 100.0);
}

ViewCulling* ViewCulling::Of(const Scene& scene) {
    return scene.HasEngine() ? scene.GetEngine().FindSystem<ViewCulling>() : nullptr;
}

// Forces the next Refresh to sort again even if the scene's address and its count of parent
// changes look the same.
void ViewCulling::SceneLoaded() {
    m_Dirty = true;
}

// A slot of -1 means not filed, so adding twice leaves a single entry.
void ViewCulling::Add(MeshRenderer& renderer) {
    m_Scene = &renderer.GetScene();
    if (renderer.m_CullSlot < 0) {
        File(renderer);
    }
}

void ViewCulling::Remove(MeshRenderer& renderer) {
    if (renderer.m_CullSlot >= 0) {
        Unfile(renderer);
    }
}

void ViewCulling::Add(VisibilityGroup& group) {
    m_Scene = &group.GetScene();
    if (group.m_InEffect) {
        return;
    }
    // Must be set before the walk below: File takes only groups in effect, and would otherwise put
    // the meshes back where they came from.
    group.m_InEffect = true;
    group.m_Slot = static_cast<int>(m_Groups.size());
    m_Groups.push_back(&group);
    group.m_Visible = true;
    group.m_HasBox = false;
    group.m_CastsShadow = false;
    group.m_BoxEpoch = ++g_BoxEpochs;
    // The meshes below that were filed elsewhere (with the ungrouped, or with a group further up) come over,
    // except those inside a nearer group. Room is made for the hidden ones too, so showing a part later
    // (a hat, a tool in the hand) costs no allocation.
    std::size_t meshes = 0;
    m_Walk.assign(1, &group.GetTransform());
    while (!m_Walk.empty()) {
        Transform* t = m_Walk.back();
        m_Walk.pop_back();
        const GameObject& object = t->GetGameObject();
        // Skips the whole subtree of a nearer group in effect; a group that is not in effect is
        // walked through like any other object.
        if (const VisibilityGroup* nearer = GroupOn(object);
            nearer != nullptr && nearer != &group && nearer->m_InEffect) {
            continue;
        }
        for (const auto& c : object.Components()) {
            if (auto* renderer = ComponentCast<MeshRenderer>(c.get())) {
                ++meshes;
                // Only meshes already filed move; the others just count towards the reserve and
                // are filed when they are added.
                if (renderer->m_CullSlot >= 0) {
                    Unfile(*renderer);
                    File(*renderer);
                }
            }
        }
        m_Walk.insert(m_Walk.end(), t->Children().begin(), t->Children().end());
    }
    group.m_Renderers.reserve(meshes);
}

void ViewCulling::Remove(VisibilityGroup& group) {
    if (!group.m_InEffect) {
        return;
    }
    // Cleared before the meshes are filed again, so that File climbs past this group.
    group.m_InEffect = false;
    const auto slot = static_cast<std::size_t>(group.m_Slot);
    // The last group fills the gap: removing slot 0 of A, B, C leaves C, B. When the group is
    // itself the last, this changes nothing, and its slot becomes -1 further down.
    m_Groups[slot] = m_Groups.back();
    m_Groups[slot]->m_Slot = group.m_Slot;
    m_Groups.pop_back();
    group.m_Slot = -1;
    // Its meshes go to the next group up, or to the ungrouped.
    m_Scratch.assign(group.m_Renderers.begin(), group.m_Renderers.end());
    group.m_Renderers.clear();
    // File counts each mesh again, so the total ends up unchanged.
    m_MeshCount -= m_Scratch.size();
    for (MeshRenderer* renderer : m_Scratch) {
        renderer->m_Group = nullptr;
        renderer->m_CullSlot = -1;
        File(*renderer);
    }
    m_Scratch.clear();
}

// Expects a renderer that is not in any list, since it overwrites the slot without taking out an
// old entry.
void ViewCulling::File(MeshRenderer& renderer) {
    VisibilityGroup* group = nullptr;
    for (const Transform* t = &renderer.GetTransform(); t != nullptr && group == nullptr; t = t->Parent()) {
        if (VisibilityGroup* on = GroupOn(t->GetGameObject()); on != nullptr && on->m_InEffect) {
            group = on;
        }
    }
    BlockVector<MeshRenderer*>& list = group != nullptr ? group->m_Renderers : m_Ungrouped;
    renderer.m_Group = group;
    renderer.m_CullSlot = static_cast<int>(list.size());
    list.push_back(&renderer);
    ++m_MeshCount;
    // Equal numbers mean this mesh is already in the current box, so hiding and showing it again
    // does not grow the box. Numbers handed out start at 1, so a new renderer's 0 never matches.
    if (group == nullptr || renderer.m_BoxEpoch == group->m_BoxEpoch) {
        return;
    }
    // The mesh as it stands now, in the group's own space, joins the box.
    renderer.m_BoxEpoch = group->m_BoxEpoch;
    glm::mat4 m(1.0f);
    // Stops short of the group's own transform, which WorldBound applies later; the box therefore
    // stays valid while the group moves.
    for (const Transform* t = &renderer.GetTransform(); t != &group->GetTransform(); t = t->Parent()) {
        m = LocalMatrix(*t) * m;
    }
    m = m * glm::scale(glm::translate(glm::mat4(1.0f), renderer.m_Offset), renderer.m_Size);
    const glm::vec3 half = UnitMeshHalfExtent(renderer.m_Mesh);
    // The three bits of corner choose the signs of x, y and z: 5 is binary 101, giving +x, -y, +z.
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 sign((corner & 1) != 0 ? 1.0f : -1.0f, (corner & 2) != 0 ? 1.0f : -1.0f,
                             (corner & 4) != 0 ? 1.0f : -1.0f);
        const glm::vec3 p(m * glm::vec4(sign * half, 1.0f));
        group->m_Lo = group->m_HasBox ? glm::min(group->m_Lo, p) : p;
        group->m_Hi = group->m_HasBox ? glm::max(group->m_Hi, p) : p;
        group->m_HasBox = true;
    }
    group->m_CastsShadow = group->m_CastsShadow || renderer.m_CastShadows;
    // Decided with a smaller box: visible until the next decision.
    group->m_Visible = true;
}

// Swaps the last entry into the gap, so list order is not kept. The group's box does not shrink.
void ViewCulling::Unfile(MeshRenderer& renderer) {
    BlockVector<MeshRenderer*>& list =
        renderer.m_Group != nullptr ? renderer.m_Group->m_Renderers : m_Ungrouped;
    const auto slot = static_cast<std::size_t>(renderer.m_CullSlot);
    list[slot] = list.back();
    list[slot]->m_CullSlot = renderer.m_CullSlot;
    list.pop_back();
    --m_MeshCount;
    renderer.m_Group = nullptr;
    // Comes after the swap, so a renderer that was itself the last entry still ends at -1.
    renderer.m_CullSlot = -1;
}

// Writes through every listed pointer, so meshes and groups must leave the lists before they are
// destroyed.
void ViewCulling::Rebuild(const Scene& scene) {
    m_Dirty = false;
    m_ParentChanges = scene.ParentChanges();
    for (MeshRenderer* renderer : m_Ungrouped) {
        renderer->m_Group = nullptr;
        renderer->m_CullSlot = -1;
    }
    m_Ungrouped.clear();
    for (VisibilityGroup* group : m_Groups) {
        for (MeshRenderer* renderer : group->m_Renderers) {
            renderer->m_Group = nullptr;
            renderer->m_CullSlot = -1;
        }
        group->m_Renderers.clear();
        group->m_InEffect = false;
        group->m_Slot = -1;
    }
    m_Groups.clear();
    m_MeshCount = 0;
    // Every group and mesh that is enabled on an active object, as if each had just been enabled.
    if (const std::vector<Component*>* groups = scene.EnabledOfType<VisibilityGroup>()) {
        // All groups come into effect before any mesh is filed, or meshes would land with a group
        // too far up or with the ungrouped.
        for (Component* c : *groups) {
            auto* group = static_cast<VisibilityGroup*>(c);
            group->m_InEffect = true;
            group->m_Slot = static_cast<int>(m_Groups.size());
            m_Groups.push_back(group);
            group->m_Visible = true;
            group->m_HasBox = false;
            group->m_CastsShadow = false;
            group->m_BoxEpoch = ++g_BoxEpochs;
        }
    }
    if (const std::vector<Component*>* renderers = scene.EnabledOfType<MeshRenderer>()) {
        for (Component* c : *renderers) {
            File(*static_cast<MeshRenderer*>(c));
        }
    }
}

void ViewCulling::Refresh(const Scene& scene) {
    if (m_Dirty || m_Scene != &scene || m_ParentChanges != scene.ParentChanges()) {
        m_Scene = &scene;
        Rebuild(scene);
    }
}

bool ViewCulling::WorldBound(const VisibilityGroup& group, glm::vec3& centre, float& radius) {
    if (!group.m_HasBox) {
        return false;
    }
    const glm::mat4& world = group.GetTransform().WorldMatrix();
    // Padding is added in the group's space: a box from -1 to 3 with padding 0.5 has a half extent
    // of 2.5 about a centre of 1.
    const glm::vec3 half = (group.m_Hi - group.m_Lo) * 0.5f + glm::vec3(group.m_Padding);
    centre = glm::vec3(world * glm::vec4((group.m_Lo + group.m_Hi) * 0.5f, 1.0f));
    radius = BoxSphereRadius(world, half);
    return true;
}

void ViewCulling::Cull() {
    // Cleared first, so the early returns below leave no decision standing from an earlier frame.
    m_Decided = false;
    const Scene* scene = m_Scene;
    if (scene == nullptr) {
        Engine* engine = Engine::TryGet();
        if (engine == nullptr) {
            return;
        }
        scene = &engine->GetScene();
    }
    Refresh(*scene);
    const Camera* camera = m_Enabled ? Camera::Main(*scene) : nullptr;
    // Culling switched off or no main camera: every group counts as visible.
    if (camera == nullptr) {
        for (VisibilityGroup* group : m_Groups) {
            group->m_Visible = true;
        }
        return;
    }
    // The sun as drawing takes it: the last one enabled.
    glm::vec3 light = LightSetup{}.direction;
    if (const std::vector<Component*>* lights = scene->EnabledOfType<DirectionalLight>()) {
        for (const Component* c : *lights) {
            light = c->GetTransform().Forward();
        }
    }
    const CameraView view = camera->View();
    const ViewVolume volume(view, CULLING_ASPECT, light, ShadowFitSettings{});
    for (VisibilityGroup* group : m_Groups) {
        glm::vec3 centre(0.0f);
        float radius = 0.0f;
        // A group without a box has nothing to test and stays visible.
        group->m_Visible =
            !WorldBound(*group, centre, radius) || volume.Keeps(centre, radius, group->m_CastsShadow);
    }
    m_Decided = true;
    m_DecidedView = view;
    m_DecidedFrame = scene->GetTime().frameCount;
}

// Camera values are compared exactly, so the smallest move after Cull rejects the flags. A 16:9
// window, about 1.78, and the unknown 0 pass the aspect limit of 4; 5 does not. Ground lower or a
// caster reach longer than the defaults Cull used also fails.
bool ViewCulling::DecidedFor(const CameraView& camera, std::int64_t frame, float aspect,
                             const ShadowFitSettings& shadow) const {
    const ShadowFitSettings decided{};
    return m_Decided && frame == m_DecidedFrame && camera.position == m_DecidedView.position &&
           camera.rotation == m_DecidedView.rotation && camera.fovYDegrees == m_DecidedView.fovYDegrees &&
           camera.nearPlane == m_DecidedView.nearPlane && camera.farPlane == m_DecidedView.farPlane &&
           aspect <= CULLING_ASPECT && shadow.groundHeight >= decided.groundHeight &&
           shadow.casterReach <= decided.casterReach;
}

} // namespace tw
