#include "platform/services/Services.h"

#include "platform/log/Log.h"
#include "platform/services/AudioMixer.h"
#include "platform/services/Haptics.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tw {
namespace {

TEST(Haptics, HeadlessLogsEachPulse) {
    test::CapturedLog lines({}, spdlog::level::debug);
    HeadlessHaptics haptics;
    haptics.Pulse(40);
    haptics.Pulse(5);
    EXPECT_EQ(lines.Lines(), (std::vector<std::string>{"haptics: pulse 40 ms", "haptics: pulse 5 ms"}));
}

TEST(Haptics, RecordingKeepsPulses) {
    RecordingHaptics haptics;
    IHaptics& device = haptics;
    device.Pulse(40);
    device.Pulse(80);
    EXPECT_EQ(haptics.pulses, (std::vector<int>{40, 80}));
}

TEST(AudioMixer, HeadlessKeepsParametersAndSounds) {
    HeadlessAudioMixer mixer;
    IAudioMixer& audio = mixer;
    // Starts at a value the mixer would not give, so reading 0 proves that GetFloat wrote to it
    // even for a parameter never set.
    float value = 123.0F;
    EXPECT_TRUE(audio.GetFloat("Volume", value));
    EXPECT_EQ(value, 0.0F);

    audio.SetFloat("Volume", -80.0F);
    audio.SetFloat("Music", -6.5F);
    // Setting Volume again must replace -80 and leave Music, set in between, at -6.5.
    audio.SetFloat("Volume", -20.0F);
    EXPECT_TRUE(audio.GetFloat("Volume", value));
    EXPECT_EQ(value, -20.0F);
    EXPECT_TRUE(audio.GetFloat("Music", value));
    EXPECT_EQ(value, -6.5F);

    audio.PlaySound("Coin");
    audio.PlaySound("Hit");
    EXPECT_EQ(mixer.PlayedSounds(), (std::vector<std::string>{"Coin", "Hit"}));
}

// A long headless run plays sounds without end: the mixer keeps the newest, in order, and no more.
TEST(Services, TheHeadlessMixerKeepsTheNewestSoundsAndNoMore) {
    HeadlessAudioMixer mixer;
    const std::size_t played = HeadlessAudioMixer::KEPT_SOUNDS * 3 + 7;
    for (std::size_t i = 0; i < played; ++i) {
        mixer.PlaySound("Sound " + std::to_string(i));
    }
    ASSERT_EQ(mixer.PlayedSounds().size(), HeadlessAudioMixer::KEPT_SOUNDS);
    // Sounds are numbered from 0, so the oldest one kept is played - KEPT_SOUNDS: if 10 were kept,
    // 37 would be played and 27 to 36 remain.
    EXPECT_EQ(mixer.PlayedSounds().front(),
              "Sound " + std::to_string(played - HeadlessAudioMixer::KEPT_SOUNDS));
    EXPECT_EQ(mixer.PlayedSounds().back(), "Sound " + std::to_string(played - 1));
}

TEST(Services, StartEmptyAndHoldWhatTheyAreGiven) {
    Services empty;
    EXPECT_EQ(empty.haptics, nullptr);
    EXPECT_EQ(empty.audioMixer, nullptr);
    EXPECT_EQ(empty.publisherAnalytics, nullptr);
    EXPECT_EQ(empty.serviceAnalytics, nullptr);
    EXPECT_EQ(empty.input, nullptr);

    RecordingHaptics haptics;
    HeadlessAudioMixer mixer;
    RecordingPublisherAnalytics publisher;
    RecordingServiceAnalytics service;
    InputState input;
    // The bundle holds plain pointers filled in by position, so the order must match its fields
    // and the objects must outlive it.
    const Services services{&haptics, &mixer, &publisher, &service, &input};
    services.haptics->Pulse(10);
    services.serviceAnalytics->ProgressionEvent(1, "Level 1");
    EXPECT_EQ(haptics.pulses.size(), 1U);
    EXPECT_EQ(service.events.size(), 1U);
}

} // namespace
} // namespace tw
