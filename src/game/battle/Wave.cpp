/*
 * Turns a wave's authored counts into the numbers for one play and draws its spawn intervals. Init
 * must run before the progress questions in the header mean anything, because they compare the
 * spawned counters with the totals it sets. Validate throws on the first bad delay or interval it
 * meets.
 */
#include "game/battle/Wave.h"

#include "game/battle/WaveController.h"
#include "platform/core/Reflection.h"
#include "platform/random/Random.h"

#include <cmath>
#include <string>

namespace {

// Single precision, truncated toward zero: 5 at 1.2 give 6, 12 at 1.1 give 13, 3 at 1.3 give 3.
int Scaled(int count, float difficulty, int cap) {
    const int total = static_cast<int>(static_cast<float>(count) * difficulty);
    return total > cap ? cap : total;
}

void CheckRange(glm::vec2 range, const char* field) {
    // The finiteness tests are needed because a NaN makes both comparisons false and would pass.
    // Equal bounds are accepted, so 2..2 is a legal range.
    if (!std::isfinite(range.x) || !std::isfinite(range.y) || range.x < 0.0f || range.x > range.y) {
        throw tw::ValueError(std::string(field) + ": the interval " + tw::FloatText(range.x) + ".." +
                             tw::FloatText(range.y) +
                             " needs a minimum of at least 0 and no greater than its maximum");
    }
}

} // namespace

void Wave::Init(float difficulty) {
    // The caps belong to the wave controller; without one the controller's defaults hold.
    const WaveController* waves = WaveController::m_Instance.Get();
    Init(difficulty, waves != nullptr ? waves->m_MaxEnemyCount : 100,
         waves != nullptr ? waves->m_MaxGroupCount : 10);
}

void Wave::Init(float difficulty, int maxEnemyCount, int maxGroupCount) {
    m_SpawnedEnemyCount = 0;
    m_SpawnedGroupCount = 0;
    m_TotalEnemyCount = Scaled(m_EnemyCount, difficulty, maxEnemyCount);
    m_TotalGroupCount = Scaled(m_GroupCount, difficulty, maxGroupCount);
}

float Wave::GetEnemySpawnInterval(tw::Random& random) const {
    return random.Range(m_EnemySpawnIntervalRange.x, m_EnemySpawnIntervalRange.y);
}

float Wave::GetGroupSpawnInterval(tw::Random& random) const {
    return random.Range(m_GroupSpawnIntervalRange.x, m_GroupSpawnIntervalRange.y);
}

void Wave::Validate(const Wave& wave) {
    if (!std::isfinite(wave.m_StartTime) || wave.m_StartTime < 0.0f) {
        throw tw::ValueError("m_StartTime: the delay " + tw::FloatText(wave.m_StartTime) +
                             " must be 0 or more seconds");
    }
    CheckRange(wave.m_EnemySpawnIntervalRange, "m_EnemySpawnIntervalRange");
    CheckRange(wave.m_GroupSpawnIntervalRange, "m_GroupSpawnIntervalRange");
}

void Wave::Reflect(tw::RecordBuilder<Wave>& r) {
    r.Field("m_StartTime", &Wave::m_StartTime);
    r.Field("m_EnemyCount", &Wave::m_EnemyCount);
    r.Field("m_EnemySpawnIntervalRange", &Wave::m_EnemySpawnIntervalRange);
    r.Field("m_GroupCount", &Wave::m_GroupCount);
    r.Field("m_GroupSpawnIntervalRange", &Wave::m_GroupSpawnIntervalRange);
    // Init overwrites these four at the start of a play.
    r.Field("m_SpawnedEnemyCount", &Wave::m_SpawnedEnemyCount);
    r.Field("m_SpawnedGroupCount", &Wave::m_SpawnedGroupCount);
    r.Field("m_TotalEnemyCount", &Wave::m_TotalEnemyCount);
    r.Field("m_TotalGroupCount", &Wave::m_TotalGroupCount);
}
