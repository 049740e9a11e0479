#pragma once

#include "game/core/GameState.h"

#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace tw {
class Scene;
}

namespace tw::autoplay {

// The three zones where a panel of upgrades opens.
enum class Station { Barracks, FarmUpgrade, MainBaseUpgrade };
inline constexpr int STATION_COUNT = 3;
const char* StationName(Station station);

// A buy button read on an open panel: which upgrade, at which zone, for what price. Names:
// "refill", "army-size", "damage", "merge" (barracks), "farm-level" (farm stand), "production",
// "capacity" (main base porch).
struct Offer {
    std::string name;
    Station station = Station::Barracks;
    int price = 0;
};

// Something at home the bot can walk to; hidden things (not yet revealed, or gone) are not shown.
struct Place {
    bool shown = false;
    glm::vec3 position{0.0f};
};

struct PlotView {
    int number = 0;
    glm::vec3 centre{0.0f};
    // Crops still standing, nearest to the plot's first spawn point first.
    std::vector<glm::vec3> ripe;
};

// What the bot sees at one moment, as a player looking at the screen would: the HUD's figures, what
// stands where, labels over things, and what it remembers of the panels it opened.
struct View {
    double time = 0.0; // game seconds since the run began
    GameState state = GameState::Gathering;
    int coins = 0;
    int material = 0; // carried in the army's bags
    int armySize = 0;
    int armyMax = 0;
    int farmLevel = 0; // stored level (0 is "LVL 1")
    int battle = 1;    // the next battle's number, as the HUD shows it
    int battlesWon = 0;
    int battlesLost = 0;
    glm::vec3 leader{0.0f};

    // The plot for sale, where its purchase zone is and the price left on its label.
    Place plotForSale;
    int plotPrice = 0;
    std::vector<PlotView> ownedPlots; // by plot number
    Place exchange;                   // its front mat, where bags are handed in
    bool exchangeBusy = false;        // still paying out for material handed in earlier
    Place produce;                    // the main base's produce in front of it; shown only when there is some
    int produceAmount = 0;            // its counter: "37/100"
    int produceCapacity = 0;
    Place gate; // the gate's trigger zone
    // The ground under the first-play guide's marker, while it shows one: where the game wants a new player
    // to go next (the building there may still be hidden; it comes into view as the army nears).
    Place marker;
    Place stations[STATION_COUNT]; // the upgrade zones, by Station
    // Every buy button read so far at a station that is shown, with its last read price.
    std::vector<Offer> offers;
    bool pricesKnown[STATION_COUNT] = {false, false, false};

    // For a policy that wants to look at more (the tutorial's arrow): read it, never change it.
    const Scene* scene = nullptr;

    const Place& StationPlace(Station s) const { return stations[static_cast<int>(s)]; }
    bool PricesKnown(Station s) const { return pricesKnown[static_cast<int>(s)]; }
    // The offer of that name, or null when it was never seen or its station is hidden.
    const Offer* FindOffer(std::string_view name) const;
    int RipeCrops() const;
};

// One thing to do, given by a policy and carried out by the driver.
struct Errand {
    enum class Kind {
        Wait,           // stand still for `seconds`
        WalkTo,         // walk until within `within` of `point`; whatever the leader walks into reacts
        Tap,            // tap the shown button at the object path `button`
        BuyPlot,        // stand in the for-sale plot's purchase zone until it opens or the coins run out
        Harvest,        // walk over the standing crops of owned plot `plot` until none is left
        HandIn,         // walk onto the exchange's front and hand in every bag
        CollectProduce, // walk to the main base's produce and pick it up
        Look,           // walk into `station`'s zone and read the prices on its panel
        Buy,            // walk into `station`'s zone and tap the buy button of `offer`
        Battle,         // walk out through the gate, fight, and come home
    };
    Kind kind = Kind::Wait;
    double seconds = 1.0;
    glm::vec3 point{0.0f};
    float within = 1.0f;
    std::string button;
    int plot = -1;
    Station station = Station::Barracks;
    std::string offer;

    static Errand WaitFor(double seconds);
    static Errand WalkToPoint(glm::vec3 point, float within);
    static Errand TapButton(std::string path);
    static Errand Simple(Kind kind); // BuyPlot, HandIn, CollectProduce, Battle
    static Errand HarvestPlot(int plot);
    static Errand LookAt(Station station);
    static Errand BuyOffer(const Offer& offer);
};

const char* ErrandKindName(Errand::Kind kind);

} // namespace tw::autoplay
