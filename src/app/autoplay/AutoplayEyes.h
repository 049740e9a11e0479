#pragma once

#include "app/autoplay/AutoplayView.h"
#include "app/autoplay/ScenePaths.h"

#include <string>
#include <vector>

namespace tw {
class Engine;
class GameObject;
} // namespace tw

namespace tw::autoplay {

// A buy button shown on an open panel, read as a player reads it: which upgrade, the price on it, and
// whether it is greyed out.
struct ShownButton {
    Offer offer;
    std::string path; // the object to tap
    bool grey = false;
};

// What the bot sees of the game: the HUD's figures, what stands where at home, the labels over things and
// the panels that are open. It remembers the prices it read on the panels, across battles and reloads, as
// a player does.
class AutoplayEyes {
public:
    // Everything a policy decides on.
    void Look(Engine& engine, double time, View& view);
    // The buy buttons on the panels open now; their prices go into the memory too.
    std::vector<ShownButton> ReadPanels(Engine& engine);
    // The world position of the upgrade zone, or nothing when it is hidden.
    static bool StationZone(Engine& engine, Station station, glm::vec3& position);

private:
    struct Remembered {
        Offer offer;
        std::string panel; // where it was read: a row missing from that panel when it is open again is gone
    };
    std::vector<Remembered> m_Prices; // one per offer name, the last price read
    bool m_Known[STATION_COUNT] = {false, false, false};
    ScenePaths m_Paths;
};

// The centre of an object's trigger or collider if it has one, else its position.
glm::vec3 ZoneCentre(const GameObject& object);

} // namespace tw::autoplay
