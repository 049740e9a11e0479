#pragma once

#include "platform/animation/AnimatorControllerLibrary.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"

#include <string>
#include <vector>

namespace tw {

class Animator;
class ContentLibrary;
class GameObject;
class Scene;

// Advances every enabled Animator on an active object once a frame, in the scene's component order.
// Add it to the engine before booting, and keep it alive (or remove it) until the engine is gone.
class AnimationSystem final : public EngineSystem {
public:
    explicit AnimationSystem(const AnimatorControllerLibrary& library) : m_Library(library) {}

    const AnimatorControllerLibrary& Library() const { return m_Library; }

    // Checks every Animator in the content's scenes and templates: its controller exists, and every event
    // of every clip calls a method that some component of the Animator's object declares with the event's
    // kind of argument. Throws SceneDataError naming the file, the object path and "Animator.m_Controller".
    void Validate(const ContentLibrary& content) const;
    // The same check for the Animators of one object tree.
    void ValidateTree(const GameObject& root, const std::string& file) const;

    void Animate(float dt) override;
    void SceneLoaded() override;

    // Animators report being enabled and disabled, so the list is rebuilt only when it changes.
    void AnimatorsChanged(Scene& scene);

private:
    void Rebuild();

    const AnimatorControllerLibrary& m_Library;
    Scene* m_Scene = nullptr;
    bool m_Dirty = true;
    std::vector<Ref<Animator>> m_Animators;
    std::vector<Animator*> m_Found; // scratch for a rebuild, kept so a rebuild allocates nothing once grown
};

} // namespace tw
