/*
 * Runs a JSON scene in a headless engine with a physics world and records what its colliders
 * report. PhysicsScene boots the scene and steps it; the world's callbacks reach each Listener,
 * which notes the report in its own list and in the shared PhysicsLog, then may change the scene
 * in reaction. PhysicsTest must be the base of tests that use these scenes, as its SetUp registers
 * the component types before a scene names them and empties the log left by the test before.
 */
#pragma once

#include "platform/core/Reflection.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterMover.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "support/TestEngine.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tw::test {

// Every report any Listener hears, as "Self.Enter(Other)", in the order heard.
inline std::vector<std::string>& PhysicsLog() {
    // One list for the whole process, shared by all sources that include this header. It outlives
    // each test, and callers get a reference so that they can also empty it between steps.
    static std::vector<std::string> lines;
    return lines;
}

// What a Listener does after an enter or a hit; exits are only recorded.
enum class Reaction { None, DeactivateSelf, DestroyOther, DestroyOtherNow, DisableOtherCollider, SpawnCopy };

// Hears trigger and contact reports for its object; can react to an enter the way game code does.
class Listener : public Component {
public:
    Reaction m_OnEnter = Reaction::None;

    // The other object as it was when the report came. Name, tag and layer are stored by value, so
    // a test can still check them after that object has been destroyed.
    struct Heard {
        std::string what;
        Ref<Collider> other;
        std::string otherName;
        std::string otherTag;
        int otherLayer = 0;
        Collision collision;
    };
    std::vector<Heard> heard;

    static void Reflect(TypeBuilder<Listener>& t) { t.Field("m_OnEnter", &Listener::m_OnEnter); }

    void OnTriggerEnter(Collider& other) override {
        // Recorded before reacting, because React may destroy the other object at once and Hear
        // reads its name, tag and layer. OnCollisionEnter keeps the same order.
        Hear("Enter", other, nullptr);
        React(other);
    }
    void OnTriggerExit(Collider& other) override { Hear("Exit", other, nullptr); }
    void OnCollisionEnter(const Collision& c) override {
        Hear("Hit", *c.collider, &c);
        React(*c.collider);
    }
    void OnCollisionExit(const Collision& c) override { Hear("Unhit", *c.collider, &c); }

    // Matches the exact kinds that Hear is given, "Enter", "Exit", "Hit" and "Unhit", for this
    // listener alone.
    int Count(std::string_view what) const {
        int n = 0;
        for (const Heard& h : heard) {
            n += h.what == what ? 1 : 0;
        }
        return n;
    }

private:
    void Hear(const char* what, Collider& other, const Collision* c) {
        // Trigger reports pass a null c and so keep an empty Collision.
        Heard h{what,
                Ref<Collider>(&other),
                other.GetGameObject().Name(),
                other.GetGameObject().Tag(),
                other.GetGameObject().Layer(),
                c != nullptr ? *c : Collision{}};
        // Copied rather than moved, since h.otherName is read again for the log line.
        heard.push_back(h);
        PhysicsLog().push_back(GetGameObject().Name() + "." + what + "(" + h.otherName + ")");
    }
    void React(Collider& other) {
        switch (m_OnEnter) {
        case Reaction::None:
            break;
        case Reaction::DeactivateSelf:
            GetGameObject().SetActive(false);
            break;
        case Reaction::DestroyOther:
            GetScene().Destroy(other.GetGameObject());
            break;
        // This runs inside the report callback, so the other object goes while the report is still
        // being delivered; nothing may use the reference afterwards.
        case Reaction::DestroyOtherNow:
            GetScene().DestroyImmediate(other.GetGameObject());
            break;
        case Reaction::DisableOtherCollider:
            other.SetEnabled(false);
            break;
        case Reaction::SpawnCopy:
            // The copy appears 50 units away along z, clear of the contact that set it off as long
            // as the shapes are smaller than that.
            GetScene().Instantiate(GetGameObject(), GetTransform().Position() + glm::vec3(0, 0, 50),
                                   GetTransform().Rotation());
            break;
        }
    }
};

inline const std::vector<std::string> LAYERS = {
    "Default", "TransparentFX", "IgnoreRaycast", "Ground", "Water", "UI",
    "Player",  "Enemy",         "Trigger",       "Pickup", "Range"};

inline int Layer(std::string_view name) {
    // The position in LAYERS serves as the layer's number, because PhysicsScene defines the
    // engine's layers from the same list. "Player" gives 6 and an unknown name gives -1.
    for (std::size_t i = 0; i < LAYERS.size(); ++i) {
        if (LAYERS[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
inline std::uint32_t Bit(std::string_view name) {
    // A mask with that one layer's bit set: "Player" gives 1 << 6 = 64.
    return 1u << static_cast<unsigned>(Layer(name));
}

// A headless engine with a physics world, booted on a fixture scene. One physics step per Step().
// The world is declared first so that it outlives the engine.
class PhysicsScene {
public:
    explicit PhysicsScene(std::string_view sceneJson) {
        // The layers are defined before the scene text that names them, and the world is added
        // before Start so that it is in place when the scene's components come up.
        t.Content().DefineLayers(LAYERS);
        t.Content().AddSceneText(sceneJson, "fixture");
        t.Create();
        t.GetEngine().AddSystem(world);
        t.Start();
    }

    void Step(int steps = 1) { t.Step(steps, Time::FIXED_DELTA_TIME); }
    Scene& GetScene() { return t.GetScene(); }
    GameObject& Object(std::string_view path) {
        GameObject* o = t.GetScene().Find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    template <class T> T& Get(std::string_view path) {
        T* c = Object(path).GetComponent<T>();
        EXPECT_NE(c, nullptr) << path;
        return *c;
    }
    // Moves a mover and runs the step, as a FixedUpdate would.
    void MoveAndStep(std::string_view path, glm::vec3 displacement) {
        Get<CharacterMover>(path).Move(displacement);
        Step();
    }

    PhysicsWorld world;
    TestEngine t;
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before each test, ahead of any PhysicsScene in its body, so that "Listener" and the
        // physics components can be looked up by name.
        RegisterPhysicsTypes(TypeRegistry::Global());
        TypeRegistry::Global().Register<Listener>("Listener");
        PhysicsLog().clear();
    }
};

using Lines = std::vector<std::string>;

// The expected log lines of several happenings, one after the other.
inline Lines Join(std::initializer_list<Lines> parts) {
    // Keeps the order of the parts and of the lines within them; an empty part adds nothing.
    Lines all;
    for (const Lines& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

} // namespace tw::test

// Gives reflection the text of each value, so that a scene can set m_OnEnter by name. A new
// Reaction needs an entry here as well as a case in Listener::React. It stands outside tw::test
// because a specialization has to be declared in a namespace that encloses the template.
template <> struct tw::EnumNames<tw::test::Reaction> {
    static constexpr EnumName<tw::test::Reaction> values[] = {
        {tw::test::Reaction::None, "None"},
        {tw::test::Reaction::DeactivateSelf, "DeactivateSelf"},
        {tw::test::Reaction::DestroyOther, "DestroyOther"},
        {tw::test::Reaction::DestroyOtherNow, "DestroyOtherNow"},
        {tw::test::Reaction::DisableOtherCollider, "DisableOtherCollider"},
        {tw::test::Reaction::SpawnCopy, "SpawnCopy"}};
};
