#pragma once

#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorControllerLibrary.h"
#include "platform/core/Reflection.h"
#include "support/CaseName.h"
#include "support/TestEngine.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace tw::test {

// Receives clip events and records them in order.
class EventSink : public Component {
public:
    struct Call {
        std::string method;
        int intValue = 0;
        float floatValue = 0.0f;
        std::int64_t frame = 0;
        int sequence = 0; // across every sink, to show the order between objects
    };
    std::vector<Call> m_Calls;
    int m_Hits = 0;

    static void Reflect(TypeBuilder<EventSink>& t) {
        t.Method("Hit", &EventSink::Hit);
        t.Method("Count", &EventSink::Count);
        t.Method("HitInt", &EventSink::HitInt);
        t.Method("HitFloat", &EventSink::HitFloat);
        t.Method("PlayOther", &EventSink::PlayOther);
        t.Method("Vanish", &EventSink::Vanish);
    }

    void Hit() { Record("Hit", 0, 0.0f); }
    void Count() { ++m_Hits; }
    void HitInt(int value) { Record("HitInt", value, 0.0f); }
    void HitFloat(float value) { Record("HitFloat", 0, value); }
    void PlayOther() {
        Record("PlayOther", 0, 0.0f);
        GetGameObject().GetComponent<Animator>()->Play("Other");
    }
    void Vanish() {
        Record("Vanish", 0, 0.0f);
        GetScene().DestroyImmediate(GetGameObject());
    }

private:
    void Record(const char* method, int i, float f) {
        static int sequence = 0;
        m_Calls.push_back(Call{method, i, f, GetEngine().GetTime().frameCount, ++sequence});
    }
};

// Spawns copies of a template; its field makes the template reachable from a scene.
class Spawner : public Component {
public:
    Template<GameObject> m_PF;
    static void Reflect(TypeBuilder<Spawner>& t) { t.Field("m_PF", &Spawner::m_PF); }
};

inline void RegisterAnimationFixtureTypes() {
    RegisterAnimationTypes(TypeRegistry::Global());
    TypeRegistry::Global().Register<EventSink>("EventSink");
    TypeRegistry::Global().Register<Spawner>("Spawner");
}

// A headless engine with the animation system, controllers added as text. Members are declared so that
// the engine goes first: its teardown disables Animators, which report to the system.
class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterAnimationFixtureTypes(); }

    void AddController(const std::string& name, const std::string& text) {
        library.AddControllerText(name, text, name + ".json");
    }
    // Boots a scene given as JSON text with the animation system in the engine.
    void Boot(const std::string& scene) {
        engine.Content().AddSceneText(scene, "scene.json");
        engine.Create().AddSystem(system);
        engine.Start();
    }
    GameObject& Object(const char* path) { return Required(engine.GetScene().Find(path), path); }
    Animator& AnimatorAt(const char* path) { return Required(Object(path).GetComponent<Animator>(), path); }
    EventSink& SinkAt(const char* path) { return Required(Object(path).GetComponent<EventSink>(), path); }
    // A missing fixture object fails the test (gtest reports the exception) instead of crashing it.
    template <class T> static T& Required(T* found, const char* path) {
        if (found == nullptr) {
            throw std::runtime_error(std::string("the fixture has nothing at ") + path);
        }
        return *found;
    }
    std::vector<std::string> Methods(const EventSink& sink) const {
        std::vector<std::string> out;
        for (const EventSink::Call& call : sink.m_Calls) {
            out.push_back(call.method);
        }
        return out;
    }

    AnimatorControllerLibrary library;
    AnimationSystem system{library};
    TestEngine engine;
};

} // namespace tw::test
