#pragma once

#include "platform/core/Reflection.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// An animation controller: parameters, layers of state machines and the clips they play. One JSON file
// (comments allowed) per controller in the content's animators folder; the file stem is its name.
//
// {
//   "parameters": [
//     {"name": "MoveCondition", "type": "int", "default": 0},   // type: trigger, bool, float or int
//     {"name": "MovementSpeed", "type": "float", "default": 1},
//     {"name": "IsHarvesting", "type": "bool"},                 // default: false / 0
//     {"name": "TR_Attack", "type": "trigger"}                  // a trigger has no default
//   ],
//   "layers": [                                  // in blending order; layer 0 is the base
//     {"name": "Base", "weight": 1, "defaultState": "Idle",    // weight: 1 for layer 0, else 0
//      "states": [                                             // defaultState: else the first state
//        {"name": "Idle", "clip": "Idle"},
//        {"name": "Walk", "clip": "Walk", "speed": 1, "speedParameter": "MovementSpeed", "loop": true},
//        {"name": "Empty"}                       // no clip: keys nothing and lasts one second
//      ],
//      "transitions": [
//        {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "MoveCondition", "equals": 1}],
//         "duration": 0.15},
//        {"from": "AnyState", "to": "Dance", "conditions": [{"parameter": "TR_Dance"}],
//         "canTransitionToSelf": false},
//        {"from": "Attack", "to": "Empty", "exitTime": 1, "duration": 0.1}
//      ]}
//   ],
//   "clips": [
//     {"name": "Walk", "length": 0.8, "loop": true,
//      "tracks": [{"path": "Body/LegL", "rotation": [[0, 30, 0, 0], [0.4, -30, 0, 0], [0.8, 30, 0, 0]]},
//                 {"path": "", "position": [[0, 0, 0, 0], [0.4, 0, 0.1, 0]], "scale": [[0, 1, 1, 1]]}],
//      "events": [{"time": 0.5, "method": "SpawnCutEffect", "float": 0.25}]}
//   ]
// }
//
// States: "speed" defaults to 1 and is multiplied by the float "speedParameter" when given and by the
// Animator's own speed; a negative product holds the state still. "loop" defaults to the clip's flag.
// Normalised time counts passes through the clip: 1 is one full pass, 2.5 is halfway through the third.
//
// Transitions: "from" is a state of the layer or "AnyState". A transition fires when all its conditions
// hold and, with "exitTime", once the state's normalised time has reached it; at least one of the two is
// required. Conditions: a trigger is named alone (it holds while set, and the firing transition resets it);
// a bool takes "is": true/false; a float "greater" or "less"; an int "equals", "notEquals", "greater" or
// "less". "duration" (seconds, default 0) blends the two states' poses; a running blend is not interrupted
// by other transitions, only by Play. AnyState transitions are tried first, then the current state's, in
// file order. "canTransitionToSelf" (AnyState only, default false) lets one restart the state it leads to.
//
// Clips: "length" in seconds (> 0), "loop" (default false). A track names an object by a path of child
// names from the Animator's object ("" is the object itself) and keys its local "position", "rotation"
// (Euler degrees, applied z, x, y) and/or "scale"; each key is [seconds, x, y, z] with times rising
// within 0..length. Values between keys are linear (rotations slerp, the short way round, so a full turn
// needs at least three steps); before the first key and after the last they hold. Only keyed properties
// are written; whatever a controller keys rests at the value the object had when its Animator first ran,
// wherever no playing clip keys it.
// Events: "time" is normalised (0..1) and "method" a method declared with TypeBuilder::Method by a
// component of the Animator's object, with an optional "int" or "float" argument. Each fires once per
// pass at its time (every pass for looping states, the first pass otherwise), on every enabled component
// of the object that declares the method with that kind of argument, in component order. A state being
// blended out keeps firing its events until the blend ends.
//
// Layers blend in order: a layer replaces the pose below it by its weight wherever its clips key a property.
// Weights shape only the pose: a layer's state machine and events run whatever its weight.
enum class AnimatorParameterKind { Trigger, Bool, Float, Int };

struct AnimatorParameter {
    std::string name;
    int hash = 0;
    AnimatorParameterKind kind = AnimatorParameterKind::Float;
    bool defaultBool = false;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEquals };

struct AnimatorCondition {
    int parameter = 0;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.0f;
    int intThreshold = 0;
};

struct AnimatorTransition {
    static constexpr int ANY_STATE = -1;
    int from = ANY_STATE;
    int to = 0;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 0.0f;
    float duration = 0.0f;
    bool canTransitionToSelf = false;
};

struct AnimatorState {
    std::string name;
    int clip = -1; // none: an empty state
    float speed = 1.0f;
    int speedParameter = -1;
    bool loop = true;
    std::vector<int> transitions; // indices into the layer's transitions, from this state
};

struct AnimatorLayer {
    std::string name;
    float defaultWeight = 0.0f;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::vector<int> anyStateTransitions;

    int FindState(std::string_view stateName) const;
};

enum class AnimatedProperty { Position, Rotation, Scale };

// One animated property of one object: the unit in which poses are blended.
struct AnimationChannel {
    int path = 0; // index into the controller's paths
    AnimatedProperty property = AnimatedProperty::Position;
};

struct AnimationTrack {
    int channel = 0;
    AnimatedProperty property = AnimatedProperty::Position;
    std::vector<float> times;
    std::vector<glm::vec3> vectors;   // position and scale keys
    std::vector<glm::quat> rotations; // rotation keys, each on the near side of the one before
    // Per pair of rotation keys, what a slerp between them works out from the keys alone, so a sample
    // costs two sines instead of an arc cosine and three. Filled by PrepareRotations.
    struct Arc {
        float angle = 0.0f;
        float sine = 0.0f;
        bool linear = true; // keys so close that the slerp interpolates linearly
    };
    std::vector<Arc> arcs;

    // Fills arcs from rotations; a track without them samples the same, only slower.
    void PrepareRotations();
    glm::vec3 SampleVector(float seconds) const;
    glm::quat SampleRotation(float seconds) const;
};

struct AnimationEvent {
    float time = 0.0f;
    std::string method;
    MethodArg argument;
};

struct AnimationClip {
    std::string name;
    float length = 1.0f;
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events; // by time; equal times keep file order
    // Every track holds one value all along: the pose is the same at any time of the clip.
    bool still = false;
};

// A controller read and checked whole; immutable once loaded and shared by every Animator that uses it.
class AnimatorController {
public:
    // Throws SceneDataError naming file, the path inside the file ("layers/0/states/Walk") and the field.
    static std::unique_ptr<AnimatorController> Parse(const Json& json, std::string name, std::string file);

    const std::string& Name() const { return m_Name; }
    const std::string& File() const { return m_File; }
    const std::vector<AnimatorParameter>& Parameters() const { return m_Parameters; }
    const std::vector<AnimatorLayer>& Layers() const { return m_Layers; }
    const std::vector<AnimationClip>& Clips() const { return m_Clips; }
    const std::vector<std::string>& Paths() const { return m_Paths; }
    const std::vector<AnimationChannel>& Channels() const { return m_Channels; }

    int FindParameter(std::string_view name) const; // -1 when unknown
    int FindParameterByHash(int hash) const;        // -1 when unknown
    int FindClip(std::string_view name) const;      // -1 when unknown
    const AnimationClip* ClipOf(const AnimatorState& state) const {
        return state.clip >= 0 ? &m_Clips[static_cast<std::size_t>(state.clip)] : nullptr;
    }

private:
    friend class AnimatorControllerReader;

    std::string m_Name;
    std::string m_File;
    std::vector<AnimatorParameter> m_Parameters;
    std::vector<AnimatorLayer> m_Layers;
    std::vector<AnimationClip> m_Clips;
    std::vector<std::string> m_Paths;
    std::vector<AnimationChannel> m_Channels;
};

// The id of a parameter name for the Animator's by-id setters: the same name gives the same id everywhere.
int AnimatorStringToHash(std::string_view name);

} // namespace tw
