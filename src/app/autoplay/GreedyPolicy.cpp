#include "app/autoplay/GatheringPolicy.h"

namespace tw::autoplay {
namespace {

// Buys the cheapest thing it can afford the moment it can, the plot for sale included; fights when the
// army is full, the bags are handed in, nothing is affordable and a few minutes have passed since the last
// battle.
class GreedyPolicy final : public GatheringPolicy {
protected:
    Purchase ChoosePurchase(const View& view) const override {
        return CheapestBuyable(view, [](const Offer&) { return true; });
    }

    bool ReadyForBattle(const View& view) const override {
        if (view.armySize < view.armyMax || view.material > 0 || view.time - m_LastBattleEnd < 120.0) {
            return false;
        }
        // After a loss, try again with a stronger army, or after a good while of gathering.
        return !m_LostLast || m_ArmyPurchasesSinceLoss > 0 || view.time - m_LastBattleEnd > 300.0;
    }
};

} // namespace

std::unique_ptr<AutoplayPolicy> MakeGreedyPolicy() {
    return std::make_unique<GreedyPolicy>();
}

} // namespace tw::autoplay
