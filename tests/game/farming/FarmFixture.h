#pragma once

#include "game/GameTypes.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerData.h"
#include "game/farming/FarmAreaController.h"
#include "game/farming/FarmController.h"
#include "game/farming/FarmUnlock_UI.h"
#include "game/presentation/FloatingFillableImageWorld.h"
#include "platform/PlatformTypes.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/AnimatorControllerLibrary.h"
#include "platform/core/Reflection.h"
#include "support/TestEngine.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace farm_test {

inline void RegisterTypes() {
    tw::RegisterPlatformTypes(tw::TypeRegistry::Global());
    RegisterGameTypes(tw::TypeRegistry::Global());
}

// The crop model's states, without clips: the tests read which state is playing.
inline const char* const CROP_CONTROLLER = R"({
  "layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Grow"}, {"name": "Harvest"}, {"name": "CropHit"}]}]})";

struct FarmSetup {
    int plots = 3;
    int spawnPoints = 2;
    int basePrice = 100;
    float regrowTime = 10.0f;
    float timerMultiplier = 1.0f;
    float amountMultiplier = 1.0f;
    int tier = 5;
    float harvestingTime = 1.0f;
    std::string record; // the stored save record; empty: a new game with no coins
    bool hud = false;   // a HUD with the world layers, the plots' price label and regrow bar
};

// The HUD's part the plots use: the world layers, and the label and bar templates.
inline const char* const LABEL_TEMPLATE =
    R"({"components": [{"type": "FarmUnlock_UI", "m_TextPrice": "Text"}],
  "children": [{"name": "Text", "components": [{"type": "UIText"}]}]})";
// A coin gains text that stays long enough for a test to read every one a purchase made.
inline const char* const GAIN_TEMPLATE =
    R"({"components": [{"type": "FloatingGainsText", "m_LifeTime": 30, "m_TxtAmount": "Text"}],
  "children": [{"name": "Text", "components": [{"type": "UIText"}]}]})";
inline const char* const BAR_TEMPLATE =
    R"({"components": [{"type": "FloatingFillableImageWorld", "m_Filler": "Fill",
  "m_Offset": [0, 1, 0]}], "children": [{"name": "Fill", "components": [{"type": "UIImage", "m_Shape": "Fill"}]}]})";

// One crop template per tier, told apart by name.
inline std::string CropTemplate(float harvestingTime) {
    return R"({"components": [{"type": "FarmController", "m_HarvestableObject": "Model", "m_MeshParent": "Model",
        "m_HarvestingTime": )" +
           std::to_string(harvestingTime) + R"(}],
      "children": [{"name": "Model", "components": [{"type": "Animator", "m_Controller": "TestCrop"}]}]})";
}

inline std::string PlotTemplate(const FarmSetup& s) {
    std::string points;
    std::string children;
    for (int i = 0; i < s.spawnPoints; ++i) {
        const std::string name = "Points/P" + std::to_string(i);
        points += (i > 0 ? ", \"" : "\"") + name + "\"";
        children += (i > 0 ? ", " : "") + std::string(R"({"name": "P)") + std::to_string(i) +
                    R"(", "position": [)" + std::to_string(i) + ", 0, 0]}";
    }
    return R"({"components": [{"type": "FarmAreaController", "m_UnlockPrice": )" +
           std::to_string(s.basePrice) +
           R"(, "m_UnlockPriceMultiplier": 1, "m_GroundParent": "Ground", "m_UnlockArea": "Zone",
        "m_PFFarms": ["Crop0", "Crop1", "Crop2"], "m_FarmSpawnPoints": [)" +
           points + R"(], "m_HarvestableObjectRegrowTime": )" + std::to_string(s.regrowTime) +
           R"(, "m_ResourceTimerMultiplier": )" + std::to_string(s.timerMultiplier) +
           R"(, "m_ResourceAmountMultiplier": )" + std::to_string(s.amountMultiplier) +
           R"(, "m_FarmVusualChangeLvlRequirement": )" + std::to_string(s.tier) +
           (s.hud ? R"(, "m_PF_FarmUnlockInfo": "Label")" : "") + R"(, "m_UnlockInfoOffset": [0, 2, 0]}],
      "children": [{"name": "Ground", "active": false}, {"name": "Zone"}, {"name": "Points", "children": [)" +
           children + "]}]}";
}

// The army has no characters: it is here because it loads the save record.
inline std::string FarmScene(const FarmSetup& s) {
    const std::string hud = s.hud ? R"(
      {"name": "WorldCanvas", "components": [{"type": "Canvas", "m_Mode": "World"}]},
      {"name": "BarCanvas", "components": [{"type": "Canvas", "m_Mode": "World"}]},
      {"name": "Hud", "components": [{"type": "GameUIController", "m_PFFarmTimerBar": "Bar",
        "m_PFGoldGainConversionTxt": "Gain", "m_IndicatorParent": "/WorldCanvas",
        "m_WorldCanvas": "/WorldCanvas", "m_IndicatorWorldParent": "/BarCanvas"}]},)"
                                  : "";
    return R"({"objects": [)" + hud + R"(
      {"name": "FirstPlot", "position": [0, 0, 0]},
      {"name": "Army", "components": [{"type": "PlayerController"}]},
      {"name": "Manager", "components": [{"type": "GameManager", "m_PFFarmArea": "Plot",
        "m_FirstFarmAreaSpawnPoint": "/FirstPlot", "m_AmountOfFarms": )" +
           std::to_string(s.plots) +
           R"(, "m_FarmsPerRow": 4, "m_FarmDistanceX": 6, "m_FarmDistanceZ": 6}]}]})";
}

// The save record's text with the given members set, the rest 0.
inline std::string Record(int coins, int farmSize, int farmLvl = 0) {
    return R"({"m_SnakeCount":5,"m_CoinCount":)" + std::to_string(coins) + R"(,"m_FarmSize":)" +
           std::to_string(farmSize) + R"(,"m_FarmLvl":)" + std::to_string(farmLvl) + "}";
}

class FarmFixture {
public:
    FarmFixture() { RegisterTypes(); }
    FarmFixture(const FarmFixture&) = delete;
    FarmFixture& operator=(const FarmFixture&) = delete;

    // Boots the scene and runs frames until the owned plots' crops have had their first frame.
    void Launch(const FarmSetup& setup = {}) {
        library.AddControllerText("TestCrop", CROP_CONTROLLER, "TestCrop.json");
        for (int i = 0; i < 3; ++i) {
            t.Content().AddTemplateText("Crop" + std::to_string(i), CropTemplate(setup.harvestingTime),
                                        "Crop" + std::to_string(i) + ".json");
        }
        t.Content().AddTemplateText("Plot", PlotTemplate(setup), "Plot.json");
        t.Content().AddTemplateText("Label", LABEL_TEMPLATE, "Label.json");
        t.Content().AddTemplateText("Bar", BAR_TEMPLATE, "Bar.json");
        t.Content().AddTemplateText("Gain", GAIN_TEMPLATE, "Gain.json");
        t.Content().AddSceneText(FarmScene(setup), "Farm.json");
        if (!setup.record.empty()) {
            t.Settings().SetString(PlayerData::PLAYER_PREFS_SAVE_KEY, setup.record);
        }
        tw::Engine& engine = t.Create();
        engine.AddSystem(animation);
        t.Start();
        SettleCrops();
        if (!GameManager::instance) {
            throw std::runtime_error("the fixture scene has no game manager");
        }
    }
    // A new launch on the same stored settings, as when the player reopens the app.
    void Relaunch() {
        t.GetEngine().Boot(0);
        SettleCrops();
    }
    // Past the pause between ground and crops (0.2 s) and the crops' first frame.
    void SettleCrops() { t.StepSeconds(0.5); }

    GameManager& Game() { return *GameManager::instance; }
    FarmAreaController& Plot(std::size_t i) {
        FarmAreaController* plot = Game().m_FarmAreaController.at(i).Get();
        if (plot == nullptr) {
            throw std::runtime_error("plot " + std::to_string(i) + " is gone");
        }
        return *plot;
    }
    FarmController& Crop(std::size_t plot, std::size_t i) {
        FarmController* crop = Plot(plot).m_SpawnedFarms.at(i).Get();
        if (crop == nullptr) {
            throw std::runtime_error("crop " + std::to_string(i) + " of plot " + std::to_string(plot) +
                                     " is gone");
        }
        return *crop;
    }
    // Harvests every crop of a plot with one long cut each.
    void HarvestAll(std::size_t plot) {
        for (std::size_t i = 0; i < Plot(plot).m_SpawnedFarms.size(); ++i) {
            Crop(plot, i).Harvest(1000.0f);
        }
    }
    Player& Record() { return *PlayerData::m_Player; }
    // The plot's regrow bar: shown, and how full.
    bool BarShown(std::size_t plot) {
        const FloatingFillableImageWorld* bar = Plot(plot).m_TimerImg.Get();
        return bar != nullptr && bar->GetGameObject().ActiveSelf();
    }
    float BarFill(std::size_t plot) { return Plot(plot).m_TimerImg->m_Filler->m_FillAmount; }
    int StoredInt(std::string_view key, int fallback = -999) { return t.Settings().GetInt(key, fallback); }

    tw::AnimatorControllerLibrary library;
    tw::AnimationSystem animation{library};
    tw::test::TestEngine t;
};

} // namespace farm_test
