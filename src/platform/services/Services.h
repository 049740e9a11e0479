#pragma once

#include "platform/services/Analytics.h"
#include "platform/services/AudioMixer.h"
#include "platform/services/Haptics.h"
#include "platform/services/InputState.h"

namespace tw {

// What the game reaches the machine through. Not owning; the platform keeps the objects alive.
// publisherAnalytics is null when the publisher SDK has no instance.
struct Services {
    IHaptics* haptics = nullptr;
    IAudioMixer* audioMixer = nullptr;
    IPublisherAnalytics* publisherAnalytics = nullptr;
    IServiceAnalytics* serviceAnalytics = nullptr;
    InputState* input = nullptr;
    // Soft hints for a player at the screen (the idle hint); off for scripted and headless runs, so they
    // play as recorded.
    bool playerHints = false;
};

} // namespace tw
