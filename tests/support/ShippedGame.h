#pragma once

// The game's own content (the source tree's content/ folder) booted headless on a test engine, the way
// the program boots it: for tests of the shipped home scene, its HUD, its panels and its battles.

#include "game/GameTypes.h"
#include "game/core/PlayerData.h"
#include "platform/PlatformTypes.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/AnimatorControllerLibrary.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsWorld.h"
#include "support/TestEngine.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tw::test {

// The engine's and the game's component types, as the program registers them.
inline void RegisterAllTypes() {
    RegisterPlatformTypes(TypeRegistry::Global());
    RegisterGameTypes(TypeRegistry::Global());
}

// The shipped content folder; ctest runs every test with TW_SOURCE_DIR naming the source root.
inline std::filesystem::path ShippedContentDir() {
    const char* source = std::getenv("TW_SOURCE_DIR");
    if (source == nullptr) {
        throw std::runtime_error("TW_SOURCE_DIR names the source root");
    }
    return std::filesystem::path(source) / "content";
}

// Registers the types and loads the shipped content into `t`, with `record` (when not empty) as the
// stored save record. Booting is the caller's.
inline void LoadShippedContent(TestEngine& t, const std::string& record = {}) {
    RegisterAllTypes();
    t.Content().LoadDirectory(ShippedContentDir());
    if (!record.empty()) {
        t.Settings().SetString(PlayerData::PLAYER_PREFS_SAVE_KEY, record);
    }
}

// The engine systems a boot of the shipped content runs besides the scene itself.
enum class ShippedSystems {
    None,                // the scene's components only: layout, HUD and panel figures
    Animation,           // animators pose the figures
    PhysicsAndAnimation, // as the program runs: every animator checked first, physics from the manifest
};

// The shipped game on a headless engine. Frames are the caller's to run after Boot.
class ShippedGame {
public:
    ShippedGame() = default;
    ShippedGame(const ShippedGame&) = delete;
    ShippedGame& operator=(const ShippedGame&) = delete;

    Engine& Boot(ShippedSystems systems, const std::string& record = {}) {
        LoadShippedContent(t, record);
        if (systems == ShippedSystems::None) {
            return t.Start();
        }
        library.Load(t.Content());
        if (systems == ShippedSystems::PhysicsAndAnimation) {
            AnimationSystem(library).Validate(t.Content());
            physics.ConfigureFromManifest(t.Content().Manifest(), t.Content().Layers());
        }
        Engine& engine = t.Create();
        if (systems == ShippedSystems::PhysicsAndAnimation) {
            engine.AddSystem(physics);
        }
        engine.AddSystem(animation);
        return t.Start();
    }

    // An object of the scene the test relies on: the test fails naming the path when it is not there.
    GameObject& Find(std::string_view path) {
        GameObject* object = t.GetScene().Find(path);
        EXPECT_NE(object, nullptr) << path;
        if (object == nullptr) {
            throw std::runtime_error("no object " + std::string(path));
        }
        return *object;
    }
    bool Shown(std::string_view path) { return Find(path).ActiveInHierarchy(); }
    template <class T> std::vector<T*> All() { return t.GetScene().FindObjectsOfType<T>(true); }

    AnimatorControllerLibrary library;
    AnimationSystem animation{library};
    PhysicsWorld physics;
    TestEngine t;
};

// A gtest fixture on the shipped game.
class ShippedGameTest : public ::testing::Test, public ShippedGame {};

} // namespace tw::test
