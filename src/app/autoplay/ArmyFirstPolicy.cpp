#include "app/autoplay/GatheringPolicy.h"

#include <limits>

namespace tw::autoplay {
namespace {

bool AtBarracks(const Offer& offer) {
    return offer.station == Station::Barracks;
}

// Favours the barracks: refills and army upgrades first, saving for them; anything else only when it costs
// at most half the next army upgrade or leaves enough for it (saving for a quarter starved the farm that
// pays for the army). Fights as soon as the army is full.
class ArmyFirstPolicy final : public GatheringPolicy {
protected:
    Purchase ChoosePurchase(const View& view) const override {
        const Offer* cheapestArmy = nullptr;
        int nextArmyPrice = std::numeric_limits<int>::max();
        for (const Offer& offer : view.offers) {
            if (!AtBarracks(offer) || (offer.name == "refill" && view.armySize >= view.armyMax)) {
                continue;
            }
            // At one price a merge beats more of the same: fewer, stronger characters.
            const bool better = cheapestArmy == nullptr || offer.price < cheapestArmy->price ||
                                (offer.price == cheapestArmy->price && offer.name == "merge");
            if (Buyable(offer, view) && better) {
                cheapestArmy = &offer;
            }
            nextArmyPrice = std::min(nextArmyPrice, offer.price);
        }
        if (cheapestArmy != nullptr) {
            return Purchase{false, cheapestArmy};
        }
        // Read the barracks' prices before spending on anything else.
        if (view.StationPlace(Station::Barracks).shown && !view.PricesKnown(Station::Barracks)) {
            return {};
        }
        auto worthIt = [&](int price) {
            if (view.ownedPlots.empty()) {
                return true; // without a plot there is nothing to earn the army with
            }
            return nextArmyPrice == std::numeric_limits<int>::max() || price * 2 <= nextArmyPrice ||
                   view.coins - price >= nextArmyPrice;
        };
        if (PlotBuyable(view) && worthIt(view.plotPrice)) {
            return Purchase{true, nullptr};
        }
        const Offer* best = nullptr;
        for (const Offer& offer : view.offers) {
            if (!AtBarracks(offer) && Buyable(offer, view) && worthIt(offer.price) &&
                (best == nullptr || offer.price < best->price)) {
                best = &offer;
            }
        }
        return Purchase{false, best};
    }

    bool ReadyForBattle(const View& view) const override {
        if (view.armySize < view.armyMax || view.time - m_LastBattleEnd < 60.0) {
            return false;
        }
        return !m_LostLast || m_ArmyPurchasesSinceLoss > 0 || view.time - m_LastBattleEnd > 240.0;
    }
};

} // namespace

std::unique_ptr<AutoplayPolicy> MakeArmyFirstPolicy() {
    return std::make_unique<ArmyFirstPolicy>();
}

} // namespace tw::autoplay
