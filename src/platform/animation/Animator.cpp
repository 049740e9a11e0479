/*
 * Runs an animation controller on one object and its children. Advance steps each layer: it picks
 * a transition, moves the times on, fires the clip events crossed, and then owes a pose instead of
 * writing it. The pose is worked out in SettlePose, from a copy of the layers taken at the end of
 * the step. Sleeping Animators skip the steps and replay them in CatchUp, so whatever changes a
 * rate, a state or a weight calls Wake before the change. Event handlers may replace the
 * controller or destroy the Animator, so each layer carries a generation number that shows whether
 * its state was changed meanwhile.
 */
#include "platform/animation/Animator.h"

#include "platform/animation/AnimationSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/graphics/ViewCulling.h"

#include <algorithm>
#include <cmath>

namespace tw {
namespace {

// The state name getters return a reference, so the empty answer needs an object that outlives the
// call.
const std::string NO_NAME;

// Turns passes into seconds within the clip. For a clip of 2 seconds, 2.25 gives 0.5 when looping,
// as only the fraction counts, and 2 when not, as the time stops at the end.
float ClipSeconds(const AnimationClip& clip, bool loop, double normalizedTime) {
    const double t =
        loop ? normalizedTime - std::floor(normalizedTime) : std::clamp(normalizedTime, 0.0, 1.0);
    return static_cast<float>(t) * clip.length;
}

} // namespace

void Animator::Reflect(TypeBuilder<Animator>& t) {
    t.Field("m_Controller", &Animator::m_Controller);
    t.Field("m_CullingMode", &Animator::m_CullingMode);
}

void RegisterAnimationTypes(TypeRegistry& registry) {
    registry.Register<Animator>("Animator");
}

void Animator::OnEnable() {
    // The group found here is kept for PoseCulled and CanSleep. An Animator that is always
    // animated gets none, which also leaves it free to sleep.
    m_CullGroup = m_CullingMode != AnimatorCullingMode::AlwaysAnimate
                      ? GetGameObject().GetComponentInParent<VisibilityGroup>()
                      : nullptr;
    ReportToSystem();
}

void Animator::OnDisable() {
    // The last pose is put on the parts before stepping stops. SettlePose wakes only when a pose
    // is owed, so Wake is still called after it, to leave no sleeper behind that is disabled.
    SettlePose();
    Wake();
    ReportToSystem();
}

Animator::~Animator() {
    if (m_PoseOwed) {
        // Torn down with its scene: the parts still standing must not call back.
        for (const Ref<GameObject>& target : m_Targets) {
            if (GameObject* o = target.Get()) {
                o->GetTransform().ClearOwedPose(*this);
            }
        }
    }
}

void Animator::ReportToSystem() {
    // Without an engine or an animation system there is no list to mark, and the Animator just
    // stays unstepped.
    if (GetScene().HasEngine()) {
        if (AnimationSystem* system = GetEngine().FindSystem<AnimationSystem>()) {
            system->AnimatorsChanged(GetScene());
        }
    }
}

bool Animator::Bind() {
    // A scene that is not live yet or a missing system is a passing state, so it fails without a
    // mark and may be tried again. An unknown controller name sets m_BindFailed, which spares
    // further lookups until SetController clears it.
    if (m_BindFailed || !GetScene().IsLive() || !GetScene().HasEngine()) {
        return false;
    }
    const AnimationSystem* system = GetEngine().FindSystem<AnimationSystem>();
    if (system == nullptr) {
        return false;
    }
    const AnimatorController* controller = system->Library().Find(m_Controller);
    if (controller == nullptr) {
        m_BindFailed = true;
        return false;
    }
    m_Bound = controller;

    const auto& parameters = controller->Parameters();
    m_Parameters.assign(parameters.size(), ParameterValue{});
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        m_Parameters[i] =
            ParameterValue{parameters[i].defaultFloat, parameters[i].defaultInt, parameters[i].defaultBool};
    }
    const auto& layers = controller->Layers();
    m_Layers.assign(layers.size(), LayerState{});
    m_OwedLayers.reserve(layers.size()); // owing a pose allocates nothing
    for (std::size_t i = 0; i < layers.size(); ++i) {
        m_Layers[i].state = layers[i].defaultState;
        m_Layers[i].weight = layers[i].defaultWeight;
        // Numbers come from one counter for the whole Animator, so a layer that is bound again
        // cannot carry the generation that a running FireEvents remembers.
        m_Layers[i].generation = ++m_Epoch;
    }

    const auto& paths = controller->Paths();
    m_Targets.assign(paths.size(), Ref<GameObject>());
    m_TargetTransforms.assign(paths.size(), nullptr);
    // An all-ones moment makes the first ResolveTargets fill the pointer cache.
    m_TargetsResolvedAt = ~std::uint64_t{0};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // A path that leads nowhere leaves an empty Ref; its channels are still computed but not
        // written to anything.
        if (Transform* t = GetTransform().Find(paths[i])) {
            m_Targets[i] = &t->GetGameObject();
        }
    }
    const auto& channels = controller->Channels();
    // The rest pose is what the parts hold at the moment of binding. ApplyPose starts from it, and
    // a blend uses it where one of the two states has no key. For a missing part only the scale
    // needs a value of its own, as 1 leaves size alone.
    m_Rest.assign(channels.size(), ChannelValue{});
    for (std::size_t c = 0; c < channels.size(); ++c) {
        GameObject* target = m_Targets[static_cast<std::size_t>(channels[c].path)].Get();
        if (target == nullptr) {
            if (channels[c].property == AnimatedProperty::Scale) {
                m_Rest[c].v = glm::vec3(1.0f);
            }
            continue;
        }
        const Transform& t = target->GetTransform();
        switch (channels[c].property) {
        case AnimatedProperty::Position:
            m_Rest[c].v = t.LocalPosition();
            break;
        case AnimatedProperty::Rotation:
            m_Rest[c].q = t.LocalRotation();
            break;
        case AnimatedProperty::Scale:
            m_Rest[c].v = t.LocalScale();
            break;
        }
    }
    m_Pose.assign(channels.size(), ChannelValue{});
    m_To.assign(channels.size(), ChannelValue{});
    // Marks are compared with a stamp that grows with every blend, so 0 stands for not touched.
    m_ToMark.assign(channels.size(), 0);
    m_DoneMark.assign(channels.size(), 0);
    // A culled Animator poses first when it comes into view, which must not cost an allocation then.
    m_PoseInputs.reserve(layers.size());
    return true;
}

void Animator::SetController(std::string name) {
    SettlePose(); // the pose owed is the old controller's
    Wake();
    m_Controller = std::move(name);
    // Dropping the binding and the failure mark lets the next use bind the new name, with
    // parameters and layers back at their defaults.
    m_Bound = nullptr;
    m_BindFailed = false;
}

const AnimatorController* Animator::Controller() const {
    return EnsureBound() ? m_Bound : nullptr;
}

int Animator::IndexOf(std::string_view name) const {
    return EnsureBound() ? m_Bound->FindParameter(name) : -1;
}

int Animator::IndexOf(int id) const {
    return EnsureBound() ? m_Bound->FindParameterByHash(id) : -1;
}

void Animator::Write(int index, AnimatorParameterKind kind, ParameterValue value) {
    // An index of 0 or more also proves that a controller is bound, since IndexOf answers -1
    // otherwise. A wrong kind is ignored: SetBool on a trigger changes nothing.
    if (index < 0 || m_Bound->Parameters()[static_cast<std::size_t>(index)].kind != kind) {
        return;
    }
    // A parameter may scale a state's speed, so frames missed in sleep are replayed with the old
    // value first.
    Wake();
    m_Parameters[static_cast<std::size_t>(index)] = value;
}

// Kinds are not compared here, unlike in Write: GetFloat on an integer parameter reads the float
// member, which SetInteger leaves at 0.
const Animator::ParameterValue* Animator::Read(int index) const {
    return index >= 0 ? &m_Parameters[static_cast<std::size_t>(index)] : nullptr;
}

void Animator::SetTrigger(std::string_view name) {
    // A trigger is a flag that stays up until StartTransition takes it or ResetTrigger lowers it;
    // setting it twice before then counts once.
    Write(IndexOf(name), AnimatorParameterKind::Trigger, {0, 0, true});
}
void Animator::SetTrigger(int id) {
    Write(IndexOf(id), AnimatorParameterKind::Trigger, {0, 0, true});
}
void Animator::ResetTrigger(std::string_view name) {
    Write(IndexOf(name), AnimatorParameterKind::Trigger, {0, 0, false});
}
void Animator::ResetTrigger(int id) {
    Write(IndexOf(id), AnimatorParameterKind::Trigger, {0, 0, false});
}
void Animator::SetBool(std::string_view name, bool value) {
    Write(IndexOf(name), AnimatorParameterKind::Bool, {0, 0, value});
}
void Animator::SetBool(int id, bool value) {
    Write(IndexOf(id), AnimatorParameterKind::Bool, {0, 0, value});
}
void Animator::SetFloat(std::string_view name, float value) {
    Write(IndexOf(name), AnimatorParameterKind::Float, {value, 0, false});
}
void Animator::SetFloat(int id, float value) {
    Write(IndexOf(id), AnimatorParameterKind::Float, {value, 0, false});
}
void Animator::SetInteger(std::string_view name, int value) {
    Write(IndexOf(name), AnimatorParameterKind::Int, {0, value, false});
}
void Animator::SetInteger(int id, int value) {
    Write(IndexOf(id), AnimatorParameterKind::Int, {0, value, false});
}

bool Animator::GetBool(std::string_view name) const {
    const ParameterValue* p = Read(IndexOf(name));
    return p != nullptr && p->b;
}
bool Animator::GetBool(int id) const {
    const ParameterValue* p = Read(IndexOf(id));
    return p != nullptr && p->b;
}
float Animator::GetFloat(std::string_view name) const {
    const ParameterValue* p = Read(IndexOf(name));
    return p != nullptr ? p->f : 0.0f;
}
float Animator::GetFloat(int id) const {
    const ParameterValue* p = Read(IndexOf(id));
    return p != nullptr ? p->f : 0.0f;
}
int Animator::GetInteger(std::string_view name) const {
    const ParameterValue* p = Read(IndexOf(name));
    return p != nullptr ? p->i : 0;
}
int Animator::GetInteger(int id) const {
    const ParameterValue* p = Read(IndexOf(id));
    return p != nullptr ? p->i : 0;
}

const Animator::LayerState* Animator::Layer(int layer) const {
    // Null stands for an unbound Animator or a layer out of range, and the callers turn it into
    // their own neutral answer. The catch-up below makes a sleeper's time current before it is
    // read.
    if (!EnsureBound() || layer < 0 || static_cast<std::size_t>(layer) >= m_Layers.size()) {
        return nullptr;
    }
    const_cast<Animator*>(this)->CatchUp(); // fills runtime state only, as binding does
    return &m_Layers[static_cast<std::size_t>(layer)];
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    if (Layer(layer) == nullptr) {
        return;
    }
    const int state = m_Bound->Layers()[static_cast<std::size_t>(layer)].FindState(stateName);
    // An unknown state name leaves the layer as it was, a running transition included.
    if (state < 0) {
        return;
    }
    Wake();
    LayerState& s = m_Layers[static_cast<std::size_t>(layer)];
    s.state = state;
    // Negative, infinite and NaN times become 0. Times above 1 are kept: 1.5 starts a looping
    // state halfway through its second pass.
    s.time = std::isfinite(normalizedTime) ? std::max(0.0, static_cast<double>(normalizedTime)) : 0.0;
    s.next = -1;
    // The new generation tells an event loop running on this layer to stop, as its time range
    // belongs to the state just left.
    s.generation = ++m_Epoch;
}

int Animator::LayerCount() const {
    return EnsureBound() ? static_cast<int>(m_Layers.size()) : 0;
}

int Animator::GetLayerIndex(std::string_view layerName) const {
    if (!EnsureBound()) {
        return -1;
    }
    const auto& layers = m_Bound->Layers();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].name == layerName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (Layer(layer) != nullptr) {
        // Awake again, the next step owes a pose with the new weight; a sleeper would take no step
        // to do so.
        Wake();
        m_Layers[static_cast<std::size_t>(layer)].weight =
            std::isfinite(weight) ? std::clamp(weight, 0.0f, 1.0f) : 0.0f;
    }
}

float Animator::GetLayerWeight(int layer) const {
    const LayerState* s = Layer(layer);
    return s != nullptr ? s->weight : 0.0f;
}

const std::string& Animator::CurrentStateName(int layer) const {
    const LayerState* s = Layer(layer);
    return s != nullptr ? m_Bound->Layers()[static_cast<std::size_t>(layer)]
                              .states[static_cast<std::size_t>(s->state)]
                              .name
                        : NO_NAME;
}

const std::string& Animator::NextStateName(int layer) const {
    const LayerState* s = Layer(layer);
    return s != nullptr && s->next >= 0 ? m_Bound->Layers()[static_cast<std::size_t>(layer)]
                                              .states[static_cast<std::size_t>(s->next)]
                                              .name
                                        : NO_NAME;
}

float Animator::NormalizedTime(int layer) const {
    const LayerState* s = Layer(layer);
    // The time is not wrapped: 2.25 means a quarter into the third pass of a looping state.
    return s != nullptr ? static_cast<float>(s->time) : 0.0f;
}

bool Animator::IsInTransition(int layer) const {
    const LayerState* s = Layer(layer);
    return s != nullptr && s->next >= 0;
}

Json Animator::DumpState() const {
    Json out = Json::object();
    out["controller"] = m_Controller;
    out["speed"] = FloatJson(m_Speed);
    // Before binding there are no layers or parameters to list, so the dump ends with the
    // controller name and the speed.
    if (!EnsureBound()) {
        return out;
    }
    const_cast<Animator*>(this)->CatchUp();
    Json layers = Json::array();
    for (std::size_t i = 0; i < m_Layers.size(); ++i) {
        const LayerState& s = m_Layers[i];
        const AnimatorLayer& layer = m_Bound->Layers()[i];
        Json l = {{"name", layer.name},
                  {"state", layer.states[static_cast<std::size_t>(s.state)].name},
                  {"normalizedTime", FloatJson(static_cast<float>(s.time))},
                  {"weight", FloatJson(s.weight)}};
        if (s.next >= 0) {
            l["nextState"] = layer.states[static_cast<std::size_t>(s.next)].name;
            // Progress of the blend from 0 to 1, limited in the same way as in ApplyPose.
            l["transition"] = FloatJson(s.duration > 0.0f ? std::min(1.0f, s.elapsed / s.duration) : 1.0f);
        }
        layers.push_back(std::move(l));
    }
    out["layers"] = std::move(layers);
    Json parameters = Json::object();
    const auto& defs = m_Bound->Parameters();
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const ParameterValue& v = m_Parameters[i];
        switch (defs[i].kind) {
        case AnimatorParameterKind::Trigger:
        case AnimatorParameterKind::Bool:
            parameters[defs[i].name] = v.b;
            break;
        case AnimatorParameterKind::Float:
            parameters[defs[i].name] = FloatJson(v.f);
            break;
        case AnimatorParameterKind::Int:
            parameters[defs[i].name] = v.i;
            break;
        }
    }
    out["parameters"] = std::move(parameters);
    return out;
}

// All conditions must hold, so an empty list holds at once and leaves the decision to the exit
// time.
bool Animator::ConditionsHold(const AnimatorTransition& transition) const {
    for (const AnimatorCondition& c : transition.conditions) {
        const ParameterValue& v = m_Parameters[static_cast<std::size_t>(c.parameter)];
        const bool isFloat =
            m_Bound->Parameters()[static_cast<std::size_t>(c.parameter)].kind == AnimatorParameterKind::Float;
        bool holds = false;
        switch (c.mode) {
        case AnimatorConditionMode::If:
            holds = v.b;
            break;
        case AnimatorConditionMode::IfNot:
            holds = !v.b;
            break;
        case AnimatorConditionMode::Greater:
            // Strict comparison on the member that fits the kind: an integer 3 is not greater than
            // 3.
            holds = isFloat ? v.f > c.threshold : v.i > c.intThreshold;
            break;
        case AnimatorConditionMode::Less:
            holds = isFloat ? v.f < c.threshold : v.i < c.intThreshold;
            break;
        case AnimatorConditionMode::Equals:
            holds = v.i == c.intThreshold;
            break;
        case AnimatorConditionMode::NotEquals:
            holds = v.i != c.intThreshold;
            break;
        }
        if (!holds) {
            return false;
        }
    }
    return true;
}

const AnimatorTransition* Animator::ChooseTransition(std::size_t layer) const {
    const AnimatorLayer& def = m_Bound->Layers()[layer];
    const LayerState& s = m_Layers[layer];
    auto fires = [&](const AnimatorTransition& t) {
        // The time is counted in passes since the state began and not wrapped, so an exit time of
        // 0.75 stays satisfied in later passes, for instance at 1.25.
        return (!t.hasExitTime || s.time >= static_cast<double>(t.exitTime)) && ConditionsHold(t);
    };
    // Transitions from any state come before those of the current state, and within each list the
    // first that fires wins, so the order in the data is the priority.
    for (const int index : def.anyStateTransitions) {
        const AnimatorTransition& t = def.transitions[static_cast<std::size_t>(index)];
        // Unless the transition allows it, one that leads to the current state is passed over;
        // otherwise a condition that stays true would restart the state frame after frame.
        if ((t.canTransitionToSelf || t.to != s.state) && fires(t)) {
            return &t;
        }
    }
    for (const int index : def.states[static_cast<std::size_t>(s.state)].transitions) {
        const AnimatorTransition& t = def.transitions[static_cast<std::size_t>(index)];
        if (fires(t)) {
            return &t;
        }
    }
    return nullptr;
}

void Animator::StartTransition(std::size_t layer, const AnimatorTransition& transition) {
    // Triggers named in the conditions are used up here, whichever way the transition goes on.
    // This happens only for the transition chosen, so triggers of others stay up.
    for (const AnimatorCondition& c : transition.conditions) {
        if (m_Bound->Parameters()[static_cast<std::size_t>(c.parameter)].kind ==
            AnimatorParameterKind::Trigger) {
            m_Parameters[static_cast<std::size_t>(c.parameter)].b = false;
        }
    }
    LayerState& s = m_Layers[layer];
    // Without a duration the layer cuts to the new state at once. Otherwise both states run side
    // by side until UpdateLayer finds the duration elapsed.
    if (transition.duration <= 0.0f) {
        s.state = transition.to;
        s.time = 0.0;
        s.next = -1;
    } else {
        s.next = transition.to;
        s.nextTime = 0.0;
        s.elapsed = 0.0f;
        s.duration = transition.duration;
    }
    s.generation = ++m_Epoch;
}

// Passes per second: a speed of 2 on a clip of 4 seconds gives 0.5, so a step of 0.1 moves the
// time by 0.05.
double Animator::Rate(const AnimatorState& state) const {
    double speed = static_cast<double>(state.speed) * static_cast<double>(m_Speed);
    if (state.speedParameter >= 0) {
        speed *= static_cast<double>(m_Parameters[static_cast<std::size_t>(state.speedParameter)].f);
    }
    // Written as a negation so that NaN ends here as well. A negative speed holds the state still,
    // which keeps the times from running backwards as FireEvents expects.
    if (!(speed > 0.0)) {
        return 0.0;
    }
    const AnimationClip* clip = m_Bound->ClipOf(state);
    // A state without a clip counts as one second long, so its time still moves and exit times can
    // be reached.
    return speed / static_cast<double>(clip != nullptr ? clip->length : 1.0f);
}

void Animator::CallEvent(const AnimationEvent& event) {
    // Indexing, not iterators: a handler may add components to this object.
    const GameObject& object = GetGameObject();
    const Ref<Animator> self(this);
    for (std::size_t i = 0; i < object.Components().size(); ++i) {
        Component& c = *object.Components()[i];
        const TypeInfo* type = c.GetTypeInfo();
        // A disabled component does not hear events, though others on the same object still do.
        if (type == nullptr || !c.IsActiveAndEnabled()) {
            continue;
        }
        for (const MethodInfo& m : type->methods) {
            if (m.name == event.method && m.parameter == event.argument.kind) {
                m.call(c, event.argument);
                // One call per component, but the event goes on to the remaining components that
                // declare the method.
                break;
            }
        }
        // The handler may have destroyed this Animator, and the object with it; the loop may not
        // look at the component list again then.
        if (!self) {
            return;
        }
    }
}

Animator::Flow Animator::FireEvents(const AnimatorController& controller, const AnimatorState& state,
                                    double from, double to, std::size_t layer, std::uint64_t generation) {
    const AnimationClip* clip = controller.ClipOf(state);
    // A paused state covers an empty range and fires nothing, so an event is not repeated while
    // the time stands still.
    if (clip == nullptr || clip->events.empty() || !(to > from)) {
        return Flow::Continue;
    }
    // Pass k holds its events at k + time, time in 0..1. A frame covers [from, to), so successive frames
    // tile the timeline and every crossing fires exactly once. An event at time 1 of the pass before
    // from's can still lie in the range.
    const double firstPass = state.loop ? std::max(0.0, std::floor(from) - 1.0) : 0.0;
    const double lastPass = state.loop ? std::floor(to) : 0.0;
    const Ref<Animator> self(this);
    for (double pass = firstPass; pass <= lastPass; pass += 1.0) {
        for (const AnimationEvent& event : clip->events) {
            const double at = pass + static_cast<double>(event.time);
            if (at < from) {
                continue;
            }
            if (at >= to) {
                // Leaving the loop here relies on the clip's events being sorted by time.
                break;
            }
            CallEvent(event);
            if (!self) {
                return Flow::Gone;
            }
            // The rest of the range is dropped once the handler has changed the controller, this
            // layer's state or the enabled flag. The first two tests come before the index into
            // m_Layers, which may have been rebuilt.
            if (m_Bound != &controller || layer >= m_Layers.size() ||
                m_Layers[layer].generation != generation || !IsActiveAndEnabled()) {
                return Flow::Stop;
            }
        }
    }
    return Flow::Continue;
}

Animator::Flow Animator::UpdateLayer(std::size_t layer, float dt) {
    const AnimatorController* controller = m_Bound;
    const AnimatorLayer& def = controller->Layers()[layer];
    // A running transition is not interrupted: no other one is looked for until it ends.
    if (m_Layers[layer].next < 0) {
        if (const AnimatorTransition* t = ChooseTransition(layer)) {
            StartTransition(layer, *t);
        }
    }
    LayerState& s = m_Layers[layer];
    const AnimatorState& current = def.states[static_cast<std::size_t>(s.state)];
    const double fromA = s.time;
    // Times move on before the events fire, so a handler that asks for the normalized time sees
    // the end of this step.
    s.time += static_cast<double>(dt) * Rate(current);
    const double toA = s.time;
    const AnimatorState* next = s.next >= 0 ? &def.states[static_cast<std::size_t>(s.next)] : nullptr;
    double fromB = 0.0;
    double toB = 0.0;
    if (next != nullptr) {
        fromB = s.nextTime;
        s.nextTime += static_cast<double>(dt) * Rate(*next);
        toB = s.nextTime;
        s.elapsed += dt;
    }
    // Taken after StartTransition, so a transition begun in this step does not look like
    // interference.
    const std::uint64_t generation = s.generation;

    // Events may call back into this Animator (Play, SetController) or destroy it: re-read after each.
    Flow flow = FireEvents(*controller, current, fromA, toA, layer, generation);
    if (flow != Flow::Continue || m_Bound != controller) {
        return flow == Flow::Gone ? Flow::Gone : Flow::Stop;
    }
    // The state being left fires its events first; if one of them changes the layer, those of the
    // state coming in are skipped.
    if (next != nullptr) {
        flow = FireEvents(*controller, *next, fromB, toB, layer, generation);
        if (flow != Flow::Continue || m_Bound != controller) {
            return flow == Flow::Gone ? Flow::Gone : Flow::Stop;
        }
        // Looked up again, because handlers ran since the first reference was taken.
        LayerState& after = m_Layers[layer];
        if (after.elapsed >= after.duration) {
            // The new state takes over the time it ran up during the blend, so the pose does not
            // jump. With a duration of 0.25 and steps of 0.1 this happens in the third step, at
            // 0.3 elapsed.
            after.state = after.next;
            after.time = after.nextTime;
            after.next = -1;
            after.generation = ++m_Epoch;
        }
    }
    return Flow::Continue;
}

// The answer is false only when the Animator was destroyed during the step; an unbound or
// interrupted one still answers true.
bool Animator::Advance(float dt) {
    if (!EnsureBound()) {
        return true;
    }
    const AnimatorController* controller = m_Bound;
    for (std::size_t layer = 0; layer < m_Layers.size(); ++layer) {
        const Flow flow = UpdateLayer(layer, dt);
        if (flow == Flow::Gone) {
            return false;
        }
        // An interrupted layer does not hold up the others; a replaced controller or a disabled
        // Animator ends the step for all of them and owes no pose.
        if (m_Bound != controller || !IsActiveAndEnabled()) {
            return true;
        }
    }
    // Out of view, times and events go on and only the pose is left out, so the animation is at
    // the right place when it comes back.
    if (!PoseCulled()) {
        OwePose();
    }
    return true;
}

void Animator::OwePose() {
    if (m_Bound->Channels().empty()) {
        return;
    }
    // Copied on every step, because Play or SetLayerWeight may change m_Layers before the pose is
    // asked for, and the pose owed is that of the step. Later steps just replace the copy, so many
    // steps without a reader cost one pose.
    m_OwedLayers.assign(m_Layers.begin(), m_Layers.end());
    if (m_PoseOwed) {
        return; // the parts are marked still
    }
    m_PoseOwed = true;
    ResolveTargets();
    for (Transform* t : m_TargetTransforms) {
        if (t != nullptr) {
            t->OwePose(*this);
        }
    }
}

void Animator::SettlePose() {
    if (!m_PoseOwed) {
        return;
    }
    // Must come before the flag is cleared: catching up renews m_OwedLayers only while a pose is
    // owed.
    Wake(); // the pose of every frame up to this one: it changes with the next
    // The flag and the marks on the parts are cleared before anything is written, so that touching
    // a Transform in ApplyPose does not lead back here.
    m_PoseOwed = false;
    ResolveTargets();
    for (Transform* t : m_TargetTransforms) {
        if (t != nullptr) {
            t->ClearOwedPose(*this);
        }
    }
    ApplyPose(m_OwedLayers);
}

void Animator::ResolveTargets() {
    // Until some object goes, every part is where it was found last time.
    if (m_TargetsResolvedAt != HandleTable::Releases()) {
        m_TargetsResolvedAt = HandleTable::Releases();
        for (std::size_t p = 0; p < m_Targets.size(); ++p) {
            GameObject* target = m_Targets[p].Get();
            m_TargetTransforms[p] = target != nullptr ? &target->GetTransform() : nullptr;
        }
    }
}

void Animator::SetSpeed(float speed) {
    // Missed frames are replayed at the old speed before the new one is set.
    Wake();
    m_Speed = speed;
}

bool Animator::CanSleep() const {
    // A member of a visibility group stays awake even while visible: CatchUp does not know in
    // which of the missed frames the group was out of view.
    if (m_Bound == nullptr || m_CullGroup.Get() != nullptr) {
        return false;
    }
    const auto& layers = m_Bound->Layers();
    for (std::size_t l = 0; l < m_Layers.size(); ++l) {
        const LayerState& s = m_Layers[l];
        const AnimatorLayer& def = layers[l];
        const AnimatorState& state = def.states[static_cast<std::size_t>(s.state)];
        const AnimationClip* clip = m_Bound->ClipOf(state);
        // Whatever could make a step do more than add to the time rules out sleep: a blend, a
        // transition that might fire, or an event to call.
        if (s.next >= 0 || !def.anyStateTransitions.empty() || !state.transitions.empty() ||
            (clip != nullptr && !clip->events.empty())) {
            return false;
        }
    }
    return true;
}

void Animator::CatchUp() {
    if (m_Sleep == nullptr) {
        return;
    }
    // Depends on where the frame stands: in the middle of Animate, a slot whose turn is still to
    // come gets the frames up to the previous one.
    const std::uint64_t to = m_Sleep->FramesDoneFor(m_SleepSlot);
    if (to == m_SleptAt) {
        return;
    }
    // Each missed frame as UpdateLayer would have stepped it: no transition to choose, no event to fire,
    // and the rates as they were (whatever would change one wakes it first).
    const auto& layers = m_Bound->Layers();
    for (std::size_t l = 0; l < m_Layers.size(); ++l) {
        LayerState& s = m_Layers[l];
        const double rate = Rate(layers[l].states[static_cast<std::size_t>(s.state)]);
        double time = s.time;
        // The steps are added one at a time and not multiplied out, so rounding gives the same
        // time as if the Animator had stayed awake.
        m_Sleep->ForEachStep(m_SleptAt, to, [&](float dt) { time += static_cast<double>(dt) * rate; });
        s.time = time;
    }
    // Recorded at once, so that a second request in the same frame adds nothing.
    m_SleptAt = to;
    if (m_PoseOwed) {
        // A sleeper owes the pose of the latest frame it has had, not of the one in which it fell
        // asleep.
        m_OwedLayers.assign(m_Layers.begin(), m_Layers.end());
    }
}

void Animator::Wake() {
    if (m_Sleep == nullptr) {
        return;
    }
    // Must run while m_Sleep is still set, as the missed steps and the frame count are read
    // through it.
    CatchUp();
    // With the flag down Animate steps this slot again, in the current frame if its turn has not
    // come yet.
    m_Sleep->m_Asleep[m_SleepSlot] = 0;
    m_Sleep = nullptr;
}

bool Animator::PoseCulled() const {
    if (m_CullingMode == AnimatorCullingMode::AlwaysAnimate) {
        return false;
    }
    const VisibilityGroup* group = m_CullGroup.Get();
    // Without a group above it nothing says the Animator is out of view, so it keeps posing
    // whatever its mode.
    return group != nullptr && !group->IsVisible();
}

Animator::ChannelValue Animator::Sample(const AnimationTrack& track, float seconds) {
    // Only the member that fits the property is filled, so the same property has to decide later
    // which one is read.
    ChannelValue value;
    if (track.property == AnimatedProperty::Rotation) {
        value.q = track.SampleRotation(seconds);
    } else {
        value.v = track.SampleVector(seconds);
    }
    return value;
}

Animator::ChannelValue Animator::Mix(const ChannelValue& a, const ChannelValue& b, AnimatedProperty property,
                                     float t) {
    // The ends return their input untouched. A full weight thus gives exactly the keyed value,
    // without rounding from an interpolation that could make a still part look moved.
    if (t >= 1.0f) {
        return b;
    }
    if (t <= 0.0f) {
        return a;
    }
    ChannelValue out;
    if (property == AnimatedProperty::Rotation) {
        out.q = glm::slerp(a.q, b.q, t);
    } else {
        out.v = glm::mix(a.v, b.v, t);
    }
    return out;
}

// Compares what the pose depends on with what the last pose was made from, and stores the new
// inputs in the same pass. It must therefore run to the end even after a difference, and be
// followed by the pose when it answers false.
bool Animator::PoseUnchanged(const BlockVector<LayerState>& states) {
    const auto& layers = m_Bound->Layers();
    bool same = m_PoseController == m_Bound && m_PoseInputs.size() == states.size();
    m_PoseInputs.resize(states.size());
    for (std::size_t l = 0; l < states.size(); ++l) {
        const LayerState& s = states[l];
        PoseInput in;
        in.weight = s.weight;
        // A layer without weight adds nothing, so its state and time are left at their defaults
        // and cannot cause a new pose.
        if (s.weight > 0.0f) {
            in.state = s.state;
            in.next = s.next;
            const AnimatorState& current = layers[l].states[static_cast<std::size_t>(s.state)];
            const AnimationClip* a = m_Bound->ClipOf(current);
            // A still clip gives the same pose at all times, so its time is entered as 0 and its
            // progress does not count as a change.
            in.secondsA = a != nullptr && !a->still ? ClipSeconds(*a, current.loop, s.time) : 0.0f;
            if (s.next >= 0) {
                const AnimatorState& next = layers[l].states[static_cast<std::size_t>(s.next)];
                const AnimationClip* b = m_Bound->ClipOf(next);
                in.secondsB = b != nullptr && !b->still ? ClipSeconds(*b, next.loop, s.nextTime) : 0.0f;
                in.blend = s.duration > 0.0f ? std::min(1.0f, s.elapsed / s.duration) : 1.0f;
            }
        }
        same = same && in == m_PoseInputs[l];
        m_PoseInputs[l] = in;
    }
    m_PoseController = m_Bound;
    ResolveTargets();
    for (std::size_t p = 0; same && p < m_TargetTransforms.size(); ++p) {
        // Something else moved an animated part: the pose goes back on.
        const Transform* target = m_TargetTransforms[p];
        same = target == nullptr || target->Version() <= m_PoseMoment;
    }
    return same;
}

void Animator::ApplyPose(const BlockVector<LayerState>& states) {
    const auto& channels = m_Bound->Channels();
    if (channels.empty()) {
        return;
    }
    if (PoseUnchanged(states)) {
        return; // no pose work: it cannot have changed
    }
    // Starts from the rest pose and not from the previous one, so a channel that the current
    // states no longer key goes back to rest.
    std::copy(m_Rest.begin(), m_Rest.end(), m_Pose.begin());
    const auto& layers = m_Bound->Layers();
    // Each layer is mixed over the result of those before it. With 4 from a first layer at weight
    // 1 and 10 from a second at 0.5, the channel ends at 7.
    for (std::size_t l = 0; l < states.size(); ++l) {
        const LayerState& s = states[l];
        const float w = s.weight;
        if (w <= 0.0f) {
            continue;
        }
        const AnimatorState& current = layers[l].states[static_cast<std::size_t>(s.state)];
        const AnimationClip* a = m_Bound->ClipOf(current);
        const float secondsA = a != nullptr ? ClipSeconds(*a, current.loop, s.time) : 0.0f;
        // Only the channels that the clip keys are touched; the others keep what earlier layers
        // gave them.
        if (s.next < 0) {
            if (a != nullptr) {
                for (const AnimationTrack& track : a->tracks) {
                    const auto c = static_cast<std::size_t>(track.channel);
                    m_Pose[c] = Mix(m_Pose[c], Sample(track, secondsA), track.property, w);
                }
            }
            continue;
        }
        // A blend: a property keyed by only one of the two states blends with its rest value.
        const AnimatorState& next = layers[l].states[static_cast<std::size_t>(s.next)];
        const AnimationClip* b = m_Bound->ClipOf(next);
        const float secondsB = b != nullptr ? ClipSeconds(*b, next.loop, s.nextTime) : 0.0f;
        const float t = s.duration > 0.0f ? std::min(1.0f, s.elapsed / s.duration) : 1.0f;
        // A fresh stamp makes all marks of earlier blends stale without clearing the arrays.
        const std::uint64_t stamp = ++m_Stamp;
        if (b != nullptr) {
            for (const AnimationTrack& track : b->tracks) {
                const auto c = static_cast<std::size_t>(track.channel);
                m_To[c] = Sample(track, secondsB);
                m_ToMark[c] = stamp;
            }
        }
        if (a != nullptr) {
            for (const AnimationTrack& track : a->tracks) {
                const auto c = static_cast<std::size_t>(track.channel);
                m_DoneMark[c] = stamp;
                const ChannelValue from = Sample(track, secondsA);
                // A channel keyed only by the state being left fades to rest: from 2 towards a
                // rest of 0, a quarter of the way in, it stands at 1.5.
                const ChannelValue& to = m_ToMark[c] == stamp ? m_To[c] : m_Rest[c];
                m_Pose[c] = Mix(m_Pose[c], Mix(from, to, track.property, t), track.property, w);
            }
        }
        if (b != nullptr) {
            for (const AnimationTrack& track : b->tracks) {
                const auto c = static_cast<std::size_t>(track.channel);
                // What is left are channels that only the incoming state keys. Those keyed by both
                // were mixed above, and doing them again would apply the layer's weight twice.
                if (m_DoneMark[c] != stamp) {
                    m_Pose[c] = Mix(m_Pose[c], Mix(m_Rest[c], m_To[c], track.property, t), track.property, w);
                }
            }
        }
    }
    for (std::size_t c = 0; c < channels.size(); ++c) {
        Transform* t = m_TargetTransforms[static_cast<std::size_t>(channels[c].path)];
        if (t == nullptr) {
            continue;
        }
        // A part whose channel holds still (a rest value, a key held) is not marked as moved.
        switch (channels[c].property) {
        case AnimatedProperty::Position:
            t->ChangeLocalPosition(m_Pose[c].v);
            break;
        case AnimatedProperty::Rotation:
            t->ChangeLocalRotation(m_Pose[c].q);
            break;
        case AnimatedProperty::Scale:
            t->ChangeLocalScale(m_Pose[c].v);
            break;
        }
    }
    // Taken after the writes, so that the versions they left on the parts do not look like a
    // change from elsewhere in the next PoseUnchanged.
    m_PoseMoment = Transform::Clock();
}

} // namespace tw
