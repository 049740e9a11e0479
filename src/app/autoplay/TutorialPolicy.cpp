#include "app/autoplay/TutorialPolicy.h"

#include <glm/geometric.hpp>

namespace tw::autoplay {
namespace {

// The marker stands over its target's ground point; a place farther than this from it is something else.
constexpr float SAME_PLACE = 3.5f;

bool Under(glm::vec3 ground, const Place& place) {
    return place.shown &&
           glm::distance(ground, glm::vec3(place.position.x, 0.0f, place.position.z)) <= SAME_PLACE;
}

} // namespace

Errand TutorialPolicy::Next(const View& view) {
    if (!view.marker.shown || view.state != GameState::Gathering) {
        return Errand::WaitFor(0.25);
    }
    const glm::vec3 marker = view.marker.position;
    if (Under(marker, view.plotForSale)) {
        return Errand::Simple(Errand::Kind::BuyPlot);
    }
    for (const PlotView& plot : view.ownedPlots) {
        if (Under(marker, Place{true, plot.centre})) {
            return plot.ripe.empty() ? Errand::WaitFor(0.5) : Errand::HarvestPlot(plot.number);
        }
    }
    if (Under(marker, view.produce)) {
        return Errand::Simple(Errand::Kind::CollectProduce);
    }
    if (Under(marker, view.exchange)) {
        // Handed in: the step ends when the exchange has paid the last coin.
        return view.exchangeBusy || view.material == 0 ? Errand::WaitFor(0.5)
                                                       : Errand::Simple(Errand::Kind::HandIn);
    }
    if (Under(marker, view.StationPlace(Station::Barracks))) {
        const Offer* size = view.FindOffer("army-size");
        if (size == nullptr) {
            return Errand::LookAt(Station::Barracks);
        }
        return size->price <= view.coins ? Errand::BuyOffer(*size) : Errand::WaitFor(1.0);
    }
    if (Under(marker, view.gate)) {
        return Errand::Simple(Errand::Kind::Battle);
    }
    // What the marker stands over is not in view yet: it comes into view on the way there.
    return Errand::WalkToPoint(marker, 1.0f);
}

std::unique_ptr<AutoplayPolicy> MakeTutorialPolicy() {
    return std::make_unique<TutorialPolicy>();
}

} // namespace tw::autoplay
