#pragma once

#include "platform/animation/AnimatorControllerLibrary.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tw {

class Animator;
class ContentLibrary;
class GameObject;
class Scene;

// Advances every enabled Animator on an active object once a frame, in the scene's component order.
// Add it to the engine before booting, and keep it alive (or remove it) until the engine is gone.
//
// An Animator whose step can only move its times on (no layer blending, no transition out of any state it
// is in, no event in their clips, never culled) sleeps: it is left out of the frames, which keep their time
// steps, and it catches up, frame by frame as it would have stepped, when anything asks for its state or
// pose. A setter, Play, or a part read wakes it.
class AnimationSystem final : public EngineSystem {
public:
    explicit AnimationSystem(const AnimatorControllerLibrary& library) : m_Library(library) {}
    ~AnimationSystem() override;
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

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
    friend class Animator;
    // Frames of the same time step, up to and including frame last.
    struct StepRun {
        float dt = 0.0f;
        std::uint64_t last = 0;
    };

    void Rebuild();
    // The frames whose step the Animator in slot has had, asleep or not (this frame's once it was its turn).
    std::uint64_t FramesDoneFor(std::size_t slot) const { return slot <= m_Turn ? m_Frames : m_Frames - 1; }
    // Calls f(dt) once for every frame after from up to and including to.
    template <class F> void ForEachStep(std::uint64_t from, std::uint64_t to, F&& f) const;
    void CatchUpSleepers();

    const AnimatorControllerLibrary& m_Library;
    Scene* m_Scene = nullptr;
    bool m_Dirty = true;
    std::vector<Ref<Animator>> m_Animators;
    std::vector<Animator*> m_Found; // scratch for a rebuild, kept so a rebuild allocates nothing once grown
    std::vector<std::uint8_t> m_Asleep;   // by slot in m_Animators
    std::uint64_t m_Frames = 0;           // Animate calls
    std::size_t m_Turn = ~std::size_t{0}; // the slot being stepped; past every slot outside Animate
    std::vector<StepRun> m_Steps;         // the time steps of the frames sleepers may still catch up on
};

template <class F> void AnimationSystem::ForEachStep(std::uint64_t from, std::uint64_t to, F&& f) const {
    auto run = std::lower_bound(m_Steps.begin(), m_Steps.end(), from + 1,
                                [](const StepRun& r, std::uint64_t frame) { return r.last < frame; });
    for (std::uint64_t frame = from + 1; frame <= to && run != m_Steps.end(); ++run) {
        for (; frame <= to && frame <= run->last; ++frame) {
            f(run->dt);
        }
    }
}

} // namespace tw
