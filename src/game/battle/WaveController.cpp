/*
 * Plays one battle from its announcement to the stored win. StartBattle launches IE_UpdateBattle,
 * which takes the battle for the current number, spawns its waves one after another, waits until
 * no enemy is left alive, stores the result and then tells the game manager. Start has to read the
 * stored number before that, since the battle picked, the announcement and the number stored after
 * the win all follow from it. The enemies keep the alive count through AddBattleEnemy and
 * RemoveBattleEnemy, and a missing RemoveBattleEnemy would hold back the win for good.
 */
#include "game/battle/WaveController.h"

#include "game/core/GameManager.h"
#include "game/core/PlayerData.h"
#include "game/presentation/GameUIController.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/text/NumberText.h"

#include <algorithm>
#include <cstddef>
#include <string>

void WaveController::Awake() {
    m_Instance = this;
}

void WaveController::Start() {
    m_CurrentBattleId =
        PlayerData::StoredInt(BATTLE_ID_SAVE_KEY, 0, 0, PlayerData::BATTLE_ID_CAP, "battle number");
    if (GameUIController* ui = GameUIController::instance.Get()) {
        ui->UpdateBattleText();
    }
    // A spawn point's first child marks it in the scene data; the player never sees it.
    for (const auto* list : {&m_EnemySpawnPoints, &m_GroupSpawnPoints}) {
        for (const tw::Ref<tw::GameObject>& point : *list) {
            // Empty entries and points without a child are passed over.
            if (const tw::GameObject* p = point.Get(); p != nullptr && p->GetTransform().ChildCount() > 0) {
                p->GetTransform().GetChild(0)->GetGameObject().SetActive(false);
            }
        }
    }
}

void WaveController::StartBattle() {
    if (GameUIController* ui = GameUIController::instance.Get()) {
        // The number is kept from 0 but shown from 1, so number 0 is announced as Battle 1.
        ui->DisplayAnnouncement(
            "Battle " + tw::FormatInt(static_cast<long long>(m_CurrentBattleId) + 1) + " Started!", 2.0f);
    }
    StartCoroutine<&WaveController::IE_UpdateBattle>();
}

// With 3 battles, numbers 0 to 2 pick their own entry and number 7 picks index 2. A negative
// number is taken as 0 before the cast, which would otherwise make it a huge index. The pointer
// leads into m_Battles, so the list must not change while the routine holds it.
Battle* WaveController::GetCurrentBattle() {
    if (m_Battles.empty()) {
        return nullptr;
    }
    const std::size_t last = m_Battles.size() - 1;
    const std::size_t id = m_CurrentBattleId < 0 ? 0 : static_cast<std::size_t>(m_CurrentBattleId);
    return &m_Battles[id < last ? id : last];
}

// Meaningful once the win has advanced the number: with 3 battles, number 1 gives index 0 and
// number 5 gives index 2. In the second case GetCurrentBattle returns the same object.
Battle* WaveController::GetLastBattle() {
    if (m_CurrentBattleId - 1 < 0 || m_Battles.empty()) {
        return nullptr;
    }
    const std::size_t last = m_Battles.size() - 1;
    const auto id = static_cast<std::size_t>(m_CurrentBattleId - 1);
    return &m_Battles[id < last ? id : last];
}

void WaveController::AddBattleEnemy() {
    // The alive count goes up and down while the total only grows, so their difference is the
    // number killed.
    ++m_BattleEnemyCount;
    ++m_TotalSpawnedEnemiesCount;
}

void WaveController::RemoveBattleEnemy() {
    --m_BattleEnemyCount;
}

float WaveController::GetKilledEnemiesCount() const {
    return static_cast<float>(m_TotalSpawnedEnemiesCount - m_BattleEnemyCount);
}

float WaveController::GetTotalEnemies() const {
    return static_cast<float>(m_TotalSpawnedEnemiesCount);
}

// With 8 started and 2 alive the ratio is 6 / 8 = 0.75. It can also fall during a battle: 4 killed
// of 4 is 1, and the next enemy to start makes it 0.8.
float WaveController::GetCurrentEnemyRatio() const {
    if (m_TotalSpawnedEnemiesCount == 0) {
        return 0.0f;
    }
    return GetKilledEnemiesCount() / GetTotalEnemies();
}

const tw::GameObject* WaveController::PickSpawnPoint(const std::vector<tw::Ref<tw::GameObject>>& points,
                                                     bool& warned, const char* what) {
    if (points.empty()) {
        // The attempt still counts, so the wave ends and the battle can be won; one line says why nothing
        // came.
        if (!warned) {
            tw::LogWarning(std::string("No spawn point for ") + what + " in battle " +
                           tw::FormatInt(static_cast<long long>(m_CurrentBattleId) + 1) + ": none spawn.");
            warned = true;
        }
        return nullptr;
    }
    const int pick = GetEngine().GetRandom().Range(0, static_cast<int>(points.size()));
    // An empty entry in the list also gives null, without a warning, and the caller then skips the
    // spawn.
    return points[static_cast<std::size_t>(pick)].Get();
}

tw::Routine WaveController::IE_UpdateBattle() {
    Battle* battle = GetCurrentBattle();
    if (battle == nullptr) {
        tw::LogWarning("Current Battle is not initialized!");
        co_return;
    }
    battle->Init();
    tw::Random& random = GetEngine().GetRandom();
    const float step = tw::Time::FIXED_DELTA_TIME;
    // Local to the routine, so each battle can warn again, once per list.
    bool warnedEnemies = false;
    bool warnedGroups = false;
    while (!battle->IsBattleFinished()) {
        Wave* wave = battle->m_CurrentWave();
        if (wave == nullptr) {
            tw::LogWarning("Current Wave is not initialized!");
            co_return;
        }
        co_await tw::WaitForSecondsRealtime(wave->m_StartTime);
        float enemyCountdown = wave->GetEnemySpawnInterval(random);
        float groupCountdown = wave->GetGroupSpawnInterval(random);
        while (!wave->IsWaveFinished()) {
            // Both countdowns run on the same step, and each side spawns at most once per step. An
            // interval of 3.5 steps is used up after four passes, and the fifth one spawns. A side
            // that has spawned all its share stays idle here until the other is done.
            if (enemyCountdown > 0.0f) {
                enemyCountdown -= step;
            } else if (wave->CanSpawnEnemies()) {
                if (const tw::GameObject* point =
                        PickSpawnPoint(m_EnemySpawnPoints, warnedEnemies, "enemies")) {
                    battle->SpawnEnemy(*point);
                }
                enemyCountdown = wave->GetEnemySpawnInterval(random);
                ++wave->m_SpawnedEnemyCount;
            }
            if (groupCountdown > 0.0f) {
                groupCountdown -= step;
            } else if (wave->CanSpawnGroups()) {
                if (const tw::GameObject* point =
                        PickSpawnPoint(m_GroupSpawnPoints, warnedGroups, "groups")) {
                    battle->SpawnGroup(*point);
                }
                groupCountdown = wave->GetGroupSpawnInterval(random);
                ++wave->m_SpawnedGroupCount;
            }
            // This wait also follows the last spawn of a wave. Enemies count themselves only at
            // their first frame, so the alive count below must not be read in the same moment as
            // that spawn.
            co_await tw::WaitForSecondsRealtime(step);
        }
        battle->FinishWave();
    }
    // Waves may end while their enemies still fight; the win waits for the last of them.
    while (m_BattleEnemyCount > 0) {
        co_await tw::WaitForSecondsRealtime(0.1);
    }
    // From here on GetCurrentBattle means the next battle, so the reward below is read through the
    // pointer taken at the start. At the cap the number stays as it is.
    m_CurrentBattleId = std::min(m_CurrentBattleId + 1, PlayerData::BATTLE_ID_CAP);
    // Stored before the game manager hears of the win, together with the save record and the reward the
    // won screen is going to pay: a game that ends before the screen pays it at the next start, so the
    // battle is never counted won without its coins.
    PlayerData::Store({tw::StoreChange{std::string(BATTLE_ID_SAVE_KEY), m_CurrentBattleId},
                       tw::StoreChange{std::string(PlayerData::REWARD_DUE_SAVE_KEY),
                                       std::max(0, battle->m_CurrentReward)}});
    if (GameManager* game = GameManager::instance.Get()) {
        // EndBattle gets as far as stopping this controller's coroutines before it returns, and
        // this routine is one of them, so the call has to stay last.
        game->EndBattle(true);
    }
}

void WaveController::Reflect(tw::TypeBuilder<WaveController>& t) {
    t.Field("m_Enemies", &WaveController::m_Enemies);
    t.Field("m_EnemyGroups", &WaveController::m_EnemyGroups);
    t.Field("m_EnemySpawnPoints", &WaveController::m_EnemySpawnPoints);
    t.Field("m_GroupSpawnPoints", &WaveController::m_GroupSpawnPoints);
    t.Field("m_BattleRewardIncreaseCoe", &WaveController::m_BattleRewardIncreaseCoe).Range(0, 1000);
    t.Field("m_MaxEnemyCount", &WaveController::m_MaxEnemyCount).Range(0, 100000);
    t.Field("m_MaxGroupCount", &WaveController::m_MaxGroupCount).Range(0, 100000);
    t.Field("m_EnemyHealthIncreaseCoe", &WaveController::m_EnemyHealthIncreaseCoe).Range(0, 1000);
    t.Field("m_EnemyDamageIncreaseCoe", &WaveController::m_EnemyDamageIncreaseCoe).Range(0, 1000);
    t.Field("m_BattleDifficultIncreaseCoe", &WaveController::m_BattleDifficultIncreaseCoe).Range(0, 1000);
    t.Field("m_Battles", &WaveController::m_Battles);
    // Start replaces this value with the stored number, so one set earlier through the field has
    // no effect.
    t.Field("m_CurrentBattleId", &WaveController::m_CurrentBattleId);
    t.Field("m_BattleEnemyCount", &WaveController::m_BattleEnemyCount);
    t.Field("m_TotalSpawnedEnemiesCount", &WaveController::m_TotalSpawnedEnemiesCount);
}
