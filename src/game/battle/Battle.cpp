/*
 * Prepares one battle and spawns its enemies, scaled to how far the player has come. Init derives
 * difficulty and reward from the current battle id and collects the enemy and group kinds allowed
 * at that id; it has to run before SpawnEnemy and SpawnGroup, which draw from those lists. Both
 * spawn methods share one helper that picks a kind at random, copies it and returns the scaling
 * factors. Settings and kinds come from the WaveController instance, and without it nothing is
 * spawned.
 */
#include "game/battle/Battle.h"

#include "game/battle/EnemyBase.h"
#include "game/battle/WaveController.h"
#include "game/core/Saturating.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/random/Random.h"

#include <algorithm>
#include <cstddef>

namespace {

// `out` receives pointers into `kinds`, so that vector must not be resized while the collected
// list is in use.
void CollectSpawnable(std::vector<EnemyProps>& kinds, int id, int battleCount,
                      std::vector<const EnemyProps*>& out) {
    for (EnemyProps& e : kinds) {
        if (e.m_MaxLevel == 0 || e.m_MaxLevel >= battleCount - 1) {
            e.m_MaxLevel = id;
        }
        if (e.m_MaxLevel < e.m_MinLevel) {
            e.m_MaxLevel = e.m_MinLevel;
        }
        // Both ends count: a kind with levels 2 to 4 is collected at ids 2, 3 and 4.
        if (e.m_MinLevel <= id && id <= e.m_MaxLevel) {
            out.push_back(&e);
        }
    }
}

void Scale(EnemyBase& enemy, float healthFactor, float damageFactor) {
    enemy.IncreaseHealth(healthFactor);
    enemy.m_DamageMultiplierByBattle = damageFactor;
}

// Copies one of the kinds at the spawn point; the factors grow with the battles since the kind's first.
tw::GameObject* SpawnKind(const std::vector<const EnemyProps*>& kinds, const tw::GameObject& spawnPoint,
                          float difficulty, float& healthFactor, float& damageFactor) {
    WaveController* waves = WaveController::m_Instance.Get();
    if (kinds.empty() || waves == nullptr) {
        return nullptr;
    }
    // The pick is used as an index, which is why an empty list is turned away above.
    const int pick = waves->GetEngine().GetRandom().Range(0, static_cast<int>(kinds.size()));
    const EnemyProps& kind = *kinds[static_cast<std::size_t>(pick)];
    const tw::GameObject* source = kind.m_PF_Enemy.Root();
    if (source == nullptr) {
        return nullptr;
    }
    const float levelGap = static_cast<float>(waves->GetCurrentBattleId() - kind.m_MinLevel);
    // The growth is held at zero or more before the difficulty is added, so a negative gap cannot
    // push a factor below the difficulty. A coefficient of 0.1, a first battle of 3 and a current
    // one of 7 at difficulty 1 give 0.4 + 1 = 1.4.
    healthFactor = std::max(0.0f, waves->m_EnemyHealthIncreaseCoe * levelGap) + difficulty;
    damageFactor = std::max(0.0f, waves->m_EnemyDamageIncreaseCoe * levelGap) + difficulty;
    const tw::Transform& at = spawnPoint.GetTransform();
    return &waves->GetScene().Instantiate(*source, at.Position(), at.Rotation());
}

} // namespace

void Battle::Init() {
    m_WaveID = 0;
    // Emptied before the controller test, so a repeated Init adds no duplicates and one without a
    // controller leaves nothing to spawn.
    m_SpawnableEnemies.clear();
    m_SpawnableGroups.clear();
    WaveController* waves = WaveController::m_Instance.Get();
    if (waves == nullptr) {
        return;
    }
    const int id = waves->GetCurrentBattleId();
    const int count = static_cast<int>(waves->m_Battles.size());
    // The first battle past the list still plays at difficulty 1, like the last authored one.
    const int overflow = std::max(0, id - count);
    // With 10 battles and a coefficient of 0.5, id 10 gives 1.0 and id 12 gives 1 + 0.5 * 2 = 2.0.
    m_Difficulte = 1.0f + waves->m_BattleDifficultIncreaseCoe * static_cast<float>(overflow);
    const float rewardFactor = 1.0f + waves->m_BattleRewardIncreaseCoe * static_cast<float>(overflow);
    // Computed from the authored m_Reward, which stays unchanged, so running Init again does not
    // compound the increase.
    m_CurrentReward = SaturatingTrunc(rewardFactor * static_cast<float>(m_Reward));
    for (Wave& wave : m_Waves) {
        wave.Init(m_Difficulte);
    }
    CollectSpawnable(waves->m_Enemies, id, count, m_SpawnableEnemies);
    CollectSpawnable(waves->m_EnemyGroups, id, count, m_SpawnableGroups);
}

void Battle::SpawnEnemy(const tw::GameObject& spawnPoint) {
    float health = 1.0f;
    float damage = 1.0f;
    tw::GameObject* copy = SpawnKind(m_SpawnableEnemies, spawnPoint, m_Difficulte, health, damage);
    if (copy == nullptr) {
        return;
    }
    // A copy without an EnemyBase on its root stays in the scene unscaled.
    if (EnemyBase* enemy = copy->GetComponent<EnemyBase>()) {
        Scale(*enemy, health, damage);
    }
}

void Battle::SpawnGroup(const tw::GameObject& spawnPoint) {
    float health = 1.0f;
    float damage = 1.0f;
    tw::GameObject* copy = SpawnKind(m_SpawnableGroups, spawnPoint, m_Difficulte, health, damage);
    if (copy == nullptr) {
        return;
    }
    // Only the direct children are scaled, in child order; the root and deeper descendants are not.
    for (tw::Transform* child : copy->GetTransform().Children()) {
        if (EnemyBase* enemy = child->GetGameObject().GetComponent<EnemyBase>()) {
            Scale(*enemy, health, damage);
        }
    }
}

// Null once m_WaveID has run past the last wave, so callers must test the result. The pointer
// leads into m_Waves and holds only while that vector is not resized.
Wave* Battle::m_CurrentWave() {
    if (m_WaveID < 0 || m_WaveID >= static_cast<int>(m_Waves.size())) {
        return nullptr;
    }
    return &m_Waves[static_cast<std::size_t>(m_WaveID)];
}

void Battle::Reflect(tw::RecordBuilder<Battle>& r) {
    r.Field("m_Waves", &Battle::m_Waves);
    r.Field("m_Reward", &Battle::m_Reward);
    r.Field("m_WaveID", &Battle::m_WaveID);
    r.Field("m_Difficulte", &Battle::m_Difficulte);
    r.Field("m_CurrentReward", &Battle::m_CurrentReward);
}
