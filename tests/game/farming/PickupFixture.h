/*
 * Extends the army fixture with what pickups need: templates for a coin, a recruit and harvested
 * material, an object pool, a HUD that shows gains, and a ground to land on. LaunchWithPickups
 * registers the templates and layers, adds the scene objects to the setup and then boots, so it
 * takes the place of a plain Launch. Tests get pickups from the pool or through Spawn, let time
 * pass, and read the player record and the texts on the HUD layer. The amounts and delays in the
 * templates are the source of the numbers the tests expect.
 */
#pragma once

#include "game/army/ArmyFixture.h"
#include "game/farming/GoldPickupObject.h"
#include "game/farming/MaterialPickupObject.h"
#include "game/farming/ObjectPoolController.h"
#include "game/farming/PlayerPickupObject.h"
#include "game/presentation/GameUIController.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"

#include <glm/gtc/quaternion.hpp>
#include <stdexcept>
#include <string>

namespace pickup_test {

// The pool, a HUD with the gains templates, and the ground on "Ground", beside the army fixture's objects.
inline std::string PickupObjects(const std::string& pool = "") {
    // The pool text holds further members of the pool component, written without a leading comma,
    // for instance a list of prefilled coins. The ground box is 1 high and centred at -0.5, so its
    // top lies at height 0; it covers x from -30 to 30 and z from 10 to 70, which is why recruits
    // are dropped at z 30.
    return R"({"name": "Pool", "components": [{"type": "ObjectPoolController",
                 "m_GoldPickupTemplate": "Coin", "m_PlayerPickupTemplate": "Recruit")" +
           army_test::Join(pool) + R"(}]},
      {"name": "HUD", "components": [{"type": "GameUIController", "m_IndicatorParent": "/HUD/Layer",
         "m_CoinsTxt": "/HUD/Layer/Coins", "m_ResourceTxt": "/HUD/Layer/Material",
         "m_PFResourcesGainTxt": "Gain", "m_PFGoldGainTxt": "Gain", "m_PFCharacterGain": "Gain",
         "m_PFCharacterGainFull": "GainFull", "m_PFGoldGainConversionTxt": "Gain",
         "m_PFMainBaseMaterialCounter": "Counter"}],
       "children": [{"name": "Layer", "components": [{"type": "Canvas"}],
         "children": [{"name": "Coins", "components": [{"type": "UIText"}]},
                      {"name": "Material", "components": [{"type": "UIText"}]}]}]},
      {"name": "Field", "layer": "Ground", "position": [0, 0, 40],
       "components": [{"type": "BoxCollider", "m_Size": [60, 1, 60], "m_Center": [0, -0.5, 0]}]})";
}

// Inactive, so a coin copied by the pool does nothing until a test has placed it and switched it
// on.
inline const char* const COIN = R"({"layer": "Pickup", "active": false, "components": [
    {"type": "GoldPickupObject", "m_AmountToAdd": 5, "m_FlyingSpeed": 4},
    {"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 0.5}]})";
// The body collider sits on the root and the joining trigger on a child, so that one can be
// switched off while the other is on. The body sphere's centre is as high as its radius, which
// puts the root at ground level once it has landed.
inline const char* const RECRUIT = R"({"layer": "Pickup", "components": [
    {"type": "PlayerPickupObject", "m_Animator": ".", "m_AmountToAdd": 3, "m_DelayTillCanLook": 4,
     "m_Collider": ".", "m_Trigger": "Join"},
    {"type": "Rigidbody", "m_Mass": 1},
    {"type": "SphereCollider", "m_Radius": 0.3, "m_Center": [0, 0.3, 0]},
    {"type": "Animator", "m_Controller": "TestRecruit"}],
  "children": [{"name": "Join", "components": [{"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 0.8}]}]})";
// A fall of 1 second followed by a flight of 1 second: with a leader present the amount is
// credited about 2 seconds after the spawn.
inline const char* const MATERIAL = R"({"layer": "Pickup", "components": [
    {"type": "MaterialPickupObject", "m_AmountToAdd": 4, "m_FlyingTime": 1, "m_DelayTillPickup": 1,
     "m_ForceXRange": [-1, 1], "m_ForceYRange": [3, 4], "m_ForceZRange": [-1, 1]},
    {"type": "Rigidbody", "m_Mass": 1},
    {"type": "BoxCollider", "m_Size": [0.3, 0.3, 0.3]}]})";
// The life time of 60 seconds outlasts the few seconds a test runs, so a count of these texts
// covers the gains shown since the launch.
inline const char* const GAIN =
    R"({"components": [{"type": "FloatingGainsText", "m_LifeTime": 60, "m_TxtAmount": "Text"}],
  "children": [{"name": "Text", "components": [{"type": "UIText"}]}]})";
inline const char* const COUNTER = R"({"components": [{"type": "FloatingText", "m_TxtCounter": "Text"}],
  "children": [{"name": "Text", "components": [{"type": "UIText"}]}]})";
inline const char* const RECRUIT_CONTROLLER = R"({"parameters": [{"name": "StandUp", "type": "trigger"}],
  "layers": [{"name": "Base", "states": [{"name": "Lying"}, {"name": "Up"}],
    "transitions": [{"from": "Lying", "to": "Up", "conditions": [{"parameter": "StandUp"}]}]}]})";

// An army fixture with the pickups' templates, the pool and a HUD.
class PickupFixture : public army_test::ArmyFixture {
public:
    // The setup is taken by value, so extending its objects leaves the caller's copy alone.
    void LaunchWithPickups(army_test::ArmySetup setup = {}, const std::string& pool = "") {
        setup.objects = PickupObjects(pool) + army_test::Join(setup.objects);
        // The templates and the ground name their layers, so Pickup and Ground have to be in this
        // list.
        t.Content().DefineLayers({"Default", "TransparentFX", "IgnoreRaycast", "Ground", "Water", "UI",
                                  "Player", "Enemy", "Projectile", "Pickup", "Trigger", "Building"});
        t.Content().AddTemplateText("Coin", COIN, "Coin.json");
        t.Content().AddTemplateText("Recruit", RECRUIT, "Recruit.json");
        t.Content().AddTemplateText("Material", MATERIAL, "Material.json");
        t.Content().AddTemplateText("Gain", GAIN, "Gain.json");
        t.Content().AddTemplateText("GainFull", GAIN, "GainFull.json");
        t.Content().AddTemplateText("Counter", COUNTER, "Counter.json");
        library.AddControllerText("TestRecruit", RECRUIT_CONTROLLER, "TestRecruit.json");
        Launch(setup);
    }

    ObjectPoolController& Pool() { return *ObjectPoolController::instance; }
    GameUIController& Hud() { return *GameUIController::instance; }
    Player& Record() { return *PlayerData::m_Player; }

    // T must be a component of the template's root. The scene owns the copy, so the returned
    // reference dies with it; a test that waits for a pickup to vanish holds a tw::Ref instead.
    template <class T> T& Spawn(const char* templateName, glm::vec3 at) {
        const tw::GameObject* root = t.Content().FindTemplate(templateName);
        if (root == nullptr) {
            throw std::runtime_error(std::string("no template ") + templateName);
        }
        // glm takes w first, so this quaternion is the identity: no rotation.
        tw::GameObject& copy = t.GetScene().Instantiate(*root, at, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        copy.SetActive(true);
        return *copy.GetComponent<T>();
    }
    // Elements now on the HUD's layer made from the template of that name.
    std::size_t Elements(const std::string& name = "Gain") {
        // Copies keep their template's name, which is how Gain and GainFull are told apart
        // although both are built from the same text.
        std::size_t n = 0;
        for (const tw::Transform* child :
             GameUIController::instance->m_IndicatorParent->GetTransform().Children()) {
            n += child->GetGameObject().Name() == name ? 1 : 0;
        }
        return n;
    }
    std::size_t GainTexts() { return Elements("Gain"); }
    // The text of the newest gains text.
    std::string LastGain() {
        const tw::Transform& layer = GameUIController::instance->m_IndicatorParent->GetTransform();
        // Walks from the last child to the first, since newer elements come later. The decrement
        // inside the condition keeps the unsigned index valid: 3 children give 2, 1, 0, and no
        // children give no pass. The match is by component, so a GainFull text counts as well.
        for (std::size_t i = layer.ChildCount(); i-- > 0;) {
            if (const auto* gain = layer.GetChild(i)->GetGameObject().GetComponent<FloatingGainsText>()) {
                return gain->m_TxtAmount ? gain->m_TxtAmount->m_Text : std::string();
            }
        }
        return {};
    }
};

} // namespace pickup_test
