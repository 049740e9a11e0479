#pragma once

#include "game/battle/CannonController.h"
#include "game/core/GameEvent.h"
#include "game/core/GameState.h"
#include "game/farming/FarmAreaController.h"
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Routine.h"

#include <vector>

// The scene's game controller: the phase, the farm plot layout and ownership, the battle cycle, going
// home, and writing the save record when the app is paused, resumed or quits.
class GameManager : public tw::Component {
public:
    inline static tw::Ref<GameManager> instance;

    GameState m_CurrentGameState = GameState::Gathering;
    int m_AmountOfFarms = 70;
    tw::Template<FarmAreaController> m_PFFarmArea;
    // Plot 0 stands here; its x starts every row.
    tw::Ref<tw::GameObject> m_FirstFarmAreaSpawnPoint;
    int m_FarmsPerRow = 4;
    float m_FarmDistanceX = 0.0f; // along +x within a row
    float m_FarmDistanceZ = 0.0f; // along +z from row to row
    float m_DelayTillGameOverScreen = 2.0f;
    // Hidden when a battle begins, until the scene is loaded again.
    std::vector<tw::Ref<tw::GameObject>> m_ObjectsToDisableWhileInBattle;
    // Switched on when a battle begins, in this order.
    std::vector<tw::Ref<CannonController>> m_CannonControllers;
    // The laid-out plots; the index is the plot number.
    std::vector<tw::Ref<FarmAreaController>> m_FarmAreaController;
    // Raised when a battle is lost; enemies subscribe while they live.
    GameEvent m_GameLostEvent;

    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    void SpawnFarms();
    // Opens the plots the save record owns and offers the next one for sale.
    void CheckFarmAreaUnlocks();
    // Rebuilds the crops of every owned plot after a farm level purchase.
    void UpdateFarmsOnUpgrade();
    // Only from Gathering.
    void BeginBattle();
    // The first call of a battle decides won or lost; later ones are ignored.
    void EndBattle(bool gameWon);
    tw::Routine IE_EndBattle(bool gameWon);
    // Saves, then loads the first scene afresh: the only way from BattleEnd back to Gathering.
    void GoToCastle();
    void DisableObjectsInBattle(bool _Disable);

    static void Reflect(tw::TypeBuilder<GameManager>& t);
};
