#include "game/army/ArmyFixture.h"
#include "game/battle/BuildingControllerBase.h"
#include "game/battle/BuildingsManager.h"
#include "game/battle/EnemyBase.h"
#include "game/battle/WaveController.h"
#include "game/battle/WaveFixture.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "support/ShippedGame.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using battle_test::Must;

// The game's own content: the battle field, the home's front fence and gate, the watchtowers and the main
// base, with every prop where the scene puts it.
class EnemyPaths : public tw::test::ShippedGameTest {
protected:
    void SetUp() override {
        Boot(tw::test::ShippedSystems::PhysicsAndAnimation);
        t.Step(2);
        ASSERT_TRUE(WaveController::m_Instance);
        ASSERT_TRUE(BuildingsManager::instance);
    }

    // One walker on its way: the enemy, where it set out, and where it stood at the last look.
    struct Walker {
        tw::Ref<EnemyBase> enemy;
        std::string from;
        glm::vec3 lastPosition{0.0f};
        double stillFor = 0.0;
        double longestHeld = 0.0;
        bool arrived = false;
    };
};

float GroundDistance(glm::vec3 a, glm::vec3 b) {
    return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

// Every kind of enemy the waves send, from every spawn point (single enemies at theirs, groups at
// theirs), walks at each building in turn with no army in the way (the other buildings have fallen, as
// when the enemies turn on the last one): none stands running in place against anything for 2 s, and
// all of them come within their reach of it.
TEST_F(EnemyPaths, EveryKindReachesEveryBuildingFromEverySpawnPoint) {
    WaveController& waves = *WaveController::m_Instance;
    BuildingsManager& registry = *BuildingsManager::instance;
    const std::vector<tw::Ref<BuildingControllerBase>> buildings = registry.m_AllBuildings;
    ASSERT_EQ(buildings.size(), 3u) << "the main base and two watchtowers";

    struct Launch {
        const tw::GameObject* source;
        tw::GameObject* point;
    };
    std::vector<Launch> launches;
    for (const EnemyProps& kind : waves.m_Enemies) {
        for (const auto& point : waves.m_EnemySpawnPoints) {
            launches.push_back({kind.m_PF_Enemy.Root(), point.Get()});
        }
    }
    for (const EnemyProps& group : waves.m_EnemyGroups) {
        for (const auto& point : waves.m_GroupSpawnPoints) {
            launches.push_back({group.m_PF_Enemy.Root(), point.Get()});
        }
    }

    const double look = 0.25;
    for (const auto& target : buildings) {
        BuildingControllerBase& building = Must(target.Get(), "a building");
        for (const auto& other : buildings) {
            other->GetGameObject().SetActive(other.Get() == &building);
        }
        registry.m_AllBuildings = {target};
        building.m_Health = 1.0e9f;

        std::vector<Walker> walkers;
        for (const Launch& launch : launches) {
            ASSERT_NE(launch.source, nullptr);
            ASSERT_NE(launch.point, nullptr);
            tw::GameObject& copy =
                t.GetScene().Instantiate(*launch.source, launch.point->GetTransform().Position(),
                                         launch.point->GetTransform().Rotation());
            std::vector<EnemyBase*> enemies;
            if (EnemyBase* single = copy.GetComponent<EnemyBase>()) {
                enemies.push_back(single);
            } else {
                for (tw::Transform* child : copy.GetTransform().Children()) {
                    if (EnemyBase* member = child->GetGameObject().GetComponent<EnemyBase>()) {
                        enemies.push_back(member);
                    }
                }
            }
            ASSERT_FALSE(enemies.empty()) << launch.source->Name();
            for (EnemyBase* enemy : enemies) {
                walkers.push_back(Walker{enemy, launch.source->Name() + " from " + launch.point->Name(),
                                         enemy->GetTransform().Position()});
            }
        }

        const glm::vec3 goal = building.GetTransform().Position();
        const std::string name = building.GetGameObject().Name();
        for (double elapsed = 0.0; elapsed < 60.0; elapsed += look) {
            t.StepSeconds(look);
            bool all = true;
            for (Walker& w : walkers) {
                const EnemyBase& enemy = Must(w.enemy.Get(), w.from.c_str());
                const glm::vec3 p = enemy.GetTransform().Position();
                w.arrived = GroundDistance(p, goal) <= enemy.m_AttackRange + 0.05f;
                const bool moved = glm::distance(p, w.lastPosition) > 0.25f * enemy.m_MovementSpeed * look;
                w.stillFor = w.arrived || moved ? 0.0 : w.stillFor + look;
                w.longestHeld = std::max(w.longestHeld, w.stillFor);
                w.lastPosition = p;
                all = all && w.arrived;
            }
            if (all) {
                break;
            }
        }
        for (const Walker& w : walkers) {
            EXPECT_TRUE(w.arrived) << w.from << " never reached " << name << "; it stands at "
                                   << w.lastPosition.x << ", " << w.lastPosition.z;
            EXPECT_LT(w.longestHeld, 2.0) << w.from << " was held on its way to " << name << " at "
                                          << w.lastPosition.x << ", " << w.lastPosition.z;
            t.GetScene().Destroy(w.enemy->GetGameObject());
        }
        t.Step();
    }
}

} // namespace
