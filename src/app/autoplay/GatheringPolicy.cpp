#include "app/autoplay/GatheringPolicy.h"

#include <glm/geometric.hpp>
#include <limits>

namespace tw::autoplay {
namespace {

// Bags worth a walk to the exchange while crops are still standing.
constexpr int HAND_IN_AT = 60;
// How long a failed errand is left alone.
constexpr double FAILED_PAUSE = 45.0;
// The marker stands over its target; a place farther than this from it is something else.
constexpr float UNDER_MARKER = 3.5f;

bool Under(glm::vec3 ground, const Place& place) {
    return place.shown &&
           glm::distance(ground, glm::vec3(place.position.x, 0.0f, place.position.z)) <= UNDER_MARKER;
}

// Whether the guide's marker stands over something the bot cannot see yet.
bool MarkerOverTheUnseen(const View& view) {
    // Standing at it already: whatever is there comes into view in a moment.
    if (!view.marker.shown ||
        glm::distance(view.marker.position, glm::vec3(view.leader.x, 0.0f, view.leader.z)) < 2.0f) {
        return false;
    }
    const glm::vec3 m = view.marker.position;
    if (Under(m, view.plotForSale) || Under(m, view.produce) || Under(m, view.exchange) ||
        Under(m, view.gate)) {
        return false;
    }
    for (const Place& station : view.stations) {
        if (Under(m, station)) {
            return false;
        }
    }
    for (const PlotView& plot : view.ownedPlots) {
        if (Under(m, Place{true, plot.centre})) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string GatheringPolicy::Key(const Errand& errand) {
    std::string key = ErrandKindName(errand.kind);
    switch (errand.kind) {
    case Errand::Kind::Harvest:
        key += ":" + std::to_string(errand.plot);
        break;
    case Errand::Kind::Look:
        key += std::string(":") + StationName(errand.station);
        break;
    case Errand::Kind::Buy:
        key += ":" + errand.offer;
        break;
    default:
        break;
    }
    return key;
}

bool GatheringPolicy::CoolingDown(const Errand& errand, double now) const {
    const auto it = m_FailedUntil.find(Key(errand));
    return it != m_FailedUntil.end() && now < it->second;
}

bool GatheringPolicy::Buyable(const Offer& offer, const View& view) const {
    if (offer.price > view.coins || !view.StationPlace(offer.station).shown) {
        return false;
    }
    if (offer.name == "refill" && view.armySize >= view.armyMax) {
        return false;
    }
    return !CoolingDown(Errand::BuyOffer(offer), view.time);
}

bool GatheringPolicy::PlotBuyable(const View& view) const {
    return view.plotForSale.shown && view.plotPrice > 0 && view.plotPrice <= view.coins &&
           !CoolingDown(Errand::Simple(Errand::Kind::BuyPlot), view.time);
}

Errand GatheringPolicy::Next(const View& view) {
    if (view.state != GameState::Gathering) {
        return Errand::WaitFor(0.5);
    }
    auto fresh = [&](const Errand& e) { return !CoolingDown(e, view.time); };
    const Errand handIn = Errand::Simple(Errand::Kind::HandIn);
    const Errand collect = Errand::Simple(Errand::Kind::CollectProduce);
    const int ripe = view.RipeCrops();

    // A new player goes where the guide points when nothing there is in view yet: the building appears as
    // the army comes near.
    const Errand explore = Errand::WalkToPoint(view.marker.position, 1.0f);
    if (MarkerOverTheUnseen(view) && fresh(explore)) {
        return explore;
    }
    const Purchase purchase = ChoosePurchase(view);
    if (purchase.plot) {
        return Errand::Simple(Errand::Kind::BuyPlot);
    }
    if (purchase.offer != nullptr) {
        return Errand::BuyOffer(*purchase.offer);
    }
    if (view.material > 0 && view.exchange.shown && (ripe == 0 || view.material >= HAND_IN_AT) &&
        fresh(handIn)) {
        return handIn;
    }
    // Produce is worth the walk once the base is half full; it waits for nobody past its capacity.
    const int produceWorth = std::max(1, view.produceCapacity / 2);
    if (view.produce.shown && view.produceAmount >= produceWorth && fresh(collect)) {
        return collect;
    }
    for (int s = 0; s < STATION_COUNT; ++s) {
        const auto station = static_cast<Station>(s);
        if (view.stations[s].shown && !view.PricesKnown(station) && fresh(Errand::LookAt(station))) {
            return Errand::LookAt(station);
        }
    }
    const Errand battle = Errand::Simple(Errand::Kind::Battle);
    if (view.gate.shown && fresh(battle) && ReadyForBattle(view)) {
        return battle;
    }
    // The nearest plot with crops standing.
    const PlotView* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const PlotView& plot : view.ownedPlots) {
        if (plot.ripe.empty() || !fresh(Errand::HarvestPlot(plot.number))) {
            continue;
        }
        const float d = glm::distance(plot.centre, view.leader);
        if (d < bestDistance) {
            bestDistance = d;
            best = &plot;
        }
    }
    if (best != nullptr) {
        return Errand::HarvestPlot(best->number);
    }
    if (view.material > 0 && view.exchange.shown && fresh(handIn)) {
        return handIn;
    }
    if (view.produce.shown && view.produceAmount > 0 && fresh(collect)) {
        return collect;
    }
    return Errand::WaitFor(2.0);
}

void GatheringPolicy::Ended(const Errand& errand, bool done, const View& view) {
    if (errand.kind == Errand::Kind::Battle && done) {
        m_LastBattleEnd = view.time;
        m_LostLast = view.battlesLost > m_LostBefore;
        if (m_LostLast) {
            m_ArmyPurchasesSinceLoss = 0;
        }
    }
    if (errand.kind == Errand::Kind::Buy && done && errand.station == Station::Barracks) {
        ++m_ArmyPurchasesSinceLoss;
    }
    m_LostBefore = view.battlesLost;
    if (!done && errand.kind != Errand::Kind::Wait) {
        m_FailedUntil[Key(errand)] = view.time + FAILED_PAUSE;
    }
}

} // namespace tw::autoplay
