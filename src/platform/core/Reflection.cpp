/*
 * Holds the type registry's lookups, the dumping and copying of whole components, and the value
 * conversions that need more than a line: floats, rotations, colours and layer masks. Dump and
 * copy follow a component's TypeInfo, where each field finds its member and leaves the work to its
 * ValueType. Value readers throw ValueError with the bare reason; SceneDataError joins such a
 * reason with the file, object path and field.
 */
#include "platform/core/Reflection.h"

#include "platform/core/Content.h"
#include "platform/core/Transform.h"
#include "platform/text/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tw {
namespace {

// Names what was found, for the "got" part of a Mismatch message. Strings, arrays and objects are
// given by kind alone, which keeps the message short however large the value is.
std::string Describe(const Json& json) {
    switch (json.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "a boolean";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::object:
        return "an object";
    case Json::value_t::number_float:
        return "the number " + json.dump();
    default:
        return "the number " + json.dump();
    }
}

// Empty parts are left out: no file, path "/A" and field "m_Speed" give "scene data: object /A:
// field m_Speed: " followed by the message.
std::string FormatDataError(const std::string& file, const std::string& path, const std::string& field,
                            const std::string& message) {
    std::string text = file.empty() ? std::string("scene data") : file;
    if (!path.empty()) {
        text += ": object " + path;
    }
    if (!field.empty()) {
        text += ": field " + field;
    }
    return text + ": " + message;
}

} // namespace

// The base class is initialised first, so the text is put together before the moves empty the
// parameters.
SceneDataError::SceneDataError(std::string file, std::string objectPath, std::string field,
                               const std::string& message)
    : std::runtime_error(FormatDataError(file, objectPath, field, message)), m_File(std::move(file)),
      m_ObjectPath(std::move(objectPath)), m_Field(std::move(field)) {}

const FieldInfo* RecordInfo::FindField(std::string_view n) const {
    for (const FieldInfo& f : fields) {
        if (f.name == n) {
            return &f;
        }
    }
    return nullptr;
}

// If a name was declared twice, the entry added first is found.
const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (const FieldInfo& f : fields) {
        if (f.name == n) {
            return &f;
        }
    }
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view n) const {
    for (const MethodInfo& m : methods) {
        if (m.name == n) {
            return &m;
        }
    }
    return nullptr;
}

// Built on first use, so code that registers types during static initialisation does not meet an
// unbuilt registry.
TypeRegistry& TypeRegistry::Global() {
    static TypeRegistry registry;
    return registry;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    for (const auto& t : m_Types) {
        if (t->name == name) {
            return t.get();
        }
    }
    return nullptr;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
    for (const auto& t : m_Types) {
        if (t->type == type) {
            return t.get();
        }
    }
    return nullptr;
}

// The registry holds its entries as non-const, so taking const off the shared lookup's result is
// well defined.
TypeInfo* TypeRegistry::FindMutable(std::type_index type) {
    return const_cast<TypeInfo*>(Find(type));
}

TypeInfo& TypeRegistry::Add(std::unique_ptr<TypeInfo> info) {
    m_Types.push_back(std::move(info));
    return *m_Types.back();
}

// Runs in the order the resets were added.
void TypeRegistry::ResetStatics() const {
    for (const auto& reset : m_StaticResets) {
        reset();
    }
}

const TypeInfo* FindRegisteredType(const std::type_info& type) {
    return TypeRegistry::Global().Find(std::type_index(type));
}

// A missing type ends the process instead of coming back as null, as it does from
// FindRegisteredType, so callers need no check.
const TypeInfo& RequireType(const std::type_info& type) {
    const TypeInfo* info = TypeRegistry::Global().Find(std::type_index(type));
    if (info == nullptr) {
        std::fprintf(stderr, "component type %s was never registered\n", type.name());
        std::abort();
    }
    return *info;
}

std::string FloatText(float value) {
    char buffer[32];
    // to_chars writes no terminator, so the end of the text comes from result.ptr; the shortest
    // form of a float fits well within 32 characters.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

Json FloatJson(float value) {
    // The shortest text that reads back as this float, so dumps say 0.1 and not 0.100000001490116.
    const std::string text = FloatText(value);
    double d = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), d);
    return Json(d);
}

float ReadFloat(const Json& json) {
    if (!json.is_number()) {
        detail::Mismatch("a number", json);
    }
    // Read as a double so that the range can be checked before narrowing: converting a double
    // beyond float's range is undefined.
    const double v = json.get<double>();
    if (!std::isfinite(v) || std::abs(v) > static_cast<double>(std::numeric_limits<float>::max())) {
        throw ValueError("the number " + json.dump() + " is too large");
    }
    return static_cast<float>(v);
}

Json DumpRecord(const RecordInfo& record, const void* value) {
    Json out = Json::object();
    for (const FieldInfo& f : record.fields) {
        out[f.name] = f.type->Dump(f.Get(value));
    }
    return out;
}

// A component without type information dumps as an empty object.
Json DumpFields(const Component& component) {
    Json out = Json::object();
    const TypeInfo* type = component.GetTypeInfo();
    if (type == nullptr) {
        return out;
    }
    for (const FieldInfo& f : type->fields) {
        // The pointer has to be a Component* when it turns into void*, because the accessor made
        // by TypeBuilder casts it back to exactly that.
        out[f.name] = f.type->Dump(f.Get(static_cast<const void*>(&component)));
    }
    return out;
}

// Members of both sides are reached through the type of from, so a to of another class would be
// written at the wrong places. Without type information nothing is copied.
void CopyFields(const Component& from, Component& to, const CopyContext& ctx) {
    const TypeInfo* type = from.GetTypeInfo();
    if (type == nullptr) {
        return;
    }
    for (const FieldInfo& f : type->fields) {
        f.type->Copy(f.Get(static_cast<const void*>(&from)), f.Get(static_cast<void*>(&to)), ctx);
    }
}

namespace detail {

void Mismatch(const char* expected, const Json& json) {
    throw ValueError(std::string("expected ") + expected + ", got " + Describe(json));
}

// Null is also what RefType::Load reads as no reference, so the dump has a form that can be
// loaded.
Json ObjectPathJson(const GameObject* object) {
    return object != nullptr ? Json(object->Path()) : Json(nullptr);
}

void QuatType::Load(void* value, const Json& json, LoadContext&) const {
    // Scene data writes rotations as Euler angles in degrees.
    if (!json.is_array() || json.size() != 3 || !json[0].is_number() || !json[1].is_number() ||
        !json[2].is_number()) {
        Mismatch("an array of 3 angles in degrees", json);
    }
    *static_cast<glm::quat*>(value) =
        QuatFromEuler({ReadFloat(json[0]), ReadFloat(json[1]), ReadFloat(json[2])});
}

Json QuatType::Dump(const void* value) const {
    // The angles can differ from those in the data, since several triples describe the same
    // rotation.
    const glm::vec3 e = EulerFromQuat(*static_cast<const glm::quat*>(value));
    return Json::array({FloatJson(e.x), FloatJson(e.y), FloatJson(e.z)});
}

void ColorType::Load(void* value, const Json& json, LoadContext&) const {
    Color& c = *static_cast<Color*>(value);
    if (json.is_string()) {
        const std::string s = json.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float channels[4] = {1, 1, 1, 1};
            bool ok = true;
            // Channel i / 2 takes the digits at i + 1 and i + 2: in "#FF8000", i = 2 reads "80"
            // into green as 128 / 255. Seven characters make three rounds and leave alpha at 1.
            for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
                const int hi = HexDigit(s[i + 1]);
                const int lo = HexDigit(s[i + 2]);
                ok = ok && hi >= 0 && lo >= 0;
                channels[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            // The colour is written only when all digits were valid, so a bad text leaves it as it
            // was.
            if (ok) {
                c = {channels[0], channels[1], channels[2], channels[3]};
                return;
            }
        }
        throw ValueError("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"");
    }
    if (json.is_array() && (json.size() == 3 || json.size() == 4) &&
        std::all_of(json.begin(), json.end(), [](const Json& j) { return j.is_number(); })) {
        // Numbers in an array are taken as they stand, without the division by 255 that hex digits
        // get.
        c = {ReadFloat(json[0]), ReadFloat(json[1]), ReadFloat(json[2]),
             json.size() == 4 ? ReadFloat(json[3]) : 1.0f};
        return;
    }
    Mismatch("a colour", json);
}

void LayerMaskType::Load(void* value, const Json& json, LoadContext& ctx) const {
    if (!json.is_array() ||
        !std::all_of(json.begin(), json.end(), [](const Json& j) { return j.is_string(); })) {
        Mismatch("a list of layer names", json);
    }
    const LayerTable* layers = ctx.Layers();
    if (layers == nullptr) {
        throw ValueError("layer names need the content's layer table");
    }
    // Filled aside and moved in at the end, so an unknown name leaves the old mask in place.
    LayerMask mask;
    for (const Json& name : json) {
        const std::string text = name.get<std::string>();
        const int layer = layers->NameToLayer(text);
        if (layer < 0) {
            throw ValueError("no layer \"" + text + "\"");
        }
        // Layer 3 sets bit 3, adding 8. A name listed twice changes no further bit but is kept
        // twice in names.
        mask.value |= 1u << static_cast<unsigned>(layer);
        mask.names.push_back(text);
    }
    *static_cast<LayerMask*>(value) = std::move(mask);
}

Json LayerMaskType::Dump(const void* value) const {
    // Writes the names and not the bits, so a mask whose value was set by code alone dumps as an
    // empty list.
    return Json(static_cast<const LayerMask*>(value)->names);
}

Json ColorType::Dump(const void* value) const {
    // Dumps four numbers even where the data held a hex text: "#FF8000" comes out as 1, 0.5019608,
    // 0, 1.
    const Color& c = *static_cast<const Color*>(value);
    return Json::array({FloatJson(c.r), FloatJson(c.g), FloatJson(c.b), FloatJson(c.a)});
}

} // namespace detail
} // namespace tw
