#pragma once

#include "app/autoplay/AutoplayPolicy.h"

#include <memory>

namespace tw::autoplay {

// A new player who does what the tutorial shows and nothing else: it walks to wherever the tutorial's
// marker stands and does what the thing under it invites (stands in the plot for sale, mows the plot,
// picks up the produce, hands in at the exchange, buys an army size at the barracks, walks out through
// the gate). With no marker in view it waits; once the tutorial is over and the first battle fought, it
// stands idle.
class TutorialPolicy : public AutoplayPolicy {
public:
    Errand Next(const View& view) override;
};

std::unique_ptr<AutoplayPolicy> MakeTutorialPolicy();

} // namespace tw::autoplay
