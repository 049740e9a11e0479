/*
 * Lets a caller choose an autoplay policy by its name. The lookup, the listing and the joined
 * string of names all read the one table, so a policy added there appears in all three, in table
 * order.
 */
#include "app/autoplay/AutoplayPolicy.h"
#include "app/autoplay/GatheringPolicy.h"
#include "app/autoplay/TutorialPolicy.h"

namespace tw::autoplay {
namespace {

// One line per policy; the first is the default.
const PolicyEntry POLICIES[] = {
    {"greedy", "buys the cheapest thing it can afford as soon as it can", MakeGreedyPolicy},
    {"army-first", "favours the barracks: saves for the army, fights as soon as it is full",
     MakeArmyFirstPolicy},
    {"passive", "never spends at the barracks: the new game's army fights every battle", MakePassivePolicy},
    {"tutorial", "a new player: follows the tutorial's marker and does what it shows, then stands idle",
     MakeTutorialPolicy},
};

} // namespace

std::span<const PolicyEntry> Policies() {
    return POLICIES;
}

// The match is exact, letter case included. An unknown or empty name gives null, which the caller
// has to check.
std::unique_ptr<AutoplayPolicy> MakePolicy(std::string_view name) {
    for (const PolicyEntry& entry : POLICIES) {
        if (name == entry.name) {
            return entry.make();
        }
    }
    return nullptr;
}

std::string PolicyNames() {
    std::string names;
    for (const PolicyEntry& entry : POLICIES) {
        if (!names.empty()) {
            names += ", ";
        }
        names += entry.name;
    }
    return names;
}

} // namespace tw::autoplay
