#pragma once

#include "platform/animation/AnimatorController.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class AnimationSystem;
class GameObject;
class Transform;
class VisibilityGroup;

// Whether an Animator poses its object while nobody can see it.
enum class AnimatorCullingMode {
    AlwaysAnimate,
    // Out of view (its VisibilityGroup culled this frame) the state machine, times, transitions and events
    // run as ever but no part is moved; the first frame in view again it writes the pose of that moment.
    CullUpdateTransforms
};

// Runs an animation controller on its object: parameters drive each layer's state machine, clips pose the
// object's named children, clip events call the object's methods by name. The AnimationSystem advances it
// once a frame, after the frame's updates; setters take effect at that step.
//
// Names that the controller does not know (parameters, states, layers) are ignored, as are setters whose
// kind does not match the parameter's. The controller is bound the first time the Animator is used in a
// running scene; until then, and without a controller, every call does nothing.
//
// The pose of a step is written when something first reads or writes one of the animated parts (or works
// out a pose below one), the part's transform asking for it (PoseSource), or when the Animator is disabled or
// given another controller: what anything reads is what the step would have written, and a part nobody looks
// at (headless, nothing is drawn) costs no pose work.
class Animator final : public Component, public PoseSource {
public:
    std::string m_Controller; // the controller's name: its file stem in the animators folder
    AnimatorCullingMode m_CullingMode = AnimatorCullingMode::AlwaysAnimate;

    // The id of a parameter name, for the by-id overloads (no string compare on the hot path).
    static int StringToHash(std::string_view name) { return AnimatorStringToHash(name); }

    // A trigger stays set until a transition that tests it fires, which resets it.
    void SetTrigger(std::string_view name);
    void SetTrigger(int id);
    void ResetTrigger(std::string_view name);
    void ResetTrigger(int id);
    void SetBool(std::string_view name, bool value);
    void SetBool(int id, bool value);
    void SetFloat(std::string_view name, float value);
    void SetFloat(int id, float value);
    void SetInteger(std::string_view name, int value);
    void SetInteger(int id, int value);
    bool GetBool(std::string_view name) const; // also reads whether a trigger is set
    bool GetBool(int id) const;
    float GetFloat(std::string_view name) const;
    float GetFloat(int id) const;
    int GetInteger(std::string_view name) const;
    int GetInteger(int id) const;

    // Switches the layer to the state at once, from normalizedTime (0 = its start), ending any blend.
    // Events at exactly normalizedTime fire on the next step.
    void Play(std::string_view stateName, int layer = 0, float normalizedTime = 0.0f);

    int LayerCount() const;
    int GetLayerIndex(std::string_view layerName) const; // -1 when unknown
    void SetLayerWeight(int layer, float weight);        // clamped to 0..1
    float GetLayerWeight(int layer) const;

    // During a blend the current state is the one being left; the next is the one blended in.
    const std::string& CurrentStateName(int layer = 0) const;
    const std::string& NextStateName(int layer = 0) const; // empty unless in a transition
    float NormalizedTime(int layer = 0) const;             // of the current state; 1 per full pass
    bool IsInTransition(int layer = 0) const;

    float Speed() const { return m_Speed; }
    void SetSpeed(float speed); // multiplies every state's speed

    // Switches to another controller by name; it starts from its default states on next use.
    void SetController(std::string name);
    const AnimatorController* Controller() const;

    // {"controller", "speed", "layers": [{"name", "state", "normalizedTime", "weight", ["nextState",
    // "transition"]}], "parameters": {name: value}} for scenario dumps.
    Json DumpState() const;

    void OnEnable() override;
    void OnDisable() override;
    ~Animator() override;

    // Writes the pose of the last step that posed, if it is still owed.
    void SettlePose() override;

    static void Reflect(TypeBuilder<Animator>& t);

private:
    friend class AnimationSystem;

    struct ParameterValue {
        float f = 0.0f;
        int i = 0;
        bool b = false;
    };
    struct LayerState {
        int state = 0;
        double time = 0.0; // normalised
        int next = -1;     // the state blended in, or none
        double nextTime = 0.0;
        float elapsed = 0.0f;
        float duration = 0.0f;
        float weight = 0.0f;
        std::uint64_t generation = 0; // changes whenever the layer switches state
    };
    struct ChannelValue {
        glm::vec3 v{0.0f};
        glm::quat q{1.0f, 0.0f, 0.0f, 0.0f};
    };
    enum class Flow { Continue, Stop, Gone };

    void ReportToSystem();
    // Asleep (see AnimationSystem): whether this step left it with nothing to do but move its times on; the
    // frames missed since, stepped; back among the frames.
    bool CanSleep() const;
    void CatchUp();
    void Wake();
    // Binding happens on first use, and reading a getter may be that first use; it fills runtime state
    // only, so a const getter may do it.
    bool EnsureBound() const { return m_Bound != nullptr || const_cast<Animator*>(this)->Bind(); }
    bool Bind();
    int IndexOf(std::string_view name) const;
    int IndexOf(int id) const;
    void Write(int index, AnimatorParameterKind kind, ParameterValue value);
    const ParameterValue* Read(int index) const;
    const LayerState* Layer(int layer) const;

    // One frame: transitions, time, events, then the pose. False when an event destroyed the Animator.
    bool Advance(float dt);
    Flow UpdateLayer(std::size_t layer, float dt);
    bool ConditionsHold(const AnimatorTransition& transition) const;
    const AnimatorTransition* ChooseTransition(std::size_t layer) const;
    void StartTransition(std::size_t layer, const AnimatorTransition& transition);
    double Rate(const AnimatorState& state) const;
    Flow FireEvents(const AnimatorController& controller, const AnimatorState& state, double from, double to,
                    std::size_t layer, std::uint64_t generation);
    void CallEvent(const AnimationEvent& event);
    // The step's pose is owed to the parts: the layers as they stand are kept for it and the parts marked.
    void OwePose();
    // Looks up the parts' transforms again when objects have gone since the last time.
    void ResolveTargets();
    void ApplyPose(const BlockVector<LayerState>& layers);
    static ChannelValue Sample(const AnimationTrack& track, float seconds);
    static ChannelValue Mix(const ChannelValue& a, const ChannelValue& b, AnimatedProperty property, float t);

    // What decided the pose last applied, per layer: while it holds and no animated transform was moved
    // since, the pose is the one already there.
    struct PoseInput {
        int state = -1;
        int next = -1;
        float weight = 0.0f;
        float blend = 0.0f;
        float secondsA = 0.0f;
        float secondsB = 0.0f;
        bool operator==(const PoseInput&) const = default;
    };
    bool PoseUnchanged(const BlockVector<LayerState>& layers);
    // Whether this frame's pose is left out: culling asked for and the group out of view.
    bool PoseCulled() const;

    const AnimatorController* m_Bound = nullptr;
    Ref<VisibilityGroup> m_CullGroup; // the nearest at or above the object, found when enabled
    const AnimatorController* m_PoseController = nullptr;
    std::uint64_t m_PoseMoment = 0;
    BlockVector<PoseInput> m_PoseInputs;
    bool m_BindFailed = false;
    float m_Speed = 1.0f;
    std::uint64_t m_Epoch = 0;
    std::uint64_t m_Stamp = 0;
    BlockVector<ParameterValue> m_Parameters;
    BlockVector<LayerState> m_Layers;
    BlockVector<Ref<GameObject>> m_Targets; // by controller path
    BlockVector<Transform*> m_TargetTransforms;
    // HandleTable::Releases() when m_TargetTransforms were last resolved from m_Targets.
    std::uint64_t m_TargetsResolvedAt = ~std::uint64_t{0};
    // The layers as the last step that posed left them, while its pose is owed to the parts.
    BlockVector<LayerState> m_OwedLayers;
    bool m_PoseOwed = false;
    AnimationSystem* m_Sleep = nullptr; // while asleep
    std::size_t m_SleepSlot = 0;
    std::uint64_t m_SleptAt = 0; // the last frame whose step it has had
    BlockVector<ChannelValue> m_Rest;
    BlockVector<ChannelValue> m_Pose;
    BlockVector<ChannelValue> m_To;
    BlockVector<std::uint64_t> m_ToMark;
    BlockVector<std::uint64_t> m_DoneMark;
};

void RegisterAnimationTypes(TypeRegistry& registry);

} // namespace tw

template <> struct tw::EnumNames<tw::AnimatorCullingMode> {
    static constexpr EnumName<tw::AnimatorCullingMode> values[] = {
        {tw::AnimatorCullingMode::AlwaysAnimate, "AlwaysAnimate"},
        {tw::AnimatorCullingMode::CullUpdateTransforms, "CullUpdateTransforms"}};
};
