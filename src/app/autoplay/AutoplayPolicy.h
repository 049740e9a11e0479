#pragma once

// How the autoplayer decides what to do next.
//
// The driver (AutoplayDriver) plays the real game through the joystick and taps only. Whenever its last
// errand has ended it looks at the scene as a player's eyes would, fills a View (what is shown at home,
// what the army carries, the prices it has read on the panels so far) and asks the policy for the next
// Errand. The driver carries the errand out (walking round whatever is solid, standing in zones, tapping
// buy buttons) and asks again when it is done, cannot be done, or has taken too long. Battles are fought
// by the driver: a policy only decides when to walk out through the gate.
//
// Adding a policy:
//   1. Write it in its own pair of files here, e.g. TutorialPolicy.h/.cpp: a class deriving from
//      AutoplayPolicy (or from GatheringPolicy, which already harvests, hands in and collects, and leaves
//      the choice of purchase and of the moment to fight to its subclass), plus a factory function
//      `std::unique_ptr<AutoplayPolicy> MakeTutorialPolicy();`.
//   2. Add one line to the table in PolicyRegistry.cpp: {"tutorial", "what it does", MakeTutorialPolicy}.
//   3. Add the .cpp to src/app/autoplay/CMakeLists.txt.
// `tarnwick --headless --autoplay 10m --policy tutorial` then runs it, and --help lists it.
//
// A policy must be deterministic (the same View sequence gives the same errands): no clocks, no
// std::random_device, no iteration over pointer-keyed containers.

#include "app/autoplay/AutoplayView.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tw::autoplay {

class AutoplayPolicy {
public:
    virtual ~AutoplayPolicy() = default;
    // The next errand, from what the bot sees now. Called once the last errand has ended; an errand that
    // cannot be started (a hidden zone, an unknown offer) ends at once as failed.
    virtual Errand Next(const View& view) = 0;
    // How the errand the policy gave last ended: done, or given up (unreachable, timed out, refused).
    virtual void Ended(const Errand& /*errand*/, bool /*done*/, const View& /*view*/) {}
};

struct PolicyEntry {
    const char* name;
    const char* summary;
    std::unique_ptr<AutoplayPolicy> (*make)();
};

// Every policy by name, in the order --help lists them.
std::span<const PolicyEntry> Policies();
// The policy of that name, or null.
std::unique_ptr<AutoplayPolicy> MakePolicy(std::string_view name);
// "greedy, army-first, ...": for messages.
std::string PolicyNames();

} // namespace tw::autoplay
