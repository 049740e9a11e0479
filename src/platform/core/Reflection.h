/*
 * Describes C++ types at run time, so that components can be filled from JSON, dumped, copied and
 * called by method name. A component class lists its fields and methods in a static Reflect, which
 * TypeRegistry::Register runs with a TypeBuilder to fill a TypeInfo. A field pairs an accessor
 * that finds the member with a ValueType that works on it through void pointers, chosen at compile
 * time by ValueTypeOf. Lists and records pass the work on to the types of their elements and
 * fields. A reader that meets a bad value throws ValueError, and the enclosing lists and records
 * put their index or key in front of the message.
 */
#pragma once

#include "platform/core/Color.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"

#include <cstdint>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace tw {

using Json = nlohmann::json;

// Bad scene data: names the file, the object path and the field.
class SceneDataError : public std::runtime_error {
public:
    SceneDataError(std::string file, std::string objectPath, std::string field, const std::string& message);
    const std::string& File() const { return m_File; }
    const std::string& ObjectPath() const { return m_ObjectPath; }
    const std::string& Field() const { return m_Field; }

private:
    // The parts are kept as well as joined in what(), so a caller can use one without taking the
    // text apart.
    std::string m_File;
    std::string m_ObjectPath;
    std::string m_Field;
};

// Thrown by value readers; the loader adds the file, object path and field.
class ValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LayerTable;

// A set of physics layers. Scene data writes it as a list of layer names ("m_HitLayers": ["Enemy",
// "Building"]); a name the content does not define is an error when the data is read.
struct LayerMask {
    // Bit n stands for layer n, which makes 32 layers the limit.
    std::uint32_t value = 0;
    BlockVector<std::string> names; // as written, for dumps; room from the block lists, as copies come and go

    bool Contains(int layer) const {
        // The range is tested first because shifting a 32-bit value by 32 or more is undefined,
        // and a negative layer would turn into a huge shift. With value 8, layer 3 is the one
        // contained.
        return layer >= 0 && layer < 32 && ((value >> static_cast<unsigned>(layer)) & 1u) != 0;
    }
};

// A reference to a template (an object tree that is not in the scene), to spawn copies of it.
template <class T = GameObject> class Template {
public:
    Template() = default;
    // The root is held weakly: the template tree must be kept alive elsewhere, or this reads as
    // none.
    explicit Template(GameObject* root) : m_Root(root) {}
    GameObject* Root() const { return m_Root.Get(); }
    // Looks for the component on the root alone, not its children, and does so afresh at each
    // call. Null when the root is gone or carries no T.
    T* Get() const {
        GameObject* root = m_Root.Get();
        if constexpr (std::is_same_v<T, GameObject>) {
            return root;
        } else {
            return root != nullptr ? root->GetComponent<T>() : nullptr;
        }
    }
    // Gives null where Ref would throw, so test before following it.
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    Ref<GameObject> m_Root;
};

// What a value reader needs from the loader: references by path, templates by name.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    virtual GameObject* ResolveObject(std::string_view path) = 0; // throws ValueError when missing
    // TemplateType looks for a component on the result without a null check, so an implementation
    // has to report an unknown name by throwing.
    virtual GameObject* ResolveTemplate(std::string_view name) = 0;
    // The content's named layers; none where there is no content to read them from.
    virtual const LayerTable* Layers() const { return nullptr; }
};

// Remaps references while a tree is copied: objects inside the copied tree map to their copies.
class CopyContext {
public:
    virtual ~CopyContext() = default;
    // RefType::Copy casts the result to the field's own type without a check, so it must be null
    // or an object of that type.
    virtual Object* Remap(Object* original) const = 0;
};

struct RecordInfo;

// Lets code that walks fields choose what to do without knowing the C++ type. Kinds are coarser
// than types: a rotation reports Vector, a layer mask List, and float and double both Float.
enum class ValueKind {
    Int,
    Float,
    Bool,
    String,
    Vector,
    Color,
    Enum,
    ObjectRef,
    ComponentRef,
    TemplateRef,
    List,
    Record
};

// Describes one C++ value type: how to read it from scene data, dump it, copy it and walk into it.
class ValueType {
public:
    virtual ~ValueType() = default;
    virtual ValueKind Kind() const = 0;
    // The pointer must be to a value of exactly the described type, as nothing can check it. When
    // this throws, part of the value may already have been changed.
    virtual void Load(void* value, const Json& json, LoadContext& ctx) const = 0;
    virtual Json Dump(const void* value) const = 0;
    // References use ctx, and lists and records pass it down; the other types, templates among
    // them, copy by plain assignment.
    virtual void Copy(const void* from, void* to, const CopyContext& ctx) const = 0;
    // Lists.
    virtual std::size_t Count(const void*) const { return 0; }
    // The index must be below Count, since ListType does not check it.
    virtual const void* Element(const void*, std::size_t) const { return nullptr; }
    virtual const ValueType* ElementType() const { return nullptr; }
    // References: the object referred to, or none.
    virtual GameObject* TargetObject(const void*) const { return nullptr; }
    // For a component reference this is the component itself, where TargetObject gives the game
    // object that carries it.
    virtual Object* Target(const void*) const { return nullptr; }
    // Nested records.
    virtual const RecordInfo* Record() const { return nullptr; }
    // The number behind an enumeration value (dumps show its name).
    virtual std::optional<long long> IntegerValue(const void*) const { return std::nullopt; }
};

// Returns one static instance for a type, so FieldInfo can keep its address.
template <class T> const ValueType& ValueTypeOf();

struct FieldInfo {
    std::string name;
    const ValueType* type = nullptr;
    std::function<void*(void*)> access; // owner (a Component* or a record*) -> the member
    // Empty means no limit was declared; Range sets both ends together.
    std::optional<double> min;
    std::optional<double> max;

    // Accessors take a non-const owner. Const is dropped just to find the member and is back on
    // the result.
    const void* Get(const void* owner) const { return access(const_cast<void*>(owner)); }
    void* Get(void* owner) const { return access(owner); }
};

// Fields of a plain record (a struct with a static Reflect(RecordBuilder<T>&)).
struct RecordInfo {
    std::string name;
    std::vector<FieldInfo> fields;
    const FieldInfo* FindField(std::string_view n) const;
};

// An argument to a method called by name from data (button presses, animation events).
struct MethodArg {
    // Tells which of the two values below was given.
    enum class Kind { None, Int, Float } kind = Kind::None;
    int intValue = 0;
    float floatValue = 0.0f;
};

struct MethodInfo {
    std::string name;
    // The wrapper in call reads the value for this kind and does not look at the argument's own
    // kind, so the caller has to match them. An Int method handed a Float argument of 2.5 gets
    // intValue, which is 0 by default.
    MethodArg::Kind parameter = MethodArg::Kind::None;
    // The component must be of the class that registered the method, because the wrapper casts
    // down without a check.
    std::function<void(Component&, const MethodArg&)> call;
};

// A registered component type: its name, factory, fields (its bases' first) and named methods.
struct TypeInfo {
    std::string name;
    // typeid(void) is a placeholder, as type_index has no empty state; Register puts the real
    // class here for lookups by C++ type.
    std::type_index type = typeid(void);
    // Makes a bare component: it has no game object and no type information until
    // GameObject::AttachComponent sets them.
    std::function<std::unique_ptr<Component>()> create;
    // With all bits set by default, a type whose overrides were not worked out counts as having
    // every callback.
    std::uint8_t frameCallbacks = 0xFF; // FrameCallback bits: which every-frame callbacks it overrides
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;

    const FieldInfo* FindField(std::string_view n) const;
    const MethodInfo* FindMethod(std::string_view n) const;
};

// Handed to a record's Reflect. Its calls append to the RecordInfo it was built on and return the
// builder, so they can be chained.
template <class R> class RecordBuilder {
public:
    explicit RecordBuilder(RecordInfo& info) : m_Info(info) {}
    template <class V> RecordBuilder& Field(std::string name, V R::*member) {
        // The owner pointer is the record itself, so one cast from void* is enough, without the
        // step through Component that TypeBuilder needs.
        m_Info.fields.push_back(
            FieldInfo{std::move(name), &ValueTypeOf<V>(),
                      [member](void* o) -> void* { return &(static_cast<R*>(o)->*member); }, std::nullopt,
                      std::nullopt});
        return *this;
    }
    // Changes the field added last, so a Field call must come before it; back() on an empty list
    // is undefined.
    RecordBuilder& Range(double min, double max) {
        m_Info.fields.back().min = min;
        m_Info.fields.back().max = max;
        return *this;
    }

private:
    RecordInfo& m_Info;
};

// Declares a component type's tuning fields and named methods, once each:
//   static void Reflect(TypeBuilder<GameManager>& t) { t.Field("m_AmountOfFarms",
//   &GameManager::m_AmountOfFarms); }
template <class C> class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : m_Info(info) {}

    template <class V, class Owner> TypeBuilder& Field(std::string name, V Owner::*member) {
        // A member declared in a base class has that base as its Owner, so Owner may be C or one
        // of its bases.
        static_assert(std::is_base_of_v<Owner, C>);
        m_Info.fields.push_back(FieldInfo{std::move(name), &ValueTypeOf<V>(),
                                          [member](void* o) -> void* {
                                              // The void* was made from a Component*, and the
                                              // Component part need not lie at the start of C. The
                                              // cast therefore goes back to Component, down to C,
                                              // and then up to the Owner the member pointer
                                              // belongs to.
                                              auto* c = static_cast<C*>(static_cast<Component*>(o));
                                              return &(static_cast<Owner*>(c)->*member);
                                          },
                                          std::nullopt, std::nullopt});
        return *this;
    }
    // Valid range of the field just declared; values outside it are scene data errors.
    TypeBuilder& Range(double min, double max) {
        // Acts on the last entry of the list, so it must follow its Field directly; placed after
        // Inherit it would change the last field there, which may be the base's.
        m_Info.fields.back().min = min;
        m_Info.fields.back().max = max;
        return *this;
    }
    // The fields and methods of a base class, declared by its own Reflect.
    template <class Base> TypeBuilder& Inherit() {
        static_assert(std::is_base_of_v<Base, C>);
        // The base writes into the same TypeInfo, so its fields land at the point where Inherit is
        // called: to have them before C's own, call it first. Its accessors cast to Base, which
        // also holds for an object of class C.
        TypeBuilder<Base> base(m_Info);
        Base::Reflect(base);
        return *this;
    }
    // The method's signature picks the overload and with it the parameter kind. The wrapper casts
    // down to C and then to Owner, so a method inherited from a base can be named too.
    template <class Owner> TypeBuilder& Method(std::string name, void (Owner::*method)()) {
        m_Info.methods.push_back(
            MethodInfo{std::move(name), MethodArg::Kind::None, [method](Component& c, const MethodArg&) {
                           (static_cast<Owner&>(static_cast<C&>(c)).*method)();
                       }});
        return *this;
    }
    template <class Owner> TypeBuilder& Method(std::string name, void (Owner::*method)(int)) {
        m_Info.methods.push_back(
            MethodInfo{std::move(name), MethodArg::Kind::Int, [method](Component& c, const MethodArg& a) {
                           (static_cast<Owner&>(static_cast<C&>(c)).*method)(a.intValue);
                       }});
        return *this;
    }
    // No conversion takes place here: a whole number meant for a float method has to arrive in
    // floatValue.
    template <class Owner> TypeBuilder& Method(std::string name, void (Owner::*method)(float)) {
        m_Info.methods.push_back(
            MethodInfo{std::move(name), MethodArg::Kind::Float, [method](Component& c, const MethodArg& a) {
                           (static_cast<Owner&>(static_cast<C&>(c)).*method)(a.floatValue);
                       }});
        return *this;
    }

private:
    TypeInfo& m_Info;
};

// Every component type the game knows, registered explicitly by one function per subsystem.
class TypeRegistry {
public:
    static TypeRegistry& Global();

    template <class C> TypeInfo& Register(std::string name) {
        static_assert(std::is_base_of_v<Component, C>);
        // Registering a class again returns the first entry and ignores the new name, so
        // registration functions may run more than once in a process. The test is on the C++
        // class, not on the name.
        if (TypeInfo* existing = FindMutable(typeid(C))) {
            return *existing;
        }
        auto info = std::make_unique<TypeInfo>();
        info->name = std::move(name);
        info->type = typeid(C);
        info->create = [] { return std::unique_ptr<Component>(new C()); };
        info->frameCallbacks = FrameCallbacksOf<C>();
        // A base's Reflect that takes TypeBuilder<Base>& does not match a TypeBuilder<C>. A class
        // that declares none of its own therefore registers without fields, and needs a Reflect
        // that calls Inherit to get the base's.
        if constexpr (requires(TypeBuilder<C> & b) { C::Reflect(b); }) {
            TypeBuilder<C> builder(*info);
            C::Reflect(builder);
        }
        return Add(std::move(info));
    }

    // Both lookups walk the list from the front and give null when nothing matches. Where two
    // classes share a name, the one registered first is found.
    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index type) const;
    const std::vector<std::unique_ptr<TypeInfo>>& Types() const { return m_Types; }

    // Static state of the game (instance slots, the save record, flags) that must start afresh when
    // the game is launched again in the same process.
    void AddStaticReset(std::function<void()> reset) { m_StaticResets.push_back(std::move(reset)); }
    void ResetStatics() const;

private:
    TypeInfo* FindMutable(std::type_index type);
    TypeInfo& Add(std::unique_ptr<TypeInfo> info);
    // Held by pointer so that a TypeInfo keeps its address while the list grows; components and
    // detail::RegisteredTypeOf hold on to such addresses.
    std::vector<std::unique_ptr<TypeInfo>> m_Types;
    std::vector<std::function<void()>> m_StaticResets;
};

// Names of an enumeration's values for scene data and dumps; specialise for each enum used in a field:
//   template <> struct tw::EnumNames<GameState> { static constexpr EnumName<GameState> values[] = {...}; };
template <class E> struct EnumName {
    E value;
    std::string_view name;
};
// Left undefined, so an enum field without a specialisation fails to compile rather than when data
// is read.
template <class E> struct EnumNames;

// Dumps every reflected field of a component as a JSON object, in declaration order.
Json DumpFields(const Component& component);
// The pointer must be to the record type that the RecordInfo was built from.
Json DumpRecord(const RecordInfo& record, const void* value);
// Copies every reflected field from one component to another of the same type.
void CopyFields(const Component& from, Component& to, const CopyContext& ctx);
std::string FloatText(float value);
Json FloatJson(float value);
// A JSON number as a float; ValueError when it is not a number or would not fit (1e39 is no float).
float ReadFloat(const Json& json);

namespace detail {

// Throws ValueError and does not return, so the code after a check may count on it having passed.
[[noreturn]] void Mismatch(const char* expected, const Json& json);
Json ObjectPathJson(const GameObject* object);

// Serves bool, whole numbers, floating-point numbers and strings; what is none of the first three
// is treated as a string.
template <class T> class ScalarType final : public ValueType {
public:
    ValueKind Kind() const override {
        // Asked first because bool also counts as an integral type and would otherwise report Int.
        if constexpr (std::is_same_v<T, bool>) {
            return ValueKind::Bool;
        } else if constexpr (std::is_integral_v<T>) {
            return ValueKind::Int;
        } else if constexpr (std::is_floating_point_v<T>) {
            return ValueKind::Float;
        } else {
            return ValueKind::String;
        }
    }
    void Load(void* value, const Json& json, LoadContext&) const override {
        T& v = *static_cast<T*>(value);
        if constexpr (std::is_same_v<T, bool>) {
            if (!json.is_boolean()) {
                Mismatch("true or false", json);
            }
            v = json.get<bool>();
        } else if constexpr (std::is_integral_v<T>) {
            // A number written as 2.0 is refused: the JSON library keeps it as floating point
            // although its value is whole.
            if (!json.is_number_integer()) {
                Mismatch("an integer", json);
            }
            // Parsed integers without a minus sign are stored unsigned. Comparing them as such
            // keeps a value above the signed 64-bit range from turning negative and slipping
            // through. For an int field, 3000000000 is above 2147483647 and throws.
            if (json.is_number_unsigned()) {
                const auto u = json.get<std::uint64_t>();
                if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
                    throw ValueError("integer " + json.dump() + " is out of range");
                }
                v = static_cast<T>(u);
            } else {
                // Negative numbers arrive here. The upper end is checked too, since a Json value
                // built in code can hold a positive number as signed.
                const auto i = json.get<std::int64_t>();
                if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                    i > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
                    throw ValueError("integer " + json.dump() + " is out of range");
                }
                v = static_cast<T>(i);
            }
        } else if constexpr (std::is_floating_point_v<T>) {
            // A float needs ReadFloat's range check before narrowing; a double takes the number
            // directly.
            if constexpr (std::is_same_v<T, float>) {
                v = ReadFloat(json);
            } else {
                if (!json.is_number()) {
                    Mismatch("a number", json);
                }
                v = json.get<T>();
            }
        } else {
            if (!json.is_string()) {
                Mismatch("a string", json);
            }
            v = json.get<std::string>();
        }
    }
    Json Dump(const void* value) const override {
        const T& v = *static_cast<const T*>(value);
        if constexpr (std::is_same_v<T, float>) {
            return FloatJson(v);
        } else {
            return Json(v);
        }
    }
    void Copy(const void* from, void* to, const CopyContext&) const override {
        *static_cast<T*>(to) = *static_cast<const T*>(from);
    }
};

template <class V> class VectorType final : public ValueType {
public:
    // Counts the components by size, as these glm vectors are plain floats in a row: 12 / 4 = 3
    // for a vec3.
    static constexpr int N = sizeof(V) / sizeof(float);
    ValueKind Kind() const override { return ValueKind::Vector; }
    void Load(void* value, const Json& json, LoadContext&) const override {
        if (!json.is_array() || json.size() != static_cast<std::size_t>(N)) {
            Mismatch(N == 2   ? "an array of 2 numbers"
                     : N == 3 ? "an array of 3 numbers"
                              : "an array of 4 numbers",
                     json);
        }
        V& v = *static_cast<V*>(value);
        // Components are written as they are read, so a bad third number leaves the first two
        // changed.
        for (int i = 0; i < N; ++i) {
            if (!json[static_cast<std::size_t>(i)].is_number()) {
                Mismatch("numbers", json);
            }
            v[i] = ReadFloat(json[static_cast<std::size_t>(i)]);
        }
    }
    Json Dump(const void* value) const override {
        const V& v = *static_cast<const V*>(value);
        Json out = Json::array();
        for (int i = 0; i < N; ++i) {
            out.push_back(FloatJson(v[i]));
        }
        return out;
    }
    void Copy(const void* from, void* to, const CopyContext&) const override {
        *static_cast<V*>(to) = *static_cast<const V*>(from);
    }
};

class QuatType final : public ValueType {
public:
    // Reports Vector because the data form is three angles. In memory it is a quaternion, so code
    // that sees this kind must go through Load and Dump and not read floats from the pointer.
    ValueKind Kind() const override { return ValueKind::Vector; }
    void Load(void* value, const Json& json, LoadContext& ctx) const override;
    Json Dump(const void* value) const override;
    void Copy(const void* from, void* to, const CopyContext&) const override {
        *static_cast<glm::quat*>(to) = *static_cast<const glm::quat*>(from);
    }
};

class ColorType final : public ValueType {
public:
    ValueKind Kind() const override { return ValueKind::Color; }
    void Load(void* value, const Json& json, LoadContext& ctx) const override;
    Json Dump(const void* value) const override;
    void Copy(const void* from, void* to, const CopyContext&) const override {
        *static_cast<Color*>(to) = *static_cast<const Color*>(from);
    }
};

class LayerMaskType final : public ValueType {
public:
    // The data form is a list of names, but Count stays 0 and ElementType null, so code that walks
    // lists finds no elements and must allow for the null type.
    ValueKind Kind() const override { return ValueKind::List; }
    void Load(void* value, const Json& json, LoadContext& ctx) const override;
    Json Dump(const void* value) const override;
    void Copy(const void* from, void* to, const CopyContext&) const override {
        *static_cast<LayerMask*>(to) = *static_cast<const LayerMask*>(from);
    }
};

// Works from the EnumNames table, which decides what can be loaded, whether by name or by number.
template <class E> class EnumType final : public ValueType {
public:
    ValueKind Kind() const override { return ValueKind::Enum; }
    void Load(void* value, const Json& json, LoadContext&) const override {
        E& v = *static_cast<E*>(value);
        if (json.is_string()) {
            const auto name = json.get<std::string>();
            for (const auto& entry : EnumNames<E>::values) {
                if (entry.name == name) {
                    v = entry.value;
                    return;
                }
            }
            throw ValueError("unknown value \"" + name + "\"");
        }
        if (json.is_number_integer()) {
            const auto i = json.get<std::int64_t>();
            // A number has to be in the table as well, so data cannot put an unlisted value into
            // the enum.
            for (const auto& entry : EnumNames<E>::values) {
                if (static_cast<std::int64_t>(entry.value) == i) {
                    v = entry.value;
                    return;
                }
            }
            throw ValueError("unknown value " + json.dump());
        }
        Mismatch("a name", json);
    }
    Json Dump(const void* value) const override {
        const E v = *static_cast<const E*>(value);
        for (const auto& entry : EnumNames<E>::values) {
            if (entry.value == v) {
                return Json(std::string(entry.name));
            }
        }
        // A value that code has set but the table does not list is dumped as its number, which
        // Load would refuse.
        return Json(static_cast<std::int64_t>(v));
    }
    std::optional<long long> IntegerValue(const void* value) const override {
        return static_cast<long long>(*static_cast<const E*>(value));
    }
    void Copy(const void* from, void* to, const CopyContext&) const override {
        *static_cast<E*>(to) = *static_cast<const E*>(from);
    }
};

// A reference is written as an object path. For a component field the path names the object and
// the first T on it is taken, so a reference to a second T on the same object dumps as the same
// path and loads as the first.
template <class T> class RefType final : public ValueType {
public:
    ValueKind Kind() const override {
        return std::is_same_v<T, GameObject> ? ValueKind::ObjectRef : ValueKind::ComponentRef;
    }
    void Load(void* value, const Json& json, LoadContext& ctx) const override {
        Ref<T>& r = *static_cast<Ref<T>*>(value);
        if (json.is_null()) {
            r = nullptr;
            return;
        }
        if (!json.is_string()) {
            Mismatch("an object path or null", json);
        }
        // ResolveObject throws for an unknown path, so the result is used without a null check.
        GameObject* object = ctx.ResolveObject(json.get<std::string>());
        if constexpr (std::is_same_v<T, GameObject>) {
            r = object;
        } else {
            T* component = object->GetComponent<T>();
            if (component == nullptr) {
                throw ValueError("object " + object->Path() + " has no component of the field's type");
            }
            r = component;
        }
    }
    Json Dump(const void* value) const override { return ObjectPathJson(TargetObject(value)); }
    void Copy(const void* from, void* to, const CopyContext& ctx) const override {
        // A target that is gone is copied as none, and Remap is not asked about null.
        T* target = static_cast<const Ref<T>*>(from)->Get();
        *static_cast<Ref<T>*>(to) = target != nullptr ? static_cast<T*>(ctx.Remap(target)) : nullptr;
    }
    GameObject* TargetObject(const void* value) const override {
        T* target = static_cast<const Ref<T>*>(value)->Get();
        if constexpr (std::is_same_v<T, GameObject>) {
            return target;
        } else {
            return target != nullptr ? &target->GetGameObject() : nullptr;
        }
    }
    Object* Target(const void* value) const override { return static_cast<const Ref<T>*>(value)->Get(); }
};

template <class T> class TemplateType final : public ValueType {
public:
    ValueKind Kind() const override { return ValueKind::TemplateRef; }
    void Load(void* value, const Json& json, LoadContext& ctx) const override {
        auto& t = *static_cast<Template<T>*>(value);
        if (json.is_null()) {
            t = Template<T>();
            return;
        }
        if (!json.is_string()) {
            Mismatch("a template name or null", json);
        }
        GameObject* root = ctx.ResolveTemplate(json.get<std::string>());
        if constexpr (!std::is_same_v<T, GameObject>) {
            // Tested while loading, so a template lacking the component is reported as a data
            // error instead of reading as none when something is to be spawned from it.
            if (root->GetComponent<T>() == nullptr) {
                throw ValueError("template " + json.get<std::string>() +
                                 " has no component of the field's type");
            }
        }
        t = Template<T>(root);
    }
    Json Dump(const void* value) const override {
        // Asks for the root and not the component, so the name is dumped even if the root no
        // longer has a T.
        GameObject* root = static_cast<const Template<T>*>(value)->Root();
        return root != nullptr ? Json(root->Name()) : Json(nullptr);
    }
    // No Remap here: the copy refers to the same template as the original, even when the tree
    // being copied is that template.
    void Copy(const void* from, void* to, const CopyContext&) const override {
        *static_cast<Template<T>*>(to) = *static_cast<const Template<T>*>(from);
    }
    GameObject* TargetObject(const void* value) const override {
        return static_cast<const Template<T>*>(value)->Root();
    }
    Object* Target(const void* value) const override { return TargetObject(value); }
};

// A list of any allocator (BlockVector among them).
template <class V> class ListType final : public ValueType {
    using T = typename V::value_type;

public:
    ValueKind Kind() const override { return ValueKind::List; }
    void Load(void* value, const Json& json, LoadContext& ctx) const override {
        if (!json.is_array()) {
            Mismatch("an array", json);
        }
        auto& list = *static_cast<V*>(value);
        // Clearing before the resize makes all elements new. Otherwise old ones would survive, and
        // a record that names just some of its fields would keep earlier values in the others.
        list.clear();
        list.resize(json.size());
        for (std::size_t i = 0; i < json.size(); ++i) {
            try {
                // The element is read in place through its address, which rules out
                // std::vector<bool> as V.
                ValueTypeOf<T>().Load(&list[i], json[i], ctx);
            } catch (const ValueError& e) {
                // Prefixes build up from the inside out: null as the third number of a list in a
                // record's "m_Costs" ends as "m_Costs: element 2: expected a number, got null".
                throw ValueError("element " + std::to_string(i) + ": " + e.what());
            }
        }
    }
    Json Dump(const void* value) const override {
        const auto& list = *static_cast<const V*>(value);
        Json out = Json::array();
        for (const T& element : list) {
            out.push_back(ValueTypeOf<T>().Dump(&element));
        }
        return out;
    }
    void Copy(const void* from, void* to, const CopyContext& ctx) const override {
        const auto& src = *static_cast<const V*>(from);
        auto& dst = *static_cast<V*>(to);
        // The two lists must be different objects, because this would empty the source as well.
        // New elements also mean that no old value shows through where a record copies just its
        // reflected fields.
        dst.clear();
        dst.resize(src.size());
        for (std::size_t i = 0; i < src.size(); ++i) {
            ValueTypeOf<T>().Copy(&src[i], &dst[i], ctx);
        }
    }
    std::size_t Count(const void* value) const override { return static_cast<const V*>(value)->size(); }
    const void* Element(const void* value, std::size_t i) const override {
        return &(*static_cast<const V*>(value))[i];
    }
    // Looked up when asked for and not in a constructor, so a record may contain a list of its own
    // type. Asking for the record's ValueType while it is still being built would re-enter the
    // initialisation of a static, which is undefined.
    const ValueType* ElementType() const override { return &ValueTypeOf<T>(); }
};

template <class R> class RecordType final : public ValueType {
public:
    // Runs once, when ValueTypeOf first needs R. Reflect asks for the types of the record's
    // fields, so nested records are built along the way.
    RecordType() {
        RecordBuilder<R> builder(m_Info);
        R::Reflect(builder);
    }
    ValueKind Kind() const override { return ValueKind::Record; }
    void Load(void* value, const Json& json, LoadContext& ctx) const override {
        if (!json.is_object()) {
            Mismatch("an object", json);
        }
        // The keys in the data lead: a field the data leaves out keeps the value it had, while a
        // key that matches no field is an error.
        for (const auto& [key, item] : json.items()) {
            const FieldInfo* field = m_Info.FindField(key);
            if (field == nullptr) {
                throw ValueError("unknown field \"" + key + "\"");
            }
            try {
                field->type->Load(field->Get(value), item, ctx);
            } catch (const ValueError& e) {
                throw ValueError(key + ": " + e.what());
            }
        }
        // A record may check its values as a whole once read: static void Validate(const R&) throwing
        // ValueError.
        if constexpr (requires(const R& r) { R::Validate(r); }) {
            // Reached after the last key has been read, so Validate can compare fields with one
            // another. Its error passes through the enclosing levels like one from a field.
            R::Validate(*static_cast<const R*>(value));
        }
    }
    Json Dump(const void* value) const override { return DumpRecord(m_Info, value); }
    void Copy(const void* from, void* to, const CopyContext& ctx) const override {
        // Field by field and not by assignment, so that references inside the record are remapped.
        // Members that Reflect does not name are left as they are.
        for (const FieldInfo& f : m_Info.fields) {
            f.type->Copy(f.Get(from), f.Get(to), ctx);
        }
    }
    const RecordInfo* Record() const override { return &m_Info; }

private:
    RecordInfo m_Info;
};

// These traits recognise a template whatever its argument and hand that argument back, which a
// comparison with a single type cannot do.
template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using Target = T; };
template <class T> struct IsTemplate : std::false_type {};
template <class T> struct IsTemplate<Template<T>> : std::true_type { using Target = T; };
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type { using Element = T; };

} // namespace detail

// Picks the description at compile time and builds it on first use. A type that matches none of
// the tests is taken for a record, so one without a static Reflect, such as short, fails to
// compile there.
template <class T> const ValueType& ValueTypeOf() {
    if constexpr (std::is_same_v<T, int> || std::is_same_v<T, float> || std::is_same_v<T, bool> ||
                  std::is_same_v<T, std::string> || std::is_same_v<T, double> ||
                  std::is_same_v<T, std::int64_t>) {
        static const detail::ScalarType<T> type;
        return type;
    } else if constexpr (std::is_same_v<T, glm::vec2> || std::is_same_v<T, glm::vec3> ||
                         std::is_same_v<T, glm::vec4>) {
        static const detail::VectorType<T> type;
        return type;
    } else if constexpr (std::is_same_v<T, glm::quat>) {
        static const detail::QuatType type;
        return type;
    } else if constexpr (std::is_same_v<T, Color>) {
        static const detail::ColorType type;
        return type;
    } else if constexpr (std::is_same_v<T, LayerMask>) {
        static const detail::LayerMaskType type;
        return type;
    } else if constexpr (std::is_enum_v<T>) {
        static const detail::EnumType<T> type;
        return type;
    } else if constexpr (detail::IsRef<T>::value) {
        static const detail::RefType<typename detail::IsRef<T>::Target> type;
        return type;
    } else if constexpr (detail::IsTemplate<T>::value) {
        static const detail::TemplateType<typename detail::IsTemplate<T>::Target> type;
        return type;
    } else if constexpr (detail::IsVector<T>::value) {
        static const detail::ListType<T> type;
        return type;
    } else {
        static const detail::RecordType<T> type;
        return type;
    }
}

} // namespace tw
