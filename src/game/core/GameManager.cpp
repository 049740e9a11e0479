#include "game/core/GameManager.h"

#include "game/analytics/AnalitycsController.h"
#include "game/army/CharController.h"
#include "game/army/PlayerController.h"
#include "game/battle/BuildingsManager.h"
#include "game/battle/WaveController.h"
#include "game/core/PlayerData.h"
#include "game/presentation/CameraController.h"
#include "game/presentation/GameUIController.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/log/Log.h"
#include "platform/text/NumberText.h"
#include "platform/text/Rounding.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace {

// The battle number the analytics events name: the wave controller's, 0 without one.
int CurrentBattleNumber() {
    const WaveController* waves = WaveController::m_Instance.Get();
    return waves != nullptr ? waves->GetCurrentBattleId() : 0;
}

void SendProgression(AnalitycsController::E_ProgressionStatus status, int battle) {
    if (AnalitycsController* analytics = AnalitycsController::m_Instance.Get()) {
        analytics->CallProgressionEvent(status, "Level " + tw::FormatInt(battle));
    }
}

// The main base's m_DefeatCameraPosition, through its reflected fields until the main base is here to be
// read directly. None without a main base.
tw::Ref<tw::GameObject> DefeatCameraPosition(const tw::Scene& scene) {
    for (const auto& object : scene.Objects()) {
        for (const auto& component : object->Components()) {
            const tw::TypeInfo* type = component->GetTypeInfo();
            if (type == nullptr || type->name != "MainBaseController") {
                continue;
            }
            const tw::FieldInfo* field = type->FindField("m_DefeatCameraPosition");
            if (field == nullptr || field->type != &tw::ValueTypeOf<tw::Ref<tw::GameObject>>()) {
                return nullptr;
            }
            return *static_cast<const tw::Ref<tw::GameObject>*>(
                field->Get(static_cast<const void*>(component.get())));
        }
    }
    return nullptr;
}

} // namespace

void GameManager::Awake() {
    instance = this;
    m_GameLostEvent = GameEvent();
    // The save record is the army's to load, at its own creation: a new record takes its starting values from
    // the army controller.
}

void GameManager::Start() {
    SpawnFarms();
    // No more plots owned than are laid out: a stored size beyond them would leave none for sale and open
    // nothing it counts.
    if (PlayerData::m_Player) {
        const int plots = static_cast<int>(m_FarmAreaController.size());
        std::int32_t& owned = PlayerData::m_Player->m_FarmSize;
        if (owned > plots) {
            tw::LogWarning("the stored m_FarmSize " + tw::FormatInt(owned) + " is outside 0.." +
                           tw::FormatInt(plots) + "; it starts as " + tw::FormatInt(plots));
            owned = plots;
        }
    }
    CheckFarmAreaUnlocks();
}

void GameManager::OnApplicationPause(bool /*paused*/) {
    // Going to the background and coming back both save: the app may never get another chance.
    PlayerData::Save();
}

void GameManager::OnApplicationQuit() {
    PlayerData::Save();
}

void GameManager::SpawnFarms() {
    if (!m_PFFarmArea || !m_FirstFarmAreaSpawnPoint) {
        return;
    }
    const glm::vec3 first = m_FirstFarmAreaSpawnPoint->GetTransform().Position();
    const glm::quat noRotation(1.0f, 0.0f, 0.0f, 0.0f);
    int price = 0;
    float multiplier = 1.0f;
    int row = 0;
    glm::vec3 last = first;
    for (int j = 0; j < m_AmountOfFarms; ++j) {
        ++row;
        FarmAreaController* plot = nullptr;
        if (j == 0) {
            plot = GetScene().Instantiate(m_PFFarmArea, first, noRotation);
            if (plot == nullptr) {
                return;
            }
            // Plot 0's own values drive the whole progression.
            price = plot->m_UnlockPrice;
            multiplier = plot->m_UnlockPriceMultiplier;
        } else {
            glm::vec3 position = last;
            if (row > m_FarmsPerRow) {
                position.x = first.x;
                position.z = last.z + m_FarmDistanceZ;
                row = 1;
            } else {
                position.x = last.x + m_FarmDistanceX;
            }
            plot = GetScene().Instantiate(m_PFFarmArea, position, noRotation);
            if (plot == nullptr) {
                return;
            }
            // Single precision, halves to even: 22.5 tens are 220, 49.5 tens are 500. A progression that
            // outgrows the int range stays at the largest price instead of wrapping round.
            const long long tens = tw::RoundHalfEven(multiplier * static_cast<float>(price) / 10.0f);
            price = static_cast<int>(
                std::clamp(tens * 10, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX)));
        }
        plot->m_IdExtensionsForSave = j;
        // Named by number, so a plot can be found by its path.
        plot->GetGameObject().SetName("FarmArea" + tw::FormatInt(j));
        plot->InitUnlockPrice(price);
        m_FarmAreaController.emplace_back(plot);
        last = plot->GetTransform().Position();
    }
}

void GameManager::CheckFarmAreaUnlocks() {
    if (!PlayerData::m_Player) {
        return;
    }
    const int owned = PlayerData::m_Player->m_FarmSize;
    for (std::size_t i = 0; i < m_FarmAreaController.size(); ++i) {
        FarmAreaController* plot = m_FarmAreaController[i].Get();
        if (plot == nullptr) {
            continue;
        }
        if (static_cast<long long>(i) >= owned) {
            plot->EnablePurchasingArea(true);
            return;
        }
        if (!plot->m_IsUnlocked) {
            plot->m_IsUnlocked = true;
            plot->Init();
        }
    }
}

void GameManager::UpdateFarmsOnUpgrade() {
    for (const tw::Ref<FarmAreaController>& ref : m_FarmAreaController) {
        if (FarmAreaController* plot = ref.Get(); plot != nullptr && plot->m_IsUnlocked) {
            plot->DeleteSpawnedFarms();
            plot->SpawnCrops();
        }
    }
}

void GameManager::BeginBattle() {
    if (m_CurrentGameState != GameState::Gathering) {
        return;
    }
    m_CurrentGameState = GameState::Battle;
    if (GameUIController* ui = GameUIController::instance.Get()) {
        ui->UpdateBattleText();
        ui->StartProgressBarCounter();
    }
    if (WaveController* waves = WaveController::m_Instance.Get()) {
        waves->StartBattle();
    }
    for (const tw::Ref<CannonController>& cannon : m_CannonControllers) {
        if (cannon) {
            cannon->EnableCannon(true);
        }
    }
    if (BuildingsManager* buildings = BuildingsManager::instance.Get()) {
        buildings->EnableHealthBars();
    }
    if (PlayerController* army = PlayerController::instance.Get()) {
        army->UpdateIndicator();
        // The bags come off for the fight but stay counted; the reload after the battle shows them again.
        army->DisableBagOnSnake(army->m_ResourceBagCount, false);
        army->ShowHandheldWeapons();
    }
    DisableObjectsInBattle(true);
    SendProgression(AnalitycsController::E_ProgressionStatus::Start, CurrentBattleNumber());
}

void GameManager::EndBattle(bool gameWon) {
    if (m_CurrentGameState == GameState::BattleEnd) {
        return;
    }
    StartCoroutine<&GameManager::IE_EndBattle>(gameWon);
}

tw::Routine GameManager::IE_EndBattle(bool gameWon) {
    // Runs at once inside EndBattle, so a second EndBattle in the same frame already finds BattleEnd.
    m_CurrentGameState = GameState::BattleEnd;
    // Ends enemy spawning; a lost battle's routine ends only here.
    if (WaveController* waves = WaveController::m_Instance.Get()) {
        waves->StopAllCoroutines();
    }
    if (GameUIController* ui = GameUIController::instance.Get()) {
        if (tw::GameObject* joystick = ui->m_Joystick.Get()) {
            joystick->SetActive(false);
        }
    }
    if (PlayerController* army = PlayerController::instance.Get()) {
        army->UpdateIndicator();
    }
    co_await tw::WaitForSeconds(m_DelayTillGameOverScreen);
    if (gameWon) {
        // The wave controller has already advanced the battle number: one less names the battle just won.
        SendProgression(AnalitycsController::E_ProgressionStatus::Complete, CurrentBattleNumber() - 1);
        // Looked up again after the wait: the army or the HUD may have gone meanwhile.
        if (PlayerController* army = PlayerController::instance.Get()) {
            army->StartDancing();
            CameraController* camera = CameraController::instance.Get();
            if (const CharController* leader = army->GetFirstCharacter();
                camera != nullptr && leader != nullptr) {
                camera->m_GameOverTarget = leader->m_CameraWinPos;
            }
        }
        if (GameUIController* ui = GameUIController::instance.Get()) {
            ui->ShowGameWon(); // pays the battle's reward
        }
    } else {
        m_GameLostEvent.Invoke();
        SendProgression(AnalitycsController::E_ProgressionStatus::Fail, CurrentBattleNumber());
        if (CameraController* camera = CameraController::instance.Get()) {
            if (const tw::Ref<tw::GameObject> defeat = DefeatCameraPosition(GetScene())) {
                camera->m_GameOverTarget = defeat;
            }
        }
        if (GameUIController* ui = GameUIController::instance.Get()) {
            ui->ShowGameOver();
        }
    }
}

void GameManager::GoToCastle() {
    PlayerData::Save();
    GetEngine().LoadScene(0);
}

void GameManager::DisableObjectsInBattle(bool _Disable) {
    for (const tw::Ref<tw::GameObject>& object : m_ObjectsToDisableWhileInBattle) {
        if (object) {
            object->SetActive(!_Disable);
        }
    }
}

void GameManager::Reflect(tw::TypeBuilder<GameManager>& t) {
    t.Field("m_CurrentGameState", &GameManager::m_CurrentGameState);
    // Every plot is laid out at each scene load: tens of thousands would stall it for minutes.
    t.Field("m_AmountOfFarms", &GameManager::m_AmountOfFarms).Range(0, 500);
    t.Field("m_PFFarmArea", &GameManager::m_PFFarmArea);
    t.Field("m_FirstFarmAreaSpawnPoint", &GameManager::m_FirstFarmAreaSpawnPoint);
    t.Field("m_FarmsPerRow", &GameManager::m_FarmsPerRow).Range(1, 100000);
    t.Field("m_FarmDistanceX", &GameManager::m_FarmDistanceX);
    t.Field("m_FarmDistanceZ", &GameManager::m_FarmDistanceZ);
    t.Field("m_DelayTillGameOverScreen", &GameManager::m_DelayTillGameOverScreen).Range(0, 3600);
    t.Field("m_ObjectsToDisableWhileInBattle", &GameManager::m_ObjectsToDisableWhileInBattle);
    t.Field("m_CannonControllers", &GameManager::m_CannonControllers);
    t.Field("m_FarmAreaController", &GameManager::m_FarmAreaController);
    t.Method("BeginBattle", &GameManager::BeginBattle);
    t.Method("GoToCastle", &GameManager::GoToCastle);
}
