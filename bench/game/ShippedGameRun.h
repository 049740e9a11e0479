#pragma once

#include "app/session/GameSession.h"
#include "game/army/PlayerController.h"
#include "game/battle/WaveController.h"
#include "platform/graphics/RenderPass.h"
#include "platform/render/DrawBatches.h"
#include "platform/ui/UiLayout.h"
#include "support/ScratchDir.h"

#include <algorithm>
#include <glm/common.hpp>
#include <glm/vec2.hpp>
#include <memory>
#include <stdexcept>
#include <string>

namespace tw::bench {

// One game of the shipped content on a scratch data directory, on the home scene as every game after the
// first sees it (the tutorial would hide the buildings), with an army of a chosen size: a stored record
// asks for the characters and the army-size level that makes room for them, and no more (five a level
// above the first five). Booted and one frame run; each frame then draws into a frame without GL as the
// window draws (the render pass, batching and the UI layout), unless told not to.
class ShippedGameRun {
public:
    struct Setup {
        const char* scratch = "tarnwick-bench"; // the scratch folder's prefix
        int characters = 5;
        std::string record; // more members of the stored record, each after a comma
        int battleId = -1;  // the stored battle number; below 0, a new game's
        bool drawn = true;
    };

    explicit ShippedGameRun(const Setup& setup) : m_Scratch(setup.scratch) {
        SessionOptions options;
        options.contentDir = TW_CONTENT_DIR;
        options.dataDir = m_Scratch.Path();
        options.seed = 1;
        options.clockStart = UtcTime::FromCivil(2026, 1, 1, 9, 0, 0);
        m_Session = std::make_unique<GameSession>(options);
        const int sizeLevel = std::max(0, (setup.characters - 5 + 4) / 5);
        m_Session->Settings().SetString("Tarnwick", "{\"m_SnakeCount\":" + std::to_string(setup.characters) +
                                                        ",\"m_SnakeSizeLvl\":" + std::to_string(sizeLevel) +
                                                        setup.record + "}");
        m_Session->Settings().SetInt("TutorialID", 6);
        if (setup.battleId >= 0) {
            m_Session->Settings().SetInt(WaveController::BATTLE_ID_SAVE_KEY, setup.battleId);
        }
        if (setup.drawn) {
            m_Session->OnBoot([this](Engine& engine) { engine.SetDrawHook([this] { Draw(); }); });
        }
        m_Session->Boot();
        m_Session->Frame(FRAME);
        const PlayerController* army = PlayerController::instance.Get();
        if (army == nullptr || army->SnakeSize() != setup.characters) {
            throw std::runtime_error("the army did not spawn " + std::to_string(setup.characters) +
                                     " characters");
        }
    }
    ~ShippedGameRun() { m_Session.reset(); }
    ShippedGameRun(const ShippedGameRun&) = delete;
    ShippedGameRun& operator=(const ShippedGameRun&) = delete;

    static constexpr float FRAME = 1.0f / 60.0f;

protected:
    ScratchDir m_Scratch;
    std::unique_ptr<GameSession> m_Session;
    RenderFrame m_RenderFrame;
    BatchBuilder m_Batches;
    UiDrawData m_Ui;
    UiLayout m_Layout;

private:
    void Draw() {
        Engine& engine = m_Session->GetEngine();
        const Scene& scene = engine.GetScene();
        // Culled for the shape of the screen, as the window does.
        const glm::vec2 screen = glm::max(engine.ScreenSize(), glm::vec2(1.0f));
        BuildRenderFrame(scene, m_RenderFrame, screen.x / screen.y);
        m_Batches.Build(m_RenderFrame);
        m_Ui.Clear();
        m_Layout.Build(scene, m_RenderFrame.camera, engine.ScreenSize(), m_Ui);
    }
};

} // namespace tw::bench
