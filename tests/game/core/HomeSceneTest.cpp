/*
 * Boots the shipped game's home scene and checks its layout as a new player meets it: the plots
 * and their prices, the buildings on the near side of the gate, the ground layer and the camera's
 * view. Each test reads the live scene through GameManager::instance or by object path, after the
 * shared set-up has booted it and run two frames. Nothing is bought or played, so the values are
 * those of a fresh record.
 */
#include "game/core/GameManager.h"
#include "game/core/PlayerData.h"
#include "platform/graphics/GraphicsComponents.h"
#include "support/ShippedGame.h"

#include <cmath>
#include <cstdlib>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

namespace {

// Boots afresh for every test, so they can run in any order.
class HomeScene : public tw::test::ShippedGameTest {
protected:
    // The frames let the scene's start-up code run before anything is read. A failed assertion
    // here makes GoogleTest skip the test body, so the tests may dereference the instance
    // unchecked.
    void SetUp() override {
        Boot(tw::test::ShippedSystems::None);
        t.Step(2);
        ASSERT_TRUE(GameManager::instance);
    }
    // True if at least one mesh renderer is found in the object's hierarchy; it does not tell
    // whether that mesh is enabled or in view.
    bool Draws(const tw::GameObject& object) {
        std::vector<tw::MeshRenderer*> meshes;
        object.GetComponentsInChildren(meshes);
        return !meshes.empty();
    }
};

TEST_F(HomeScene, NewGameLaysOutSeventyPlotsWithPlotZeroForSale) {
    const GameManager& game = *GameManager::instance;
    ASSERT_EQ(game.m_FarmAreaController.size(), 70u);
    EXPECT_TRUE(game.m_FarmAreaController[0]->m_CanPurchase);
    EXPECT_FALSE(game.m_FarmAreaController[1]->m_CanPurchase);
    EXPECT_EQ(game.m_FarmAreaController[0]->m_CurrentUnlockPrice, 50);
    EXPECT_EQ(game.m_FarmAreaController[1]->m_CurrentUnlockPrice, 60);
    // Rows of four.
    EXPECT_FLOAT_EQ(game.m_FarmAreaController[4]->GetTransform().Position().x,
                    game.m_FarmAreaController[0]->GetTransform().Position().x);
    // Plot 3 ends the first row and plot 4 opens the second, so x starts over while z moves on.
    EXPECT_GT(game.m_FarmAreaController[4]->GetTransform().Position().z,
              game.m_FarmAreaController[3]->GetTransform().Position().z);
    ASSERT_TRUE(PlayerData::m_Player);
    EXPECT_EQ(PlayerData::m_Player->m_SnakeCount, 5);
}

TEST_F(HomeScene, PricesStayWithinAWholeRunOfPlots) {
    // The last plot must still be a price the wallet can hold.
    const GameManager& game = *GameManager::instance;
    // Carries the preceding price through the loop and ends as the last plot's. The bound sits
    // just under the largest 32-bit int, 2,147,483,647; a price that wrapped round would fail the
    // checks for order or sign.
    int previous = 0;
    for (const auto& plot : game.m_FarmAreaController) {
        EXPECT_GE(plot->m_CurrentUnlockPrice, previous);
        EXPECT_GT(plot->m_CurrentUnlockPrice, 0);
        previous = plot->m_CurrentUnlockPrice;
    }
    EXPECT_LT(previous, 2'000'000'000);
}

TEST_F(HomeScene, HomeTerritoryLiesBeforeTheGateAndTheBattleFieldBeyondIt) {
    const float gateZ = Find("/Gate").GetTransform().Position().z;
    for (const char* path : {"/MainBase", "/CoinExchange", "/Barracks"}) {
        EXPECT_LT(Find(path).GetTransform().Position().z, gateZ) << path;
        EXPECT_TRUE(Draws(Find(path))) << path;
    }
    EXPECT_TRUE(Draws(Find("/Gate")));
    for (const auto& plot : GameManager::instance->m_FarmAreaController) {
        // The plot's far edge too.
        EXPECT_LT(plot->GetTransform().Position().z + 3.0f, gateZ) << plot->m_IdExtensionsForSave;
    }
    EXPECT_GT(Find("/World/BattleField").GetTransform().Position().z, gateZ);
    EXPECT_EQ(Find("/MainBase").Tag(), "MainBase");
    EXPECT_EQ(Find("/Gate").Tag(), "Gate");
}

TEST_F(HomeScene, GroundIsOnTheGroundLayer) {
    tw::GameObject& ground = Find("/World/Ground");
    EXPECT_EQ(t.GetEngine().Layers().LayerToName(ground.Layer()), "Ground");
    EXPECT_TRUE(Draws(ground));
}

TEST_F(HomeScene, MainCameraLooksDownAtTheFirstPlots) {
    tw::Camera* camera = tw::Camera::Main(t.GetScene());
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->GetGameObject().CompareTag("MainCamera"));
    const glm::vec3 forward = camera->GetTransform().Forward();
    // A unit forward vector has y = -sin(pitch) when looking down, so asin(-y) gives the angle
    // below the horizon.
    const float pitch = glm::degrees(std::asin(-forward.y));
    EXPECT_NEAR(pitch, 50.0f, 5.0f);
    // The first row of plots, both outer edges, is on a portrait (9:16) screen.
    const float halfHeight = std::tan(glm::radians(camera->m_FieldOfView * 0.5f));
    // Half extents of the view at depth 1. A 60 degree field of view would give 0.577 high and
    // 0.325 wide.
    const float halfWidth = halfHeight * 9.0f / 16.0f;
    for (std::size_t i : {0u, 3u}) {
        const glm::vec3 centre = GameManager::instance->m_FarmAreaController[i]->GetTransform().Position();
        for (float edge : {-2.5f, 2.5f}) {
            const glm::vec3 d = centre + glm::vec3(edge, 0.0f, 0.0f) - camera->GetTransform().Position();
            const float depth = glm::dot(d, forward);
            // Must come before the divisions: behind the camera the depth is negative, the ratio
            // too, and the checks below would pass for a point nobody can see.
            ASSERT_GT(depth, 0.0f);
            EXPECT_LT(std::abs(glm::dot(d, camera->GetTransform().Right())) / depth, halfWidth)
                << "plot " << i;
            EXPECT_LT(std::abs(glm::dot(d, camera->GetTransform().Up())) / depth, halfHeight) << "plot " << i;
        }
    }
    EXPECT_NE(t.GetScene().FindObjectOfType<tw::DirectionalLight>(), nullptr);
}

} // namespace
