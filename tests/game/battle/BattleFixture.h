#pragma once

#include "game/army/ArmyFixture.h"
#include "game/battle/BuildingControllerBase.h"
#include "game/battle/BuildingsManager.h"
#include "game/battle/ProjectileController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

#include <string>
#include <string_view>

namespace battle_test {

// A building that notes what the scene held when it fell, to check the order of the fall's steps.
class TestBuilding : public BuildingControllerBase {
public:
    int m_Deaths = 0;
    int m_FallEffectsAtDeath = -1;
    void OnDeath() override;
    static void Reflect(tw::TypeBuilder<TestBuilding>& t) { t.Inherit<BuildingControllerBase>(); }
};

// Live objects of the scene with that name (copies of a template carry the template's name).
inline int CountNamed(const tw::Scene& scene, std::string_view name) {
    int n = 0;
    for (const auto& object : scene.Objects()) {
        if (object->Name() == name && !object->IsBeingDestroyed()) {
            ++n;
        }
    }
    return n;
}

inline void TestBuilding::OnDeath() {
    ++m_Deaths;
    m_FallEffectsAtDeath = CountNamed(GetScene(), "Fall");
    BuildingControllerBase::OnDeath();
}

// The layers of the battle's fixtures: the army fixture's and the battle's own.
inline void DefineBattleLayers(tw::ContentLibrary& content) {
    content.DefineLayers({"Default", "TransparentFX", "IgnoreRaycast", "Ground", "Water", "UI", "Player",
                          "Enemy", "Projectile", "Pickup", "Trigger", "Building"});
}

// The HUD's layer of world-anchored elements with the arrow and health number templates, and the registry.
constexpr const char* BATTLE_OBJECTS = R"(
  {"name": "Indicators", "components": [{"type": "Canvas"}]},
  {"name": "UI", "components": [{"type": "GameUIController", "m_IndicatorParent": "/Indicators",
    "m_PFIndicator": "Arrow", "m_PFNumericHealth": "HealthNumber"}]},
  {"name": "Buildings", "components": [{"type": "BuildingsManager"}]})";

inline void AddBattleTemplates(tw::ContentLibrary& content) {
    content.AddTemplateText(
        "Arrow", R"({"components": [{"type": "FloatingIndicator", "m_Image": "."}, {"type": "RectTransform"},
        {"type": "UIImage", "m_Color": "#FF000040"}]})",
        "Arrow.json");
    content.AddTemplateText(
        "HealthNumber",
        R"({"components": [{"type": "FloatingText", "m_TxtCounter": "Text"}, {"type": "RectTransform"}],
        "children": [{"name": "Text", "components": [{"type": "UIText", "m_Text": "?"}]}]})",
        "HealthNumber.json");
    content.AddTemplateText("Hit", R"({})", "Hit.json");
    content.AddTemplateText("Fall", R"({})", "Fall.json");
}

// A building at a position: the test kind, with hit and fall effects.
inline std::string Building(const std::string& name, const std::string& position,
                            const std::string& fields = "") {
    return R"({"name": ")" + name + R"(", "layer": "Building", "position": )" + position +
           R"(, "components": [{"type": "TestBuilding", "m_VFXHitTaken": "Hit", "m_VFXHitTakenLifetime": 1,
              "m_VFXDestroyed": "Fall", "m_VFXDestroyedLifetime": 2, "m_HealthBarOffset": [0, 4, 0])" +
           army_test::Join(fields) + R"(},
              {"type": "BoxCollider", "m_Size": [2, 2, 2], "m_Center": [0, 1, 0]}]})";
}

inline void RegisterBattleTestTypes() {
    army_test::RegisterTypes();
    tw::TypeRegistry::Global().Register<TestBuilding>("TestBuilding");
}

// The army fixture with the HUD's element layer, the registry and whatever buildings and objects the test
// adds.
class BattleFixture {
public:
    BattleFixture() { RegisterBattleTestTypes(); }

    void Launch(army_test::ArmySetup setup, const std::string& objects) {
        DefineBattleLayers(f.t.Content());
        AddBattleTemplates(f.t.Content());
        setup.objects =
            std::string(BATTLE_OBJECTS) + army_test::Join(objects) + army_test::Join(setup.objects);
        f.Launch(setup);
    }
    void Launch(const std::string& objects) { Launch(army_test::ArmySetup{}, objects); }

    tw::Scene& Scene() { return f.t.GetScene(); }
    template <class T = TestBuilding> T& Get(const std::string& path) {
        tw::GameObject* object = Scene().Find(path);
        if (object == nullptr || object->GetComponent<T>() == nullptr) {
            throw std::runtime_error("no " + path);
        }
        return *object->GetComponent<T>();
    }
    BuildingsManager& Registry() { return *BuildingsManager::instance; }

    army_test::ArmyFixture f;
};

} // namespace battle_test
