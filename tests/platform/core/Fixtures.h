/*
 * Supplies the components that the engine tests attach to objects. Recorder writes each callback
 * it gets to a journal shared by the whole test program, so a test can compare the exact order of
 * calls. Everything has fields of many kinds for reflection to walk through. RegisterFixtureTypes
 * has to run before a scene text names either type, and the journal must be cleared by the test,
 * since it outlives each engine.
 */
#pragma once

#include "platform/core/Reflection.h"
#include "platform/core/Scene.h"

#include <string>
#include <vector>

namespace tw::test {

// Appends every callback it receives to one shared journal, tagged with its object's name.
class Journal {
public:
    // The static inside an inline function is a single object across all source files that include
    // this header, and it is created on first use.
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    // Reads the object's name at the time of the call, so the component must still be attached to
    // its object, in OnDestroy too.
    static void Add(const Component& c, const std::string& what) {
        Lines().push_back(c.GetGameObject().Name() + "." + what);
    }
};

class Recorder : public Component {
public:
    int m_Value = 0;
    Ref<GameObject> m_Target;
    Ref<Recorder> m_Peer;
    std::vector<int> m_Numbers;

    static void Reflect(TypeBuilder<Recorder>& t) {
        t.Field("m_Value", &Recorder::m_Value).Range(-1000, 1000);
        t.Field("m_Target", &Recorder::m_Target);
        t.Field("m_Peer", &Recorder::m_Peer);
        t.Field("m_Numbers", &Recorder::m_Numbers);
        t.Method("Poke", &Recorder::Poke);
    }

    void Awake() override { Journal::Add(*this, "Awake"); }
    void OnEnable() override { Journal::Add(*this, "OnEnable"); }
    void Start() override { Journal::Add(*this, "Start"); }
    void Update() override { Journal::Add(*this, "Update"); }
    void FixedUpdate() override { Journal::Add(*this, "FixedUpdate"); }
    void LateUpdate() override { Journal::Add(*this, "LateUpdate"); }
    void OnDisable() override { Journal::Add(*this, "OnDisable"); }
    void OnDestroy() override { Journal::Add(*this, "OnDestroy"); }
    void Poke() { Journal::Add(*this, "Poke"); }
};

// The values leave out 1, so a name cannot be found by using the number as a position in the list.
enum class Mood { Calm = 0, Angry = 2 };

struct Stats {
    int m_Health = 0;
    float m_Speed = 0;
    static void Reflect(RecordBuilder<Stats>& r) {
        r.Field("m_Health", &Stats::m_Health);
        r.Field("m_Speed", &Stats::m_Speed);
    }
};

class Everything : public Component {
public:
    int m_Int = 0;
    float m_Float = 0;
    bool m_Bool = false;
    std::string m_String;
    glm::vec3 m_Vec{0.0f};
    Color m_Color;
    Mood m_Mood = Mood::Calm;
    Stats m_Stats;
    std::vector<Stats> m_StatList;
    Template<Recorder> m_PF;
    std::vector<Ref<GameObject>> m_Objects;
    LayerMask m_Layers;

    static void Reflect(TypeBuilder<Everything>& t) {
        t.Field("m_Int", &Everything::m_Int);
        t.Field("m_Float", &Everything::m_Float);
        t.Field("m_Bool", &Everything::m_Bool);
        t.Field("m_String", &Everything::m_String);
        t.Field("m_Vec", &Everything::m_Vec);
        t.Field("m_Color", &Everything::m_Color);
        t.Field("m_Mood", &Everything::m_Mood);
        t.Field("m_Stats", &Everything::m_Stats);
        t.Field("m_StatList", &Everything::m_StatList);
        t.Field("m_PF", &Everything::m_PF);
        t.Field("m_Objects", &Everything::m_Objects);
        t.Field("m_Layers", &Everything::m_Layers);
    }
};

// The registry is global while the fixtures call this before each test, so registering the same
// type under the same name has to be repeatable.
inline void RegisterFixtureTypes() {
    TypeRegistry::Global().Register<Recorder>("Recorder");
    TypeRegistry::Global().Register<Everything>("Everything");
}

} // namespace tw::test

template <> struct tw::EnumNames<tw::test::Mood> {
    static constexpr EnumName<tw::test::Mood> values[] = {{tw::test::Mood::Calm, "Calm"},
                                                          {tw::test::Mood::Angry, "Angry"}};
};
