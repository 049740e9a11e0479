/*
 * Builds battle scenes for tests out of JSON text and gives access to the running result. A test
 * joins Wave texts with BattleData, puts them into the wave controller's fields and hands those to
 * Launch. Launch fills the content and the settings first and boots the army fixture last, so that
 * both are in place when the scene starts. The accessors below Launch look into the live scene and
 * have nothing to find before it. The enemy, controller and HUD texts refer to one another by
 * name, so a renamed object or template must be changed on both sides.
 */
#pragma once

#include "game/army/ArmyFixture.h"
#include "game/battle/BattleFixture.h"
#include "game/battle/EnemyBase.h"
#include "game/battle/MeleeEnemy.h"
#include "game/battle/WaveController.h"
#include "game/core/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "support/JsonFields.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace battle_test {

// What a test expects to be there; a clear failure instead of a null dereference when it is not.
template <class T> T& Must(T* p, const char* what = "an object the test expects") {
    if (p == nullptr) {
        throw std::runtime_error(std::string("missing ") + what);
    }
    return *p;
}

// The parameters the enemies' code drives; an attack state whose clip calls the blow, so an attack
// cycle runs as it does in the game. No tracks: nothing is posed.
inline const char* const ENEMY_CONTROLLER = R"({
  "parameters": [
    {"name": "FireRate", "type": "float", "default": 1}, {"name": "IsRunning", "type": "bool"},
    {"name": "MeleeAttack", "type": "trigger"}, {"name": "RangeAttack", "type": "trigger"},
    {"name": "Dance", "type": "trigger"}],
  "layers": [
    {"name": "Base", "states": [{"name": "Idle"}, {"name": "Run"}, {"name": "Attack", "clip": "Swing"},
                                {"name": "Dance"}],
     "transitions": [
       {"from": "AnyState", "to": "Dance", "conditions": [{"parameter": "Dance"}]},
       {"from": "AnyState", "to": "Attack", "conditions": [{"parameter": "MeleeAttack"}]},
       {"from": "Idle", "to": "Run", "conditions": [{"parameter": "IsRunning", "is": true}]},
       {"from": "Run", "to": "Idle", "conditions": [{"parameter": "IsRunning", "is": false}]},
       {"from": "Attack", "to": "Idle", "exitTime": 1}]}],
  "clips": [{"name": "Swing", "length": 0.5, "events": [{"time": 0.5, "method": "DoDamage"}]}]})";

// A melee enemy that stands where it is put until something comes into its reach.
inline std::string GruntTemplate(const std::string& fields = "") {
    // Only the MeleeEnemy fields can be varied: the mover, the animator and the child are fixed
    // text around the merged part. "Detect" must match the child's name, and "TestEnemy" the name
    // Launch gives the controller.
    return R"({"tag": "Enemy", "components": [
        {"type": "MeleeEnemy", )" +
           tw::test::MergeFields(
               R"("m_Animator": ".", "m_KinematicMover": ".", "m_RangeTrigger": "Detect",
         "m_Health": 10, "m_AttackRange": 2, "m_DetectRange": 10, "m_MovementSpeed": 3, "m_AttackRate": 1,
         "m_Damage": 4, "m_RagdollForceRange": [1, 1], "m_HitForceRange": [2, 2])",
               fields) +
           R"(},
        {"type": "CharacterMover", "m_Radius": 0.3, "m_Height": 1.2, "m_Center": [0, 0.6, 0]},
        {"type": "Animator", "m_Controller": "TestEnemy"}],
      "children": [{"name": "Detect", "tag": "EnemyArea",
                    "components": [{"type": "SphereCollider", "m_IsTrigger": true, "m_Radius": 1}]}]})";
}

// The HUD pieces the battle texts and the won screen use.
constexpr const char* WAVE_HUD = R"(
  {"name": "Screen", "components": [{"type": "Canvas"}], "children": [
    {"name": "Next", "components": [{"type": "UIText", "m_Text": "?"}]},
    {"name": "Announcement", "active": false, "children": [{"name": "Text", "components": [{"type": "UIText"}]}]},
    {"name": "Won", "active": false, "children": [
      {"name": "Title", "components": [{"type": "UIText"}]},
      {"name": "Text_Reward", "components": [{"type": "UIText"}]}]},
    {"name": "Lost", "active": false}]},
  {"name": "UI", "components": [{"type": "GameUIController", "m_GoForBattleTxt": "/Screen/Next",
    "m_AnnouncementObj": "/Screen/Announcement", "m_AnnouncementTxt": "/Screen/Announcement/Text",
    "m_BattleWonPanel": "/Screen/Won", "m_GameOverPanel": "/Screen/Lost"}]},
  {"name": "Buildings", "components": [{"type": "BuildingsManager"}]},
  {"name": "Pool", "components": [{"type": "ObjectPoolController", "m_GoldPickupTemplate": "Coin"}]},
  {"name": "Rig", "components": [{"type": "CameraController",
    "m_ShakePropsOnEnemyDeath": {"m_ShakeDuration": 0.2, "m_ShakeAmount": 0.3, "m_DecreaseFactor": 1}}]},
  {"name": "SpawnA", "position": [0, 0, 60], "rotation": [0, 180, 0], "children": [{"name": "Marker"}]},
  {"name": "SpawnB", "position": [20, 0, 60], "rotation": [0, 180, 0]},
  {"name": "GroupSpawn", "position": [-20, 0, 60], "rotation": [0, 180, 0], "children": [{"name": "Marker"}]})";

// A wave as scene data.
inline std::string Wave(float start, int enemies, float minInterval = 0, float maxInterval = 0,
                        int groups = 0, float minGroup = 0, float maxGroup = 0) {
    // Six decimals are written, so 0.5 becomes 0.500000. Wave(2, 3, 0.5f, 1) gives a start time of
    // 2.000000, three enemies with the interval range [0.500000, 1.000000], and no groups.
    auto f = [](float v) { return std::to_string(v); };
    return R"({"m_StartTime": )" + f(start) + R"(, "m_EnemyCount": )" + std::to_string(enemies) +
           R"(, "m_EnemySpawnIntervalRange": [)" + f(minInterval) + ", " + f(maxInterval) +
           R"(], "m_GroupCount": )" + std::to_string(groups) + R"(, "m_GroupSpawnIntervalRange": [)" +
           f(minGroup) + ", " + f(maxGroup) + "]}";
}

// An empty list of waves still gives well-formed data, with "m_Waves": [].
inline std::string BattleData(int reward, const std::vector<std::string>& waves) {
    std::string list;
    for (const std::string& w : waves) {
        // The separator goes before every wave but the first, so no comma is left at the end.
        list += (list.empty() ? "" : ", ") + w;
    }
    return R"({"m_Reward": )" + std::to_string(reward) + R"(, "m_Waves": [)" + list + "]}";
}

// The army fixture with a HUD, an empty building registry, a camera rig, spawn points and a wave controller
// whose fields the test gives (its battles, kinds and spawn points).
class WaveFixture {
public:
    // Registration comes before Launch, since the scene and template texts name components by
    // their type.
    WaveFixture() { RegisterBattleTestTypes(); }

    // Extra objects can come through the objects argument or through setup.objects; both are kept.
    // A negative storedBattleId leaves the setting alone, which stands for a player who has no
    // battle number yet.
    void Launch(const std::string& waveFields, int storedBattleId = -1, const std::string& objects = "",
                army_test::ArmySetup setup = {}) {
        DefineBattleLayers(f.t.Content());
        AddBattleTemplates(f.t.Content());
        f.library.AddControllerText("TestEnemy", ENEMY_CONTROLLER, "TestEnemy.json");
        // The grunt member is read here, so a test sets its extra fields before Launch. Relaunch
        // does not add the template again, and a later change has no effect on it.
        f.t.Content().AddTemplateText("Grunt", GruntTemplate(grunt), "Grunt.json");
        // Holds three grunts at two depths: A and B directly under the root, Deep one level
        // further down under Banner, which is no enemy itself. Code that looks only at direct
        // children would count two.
        f.t.Content().AddTemplateText("Pack", R"({"children": [
            {"template": "Grunt", "name": "A", "position": [-1, 0, 0]},
            {"template": "Grunt", "name": "B", "position": [1, 0, 0]},
            {"name": "Banner", "children": [{"template": "Grunt", "name": "Deep"}]}]})",
                                      "Pack.json");
        f.t.Content().AddTemplateText(
            "Ragdoll", R"({"components": [{"type": "Rigidbody", "m_UseGravity": false}]})", "Ragdoll.json");
        f.t.Content().AddTemplateText("Puff", R"({})", "Puff.json");
        // The HUD text's object pool names this template in m_GoldPickupTemplate, so the two names
        // must agree.
        f.t.Content().AddTemplateText(
            "Coin", R"({"active": false, "components": [{"type": "GoldPickupObject"}]})", "Coin.json");
        f.t.Content().AddTemplateText("Spark", R"({})", "Spark.json");
        f.t.Content().AddTemplateText("Slash", R"({})", "Slash.json");
        // Zero is a battle number like any other and gets stored; only negative values mean
        // nothing to store.
        if (storedBattleId >= 0) {
            f.t.Settings().SetInt(WaveController::BATTLE_ID_SAVE_KEY, storedBattleId);
        }
        // Join has to bring the leading comma for a piece that is not empty, as none is written
        // here. The right side reads setup.objects before the assignment replaces it, so the
        // caller's objects end up last in the list.
        setup.objects =
            std::string(WAVE_HUD) + R"(, {"name": "Waves", "components": [{"type": "WaveController")" +
            army_test::Join(waveFields) + "}]}" + army_test::Join(objects) + army_test::Join(setup.objects);
        f.Launch(setup);
    }
    // Boots the scene afresh on the stored settings with this battle number stored.
    void Relaunch(int storedBattleId) {
        // Written before the boot so that the new scene finds it. Unlike Launch, this stores
        // negative numbers too.
        f.t.Settings().SetInt(WaveController::BATTLE_ID_SAVE_KEY, storedBattleId);
        f.Relaunch();
    }

    WaveController& Waves() { return Must(WaveController::m_Instance.Get(), "the wave controller"); }
    tw::Scene& Scene() { return f.t.GetScene(); }
    // Searches the scene anew on each call. The pointers do not own the enemies, so ask again
    // after steps in which some may have been destroyed.
    std::vector<EnemyBase*> Enemies() { return Scene().FindObjectsOfType<EnemyBase>(); }
    // The fallback of -1 tells a missing setting from a stored battle 0.
    int StoredBattleId() { return f.t.Settings().GetInt(WaveController::BATTLE_ID_SAVE_KEY, -1); }
    GameState State() { return f.Game().m_CurrentGameState; }
    void KillAll() {
        // The loop runs over a list taken beforehand, so enemies that leave the scene as they die
        // do not disturb the iteration. The damage of 1000 is far above the template's 10 health;
        // a test that raises the health past it needs blows of its own.
        for (EnemyBase* e : Enemies()) {
            e->TakeDamage(1000.0f, glm::vec3(0.0f));
        }
    }
    // A copy of the grunt placed directly in the scene.
    MeleeEnemy& Place(glm::vec3 position, float yaw = 0.0f) {
        // Needs Launch first, because the template found here is dereferenced at once. The yaw
        // turns the copy about the vertical axis only.
        tw::GameObject& copy = Scene().Instantiate(*f.t.Content().FindTemplate("Grunt"), position,
                                                   tw::QuatFromEuler(glm::vec3(0.0f, yaw, 0.0f)));
        return Must(copy.GetComponent<MeleeEnemy>(), "the grunt");
    }

    std::string grunt; // extra fields of the grunt template
    army_test::ArmyFixture f;
};

} // namespace battle_test
