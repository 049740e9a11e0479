#include "app/autoplay/GatheringPolicy.h"

namespace tw::autoplay {
namespace {

// A player who never spends at the barracks of their own accord: the army stays as the new game gave it
// (no size, no damage, no merge, no refill), while the farm and the main base are bought as greedily as
// the greedy bot buys them. The one barracks purchase it makes is the first-play guide's, which the gate
// waits for. Its battles show what an army that never grows meets.
class PassivePolicy final : public GatheringPolicy {
protected:
    Purchase ChoosePurchase(const View& view) const override {
        return CheapestBuyable(view, [&view](const Offer& offer) {
            // The guide shows the gate only after a purchase at the barracks.
            const bool guideWantsIt = !view.gate.shown && offer.name != "refill";
            return offer.station != Station::Barracks || guideWantsIt;
        });
    }

    bool ReadyForBattle(const View& view) const override {
        return view.material == 0 && view.time - m_LastBattleEnd >= 120.0;
    }
};

} // namespace

std::unique_ptr<AutoplayPolicy> MakePassivePolicy() {
    return std::make_unique<PassivePolicy>();
}

} // namespace tw::autoplay
