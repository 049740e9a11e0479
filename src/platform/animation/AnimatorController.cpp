/*
 * Turns the JSON of an animator controller into the indexed tables used at run time, and samples
 * keyed tracks at a given time. Parsing starts in AnimatorController::Parse, which hands an empty
 * controller to a reader that fills it in dependency order: parameters, then clips, then layers
 * with their states and transitions. Names are resolved to indices on the way, so whatever is
 * referred to must already be stored. The first broken rule throws SceneDataError, and the
 * half-filled controller is dropped. The samplers carry no checks of their own and lean on what
 * the reader enforced: at least one key per track, times strictly rising, and one value per time.
 */
#include "platform/animation/AnimatorController.h"

#include "platform/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <glm/ext/scalar_constants.hpp>
#include <initializer_list>
#include <map>
#include <utility>

namespace tw {

// The result may be any int, negative ones included, so no hash value can stand for "unknown". The
// lookup by hash reports that with an index of -1 instead.
int AnimatorStringToHash(std::string_view name) {
    // FNV-1a: stable across runs and platforms, unlike std::hash.
    std::uint32_t h = 2166136261u;
    for (const char c : name) {
        // Whether plain char is signed depends on the platform. Without the cast a byte of 0x80 or
        // above, as in UTF-8 names, could be sign-extended and give a different id there.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

// The first match wins, and the reader refuses a second state of the same name, so the index is
// unambiguous. While a layer is being read this sees just the states added so far; defaultState
// and transitions are therefore resolved after all states are in.
int AnimatorLayer::FindState(std::string_view stateName) const {
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == stateName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

namespace {

// Index of the last key at or before seconds, or -1 before the first.
std::size_t SegmentOf(const std::vector<float>& times, float seconds) {
    // upper_bound finds the first key later than seconds, so the result is the end of the segment:
    // 0 before the first key, times.size() from the last key on. With times {0, 0.5, 1.5}, 0.2
    // gives 1, exactly 0.5 gives 2 and 1.5 gives 3. The binary search needs the rising order that
    // ReadKeys enforces.
    const auto it = std::upper_bound(times.begin(), times.end(), seconds);
    return static_cast<std::size_t>(it - times.begin());
}

} // namespace

// Holds the first value before the first key and the last value from the last key on, with a
// linear blend in between. It reads the vectors list, which ReadKeys fills for position and scale
// tracks and leaves empty for rotation tracks, where front() would be undefined.
glm::vec3 AnimationTrack::SampleVector(float seconds) const {
    const std::size_t next = SegmentOf(times, seconds);
    if (next == 0) {
        return vectors.front();
    }
    if (next >= times.size()) {
        return vectors.back();
    }
    const float t0 = times[next - 1];
    // Here times[next - 1] <= seconds < times[next], so the divisor is above zero and t lies from
    // 0 up to 1. With times {0, 0.5, 1.5} and seconds 1.0, next is 2, t0 is 0.5 and t is 0.5 / 1.0
    // = 0.5.
    const float t = (seconds - t0) / (times[next] - t0);
    return glm::mix(vectors[next - 1], vectors[next], t);
}

// The same clamping and segment search as SampleVector, but blending along the arc between two
// keys. It needs a rotation track; the vectors list plays no part.
glm::quat AnimationTrack::SampleRotation(float seconds) const {
    const std::size_t next = SegmentOf(times, seconds);
    if (next == 0) {
        return rotations.front();
    }
    if (next >= times.size()) {
        return rotations.back();
    }
    const float t0 = times[next - 1];
    const float t = (seconds - t0) / (times[next] - t0);
    const glm::quat& x = rotations[next - 1];
    const glm::quat& y = rotations[next];
    // A complete set has one arc per pair of neighbouring keys, so 4 keys need 3 arcs. Any other
    // count means PrepareRotations gave up or has not run, and the general slerp does the work. A
    // lone key does not get this far, as both early returns cover it.
    if (arcs.size() + 1 != rotations.size()) {
        return glm::slerp(x, y, t);
    }
    // glm::slerp's own sums, with the parts that depend on the keys alone worked out once: the same
    // result to the bit. Keys are stored on the near side of each other, so it never flips one.
    const Arc& arc = arcs[next - 1];
    // For keys this close the sine is near zero and dividing by it would lose all precision or
    // give NaN, so the components are blended directly. The quaternion is built in the order w, x,
    // y, z.
    if (arc.linear) {
        return {glm::mix(x.w, y.w, t), glm::mix(x.x, y.x, t), glm::mix(x.y, y.y, t), glm::mix(x.z, y.z, t)};
    }
    // Each key is weighted by the sine of its share of the angle. For an arc.angle of 45 degrees
    // (a turn of 90) and t = 0.5, both weights are sin(22.5) / sin(45), about 0.383 / 0.707 =
    // 0.541.
    return (std::sin((1.0f - t) * arc.angle) * x + std::sin(t * arc.angle) * y) / arc.sine;
}

// Works out per segment what SampleRotation would otherwise compute on each call. arcs[k - 1]
// belongs to the pair of keys k - 1 and k, so this must run after the last key is added, and again
// if a rotation changes. A vector track has no rotations and ends up with no arcs.
void AnimationTrack::PrepareRotations() {
    arcs.clear();
    for (std::size_t k = 1; k < rotations.size(); ++k) {
        const float cosTheta = glm::dot(rotations[k - 1], rotations[k]);
        Arc arc;
        if (cosTheta < 0.0f) {
            arcs.clear(); // a key on the far side: glm::slerp flips it, leave the samples to it
            return;
        }
        // Rounding can push the dot product of two nearly equal unit quaternions slightly above 1,
        // where acos returns NaN. Such pairs count as linear, so acos sees values from 0 to just
        // under 1, and the sine stored for division is above zero.
        arc.linear = cosTheta > 1.0f - glm::epsilon<float>();
        if (!arc.linear) {
            arc.angle = std::acos(cosTheta);
            arc.sine = std::sin(arc.angle);
        }
        arcs.push_back(arc);
    }
}

int AnimatorController::FindParameter(std::string_view name) const {
    for (std::size_t i = 0; i < m_Parameters.size(); ++i) {
        if (m_Parameters[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A hash can name one parameter at most, because ReadParameters refuses a file in which two names
// share an id. Without that check the by-id lookup would silently pick the earlier one.
int AnimatorController::FindParameterByHash(int hash) const {
    for (std::size_t i = 0; i < m_Parameters.size(); ++i) {
        if (m_Parameters[i].hash == hash) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int AnimatorController::FindClip(std::string_view name) const {
    for (std::size_t i = 0; i < m_Clips.size(); ++i) {
        if (m_Clips[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Reads one controller file, checking every key and value; the first fault stops it.
class AnimatorControllerReader {
public:
    // Keeps a reference, so the controller must outlive the reader. It should be empty: the reader
    // appends and does not clear, so entries already there would count as duplicates and shift the
    // indices.
    explicit AnimatorControllerReader(AnimatorController& controller) : m_C(controller) {}

    void Read(const Json& root) {
        Expect(root.is_object(), "", "", "a controller file is a JSON object");
        CheckKeys(root, "", {"parameters", "layers", "clips"});
        // Parameters and clips may be missing, but when present they must be read before the
        // layers: a state looks up its clip and speed parameter by name, and a condition its
        // parameter. Read later, those names would be reported as unknown. The order of the keys
        // in the file does not matter.
        if (const Json* parameters = Find(root, "parameters")) {
            ReadParameters(*parameters);
        }
        if (const Json* clips = Find(root, "clips")) {
            ReadClips(*clips);
        }
        const Json* layers = Find(root, "layers");
        Expect(layers != nullptr && layers->is_array() && !layers->empty(), "", "layers",
               "expected an array of at least one layer");
        for (std::size_t i = 0; i < layers->size(); ++i) {
            ReadLayer((*layers)[i], i);
        }
    }

private:
    using Keys = std::initializer_list<std::string_view>;

    // The path names the entry at fault and the field the key within it, for example "clips/Run"
    // and "length". Since this does not return, code after a failed check can rely on the
    // condition.
    [[noreturn]] void Fail(const std::string& path, const std::string& field,
                           const std::string& message) const {
        throw SceneDataError(m_C.m_File, path, field, message);
    }
    // The message is an ordinary argument, so it is built even when ok is true. Whatever the
    // caller puts into it must be valid to evaluate in both cases.
    void Expect(bool ok, const std::string& path, const std::string& field,
                const std::string& message) const {
        if (!ok) {
            Fail(path, field, message);
        }
    }
    // The pointer refers into the JSON document, so it holds as long as that document lives
    // unchanged. A key that is present with the value null gives a non-null pointer and is then
    // judged by the caller's type check.
    static const Json* Find(const Json& object, std::string_view key) {
        const auto it = object.find(key);
        return it != object.end() ? &*it : nullptr;
    }
    // Makes a misspelt optional key an error. Otherwise "exittime" would be skipped and the
    // transition would quietly take its fallback. A new key in the format must be added to the
    // list at the matching call.
    void CheckKeys(const Json& object, const std::string& path, Keys keys) const {
        for (const auto& [key, value] : object.items()) {
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                Fail(path, key, "unknown key \"" + key + "\"");
            }
        }
    }
    void ExpectObject(const Json& json, const std::string& path) const {
        Expect(json.is_object(), path, "", "expected a JSON object");
    }

    // Called before CheckKeys for parameters, clips and states, so that later errors can carry the
    // entry's name in their path instead of its index.
    std::string Name(const Json& object, const std::string& path) const {
        const Json* name = Find(object, "name");
        Expect(name != nullptr && name->is_string() && !name->get<std::string>().empty(), path, "name",
               "expected a non-empty name");
        return name->get<std::string>();
    }
    std::string String(const Json& object, const std::string& path, std::string_view key) const {
        // at() throws the JSON library's own exception for a missing key, without file or path.
        // Callers test contains() first, so that the error is a SceneDataError.
        const Json& value = object.at(key);
        Expect(value.is_string() && !value.get<std::string>().empty(), path, std::string(key),
               "expected a non-empty name");
        return value.get<std::string>();
    }
    // A missing key yields the fallback without a range check, while a null is refused as not a
    // number. Both ends of min..max are allowed.
    float Number(const Json& object, const std::string& path, std::string_view key, float fallback,
                 double min, double max) const {
        const Json* value = Find(object, key);
        if (value == nullptr) {
            return fallback;
        }
        Expect(value->is_number(), path, std::string(key), "expected a number, not " + value->dump());
        const double v = value->get<double>();
        // The range is tested on the double, before narrowing. A value such as 1e300 is turned
        // down here and does not reach the cast, where it would not fit a float.
        Expect(std::isfinite(v) && v >= min && v <= max, path, std::string(key),
               "value " + value->dump() + " is outside " + FloatText(static_cast<float>(min)) + ".." +
                   FloatText(static_cast<float>(max)));
        return static_cast<float>(v);
    }
    int Integer(const Json& value, const std::string& path, std::string_view key) const {
        Expect(value.is_number_integer(), path, std::string(key), "expected an integer, not " + value.dump());
        // The parser keeps non-negative integers as unsigned, and those need a test of their own.
        // Read as int64, 18446744073709551615 would become -1 and pass the range test below;
        // compared as unsigned it is refused.
        if (value.is_number_unsigned()) {
            Expect(value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX), path,
                   std::string(key), "integer " + value.dump() + " is out of range");
        } else {
            const auto i = value.get<std::int64_t>();
            Expect(i >= INT32_MIN && i <= INT32_MAX, path, std::string(key),
                   "integer " + value.dump() + " is out of range");
        }
        return value.get<int>();
    }
    bool Bool(const Json& object, const std::string& path, std::string_view key, bool fallback) const {
        const Json* value = Find(object, key);
        if (value == nullptr) {
            return fallback;
        }
        Expect(value->is_boolean(), path, std::string(key), "expected true or false, not " + value->dump());
        return value->get<bool>();
    }

    void ReadParameters(const Json& list) {
        Expect(list.is_array(), "", "parameters", "expected an array of parameters");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Json& p = list[i];
            std::string path = "parameters/" + std::to_string(i);
            ExpectObject(p, path);
            AnimatorParameter parameter;
            parameter.name = Name(p, path);
            path = "parameters/" + parameter.name;
            CheckKeys(p, path, {"name", "type", "default"});
            // Tested before the hash, since equal names also have equal hashes and would otherwise
            // be reported as a clash of ids with the advice to rename.
            Expect(m_C.FindParameter(parameter.name) < 0, path, "name",
                   "a second parameter named \"" + parameter.name + "\"");
            parameter.hash = AnimatorStringToHash(parameter.name);
            const int clash = m_C.FindParameterByHash(parameter.hash);
            // The message is built even when there is no clash, and clash is then -1. The inner
            // test keeps that from being used as an index.
            Expect(clash < 0, path, "name",
                   "the id of \"" + parameter.name + "\" equals that of \"" +
                       (clash >= 0 ? m_C.m_Parameters[static_cast<std::size_t>(clash)].name : std::string()) +
                       "\"; rename one");
            Expect(p.contains("type"), path, "type", "expected a type: trigger, bool, float or int");
            // A type that is not a string becomes an empty one, matches no branch and ends in the
            // "unknown type" error, which prints the value as written.
            const std::string type = p["type"].is_string() ? p["type"].get<std::string>() : std::string();
            const Json* value = Find(p, "default");
            if (type == "trigger") {
                parameter.kind = AnimatorParameterKind::Trigger;
                Expect(value == nullptr, path, "default", "a trigger has no default");
            } else if (type == "bool") {
                parameter.kind = AnimatorParameterKind::Bool;
                parameter.defaultBool = Bool(p, path, "default", false);
            } else if (type == "float") {
                parameter.kind = AnimatorParameterKind::Float;
                parameter.defaultFloat = Number(p, path, "default", 0.0f, -1e30, 1e30);
            } else if (type == "int") {
                parameter.kind = AnimatorParameterKind::Int;
                parameter.defaultInt = value != nullptr ? Integer(*value, path, "default") : 0;
            } else {
                Fail(path, "type",
                     "unknown type " + p["type"].dump() + ": expected trigger, bool, float or int");
            }
            m_C.m_Parameters.push_back(std::move(parameter));
        }
    }

    // Gives each pair of object path and property one index shared by all clips, so tracks of
    // different clips that move the same thing meet in the same channel. If the first clip keys
    // the position and rotation of "Arm", they get channels 0 and 1; a second clip that keys the
    // position of "Arm" gets 0 again.
    int ChannelFor(const std::string& objectPath, AnimatedProperty property) {
        auto [it, added] = m_PathIndex.try_emplace(objectPath, static_cast<int>(m_C.m_Paths.size()));
        if (added) {
            m_C.m_Paths.push_back(objectPath);
        }
        const int path = it->second;
        for (std::size_t i = 0; i < m_C.m_Channels.size(); ++i) {
            if (m_C.m_Channels[i].path == path && m_C.m_Channels[i].property == property) {
                return static_cast<int>(i);
            }
        }
        m_C.m_Channels.push_back(AnimationChannel{path, property});
        return static_cast<int>(m_C.m_Channels.size()) - 1;
    }

    // Appends to times and to one of rotations or vectors in step, so index k means the same key
    // in both lists. track.property must be set before the call, because it decides which list is
    // filled. An empty key list is refused, as the samplers take front() and back() unchecked.
    void ReadKeys(AnimationTrack& track, const Json& keys, const std::string& path, const char* field,
                  float length) const {
        Expect(keys.is_array() && !keys.empty(), path, field, "expected an array of keys [seconds, x, y, z]");
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const Json& key = keys[k];
            const std::string at = "key " + std::to_string(k) + ": ";
            Expect(key.is_array() && key.size() == 4 &&
                       std::all_of(key.begin(), key.end(), [](const Json& n) { return n.is_number(); }),
                   path, field, at + "expected [seconds, x, y, z], not " + key.dump());
            const float time = key[0].get<float>();
            // Both sides were narrowed to float the same way, so a key written at exactly the
            // clip's length passes.
            Expect(time >= 0.0f && time <= length, path, field,
                   at + "time " + FloatText(time) + " is outside the clip's 0.." + FloatText(length));
            // Compared as floats, so two times that differ in the file but round to the same float
            // are refused too. Equal times would make a segment of zero length, and the samplers
            // divide by that length.
            Expect(track.times.empty() || time > track.times.back(), path, field,
                   at + "times must rise from key to key");
            const glm::vec3 value{key[1].get<float>(), key[2].get<float>(), key[3].get<float>()};
            Expect(std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z), path, field,
                   at + "values must be finite");
            track.times.push_back(time);
            if (track.property == AnimatedProperty::Rotation) {
                glm::quat q = QuatFromEuler(value);
                // q and -q are the same rotation, but blending towards the far one takes the long
                // way round. Each key is compared with the previous one as stored, possibly
                // already negated, so the whole chain stays on one side. PrepareRotations depends
                // on this to keep its arcs.
                if (!track.rotations.empty() && glm::dot(track.rotations.back(), q) < 0.0f) {
                    q = -q;
                }
                track.rotations.push_back(q);
            } else {
                track.vectors.push_back(value);
            }
        }
    }

    void ReadClips(const Json& list) {
        Expect(list.is_array(), "", "clips", "expected an array of clips");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Json& c = list[i];
            std::string path = "clips/" + std::to_string(i);
            ExpectObject(c, path);
            AnimationClip clip;
            clip.name = Name(c, path);
            path = "clips/" + clip.name;
            CheckKeys(c, path, {"name", "length", "loop", "tracks", "events"});
            Expect(m_C.FindClip(clip.name) < 0, path, "name", "a second clip named \"" + clip.name + "\"");
            Expect(c.contains("length"), path, "length", "expected the clip's length in seconds");
            clip.length = Number(c, path, "length", 1.0f, 0.0, 1e6);
            // Number lets 0 through, as its lower bound is included. This also catches a tiny
            // positive value such as 1e-50, which becomes 0 when narrowed to float.
            Expect(clip.length > 0.0f, path, "length", "the length must be more than 0 seconds");
            clip.loop = Bool(c, path, "loop", false);
            if (const Json* tracks = Find(c, "tracks")) {
                Expect(tracks->is_array(), path, "tracks", "expected an array of tracks");
                for (std::size_t t = 0; t < tracks->size(); ++t) {
                    ReadTrack(clip, (*tracks)[t], path + "/tracks/" + std::to_string(t));
                }
            }
            if (const Json* events = Find(c, "events")) {
                Expect(events->is_array(), path, "events", "expected an array of events");
                for (std::size_t e = 0; e < events->size(); ++e) {
                    ReadEvent(clip, (*events)[e], path + "/events/" + std::to_string(e));
                }
            }
            // A clip is still when no two neighbouring keys of a track differ, which means each
            // track holds one value throughout. The comparison is exact. A track fills just one of
            // the two lists and the empty one passes; a clip without tracks counts as still, and
            // events have no influence.
            clip.still = std::all_of(clip.tracks.begin(), clip.tracks.end(), [](const AnimationTrack& t) {
                return std::adjacent_find(t.vectors.begin(), t.vectors.end(), std::not_equal_to<>()) ==
                           t.vectors.end() &&
                       std::adjacent_find(t.rotations.begin(), t.rotations.end(), std::not_equal_to<>()) ==
                           t.rotations.end();
            });
            m_C.m_Clips.push_back(std::move(clip));
        }
    }

    void ReadTrack(AnimationClip& clip, const Json& t, const std::string& path) {
        ExpectObject(t, path);
        CheckKeys(t, path, {"path", "position", "rotation", "scale"});
        Expect(t.contains("path") && t["path"].is_string(), path, "path",
               "expected the path of child names from the Animator's object (\"\" for the object itself)");
        const std::string objectPath = t["path"].get<std::string>();
        // An empty name between slashes could not match a child sensibly, so "/Arm", "Arm/" and
        // "Body//Arm" are refused, while "Body/Arm" is fine.
        Expect(objectPath.empty() || (objectPath.front() != '/' && objectPath.back() != '/' &&
                                      objectPath.find("//") == std::string::npos),
               path, "path", "expected child names separated by '/', not \"" + objectPath + "\"");
        bool any = false;
        // One entry in the file becomes up to three tracks, one per property it keys, each with
        // its own times.
        for (const auto& [field, property] : {std::pair{"position", AnimatedProperty::Position},
                                              std::pair{"rotation", AnimatedProperty::Rotation},
                                              std::pair{"scale", AnimatedProperty::Scale}}) {
            const Json* keys = Find(t, field);
            if (keys == nullptr) {
                continue;
            }
            any = true;
            AnimationTrack track;
            track.property = property;
            track.channel = ChannelFor(objectPath, property);
            // A channel may occur once per clip, or two tracks would compete for the same value.
            // Two entries with the same path are accepted as long as they key different
            // properties.
            for (const AnimationTrack& other : clip.tracks) {
                Expect(other.channel != track.channel, path, field,
                       "the clip already keys the " + std::string(field) + " of \"" + objectPath + "\"");
            }
            ReadKeys(track, *keys, path, field, clip.length);
            // Needs the complete key list, so it follows ReadKeys; for position and scale it
            // leaves nothing behind.
            track.PrepareRotations();
            clip.tracks.push_back(std::move(track));
        }
        Expect(any, path, "position", "a track keys at least one of position, rotation and scale");
    }

    void ReadEvent(AnimationClip& clip, const Json& e, const std::string& path) const {
        ExpectObject(e, path);
        CheckKeys(e, path, {"time", "method", "int", "float"});
        AnimationEvent event;
        Expect(e.contains("time"), path, "time", "expected the event's normalised time (0..1)");
        // A share of the clip from 0 to 1, unlike key times, which are in seconds: 0.5 in a clip
        // of 2 seconds lies at second 1.
        event.time = Number(e, path, "time", 0.0f, 0.0, 1.0);
        Expect(e.contains("method"), path, "method", "expected the name of the method to call");
        event.method = String(e, path, "method");
        Expect(!(e.contains("int") && e.contains("float")), path, "float",
               "an event passes one argument at most");
        if (const Json* i = Find(e, "int")) {
            event.argument.kind = MethodArg::Kind::Int;
            event.argument.intValue = Integer(*i, path, "int");
        } else if (e.contains("float")) {
            event.argument.kind = MethodArg::Kind::Float;
            event.argument.floatValue = Number(e, path, "float", 0.0f, -1e30, 1e30);
        }
        // Kept in time order, after any of the same time, so equal times keep file order.
        const auto at =
            std::upper_bound(clip.events.begin(), clip.events.end(), event.time,
                             [](float time, const AnimationEvent& other) { return time < other.time; });
        // Events listed as A at 0.5, B at 0.2 and C at 0.5 end up as B, A, C.
        clip.events.insert(at, std::move(event));
    }

    void ReadLayer(const Json& l, std::size_t index) {
        const std::string path = "layers/" + std::to_string(index);
        ExpectObject(l, path);
        CheckKeys(l, path, {"name", "weight", "defaultState", "states", "transitions"});
        AnimatorLayer layer;
        layer.name = Name(l, path);
        for (const AnimatorLayer& other : m_C.m_Layers) {
            Expect(other.name != layer.name, path, "name", "a second layer named \"" + layer.name + "\"");
        }
        // Without a weight the first layer counts fully and later ones start at 0, so they have to
        // be given a weight in the file or at run time.
        layer.defaultWeight = Number(l, path, "weight", index == 0 ? 1.0f : 0.0f, 0.0, 1.0);
        const Json* states = Find(l, "states");
        Expect(states != nullptr && states->is_array() && !states->empty(), path, "states",
               "expected an array of at least one state");
        for (std::size_t i = 0; i < states->size(); ++i) {
            ReadState(layer, (*states)[i], path + "/states/" + std::to_string(i));
        }
        if (const Json* d = Find(l, "defaultState")) {
            // Looked up once all states are stored, so the default may be any of them, not just an
            // earlier one.
            Expect(d->is_string(), path, "defaultState", "expected a state name");
            layer.defaultState = layer.FindState(d->get<std::string>());
            Expect(layer.defaultState >= 0, path, "defaultState",
                   "no state \"" + d->get<std::string>() + "\"");
        }
        if (const Json* transitions = Find(l, "transitions")) {
            Expect(transitions->is_array(), path, "transitions", "expected an array of transitions");
            for (std::size_t i = 0; i < transitions->size(); ++i) {
                ReadTransition(layer, (*transitions)[i], path + "/transitions/" + std::to_string(i));
            }
        }
        m_C.m_Layers.push_back(std::move(layer));
    }

    void ReadState(AnimatorLayer& layer, const Json& s, const std::string& indexPath) const {
        ExpectObject(s, indexPath);
        AnimatorState state;
        state.name = Name(s, indexPath);
        // Replaces the index by the name: "layers/0/states/2" for a state "Run" becomes
        // "layers/0/states/Run".
        const std::string path = indexPath.substr(0, indexPath.rfind('/') + 1) + state.name;
        CheckKeys(s, path, {"name", "clip", "speed", "speedParameter", "loop"});
        // StateRef takes this word in "from" to mean any state, so a real state of that name could
        // not be the source of a transition.
        Expect(state.name != "AnyState", path, "name",
               "\"AnyState\" names the source of AnyState transitions");
        Expect(layer.FindState(state.name) < 0, path, "name", "a second state named \"" + state.name + "\"");
        if (const Json* clip = Find(s, "clip"); clip != nullptr && !clip->is_null()) {
            Expect(clip->is_string(), path, "clip", "expected a clip name or null");
            state.clip = m_C.FindClip(clip->get<std::string>());
            Expect(state.clip >= 0, path, "clip", "no clip \"" + clip->get<std::string>() + "\"");
        }
        state.speed = Number(s, path, "speed", 1.0f, -1e6, 1e6);
        if (s.contains("speedParameter")) {
            const std::string name = String(s, path, "speedParameter");
            state.speedParameter = m_C.FindParameter(name);
            Expect(state.speedParameter >= 0, path, "speedParameter", "no parameter \"" + name + "\"");
            // The parameter's value multiplies as a float, so another kind is refused here, while
            // the file and state can still be named.
            Expect(m_C.m_Parameters[static_cast<std::size_t>(state.speedParameter)].kind ==
                       AnimatorParameterKind::Float,
                   path, "speedParameter", "parameter \"" + name + "\" is not a float");
        }
        const AnimationClip* clip = m_C.ClipOf(state);
        // The state's own setting wins, then that of its clip. A state without a clip loops unless
        // told otherwise.
        state.loop = Bool(s, path, "loop", clip != nullptr ? clip->loop : true);
        layer.states.push_back(std::move(state));
    }

    // "AnyState" is accepted where allowAny is set, which is for "from". As a target it fails the
    // lookup like an unknown name, since ReadState lets no state be called that.
    int StateRef(const AnimatorLayer& layer, const Json& t, const std::string& path, const char* key,
                 bool allowAny) const {
        Expect(t.contains(key) && t[key].is_string(), path, key, "expected a state name");
        const std::string name = t[key].get<std::string>();
        if (allowAny && name == "AnyState") {
            return AnimatorTransition::ANY_STATE;
        }
        const int state = layer.FindState(name);
        Expect(state >= 0, path, key, "no state \"" + name + "\" in layer \"" + layer.name + "\"");
        return state;
    }

    void ReadTransition(AnimatorLayer& layer, const Json& t, const std::string& path) const {
        ExpectObject(t, path);
        CheckKeys(t, path, {"from", "to", "conditions", "exitTime", "duration", "canTransitionToSelf"});
        AnimatorTransition transition;
        transition.from = StateRef(layer, t, path, "from", true);
        transition.to = StateRef(layer, t, path, "to", false);
        if (const Json* conditions = Find(t, "conditions")) {
            Expect(conditions->is_array(), path, "conditions", "expected an array of conditions");
            for (std::size_t i = 0; i < conditions->size(); ++i) {
                transition.conditions.push_back(
                    ReadCondition((*conditions)[i], path + "/conditions/" + std::to_string(i)));
            }
        }
        // Kept apart from the value, because an exitTime of 0 written in the file is a real exit
        // time, while a missing one also reads as 0.
        transition.hasExitTime = t.contains("exitTime");
        transition.exitTime = Number(t, path, "exitTime", 0.0f, 0.0, 1e6);
        Expect(transition.hasExitTime || !transition.conditions.empty(), path, "conditions",
               "a transition needs a condition or an exit time");
        transition.duration = Number(t, path, "duration", 0.0f, 0.0, 1e6);
        // The key's mere presence is refused on a transition from a named state, even with the
        // value false.
        Expect(transition.from == AnimatorTransition::ANY_STATE || !t.contains("canTransitionToSelf"), path,
               "canTransitionToSelf", "only AnyState transitions take canTransitionToSelf");
        transition.canTransitionToSelf = Bool(t, path, "canTransitionToSelf", false);
        // The position this transition takes with the push_back at the end. States and the
        // AnyState list store indices, not pointers, because the vector may move its elements as
        // it grows. Each list keeps file order.
        const int index = static_cast<int>(layer.transitions.size());
        if (transition.from == AnimatorTransition::ANY_STATE) {
            layer.anyStateTransitions.push_back(index);
        } else {
            layer.states[static_cast<std::size_t>(transition.from)].transitions.push_back(index);
        }
        layer.transitions.push_back(std::move(transition));
    }

    AnimatorCondition ReadCondition(const Json& c, const std::string& path) const {
        ExpectObject(c, path);
        CheckKeys(c, path, {"parameter", "is", "greater", "less", "equals", "notEquals"});
        Expect(c.contains("parameter") && c["parameter"].is_string(), path, "parameter",
               "expected a parameter name");
        const std::string name = c["parameter"].get<std::string>();
        AnimatorCondition condition;
        condition.parameter = m_C.FindParameter(name);
        Expect(condition.parameter >= 0, path, "parameter", "no parameter \"" + name + "\"");
        const AnimatorParameterKind kind =
            m_C.m_Parameters[static_cast<std::size_t>(condition.parameter)].kind;
        std::string test;
        for (const char* key : {"is", "greater", "less", "equals", "notEquals"}) {
            if (c.contains(key)) {
                // A second test key is refused here, so {"greater": 1, "less": 5} is an error; a
                // range takes two conditions.
                Expect(test.empty(), path, key, "a condition makes one test");
                test = key;
            }
        }
        // Run before the value is read, so a test that does not suit the parameter's kind is
        // reported with the tests it takes. With no test given, the error points at "parameter".
        auto require = [&](bool ok, const char* what) {
            Expect(ok, path, test.empty() ? "parameter" : test,
                   "parameter \"" + name + "\" is " + what + " and takes " +
                       (kind == AnimatorParameterKind::Trigger ? "no test"
                        : kind == AnimatorParameterKind::Bool  ? "\"is\": true or false"
                        : kind == AnimatorParameterKind::Float
                            ? "\"greater\" or \"less\""
                            : "\"equals\", \"notEquals\", \"greater\" or \"less\""));
        };
        switch (kind) {
        case AnimatorParameterKind::Trigger:
            require(test.empty(), "a trigger");
            condition.mode = AnimatorConditionMode::If;
            break;
        case AnimatorParameterKind::Bool:
            require(test == "is", "a bool");
            condition.mode =
                Bool(c, path, "is", true) ? AnimatorConditionMode::If : AnimatorConditionMode::IfNot;
            break;
        case AnimatorParameterKind::Float:
            require(test == "greater" || test == "less", "a float");
            condition.mode = test == "greater" ? AnimatorConditionMode::Greater : AnimatorConditionMode::Less;
            condition.threshold = Number(c, path, test, 0.0f, -1e30, 1e30);
            break;
        case AnimatorParameterKind::Int:
            require(test == "equals" || test == "notEquals" || test == "greater" || test == "less", "an int");
            condition.mode = test == "equals"      ? AnimatorConditionMode::Equals
                             : test == "notEquals" ? AnimatorConditionMode::NotEquals
                             : test == "greater"   ? AnimatorConditionMode::Greater
                                                   : AnimatorConditionMode::Less;
            // The [] operator does not insert or check on a const object, so the key must exist.
            // It does: the require above let through one of four names, and test is set just from
            // keys found in c.
            condition.intThreshold = Integer(c[test], path, test);
            break;
        }
        return condition;
    }

    // Filled during the read; m_PathIndex maps an object path to its place in m_Paths and is gone
    // with the reader, while the controller keeps the paths themselves.
    AnimatorController& m_C;
    std::map<std::string, int, std::less<>> m_PathIndex;
};

std::unique_ptr<AnimatorController> AnimatorController::Parse(const Json& json, std::string name,
                                                              std::string file) {
    auto controller = std::make_unique<AnimatorController>();
    controller->m_Name = std::move(name);
    // Set before reading, since each error the reader throws carries this file name. If it throws,
    // the unique_ptr frees the partly filled controller, so a caller gets either a complete one or
    // an exception.
    controller->m_File = std::move(file);
    AnimatorControllerReader(*controller).Read(json);
    return controller;
}

} // namespace tw
