#pragma once

#include "app/autoplay/AutoplayPolicy.h"

#include <map>
#include <string>

namespace tw::autoplay {

// The round every sensible player makes at home: follow the first-play guide's marker to whatever it
// points at that is not in view yet, buy what the subclass picks, hand the bags in at the
// exchange, pick up the main base's produce, read the prices at every panel once, mow the plots, and walk
// out through the gate when the subclass says the army is ready. An errand that failed is not tried again
// for a while, so one unreachable zone cannot hold the bot in a loop.
class GatheringPolicy : public AutoplayPolicy {
public:
    Errand Next(const View& view) override;
    void Ended(const Errand& errand, bool done, const View& view) override;

protected:
    // What to buy now: the plot for sale, one offer, or nothing.
    struct Purchase {
        bool plot = false;
        const Offer* offer = nullptr;
    };
    virtual Purchase ChoosePurchase(const View& view) const = 0;
    virtual bool ReadyForBattle(const View& view) const = 0;

    // Whether an errand of that kind and target failed a short while ago.
    bool CoolingDown(const Errand& errand, double now) const;
    // Offers worth paying for now: shown, priced within the coins, not cooling down. A refill only while
    // the army is short.
    bool Buyable(const Offer& offer, const View& view) const;
    bool PlotBuyable(const View& view) const;
    // The cheapest of the plot for sale and the buyable offers `wanted` lets through, or nothing. On a
    // tie the plot wins, then the offer listed first.
    template <class Wanted> Purchase CheapestBuyable(const View& view, Wanted&& wanted) const {
        Purchase best;
        int bestPrice = 0;
        if (PlotBuyable(view)) {
            best.plot = true;
            bestPrice = view.plotPrice;
        }
        for (const Offer& offer : view.offers) {
            if (!wanted(offer) || !Buyable(offer, view)) {
                continue;
            }
            if ((!best.plot && best.offer == nullptr) || offer.price < bestPrice) {
                best = Purchase{false, &offer};
                bestPrice = offer.price;
            }
        }
        return best;
    }

    double m_LastBattleEnd = -1.0e9;
    bool m_LostLast = false;
    // Barracks purchases since the last lost battle: a stronger army is worth another try.
    int m_ArmyPurchasesSinceLoss = 0;

private:
    static std::string Key(const Errand& errand);
    std::map<std::string, double> m_FailedUntil;
    int m_LostBefore = 0;
};

std::unique_ptr<AutoplayPolicy> MakeGreedyPolicy();
std::unique_ptr<AutoplayPolicy> MakeArmyFirstPolicy();
std::unique_ptr<AutoplayPolicy> MakePassivePolicy();

} // namespace tw::autoplay
