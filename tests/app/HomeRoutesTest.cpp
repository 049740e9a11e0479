// The shipped home as a player walks it: straight walks between the places a player goes, and the labels
// over the world at a crowded moment.
#include "app/session/GameSession.h"
#include "game/army/CharController.h"
#include "game/army/PlayerController.h"
#include "game/core/GameManager.h"
#include "game/farming/FarmAreaController.h"
#include "game/farming/GainsText.h"
#include "game/farming/MainBaseController.h"
#include "game/farming/WoodPickupObject.h"
#include "game/presentation/FloatingIndicator.h"
#include "game/presentation/FloatingUIBase.h"
#include "game/presentation/GameUIController.h"
#include "game/presentation/HideOverLeader.h"
#include "game/presentation/RiseAndFade.h"
#include "game/presentation/WorldLabelLayout.h"
#include "game/tutorial/IdleHint.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/graphics/GraphicsComponents.h"
#include "platform/render/UiDrawData.h"
#include "platform/storage/SettingsStore.h"
#include "support/TestEngine.h"

#include <cmath>
#include <cstdlib>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tw::test {
namespace {

constexpr float FRAME = 1.0f / 50.0f;

// The home after the tutorial, on a fresh data directory, with the save given.
class ShippedHome {
public:
    explicit ShippedHome(const std::string& save, bool playerHints = false) {
        RegisterAllTypes();
        SessionOptions options;
        options.contentDir = std::filesystem::path(std::getenv("TW_SOURCE_DIR")) / "content";
        options.dataDir = m_Dir.Path() / "data";
        options.seed = 3;
        options.clockStart = UtcTime::FromCivil(2026, 3, 1, 9, 0, 0);
        options.playerHints = playerHints;
        m_Session = std::make_unique<GameSession>(options);
        m_Session->Settings().SetInt("TutorialID", 6);
        m_Session->Settings().SetString("Tarnwick", save);
        m_Session->Boot();
        Run(10);
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            m_Session->Frame(FRAME);
        }
    }
    Scene& GetScene() { return m_Session->GetEngine().GetScene(); }
    GameSession& Session() { return *m_Session; }
    CharController& Leader() { return *PlayerController::instance->GetFirstCharacter(); }
    glm::vec3 At(const char* path) {
        GameObject* object = GetScene().Find(path);
        EXPECT_NE(object, nullptr) << path;
        return object != nullptr ? object->GetTransform().Position() : glm::vec3(0.0f);
    }
    // Pushes the stick fully towards the point, relative to the camera's yaw.
    void Steer(glm::vec3 to) {
        const glm::vec3 from = Leader().GetTransform().Position();
        glm::vec2 d(to.x - from.x, to.z - from.z);
        const float length = glm::length(d);
        d = length > 1e-4f ? d / length : glm::vec2(0.0f);
        const Camera* camera = Camera::Main(GetScene());
        const glm::vec3 forward = camera->GetTransform().Rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
        const float yaw = std::atan2(forward.x, forward.z);
        // The stick's up walks along the camera's yaw.
        const float c = std::cos(yaw);
        const float s = std::sin(yaw);
        m_Session->Input().joystick = glm::vec2(c * d.x - s * d.y, s * d.x + c * d.y);
    }

private:
    TempDir m_Dir;
    std::unique_ptr<GameSession> m_Session;
};

float Ground(glm::vec3 a, glm::vec3 b) {
    return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
}

// Every place a player walks to at home: where the army starts, each plot a player buys in the first
// games and the far corners of the farm, the main base's produce, the exchange, each upgrade zone and
// the gate.
std::vector<std::pair<std::string, glm::vec3>> Places(ShippedHome& home) {
    std::vector<std::pair<std::string, glm::vec3>> places;
    places.emplace_back("spawn", home.At("/ArmySpawnPoint"));
    const std::vector<Ref<FarmAreaController>>& plots = GameManager::instance->m_FarmAreaController;
    // The farm between them is open ground: the first row, the next row's far end and the last plot.
    for (std::size_t i :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, plots.size() - 1}) {
        if (i < plots.size()) {
            places.emplace_back("plot " + std::to_string(i), plots[i]->GetTransform().Position());
        }
    }
    const MainBaseController& base = *MainBaseController::instance;
    places.emplace_back("produce", base.GetTransform().Position() + base.m_WoodPickupSpawnPointOffset);
    places.emplace_back("exchange", home.At("/CoinExchange/Zone"));
    places.emplace_back("base upgrades", home.At("/MainBaseUpgrades/Zone"));
    places.emplace_back("barracks", home.At("/BarracksUpgrades/Zone"));
    places.emplace_back("farm upgrades", home.At("/FarmUpgrades/Zone"));
    places.emplace_back("gate", home.At("/Gate/Zone"));
    return places;
}

// A one-character army walks straight between every two places, the stick held towards the goal, one way
// for half the pairs and the other way for the rest. Nothing solid may stand on those lines: the leader
// never stands still for more than 0.3 s on the way.
TEST(ShippedHome, StraightWalksBetweenThePlacesAPlayerGoesNeverStopOnAProp) {
    ShippedHome home(R"({"m_SnakeCount":1,"m_CoinCount":0})");
    const std::vector<std::pair<std::string, glm::vec3>> places = Places(home);
    ASSERT_GE(places.size(), 12u);
    std::ostringstream stalls;
    int walks = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
        for (std::size_t j = i + 1; j < places.size(); ++j) {
            const bool back = (i + j) % 2 == 1;
            const auto& [fromName, from] = places[back ? j : i];
            const auto& [toName, to] = places[back ? i : j];
            CharController& leader = home.Leader();
            leader.GetTransform().SetPosition(glm::vec3(from.x, 0.0f, from.z));
            home.Session().Input().joystick = glm::vec2(0.0f);
            home.Run(1);
            const float budget = Ground(from, to) / 4.0f + 2.0f; // seconds; the leader runs at 6 a second
            float still = 0.0f;
            float longest = 0.0f;
            glm::vec3 last = leader.GetTransform().Position();
            float t = 0.0f;
            for (; t < budget && Ground(leader.GetTransform().Position(), to) > 0.75f; t += FRAME) {
                home.Steer(to);
                home.Run(1);
                const glm::vec3 now = leader.GetTransform().Position();
                still = Ground(now, last) < 0.02f ? still + FRAME : 0.0f;
                longest = std::max(longest, still);
                last = now;
            }
            ++walks;
            const glm::vec3 end = leader.GetTransform().Position();
            if (longest > 0.3f || Ground(end, to) > 0.75f) {
                stalls << fromName << " -> " << toName << ": stood still " << longest << " s, ended at ("
                       << end.x << ", " << end.z << ")\n";
            }
        }
    }
    home.Session().Input().joystick = glm::vec2(0.0f);
    EXPECT_GE(walks, 66);
    EXPECT_EQ(stalls.str(), "");
}

// After 15 s standing idle with coins to spend, the marker stands over the nearest thing to buy: at the
// spawn, with a plot's price in hand, the plot for sale. It goes once the army moves, and a session
// without player hints (scenarios, autoplay) never shows it.
TEST(ShippedHome, StandingIdleWithCoinsShowsTheNearestThingToBuy) {
    for (const bool hints : {true, false}) {
        ShippedHome home(R"({"m_SnakeCount":5,"m_CoinCount":60})", hints);
        const IdleHint* hint = home.GetScene().FindObjectOfType<IdleHint>();
        ASSERT_NE(hint, nullptr);
        const GameObject& marker = *hint->m_Marker;
        home.Run(static_cast<int>(14.0f / FRAME));
        EXPECT_FALSE(marker.ActiveSelf()) << "not before 15 s";
        home.Run(static_cast<int>(1.5f / FRAME));
        EXPECT_EQ(marker.ActiveSelf(), hints);
        if (hints) {
            const FarmAreaController& forSale = *GameManager::instance->m_FarmAreaController[0];
            ASSERT_TRUE(forSale.m_CanPurchase);
            const glm::vec3 zone = forSale.m_UnlockArea->GetTransform().Position();
            EXPECT_LT(Ground(marker.GetTransform().Position(), zone), 0.01f);
            home.Session().Input().joystick = glm::vec2(0.0f, 1.0f);
            home.Run(2);
            EXPECT_FALSE(marker.ActiveSelf()) << "moving takes the hint away";
            home.Session().Input().joystick = glm::vec2(0.0f);
        }
    }
}

// The stall's awning and the gate's beam are not drawn while the leader walks under them, and are drawn
// again once it has passed.
TEST(ShippedHome, WhatWouldHideTheLeaderIsNotDrawnWhileItIsUnder) {
    ShippedHome home(R"({"m_SnakeCount":1,"m_CoinCount":0})");
    struct Cover {
        const char* part;
        glm::vec3 under;
    };
    for (const Cover& c : {Cover{"/CoinExchange/Awning/Stripe0", {15.0f, 0.0f, -28.0f}},
                           Cover{"/Gate/Beam", {9.5f, 0.0f, 54.0f}}}) {
        const MeshRenderer* renderer = home.GetScene().Find(c.part)->GetComponent<MeshRenderer>();
        ASSERT_NE(renderer, nullptr) << c.part;
        home.Leader().GetTransform().SetPosition(c.under);
        home.Run(2);
        EXPECT_FALSE(renderer->IsEnabled()) << c.part;
        home.Leader().GetTransform().SetPosition(c.under - glm::vec3(0.0f, 0.0f, 8.0f));
        home.Run(2);
        EXPECT_TRUE(renderer->IsEnabled()) << c.part;
    }
}

// What a label covers on the screen, measured from its rectangle as drawn (design pixels, y down).
std::vector<std::pair<std::string, UiRect>> DrawnLabels(Scene& scene, glm::vec2 design) {
    std::vector<std::pair<std::string, UiRect>> out;
    GameUIController& ui = *GameUIController::instance;
    const UiRect screen{{0.0f, 0.0f}, design};
    for (Transform* child : ui.m_IndicatorParent->GetGameObject().GetTransform().Children()) {
        GameObject& object = child->GetGameObject();
        const RectTransform* rt = object.GetComponent<RectTransform>();
        if (!object.ActiveInHierarchy() || rt == nullptr ||
            object.GetComponent<FloatingIndicator>() != nullptr) {
            continue;
        }
        UiRect rect = rt->Place(screen);
        for (Transform* part : child->Children()) {
            if (part->GetGameObject().GetComponent<RiseAndFade>() != nullptr) {
                rect = part->GetGameObject().GetComponent<RectTransform>()->Place(rect);
            }
        }
        if (rect.max.x > 0.0f && rect.min.x < design.x && rect.max.y > 0.0f && rect.min.y < design.y) {
            out.emplace_back(object.Name(), rect);
        }
    }
    const CameraView view = Camera::Main(scene)->View();
    const float focal = design.y / (2.0f * std::tan(glm::radians(view.fovYDegrees) * 0.5f));
    for (Canvas* layer : {ui.m_IndicatorWorldParent.Get(), ui.m_WorldCanvas.Get()}) {
        for (Transform* child : layer->GetGameObject().GetTransform().Children()) {
            const RectTransform* rt = child->GetGameObject().GetComponent<RectTransform>();
            const auto p = view.WorldToScreen(child->Position(), design);
            if (!child->GetGameObject().ActiveInHierarchy() || rt == nullptr || !p) {
                continue;
            }
            const float k = layer->m_WorldScale * focal / p->z;
            const glm::vec2 half = rt->m_SizeDelta * 0.5f * k;
            out.emplace_back(child->GetGameObject().Name(),
                             UiRect{glm::vec2(p->x, p->y) - half, glm::vec2(p->x, p->y) + half});
        }
    }
    return out;
}

std::string Overlaps(const std::vector<std::pair<std::string, UiRect>>& labels) {
    std::ostringstream out;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        for (std::size_t j = i + 1; j < labels.size(); ++j) {
            const UiRect& a = labels[i].second;
            const UiRect& b = labels[j].second;
            if (a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y) {
                out << labels[i].first << " over " << labels[j].first << "\n";
            }
        }
    }
    return out.str();
}

struct CrowdedCase {
    const char* name;
    glm::vec2 pixels;
    bool layout;
};

class CrowdedMoment : public ::testing::TestWithParam<CrowdedCase> {};

// A full army walks onto the main base's produce: the produce counter under the army counter, the
// material it brings rising, coins and material picked up in quick succession, and the army-full notice.
TEST_P(CrowdedMoment, NoTwoLabelsOverTheWorldOverlap) {
    ShippedHome home(R"({"m_SnakeCount":15,"m_SnakeSizeLvl":2,"m_CoinCount":0})");
    home.Session().GetEngine().SetScreenSize(GetParam().pixels);
    GameObject* layoutObject = GameUIController::instance->GetGameObject().GetComponent<WorldLabelLayout>()
                                   ? &GameUIController::instance->GetGameObject()
                                   : nullptr;
    ASSERT_NE(layoutObject, nullptr) << "the HUD lays out the world's labels";
    layoutObject->GetComponent<WorldLabelLayout>()->SetEnabled(GetParam().layout);
    ASSERT_EQ(PlayerController::instance->SnakeSize(), PlayerController::instance->m_MaxSnakeSize);
    const WoodPickupObject* produce = MainBaseController::instance->m_CurrentWoodPickup.Get();
    ASSERT_NE(produce, nullptr);
    const glm::vec3 at = produce->GetTransform().Position();
    // Up to the produce, stopping just short of it, so its counter stands right under the army's.
    for (int i = 0; i < 300 && Ground(home.Leader().GetTransform().Position(), at) > 1.6f; ++i) {
        home.Steer(at);
        home.Run(1);
    }
    home.Session().Input().joystick = glm::vec2(0.0f);
    const glm::vec3 leader = home.Leader().GetTransform().Position();
    for (int i = 0; i < 3; ++i) {
        ShowGainsText(&GameUIController::m_PFResourcesGainTxt, leader, 10 + i);
        ShowGainsText(&GameUIController::m_PFGoldGainTxt, leader + glm::vec3(0.6f, 0.0f, 0.3f), 5);
        ShowGainsText(&GameUIController::m_PFCharacterGainFull, leader + glm::vec3(-0.3f, 0.0f, 0.4f),
                      std::nullopt);
        home.Run(4);
    }
    const std::vector<std::pair<std::string, UiRect>> labels =
        DrawnLabels(home.GetScene(), GetParam().pixels / UiScaleForHeight(GetParam().pixels.y));
    ASSERT_GE(labels.size(), 5u) << "the army counter, the produce counter and the gains";
    if (GetParam().layout) {
        EXPECT_EQ(Overlaps(labels), "");
    } else {
        EXPECT_NE(Overlaps(labels), "") << "the moment is crowded enough to need the layout";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CrowdedMoment,
                         ::testing::Values(CrowdedCase{"Portrait", {540.0f, 960.0f}, true},
                                           CrowdedCase{"Landscape", {960.0f, 540.0f}, true},
                                           CrowdedCase{"PortraitWithoutLayout", {540.0f, 960.0f}, false}),
                         [](const ::testing::TestParamInfo<CrowdedCase>& c) { return c.param.name; });

} // namespace
} // namespace tw::test
