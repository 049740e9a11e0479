#pragma once

#include "game/battle/Battle.h"
#include "game/battle/EnemyProps.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Routine.h"

#include <vector>

// Plays the battles: picks the one that matches the player's progress, spawns its waves of enemies and
// groups over time, counts the enemies alive, and reports the win. The only keeper of the battle number.
class WaveController : public tw::Component {
public:
    inline static tw::Ref<WaveController> m_Instance;

    std::vector<EnemyProps> m_Enemies;
    // Templates whose direct children are enemies.
    std::vector<EnemyProps> m_EnemyGroups;
    std::vector<tw::Ref<tw::GameObject>> m_EnemySpawnPoints;
    std::vector<tw::Ref<tw::GameObject>> m_GroupSpawnPoints;
    // Growth per battle past the end of the authored list.
    float m_BattleRewardIncreaseCoe = 0.1f;
    int m_MaxEnemyCount = 100; // per wave
    int m_MaxGroupCount = 10;  // per wave
    // Growth per battle past the first battle an enemy kind may appear in.
    float m_EnemyHealthIncreaseCoe = 0.1f;
    float m_EnemyDamageIncreaseCoe = 0.1f;
    float m_BattleDifficultIncreaseCoe = 0.1f;
    std::vector<Battle> m_Battles;

    static constexpr const char* BATTLE_ID_SAVE_KEY = "BattleID";

    void Awake() override;
    void Start() override;

    // Only the game manager's BeginBattle starts a battle.
    void StartBattle();
    // From the last authored battle on, the last one is played again, scaled.
    Battle* GetCurrentBattle();
    // The battle just won, or none.
    Battle* GetLastBattle();
    // Every enemy counts itself at its first frame and uncounts itself at its death.
    void AddBattleEnemy();
    void RemoveBattleEnemy();
    float GetKilledEnemiesCount() const;
    float GetTotalEnemies() const;
    // Killed over started; 0 while none has started.
    float GetCurrentEnemyRatio() const;
    bool IsEnemyAlive() const { return m_BattleEnemyCount > 0; }
    // The number of battles won, which is the (0-based) number of the battle to play next.
    int GetCurrentBattleId() const { return m_CurrentBattleId; }

    // The battle routine; waits are in real seconds.
    tw::Routine IE_UpdateBattle();

    static void Reflect(tw::TypeBuilder<WaveController>& t);

private:
    // Picks a spawn point of the list; none when the list is empty (warned about once per battle).
    const tw::GameObject* PickSpawnPoint(const std::vector<tw::Ref<tw::GameObject>>& points, bool& warned,
                                         const char* what);

    int m_CurrentBattleId = 0;
    int m_BattleEnemyCount = 0;
    int m_TotalSpawnedEnemiesCount = 0;
};
