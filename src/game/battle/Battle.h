#pragma once

#include "game/battle/EnemyProps.h"
#include "game/battle/Wave.h"
#include "platform/core/Reflection.h"

#include <vector>

namespace tw {
class GameObject;
}

// One authored battle: its waves, played one after the other, and its reward. The wave controller plays
// it with a difficulty factor that grows for battles past the end of the authored list.
struct Battle {
    std::vector<Wave> m_Waves;
    // Coins for winning at difficulty 1.
    int m_Reward = 0;
    // The kinds allowed in this play, rebuilt at every start; they point into the wave controller's lists.
    std::vector<const EnemyProps*> m_SpawnableEnemies;
    std::vector<const EnemyProps*> m_SpawnableGroups;
    int m_WaveID = 0;
    float m_Difficulte = 1.0f;
    // What this play pays; the won screen reads it.
    int m_CurrentReward = 0;

    // Prepares a play of the battle numbered by the wave controller's current battle id.
    void Init();
    void SpawnEnemy(const tw::GameObject& spawnPoint);
    void SpawnGroup(const tw::GameObject& spawnPoint);
    void FinishWave() { ++m_WaveID; }
    bool IsBattleFinished() const { return m_WaveID >= static_cast<int>(m_Waves.size()); }
    // The wave being played; none once the battle is through its waves.
    Wave* m_CurrentWave();

    static void Reflect(tw::RecordBuilder<Battle>& r);
};
