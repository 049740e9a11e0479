/*
 * Builds a small army scene out of JSON text and runs it on a headless engine, so that a test can
 * set up exactly the army it needs. An ArmySetup is spliced into the character template, the scene
 * and the stored settings, and Launch hands all three over before the engine starts. From then on
 * tests reach the running game through the static instances of PlayerController and GameManager.
 * Launch has to come before any accessor, and before Relaunch, which reuses the engine and
 * settings Launch left behind.
 */
#pragma once

#include "game/GameTypes.h"
#include "game/army/CharController.h"
#include "game/army/PlayerController.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerData.h"
#include "game/farming/FarmController.h"
#include "platform/PlatformTypes.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/AnimatorControllerLibrary.h"
#include "platform/core/Reflection.h"
#include "platform/physics/PhysicsWorld.h"
#include "support/Checked.h"
#include "support/TestEngine.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <string>

namespace army_test {

// Names a table case after its "name" member.
struct ByName {
    // gtest accepts only letters, digits and underscores here and wants each name once per suite,
    // so table names are written like "AtDeadBand".
    template <class P> std::string operator()(const ::testing::TestParamInfo<P>& p) const {
        return p.param.name;
    }
};

// The JSON below names its components by type, so this has to run before content is loaded. Each
// fixture calls it again on the same global registry.
inline void RegisterTypes() {
    tw::RegisterPlatformTypes(tw::TypeRegistry::Global());
    RegisterGameTypes(tw::TypeRegistry::Global());
}

// The parameters and layers the character's code drives; no clips, so nothing is posed.
inline const char* const CONTROLLER = R"({
  "parameters": [
    {"name": "MoveCondition", "type": "int"}, {"name": "MovementSpeed", "type": "float", "default": 1},
    {"name": "IsHarvesting", "type": "bool"}, {"name": "TR_Attack", "type": "trigger"},
    {"name": "FireRate", "type": "float"}, {"name": "TR_Dance", "type": "trigger"}],
  "layers": [
    {"name": "Base", "states": [{"name": "Idle"}, {"name": "Walk"}, {"name": "Run"}, {"name": "Dance"}],
     "transitions": [{"from": "AnyState", "to": "Dance", "conditions": [{"parameter": "TR_Dance"}]}]},
    {"name": "UpperBody", "states": [{"name": "Empty"}]}]})";

// The tutorial arrow's states; the clips only give them a length.
inline const char* const ARROW_CONTROLLER =
    R"({"parameters": [], "layers": [{"name": "Base", "defaultState": "Hidden",
    "states": [{"name": "Hidden"}, {"name": "ScaleUp", "clip": "Pop"}, {"name": "ScaleDown", "clip": "Pop"}]}],
  "clips": [{"name": "Pop", "length": 1.0, "tracks": []}]})";

// What a fixture army is made of. The strings are extra JSON members of the components.
struct ArmySetup {
    std::string army;      // PlayerController fields, e.g. R"("m_KeepLastCharAlive": true)"
    std::string character; // CharController fields of the template
    std::string record;    // the stored save record; empty: a new game
    // 0 is written to the settings as a real count; a negative value leaves the key unset.
    int storedBags = -1;   // "ResourcesBagCount" before the launch; -1: none
    // False leaves the ground box out, so the leader has nothing to land on.
    bool ground = true;
    float cameraYaw = 0.0f;
    // Replaces both members at once and follows a comma in the scene text, so it must not be
    // empty.
    std::string spawn = R"("position": [1, 0, 2], "rotation": [0, 0, 0])";
    std::string objects; // more scene objects, a JSON array's members
};

// Adds the comma only when there is something to add: "\"a\": 1" becomes ", \"a\": 1", while an
// empty string stays empty and leaves no dangling comma in the JSON.
inline std::string Join(const std::string& extra) {
    return extra.empty() ? std::string() : ", " + extra;
}

// The CharController fields refer to parts by path, such as "Hats/Hat1", so a child renamed in the
// "children" list must be renamed in the fields too.
inline std::string CharacterTemplate(const ArmySetup& s) {
    return R"({"components": [
        {"type": "CharController", "m_Animator": ".", "m_KinematicMover": ".", "m_BagObj": "Bag",
         "m_ScytcheObj": "Scythe", "m_HandHeldWeapon": "Weapon", "m_Hats": ["Hats/Hat1", "Hats/Hat2", "Hats/Hat3"],
         "m_RangeTrigger": "Range", "m_RangeIndicator": "Ring", "m_RangeNormalColor": "#00FF00", "m_CameraWinPos": "WinPos",
         "m_TutorialArrow": "Arrow", "m_TutorialCheckmark": "Checkmark")" +
           Join(s.character) + R"(},
        {"type": "CharacterMover", "m_Radius": 0.2, "m_Height": 1, "m_Center": [0, 0.5, 0], "m_SkinWidth": 0.02},
        {"type": "Animator", "m_Controller": "TestCharacter"}],
      "children": [
        {"name": "Skins", "children": [{"name": "Skin0"}, {"name": "Skin1", "active": false}, {"name": "Skin2", "active": false}]},
        {"name": "Bag", "active": false},
        {"name": "Hats", "children": [{"name": "Hat1"}, {"name": "Hat2"}, {"name": "Hat3"}]},
        {"name": "Weapon"}, {"name": "Scythe"},
        {"name": "Range", "components": [{"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 1},
                                         {"type": "Rigidbody", "m_IsKinematic": true, "m_UseGravity": false}]},
        {"name": "Arrow", "active": false, "components": [{"type": "Animator", "m_Controller": "TestArrow"}]},
        {"name": "Checkmark", "active": false},
        {"name": "Ring", "components": [{"type": "MeshRenderer", "m_Mesh": "Torus"}]},
        {"name": "WinPos", "position": [0, 3, 4]}]})";
}

// The text is built front to back: the "objects" array stays open until the return, so the ground
// and the extra objects can each be appended with a leading comma.
inline std::string ArmyScene(const ArmySetup& s) {
    std::string objects = R"({"objects": [
      {"name": "Camera", "tag": "MainCamera", "rotation": [50, )" +
                          std::to_string(s.cameraYaw) + R"(, 0], "components": [{"type": "Camera"}]},
      {"name": "Spawn", )" +
                          s.spawn +
                          R"(},
      {"name": "Crop", "components": [{"type": "FarmController", "m_MovementSpeedPenalty": 0.5, "m_HarvestingTime": 10}]},
      {"name": "GameManager", "components": [{"type": "GameManager", "m_AmountOfFarms": 0}]},
      {"name": "Army", "components": [{"type": "PlayerController", "m_PlayerTemplate": "Character",
        "m_SpawnPoint": "/Spawn")" +
                          Join(s.army) + "}]}";
    // The box is 1 high and centred at y -0.5, which puts its top at y 0. It reaches 200 units
    // from the origin along x and z.
    if (s.ground) {
        objects += R"(, {"name": "Ground", "components": [{"type": "BoxCollider", "m_Size": [400, 1, 400],
                                                        "m_Center": [0, -0.5, 0]}]})";
    }
    return objects + Join(s.objects) + "]}";
}

// The save record's text with the given members set, the rest 0.
inline std::string Record(int snakes, int sizeLvl = 0, int mergeLvl = 0, int resources = 0,
                          int tempResources = 0) {
    // The members are not written in parameter order: Record(7, 2) gives "m_SnakeCount" 7 and
    // "m_SnakeSizeLvl" 2, although resources come second in the text.
    return R"({"m_SnakeCount":)" + std::to_string(snakes) + R"(,"m_ResourcesCount":)" +
           std::to_string(resources) + R"(,"m_SnakeSizeLvl":)" + std::to_string(sizeLvl) +
           R"(,"m_MergeLvl":)" + std::to_string(mergeLvl) + R"(,"m_TempResources":)" +
           std::to_string(tempResources) + "}";
}

// A headless engine with physics and animation running an army fixture scene.
class ArmyFixture {
public:
    ArmyFixture() { RegisterTypes(); }
    // The flag is static and outlives the fixture, so it is reset here to keep one test's setting
    // out of the next.
    ~ArmyFixture() { PlayerController::bDeveloperKeys = false; }
    ArmyFixture(const ArmyFixture&) = delete;
    ArmyFixture& operator=(const ArmyFixture&) = delete;

    // Boots the scene and runs two frames: the army spawns in the first, the characters set themselves up
    // by the second, which also runs one physics step (the leader lands).
    void Launch(const ArmySetup& setup = {}) {
        // These two names must match the "m_Controller" values in CharacterTemplate.
        library.AddControllerText("TestCharacter", CONTROLLER, "TestCharacter.json");
        library.AddControllerText("TestArrow", ARROW_CONTROLLER, "TestArrow.json");
        t.Content().AddTemplateText("Character", CharacterTemplate(setup), "Character.json");
        t.Content().AddSceneText(ArmyScene(setup), "Army.json");
        // The settings are filled before the start because the army already spawns in the first
        // frame.
        if (!setup.record.empty()) {
            t.Settings().SetString(PlayerData::PLAYER_PREFS_SAVE_KEY, setup.record);
        }
        if (setup.storedBags >= 0) {
            t.Settings().SetInt(PlayerController::RESOURCES_BAG_COUNT_SAVE_KEY, setup.storedBags);
        }
        tw::Engine& engine = t.Create();
        engine.AddSystem(physics);
        engine.AddSystem(animation);
        t.Start();
        t.Step(2);
        // A throw ends the whole test, whereas a gtest ASSERT would only return from Launch and
        // let the caller carry on without an army.
        if (!PlayerController::instance) {
            throw std::runtime_error("the fixture scene has no army");
        }
    }
    // A new launch on the same stored settings, as when the player reopens the app.
    void Relaunch() {
        // No settings are written here, so the game starts from whatever the previous run stored.
        t.GetEngine().Boot(0);
        t.Step(2);
    }

    // Reads the static instance on each call, so call it again after Relaunch rather than keeping
    // the old reference.
    PlayerController& Army() { return tw::test::Must(PlayerController::instance, "the army"); }
    // Index 0 is the leader and the followers come after it in file order. An index past the end
    // throws with both numbers, for example "character 5 of 5".
    CharController& Char(std::size_t i) {
        const auto& spawned = Army().m_SpawnedCharacters;
        if (i >= spawned.size()) {
            throw std::runtime_error("character " + std::to_string(i) + " of " +
                                     std::to_string(spawned.size()));
        }
        return tw::test::Must(spawned[i], "character " + std::to_string(i));
    }
    tw::Transform& At(std::size_t i) { return Char(i).GetTransform(); }
    GameManager& Game() { return tw::test::Must(GameManager::instance, "the game manager"); }
    // An empty reference counts as not shown.
    bool Shown(const tw::Ref<tw::GameObject>& object) {
        const tw::GameObject* o = object.Get();
        return o != nullptr && o->ActiveSelf();
    }
    // -1 tells a key that was never stored from a stored 0.
    int StoredBags() { return t.Settings().GetInt(PlayerController::RESOURCES_BAG_COUNT_SAVE_KEY, -1); }

    // The order of these members matters: animation is constructed from library, and t, whose
    // engine is given physics and animation, comes last so that it is destroyed first.
    tw::AnimatorControllerLibrary library;
    tw::AnimationSystem animation{library};
    tw::PhysicsWorld physics;
    tw::test::TestEngine t;
};

} // namespace army_test
