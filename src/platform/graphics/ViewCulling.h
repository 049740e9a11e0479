#pragma once

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflection.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/ShadowFit.h"

#include <cstdint>
#include <glm/vec3.hpp>
#include <span>
#include <vector>

namespace tw {

class MeshRenderer;
class Scene;

// An object and everything under it, culled as one: one bound round all its meshes is tested against the
// main camera's view once a frame, so a character nobody can see costs nothing on any of its parts. A
// group inside another is culled on its own.
class VisibilityGroup final : public Component {
public:
    // Room round the meshes' box, in the object's own units (so it scales with the object), for animation
    // to swing parts past where they stood when the group was filled.
    float m_Padding = 0.5f;

    // False only when this frame's culling found the group out of view, shadow and all. Animators that cull
    // read it; drawing tests the group again for the window's own shape.
    bool IsVisible() const { return m_Visible; }

    void OnEnable() override;
    void OnDisable() override;
    static void Reflect(TypeBuilder<VisibilityGroup>& t);

private:
    friend class ViewCulling;

    // Enabled, on active objects, not inside a nearer group; groups come and go with enemies and effects:
    // room from the block lists.
    BlockVector<MeshRenderer*> m_Renderers;
    // The box round the meshes in the object's own space, as each stood when it joined the group.
    glm::vec3 m_Lo{0.0f};
    glm::vec3 m_Hi{0.0f};
    bool m_HasBox = false;
    bool m_CastsShadow = false;
    bool m_InEffect = false; // between OnEnable and OnDisable
    bool m_Visible = true;
    int m_Slot = -1;              // in the culling's list of groups
    std::uint64_t m_BoxEpoch = 0; // a new number whenever the box starts again
};

// Keeps the scene's meshes sorted into groups and decides, once a frame before animation, which groups the
// main camera can see. The decision depends only on the camera's pose and field of view, the sun and the
// scene, never on the window: the view is taken as wide as CULLING_ASPECT, so it runs the same headless and
// in every window, and the simulation stays the same byte for byte. Add it to the engine before booting,
// and keep it alive (or remove it) until the engine is gone.
class ViewCulling final : public EngineSystem {
public:
    // Width over height of the view culled for: wider than any window the game is played in (phones are
    // 9:16, the widest desktop screens 32:9). A window wider still is drawn whole, but characters at its far
    // sides may stand still there.
    static constexpr float CULLING_ASPECT = 4.0f;

    // The culling of the engine that runs scene, or none.
    static ViewCulling* Of(const Scene& scene);

    // Off: every group is visible, every mesh drawn (for comparing pictures).
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool IsEnabled() const { return m_Enabled; }

    void Cull() override;
    void SceneLoaded() override;

    // For drawing: sorts again first if objects changed parents since the last time.
    void Refresh(const Scene& scene);
    std::span<MeshRenderer* const> Ungrouped() const { return m_Ungrouped; }
    std::span<VisibilityGroup* const> Groups() const { return m_Groups; }
    // Every mesh filed, grouped or not: the most a frame can draw.
    std::size_t MeshCount() const { return m_MeshCount; }
    // Whether the groups' flags hold for drawing this frame from this camera into a window of this shape
    // (0: unknown) with these shadows: decided this frame, nothing moved the camera since, and the window
    // and its shadows take in no more than the decision allowed for.
    bool DecidedFor(const CameraView& camera, std::int64_t frame, float aspect,
                    const ShadowFitSettings& shadow) const;
    // The group's bound in the world: a sphere. False when the group has no meshes.
    static bool WorldBound(const VisibilityGroup& group, glm::vec3& centre, float& radius);
    static bool CastsShadow(const VisibilityGroup& group) { return group.m_CastsShadow; }
    static std::span<MeshRenderer* const> Meshes(const VisibilityGroup& group) { return group.m_Renderers; }

    void Add(MeshRenderer& renderer);
    void Remove(MeshRenderer& renderer);
    void Add(VisibilityGroup& group);
    void Remove(VisibilityGroup& group);

private:
    // Puts the renderer with the nearest group in effect at or above its object, or with the ungrouped.
    void File(MeshRenderer& renderer);
    void Unfile(MeshRenderer& renderer);
    void Rebuild(const Scene& scene);

    bool m_Enabled = true;
    const Scene* m_Scene = nullptr;
    bool m_Dirty = true;
    std::uint64_t m_ParentChanges = 0;
    BlockVector<MeshRenderer*> m_Ungrouped;
    std::size_t m_MeshCount = 0;
    std::vector<VisibilityGroup*> m_Groups;
    bool m_Decided = false;
    CameraView m_DecidedView;
    std::int64_t m_DecidedFrame = 0;
    std::vector<MeshRenderer*> m_Scratch;
    std::vector<Transform*> m_Walk;
};

} // namespace tw
