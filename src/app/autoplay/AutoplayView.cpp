/*
 * Builds the errands that a policy hands out, answers small queries on the bot's view, and turns
 * stations and errand kinds into printable names. Each factory starts from a default Errand and
 * sets only the fields its kind needs, so the rest keep their defaults, such as plot -1. The names
 * are more than labels: GatheringPolicy::Key builds its cool-down keys from them, so two kinds
 * sharing one name could block each other.
 */
#include "app/autoplay/AutoplayView.h"

#include <utility>

namespace tw::autoplay {

const char* StationName(Station station) {
    switch (station) {
    case Station::Barracks:
        return "barracks";
    case Station::FarmUpgrade:
        return "farm stand";
    case Station::MainBaseUpgrade:
        return "main base porch";
    }
    return "?";
}

// The match is exact and the first one wins. The pointer leads into offers, so it dies with this
// View or when the vector changes.
const Offer* View::FindOffer(std::string_view name) const {
    for (const Offer& offer : offers) {
        if (offer.name == name) {
            return &offer;
        }
    }
    return nullptr;
}

int View::RipeCrops() const {
    int count = 0;
    for (const PlotView& plot : ownedPlots) {
        count += static_cast<int>(plot.ripe.size());
    }
    return count;
}

Errand Errand::WaitFor(double seconds) {
    Errand e;
    e.kind = Kind::Wait;
    e.seconds = seconds;
    return e;
}

Errand Errand::WalkToPoint(glm::vec3 point, float within) {
    Errand e;
    e.kind = Kind::WalkTo;
    e.point = point;
    e.within = within;
    return e;
}

Errand Errand::TapButton(std::string path) {
    Errand e;
    e.kind = Kind::Tap;
    e.button = std::move(path);
    return e;
}

Errand Errand::Simple(Kind kind) {
    Errand e;
    e.kind = kind;
    return e;
}

Errand Errand::HarvestPlot(int plot) {
    Errand e;
    e.kind = Kind::Harvest;
    e.plot = plot;
    return e;
}

Errand Errand::LookAt(Station station) {
    Errand e;
    e.kind = Kind::Look;
    e.station = station;
    return e;
}

// Copies the name and station but not the price, so the errand outlives the offer it came from.
Errand Errand::BuyOffer(const Offer& offer) {
    Errand e;
    e.kind = Kind::Buy;
    e.station = offer.station;
    e.offer = offer.name;
    return e;
}

const char* ErrandKindName(Errand::Kind kind) {
    switch (kind) {
    case Errand::Kind::Wait:
        return "wait";
    case Errand::Kind::WalkTo:
        return "walk";
    case Errand::Kind::Tap:
        return "tap";
    case Errand::Kind::BuyPlot:
        return "buy plot";
    case Errand::Kind::Harvest:
        return "harvest";
    case Errand::Kind::HandIn:
        return "hand in";
    case Errand::Kind::CollectProduce:
        return "collect produce";
    case Errand::Kind::Look:
        return "look";
    case Errand::Kind::Buy:
        return "buy";
    case Errand::Kind::Battle:
        return "battle";
    }
    return "?";
}

} // namespace tw::autoplay
