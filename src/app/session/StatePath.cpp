/*
 * Turns a text path into a JSON value read from the running game. Read picks the starting point
 * (an object given by its slash path, a setting, a named root, or the scene's single component of
 * a type) and then lets Step move a Cursor one segment at a time. DumpCursor converts the place
 * finally reached into JSON. A failure at any stage returns nothing and leaves its reason in
 * error. The Cursor holds plain pointers into live objects, so it must not outlive one Read.
 */
#include "app/session/StatePath.h"

#include "platform/core/Transform.h"

#include <charconv>
#include <vector>

namespace tw {
namespace {

// Empty parts are kept: "a..b" gives "a", "" and "b", and an empty text gives one empty part. The
// result therefore has at least one element, and Read relies on that when it takes front()
// unchecked.
std::vector<std::string> SplitDots(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t dot = text.find('.', start);
        const std::size_t end = dot == std::string_view::npos ? text.size() : dot;
        parts.emplace_back(text.substr(start, end - start));
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    return parts;
}

// The whole segment must be digits that fit a size_t. "12" gives 12, while "1a", "-1" and an empty
// segment give nothing, so such text is never taken for a list position.
std::optional<std::size_t> IndexOf(const std::string& segment) {
    std::size_t index = 0;
    const auto result = std::from_chars(segment.data(), segment.data() + segment.size(), index);
    if (result.ec != std::errc() || result.ptr != segment.data() + segment.size() || segment.empty()) {
        return std::nullopt;
    }
    return index;
}

Json Vec3Json(glm::vec3 v) {
    return Json::array({FloatJson(v.x), FloatJson(v.y), FloatJson(v.z)});
}

// The name must match exactly, and the first match in component order wins. An object that is
// being destroyed yields nothing, so a path cannot lead into it.
Component* ComponentByTypeName(const GameObject& object, std::string_view typeName) {
    for (const auto& c : object.Components()) {
        if (c->GetTypeInfo() != nullptr && c->GetTypeInfo()->name == typeName && !object.IsBeingDestroyed()) {
            return c.get();
        }
    }
    return nullptr;
}

// Where a walk along a path stands.
struct Cursor {
    // Says which members count: json, object, component, or type together with value. The others
    // may still hold leftovers from earlier steps and must not be read.
    enum class Kind { Json, Object, Component, Field } kind = Kind::Json;
    Json json;
    GameObject* object = nullptr;
    Component* component = nullptr;
    const ValueType* type = nullptr;
    // Points at the field's own storage inside a component, record or list, and type says how to
    // read it. The two must change together.
    const void* value = nullptr;
};

// Step asks here before it looks for a component, so these four names win over a component type of
// the same name.
std::optional<Json> ObjectProperty(GameObject& object, const std::string& segment) {
    if (segment == "position") {
        return Vec3Json(object.GetTransform().Position());
    }
    if (segment == "rotation_y") {
        return FloatJson(YawDegrees(object.GetTransform().Rotation()));
    }
    if (segment == "active") {
        return Json(object.ActiveInHierarchy());
    }
    if (segment == "name") {
        return Json(object.Name());
    }
    return std::nullopt;
}

// An object gives a short summary, without its components; a component gives its fields. A
// reference that ends a path is dumped as the reference itself, because only a further segment
// makes Step follow it.
Json DumpCursor(const Cursor& c) {
    switch (c.kind) {
    case Cursor::Kind::Json:
        return c.json;
    case Cursor::Kind::Object:
        return Json::object({{"path", c.object->Path()},
                             {"active", c.object->ActiveInHierarchy()},
                             {"position", Vec3Json(c.object->GetTransform().Position())}});
    case Cursor::Kind::Component:
        return DumpFields(*c.component);
    case Cursor::Kind::Field:
        return c.type->Dump(c.value);
    }
    return nullptr;
}

// Consumes one segment. Where the current place cannot answer it directly (a component without
// that field, a reference, a plain value), the cursor changes kind and Step runs again with the
// same segment. Those changes lead only towards Object or Json, which answer or fail, so the
// recursion ends.
bool Step(Cursor& c, const std::string& segment, std::string& error) {
    switch (c.kind) {
    case Cursor::Kind::Json: {
        if (c.json.is_object() && c.json.contains(segment)) {
            // Copied into a temporary first, because the member lives inside the very value being
            // replaced.
            c.json = Json(c.json[segment]);
            return true;
        }
        if (auto index = IndexOf(segment); index && c.json.is_array() && *index < c.json.size()) {
            c.json = Json(c.json[*index]);
            return true;
        }
        error = "no \"" + segment + "\" in " + c.json.dump();
        return false;
    }
    case Cursor::Kind::Object: {
        if (auto property = ObjectProperty(*c.object, segment)) {
            c.kind = Cursor::Kind::Json;
            c.json = *property;
            return true;
        }
        if (Component* component = ComponentByTypeName(*c.object, segment)) {
            c.kind = Cursor::Kind::Component;
            c.component = component;
            return true;
        }
        error = "object " + c.object->Path() + " has no property or component \"" + segment + "\"";
        return false;
    }
    case Cursor::Kind::Component: {
        // Fields come first, so a field called "name" hides the owner's name.
        const FieldInfo* field = c.component->GetTypeInfo()->FindField(segment);
        if (field != nullptr) {
            c.kind = Cursor::Kind::Field;
            c.type = field->type;
            c.value = field->Get(static_cast<const void*>(c.component));
            return true;
        }
        // Not a field, so the owning object is asked: "GameManager.position" gives the position of
        // the object that carries it.
        c.kind = Cursor::Kind::Object;
        c.object = &c.component->GetGameObject();
        return Step(c, segment, error);
    }
    case Cursor::Kind::Field: {
        switch (c.type->Kind()) {
        case ValueKind::List: {
            auto index = IndexOf(segment);
            if (!index || *index >= c.type->Count(c.value)) {
                error = "no element " + segment + " in a list of " + std::to_string(c.type->Count(c.value));
                return false;
            }
            // Element needs the list's own type, so value has to move before type is replaced.
            c.value = c.type->Element(c.value, *index);
            c.type = c.type->ElementType();
            return true;
        }
        case ValueKind::Record: {
            const FieldInfo* field = c.type->Record()->FindField(segment);
            if (field == nullptr) {
                error = "no field \"" + segment + "\"";
                return false;
            }
            c.value = field->Get(c.value);
            c.type = field->type;
            return true;
        }
        case ValueKind::ObjectRef:
        case ValueKind::ComponentRef:
        case ValueKind::TemplateRef: {
            Object* target = c.type->Target(c.value);
            if (target == nullptr) {
                error = "the reference is none";
                return false;
            }
            if (auto* component = dynamic_cast<Component*>(target)) {
                c.kind = Cursor::Kind::Component;
                c.component = component;
            } else {
                c.kind = Cursor::Kind::Object;
                // Whatever is not a component is taken to be a GameObject. A further kind of
                // Object would make this unchecked cast wrong.
                c.object = static_cast<GameObject*>(target);
            }
            return Step(c, segment, error);
        }
        default:
            // A plain value goes on as JSON, which either holds the segment or reports its content
            // in the error.
            c.kind = Cursor::Kind::Json;
            c.json = c.type->Dump(c.value);
            return Step(c, segment, error);
        }
    }
    }
    return false;
}

} // namespace

Json StateReader::AllSettings() const {
    Json out = Json::object();
    for (const std::string& key : m_Settings.Keys()) {
        if (auto v = m_Settings.Get(key)) {
            if (std::holds_alternative<int>(*v)) {
                out[key] = std::get<int>(*v);
            } else {
                out[key] = std::get<std::string>(*v);
            }
        }
    }
    return out;
}

std::optional<StateReader::Value> StateReader::Read(std::string_view path, std::string& error) const {
    Cursor cursor;
    std::vector<std::string> segments;
    if (!path.empty() && path.front() == '/') {
        std::string_view objectPath;
        std::string_view rest;
        const std::size_t colon = path.find(':');
        // A colon ends the object path, whatever dots stand before it. Without one, the first dot
        // after the last slash does.
        if (colon != std::string_view::npos) {
            objectPath = path.substr(0, colon);
            rest = path.substr(colon + 1);
        } else {
            const std::size_t lastSlash = path.rfind('/');
            // Searching from the last slash keeps dots in parent names: "/A.1/B.active" gives the
            // object "/A.1/B" and the rest "active".
            const std::size_t dot = path.find('.', lastSlash);
            objectPath = path.substr(0, dot);
            rest = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
        }
        GameObject* object = m_Engine.GetScene().Find(objectPath);
        if (object == nullptr) {
            error = "no object " + std::string(objectPath);
            return std::nullopt;
        }
        cursor.kind = Cursor::Kind::Object;
        cursor.object = object;
        if (!rest.empty()) {
            segments = SplitDots(rest);
        }
    } else {
        segments = SplitDots(path);
        const std::string root = segments.front();
        segments.erase(segments.begin());
        if (root == "settings") {
            if (segments.empty()) {
                return Value{AllSettings(), std::nullopt};
            }
            // A key may itself hold dots; everything after "settings." is the key.
            const std::string key(path.substr(std::string_view("settings.").size()));
            auto value = m_Settings.Get(key);
            if (!value) {
                // An unset key is a null value, not an error.
                return Value{Json(nullptr), std::nullopt};
            }
            if (std::holds_alternative<int>(*value)) {
                return Value{Json(std::get<int>(*value)), std::nullopt};
            }
            return Value{Json(std::get<std::string>(*value)), std::nullopt};
        }
        if (auto it = m_Roots.find(root); it != m_Roots.end()) {
            // Called anew on each read, so the walk works on the root's present state. A named
            // root also wins over a component type of the same name.
            auto value = it->second();
            if (!value) {
                error = root + " does not exist yet";
                return std::nullopt;
            }
            cursor.json = *value;
        } else {
            // The whole scene is counted instead of stopping at the first match, so an ambiguous
            // name fails rather than reading an arbitrary object. Two such components on one
            // object count once.
            Component* found = nullptr;
            int count = 0;
            const Scene& scene = m_Engine.GetScene();
            for (const auto& object : scene.Objects()) {
                if (object->IsBeingDestroyed()) {
                    continue;
                }
                if (Component* c = ComponentByTypeName(*object, root)) {
                    found = found != nullptr ? found : c;
                    ++count;
                }
            }
            if (found == nullptr) {
                error = "no " + root + " in the scene";
                return std::nullopt;
            }
            if (count > 1) {
                error = "more than one " + root + " in the scene; name the object: /Path:" + root;
                return std::nullopt;
            }
            cursor.kind = Cursor::Kind::Component;
            cursor.component = found;
        }
    }
    for (const std::string& segment : segments) {
        if (!Step(cursor, segment, error)) {
            return std::nullopt;
        }
    }
    Value result{DumpCursor(cursor), std::nullopt};
    // Only a walk that ends on a field can carry an enumeration's number; a value reached through
    // JSON has lost its type.
    if (cursor.kind == Cursor::Kind::Field) {
        result.enumValue = cursor.type->IntegerValue(cursor.value);
    }
    return result;
}

} // namespace tw
