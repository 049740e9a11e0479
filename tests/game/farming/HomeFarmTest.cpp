/*
 * Checks the farm as it stands in the game's own home scene: the crop templates, the layout of the
 * plots, the counter shown while mowing and the material a harvest throws out. Each test starts
 * from a save that owns two plots, already run for a second, and reaches the plots through the
 * GameManager singleton. The later tests act by cutting crops with Harvest and then watch what
 * follows in the scene, so they depend on the crops being harvestable first.
 */
#include "FarmFixture.h"
#include "game/farming/FarmLvlUpgrade.h"
#include "game/farming/FarmUnlock_UI.h"
#include "game/farming/MaterialPickupObject.h"
#include "game/presentation/FloatingText.h"
#include "platform/animation/Animator.h"
#include "platform/core/Scene.h"
#include "platform/graphics/GraphicsComponents.h"
#include "platform/physics/BoxCollider.h"
#include "support/ShippedGame.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

// The game's own content, booted with a save that owns two plots.
class HomeFarm : public tw::test::ShippedGameTest {
protected:
    void SetUp() override {
        Boot(tw::test::ShippedSystems::Animation, farm_test::Record(0, 2));
        // A second is enough for the crops of the owned plots to become harvestable, which the
        // tests rely on without waiting any longer themselves.
        t.StepSeconds(1.0);
        ASSERT_TRUE(GameManager::instance);
    }
    FarmAreaController& Plot(std::size_t i) { return *GameManager::instance->m_FarmAreaController.at(i); }
    // Looks in the controller's first layer only. A missing controller or one without layers
    // counts as lacking the states, and a negative index from FindState means that the name is
    // absent.
    bool HasStates(const tw::Animator& animator, const std::vector<std::string>& states) {
        const tw::AnimatorController* controller = library.Find(animator.m_Controller);
        if (controller == nullptr || controller->Layers().empty()) {
            return false;
        }
        for (const std::string& state : states) {
            if (controller->Layers()[0].FindState(state) < 0) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(HomeFarm, EveryTierHasItsOwnPlantThatGrowsIsHarvestedAndTakesHits) {
    const FarmAreaController& plot = Plot(0);
    ASSERT_GE(plot.m_PFFarms.size(), 3u);
    // Collects the template roots by address. Two tiers that share one plant would collapse into
    // one entry, and the size check after the loop would then fail.
    std::set<const tw::GameObject*> roots;
    for (const tw::Template<FarmController>& crop : plot.m_PFFarms) {
        const tw::GameObject* root = crop.Root();
        const FarmController* farm = crop.Get();
        ASSERT_NE(root, nullptr);
        ASSERT_NE(farm, nullptr);
        roots.insert(root);
        EXPECT_EQ(root->Tag(), "FarmTrigger");
        const tw::BoxCollider* trigger = root->GetComponent<tw::BoxCollider>();
        ASSERT_NE(trigger, nullptr);
        EXPECT_TRUE(trigger->m_IsTrigger);
        const tw::Animator* model = farm->m_HarvestableObject.Get();
        ASSERT_NE(model, nullptr);
        EXPECT_TRUE(HasStates(*model, {"Grow", "Harvest", "CropHit"}));
        EXPECT_TRUE(farm->m_MeshParent);
        EXPECT_TRUE(farm->m_PickupObject);
        EXPECT_GT(farm->m_HarvestingTime, 0.0f);
    }
    EXPECT_EQ(roots.size(), plot.m_PFFarms.size()) << "each tier a plant of its own";
}

TEST_F(HomeFarm, AnOwnedPlotGrowsATidyGridAndThePlotForSaleShowsItsZoneAndPrice) {
    FarmAreaController& owned = Plot(1);
    // One crop for each spawn point, with none skipped and none doubled.
    ASSERT_EQ(owned.m_SpawnedFarms.size(), owned.m_FarmSpawnPoints.size());
    EXPECT_GE(owned.m_SpawnedFarms.size(), 9u);
    std::set<std::pair<int, int>> cells;
    for (const tw::Ref<FarmController>& crop : owned.m_SpawnedFarms) {
        ASSERT_TRUE(crop);
        EXPECT_TRUE(crop->m_IsHarvestable);
        const glm::vec3 local = crop->GetTransform().Position() - owned.GetTransform().Position();
        // On the soil, and no two crops on one spot.
        EXPECT_LE(std::abs(local.x), 2.3f);
        EXPECT_LE(std::abs(local.z), 2.1f);
        // Positions are rounded to tenths of a unit, so crops that nearly coincide count as one
        // cell: x offsets of 1.16 and 1.24 both become 12. A smaller set than the number of crops
        // therefore means an overlap.
        cells.insert(
            {static_cast<int>(std::lround(local.x * 10)), static_cast<int>(std::lround(local.z * 10))});
    }
    EXPECT_EQ(cells.size(), owned.m_SpawnedFarms.size());
    EXPECT_TRUE(owned.m_GroundParent->ActiveSelf());
    EXPECT_FALSE(owned.m_UnlockArea->ActiveSelf());
    ASSERT_TRUE(owned.m_AnimOutline);
    EXPECT_TRUE(HasStates(*owned.m_AnimOutline, {"Fade_In", "Fade_Out"}));
    ASSERT_TRUE(owned.m_TimerImg);
    EXPECT_FALSE(owned.m_TimerImg->GetGameObject().ActiveSelf());

    // Plots 0 and 1 are owned, so index 2 is the one on offer. Plot 3 comes after it and has to
    // show neither a zone nor a price yet.
    FarmAreaController& forSale = Plot(2);
    EXPECT_TRUE(forSale.m_CanPurchase);
    EXPECT_EQ(forSale.m_UnlockArea->Tag(), "FarmUnlock");
    EXPECT_TRUE(forSale.m_UnlockArea->ActiveInHierarchy());
    ASSERT_TRUE(forSale.m_FarmUnlockUI);
    EXPECT_TRUE(forSale.m_FarmUnlockUI->GetGameObject().ActiveSelf());
    EXPECT_EQ(forSale.m_FarmUnlockUI->m_TextPrice->m_Text, "70");
    EXPECT_FALSE(Plot(3).m_FarmUnlockUI->GetGameObject().ActiveSelf());
    EXPECT_FALSE(Plot(3).m_UnlockArea->ActiveSelf());
}

// While a plot is being mown a count of the crops still standing hangs over it; the last cut takes the
// count away and sets off the plot's burst.
TEST_F(HomeFarm, MowingCountsTheCropsLeftAndTheLastCutBursts) {
    FarmAreaController& plot = Plot(0);
    const std::size_t crops = plot.m_SpawnedFarms.size();
    ASSERT_GE(crops, 2u);
    EXPECT_FALSE(plot.m_CropsLeftCounter) << "nothing to count before the first cut";
    // Counts the burst's emitters by a part of the object's name, so a spawned copy may carry
    // extra text around it. It searches the scene anew at each call, which lets the same lambda
    // see the burst appear and later vanish.
    const auto bursts = [&] {
        int n = 0;
        for (const tw::ParticleEmitter* e : t.GetScene().FindObjectsOfType<tw::ParticleEmitter>(false)) {
            n += e->GetGameObject().Name().find("VFXPlotMown") != std::string::npos ? 1 : 0;
        }
        return n;
    };
    // Stops one short of the last crop, because that cut behaves differently. With 9 crops the
    // texts run from "8 left" down to "1 left".
    for (std::size_t i = 0; i + 1 < crops; ++i) {
        // The argument is large enough for a single call to bring the crop down, so each pass
        // lowers the count by exactly one.
        ASSERT_TRUE(plot.m_SpawnedFarms[i]->Harvest(1000.0f));
        t.Step(1);
        ASSERT_TRUE(plot.m_CropsLeftCounter);
        EXPECT_TRUE(plot.m_CropsLeftCounter->GetGameObject().ActiveSelf());
        EXPECT_EQ(plot.m_CropsLeftCounter->m_TxtCounter->m_Text, std::to_string(crops - 1 - i) + " left");
    }
    EXPECT_EQ(bursts(), 0);
    ASSERT_TRUE(plot.m_SpawnedFarms.back()->Harvest(1000.0f));
    t.Step(1);
    // The counter object is only switched off, not destroyed, so it can still be read here.
    EXPECT_FALSE(plot.m_CropsLeftCounter->GetGameObject().ActiveSelf());
    EXPECT_EQ(bursts(), 1);
    t.StepSeconds(2.5);
    EXPECT_EQ(bursts(), 0) << "the burst is gone after its lifetime";
}

TEST_F(HomeFarm, EveryPlotLiesInsideTheFence) {
    // The fence runs at x -22 and 24, z -70 and 54; a plot is 5.3 by 4.9 with its edge.
    for (std::size_t i = 0; i < GameManager::instance->m_FarmAreaController.size(); ++i) {
        // The position is the plot's middle, so half its size is added on each side: 5.3 / 2 =
        // 2.65 along x and 4.9 / 2 = 2.45 along z. A plot centred at x 21.35 would touch the fence
        // at 24 and fail.
        const glm::vec3 p = Plot(i).GetTransform().Position();
        EXPECT_GT(p.x - 2.65f, -22.0f) << "plot " << i;
        EXPECT_LT(p.x + 2.65f, 24.0f) << "plot " << i;
        EXPECT_GT(p.z - 2.45f, -70.0f) << "plot " << i;
        EXPECT_LT(p.z + 2.45f, 54.0f) << "plot " << i;
    }
}

// What a harvest throws out follows the farm level: more at every level up to the last tier's first, each
// tier's crop beginning above the last one's best, and always what the farm card says a crop gives. A crop
// that threw out its template's amount whatever the level would give the same at levels 0 and 1.
TEST_F(HomeFarm, AHarvestThrowsOutMoreMaterialAtEveryFarmLevel) {
    const FarmLvlUpgrade* card = t.GetScene().FindObjectOfType<FarmLvlUpgrade>(true);
    ASSERT_NE(card, nullptr);
    const int tier = Plot(0).m_FarmVusualChangeLvlRequirement;
    // Covers every tier but the last in full, plus the first level of the last one. With tiers of
    // 5 and three crops that is 5 x 2 + 1 = 11 levels, 0 to 10.
    const int levels = tier * static_cast<int>(Plot(0).m_PFFarms.size() - 1) + 1;
    // Material thrown out and not yet picked up, all told.
    const auto inFlight = [&] {
        int sum = 0;
        for (const MaterialPickupObject* m : t.GetScene().FindObjectsOfType<MaterialPickupObject>()) {
            sum += m->m_AmountToAdd;
        }
        return sum;
    };
    // Material already lying about is counted in, because it may be collected during the test and
    // would otherwise look like a surplus at the end.
    const int start = PlayerData::m_Player->m_ResourcesCount + inFlight();
    int last = 0;
    int total = 0;
    for (int level = 0; level < levels; ++level) {
        PlayerData::m_Player->m_FarmLvl = level;
        // Setting the level alone leaves the standing crops as they are; this call brings them up
        // to the new level. The crop is looked up only after it and the two frames, so no
        // reference from the previous level is reused.
        GameManager::instance->UpdateFarmsOnUpgrade();
        t.Step(2);
        ASSERT_FALSE(Plot(0).m_SpawnedFarms.empty());
        FarmController& crop = *Plot(0).m_SpawnedFarms.front();
        ASSERT_TRUE(crop.m_IsHarvestable) << level;
        // No frame runs between the two counts, so nothing can be picked up in between and the
        // difference is exactly what this one harvest threw out.
        const int before = inFlight();
        ASSERT_TRUE(crop.Harvest(1000.0f));
        const int thrown = inFlight() - before;
        EXPECT_EQ(thrown, card->MaterialAtLevel(level)) << "farm level " << level;
        EXPECT_GT(thrown, last) << "farm level " << level;
        last = thrown;
        total += thrown;
    }
    // And all of it reaches the army.
    t.StepSeconds(4.0);
    // Nothing may be left in the air, or the sum below would fall short by whatever was still on
    // its way.
    EXPECT_EQ(inFlight(), 0);
    EXPECT_EQ(PlayerData::m_Player->m_ResourcesCount, start + total);
}

} // namespace
