#pragma once

#include "platform/core/Reflection.h"

#include <glm/vec2.hpp>

namespace tw {
class Random;
}

// One wave of a battle: single enemies and groups, each side spawned at its own random intervals.
struct Wave {
    // Real seconds from the end of the previous wave's spawning (the first wave: from the battle's start).
    float m_StartTime = 0.0f;
    // Single enemies at difficulty 1.
    int m_EnemyCount = 0;
    // Seconds between two single enemies (minimum, maximum), drawn anew after each one.
    glm::vec2 m_EnemySpawnIntervalRange{0.0f};
    int m_GroupCount = 0;
    glm::vec2 m_GroupSpawnIntervalRange{0.0f};
    // Spawn attempts so far in this play of the wave.
    int m_SpawnedEnemyCount = 0;
    int m_SpawnedGroupCount = 0;
    // This play's counts after scaling by the difficulty and capping.
    int m_TotalEnemyCount = 0;
    int m_TotalGroupCount = 0;

    // Capped by the wave controller's maximum counts.
    void Init(float difficulty);
    void Init(float difficulty, int maxEnemyCount, int maxGroupCount);
    float GetEnemySpawnInterval(tw::Random& random) const;
    float GetGroupSpawnInterval(tw::Random& random) const;
    bool CanSpawnEnemies() const { return m_SpawnedEnemyCount < m_TotalEnemyCount; }
    bool CanSpawnGroups() const { return m_SpawnedGroupCount < m_TotalGroupCount; }
    bool IsWaveFinished() const {
        return m_SpawnedEnemyCount >= m_TotalEnemyCount && m_SpawnedGroupCount >= m_TotalGroupCount;
    }

    // Interval ranges with the minimum above the maximum and negative delays are scene data errors.
    static void Validate(const Wave& wave);
    static void Reflect(tw::RecordBuilder<Wave>& r);
};
