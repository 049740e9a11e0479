/*
 * Builds each sound effect as a mono float buffer from sine tones and filtered noise.
 * SynthesizeSound picks a recipe by name; the recipe creates a Writer of fixed length, mixes
 * samples into it through Tone or Add, and takes the result out with Finish, which scales it to
 * the recipe's peak. Amplitudes inside a recipe therefore only set the balance between its parts,
 * not the final loudness. Noise starts from a fixed seed in each recipe that uses it, which keeps
 * the output repeatable.
 */
#include "platform/backend/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <glm/gtc/constants.hpp>

namespace tw {

namespace {

constexpr float SILENT_DECIBELS = -80.0f;
constexpr float TWO_PI = glm::two_pi<float>();

// Noise from our own generator so every machine makes the same sound.
class Noise {
public:
    // A xorshift step followed by a division by 2^31, which maps the 32-bit state onto -1..1.
    float Next() {
        m_State ^= m_State << 13;
        m_State ^= m_State >> 17;
        m_State ^= m_State << 5;
        return static_cast<float>(m_State) / 2147483648.0f - 1.0f;
    }

private:
    // The seed must not be zero: xorshift would then return zero forever.
    std::uint32_t m_State = 0x9E3779B9u;
};

// A zero-filled sample buffer that sounds are added into, so overlapping notes mix by summing.
class Writer {
public:
    Writer(int sampleRate, float seconds)
        : m_Rate(static_cast<float>(sampleRate)),
          m_Samples(static_cast<std::size_t>(std::max(0.0f, seconds) * static_cast<float>(sampleRate)),
                    0.0f) {}

    float Rate() const { return m_Rate; }
    std::size_t Size() const { return m_Samples.size(); }
    float Time(std::size_t i) const { return static_cast<float>(i) / m_Rate; }
    // No bounds check: callers loop over Size() and stay inside.
    void Add(std::size_t i, float value) { m_Samples[i] += value; }

    // A sine tone starting at `start` with an exponential decay and a short attack against clicks.
    void Tone(float start, float length, float frequency, float amplitude, float decay,
              float vibrato = 0.0f) {
        // A note running past the end still fades out instead of being cut off with a click.
        length = std::min(length, static_cast<float>(m_Samples.size()) / m_Rate - start);
        const std::size_t first = static_cast<std::size_t>(start * m_Rate);
        const std::size_t count = static_cast<std::size_t>(length * m_Rate);
        float phase = 0.0f;
        // The second test guards the write when rounding start and length separately would reach
        // one sample too far.
        for (std::size_t k = 0; k < count && first + k < m_Samples.size(); ++k) {
            const float t = static_cast<float>(k) / m_Rate;
            // Vibrato is a fraction of the pitch at 6 Hz: 0.012 on a 392 Hz note swings it by
            // about 4.7 Hz either way.
            const float f = frequency * (1.0f + vibrato * std::sin(TWO_PI * 6.0f * t));
            // Phase is summed step by step instead of computed from f * t, so a changing pitch
            // bends the wave without jumps.
            phase += TWO_PI * f / m_Rate;
            // Full level is reached after 4 ms, the decay runs throughout, and FadeOut takes over
            // in the last 10 ms.
            const float envelope = std::min(1.0f, t / 0.004f) * std::exp(-decay * t) * FadeOut(t, length);
            // A touch of the octave makes the tone brighter than a bare sine.
            m_Samples[first + k] += amplitude * envelope * (std::sin(phase) + 0.25f * std::sin(2.0f * phase));
        }
    }

    // With 5 ms left the factor is 0.5; at or past the end it is 0.
    static float FadeOut(float t, float length) { return std::clamp((length - t) / 0.01f, 0.0f, 1.0f); }

    // Scales the loudest sample to peak, so a sum that went over 1 can't clip. The samples are
    // moved out, leaving the Writer spent: call this once, last.
    std::vector<float> Finish(float peak) {
        float loudest = 0.0f;
        for (const float s : m_Samples) {
            loudest = std::max(loudest, std::abs(s));
        }
        // An empty or silent buffer is left as it is, avoiding a division by zero.
        if (loudest > 0.0f) {
            for (float& s : m_Samples) {
                s = s / loudest * peak;
            }
        }
        return std::move(m_Samples);
    }

private:
    float m_Rate;
    std::vector<float> m_Samples;
};

std::vector<float> Coin(int rate) {
    Writer w(rate, 0.32f);
    w.Tone(0.0f, 0.08f, 987.8f, 0.6f, 18.0f);
    // Starts 20 ms before the first note ends, so the two overlap instead of leaving a gap.
    w.Tone(0.06f, 0.26f, 1318.5f, 0.7f, 11.0f);
    return w.Finish(0.7f);
}

std::vector<float> Pop(int rate) {
    Writer w(rate, 0.11f);
    float phase = 0.0f;
    for (std::size_t i = 0; i < w.Size(); ++i) {
        const float t = w.Time(i);
        // The pitch drops from 920 Hz towards 220 Hz; after 25 ms it is near 478 Hz.
        phase += TWO_PI * (220.0f + 700.0f * std::exp(-t * 40.0f)) / w.Rate();
        w.Add(i, std::sin(phase) * std::min(1.0f, t / 0.002f) * std::exp(-t * 30.0f) *
                     Writer::FadeOut(t, 0.11f));
    }
    return w.Finish(0.6f);
}

std::vector<float> Hit(int rate) {
    Writer w(rate, 0.16f);
    Noise noise;
    float phase = 0.0f;
    float low = 0.0f;
    for (std::size_t i = 0; i < w.Size(); ++i) {
        const float t = w.Time(i);
        phase += TWO_PI * (90.0f + 120.0f * std::exp(-t * 25.0f)) / w.Rate();
        // A one-pole low-pass: each step moves 35% of the way to the new noise value, which dulls
        // the hiss.
        low += (noise.Next() - low) * 0.35f;
        const float body = std::sin(phase) * std::exp(-t * 22.0f);
        const float crack = low * std::exp(-t * 45.0f);
        w.Add(i, (body + 0.8f * crack) * Writer::FadeOut(t, 0.16f));
    }
    return w.Finish(0.75f);
}

std::vector<float> Explosion(int rate) {
    Writer w(rate, 0.9f);
    Noise noise;
    float low = 0.0f;
    float lower = 0.0f;
    for (std::size_t i = 0; i < w.Size(); ++i) {
        const float t = w.Time(i);
        // Two one-pole low-passes: the rumble gets darker as it dies away.
        const float cutoff = 0.25f * std::exp(-t * 3.0f) + 0.02f;
        // The cutoff falls from 0.27 at the start to about 0.037 at 0.9 s.
        low += (noise.Next() - low) * cutoff;
        lower += (low - lower) * cutoff;
        const float envelope = std::min(1.0f, t / 0.01f) * std::exp(-t * 4.0f) * Writer::FadeOut(t, 0.9f);
        w.Add(i, (lower * 3.0f + 0.3f * std::sin(TWO_PI * 55.0f * t)) * envelope);
    }
    return w.Finish(0.85f);
}

std::vector<float> Click(int rate) {
    Writer w(rate, 0.035f);
    w.Tone(0.0f, 0.035f, 1800.0f, 1.0f, 140.0f);
    return w.Finish(0.5f);
}

std::vector<float> Whoosh(int rate) {
    constexpr float LENGTH = 0.4f;
    Writer w(rate, LENGTH);
    Noise noise;
    float band = 0.0f;
    float low = 0.0f;
    for (std::size_t i = 0; i < w.Size(); ++i) {
        const float t = w.Time(i);
        const float sweep = 0.04f + 0.2f * std::sin(glm::pi<float>() * t / LENGTH);
        low += (noise.Next() - low) * sweep;
        // The slower second filter is subtracted below, removing the deepest part and leaving a
        // band of noise. The sweep widens to 0.24 at the middle and returns to 0.04.
        band += (low - band) * sweep * 0.5f;
        const float swell = std::sin(glm::pi<float>() * t / LENGTH);
        // The squared swell is zero at both ends, so no separate fade is needed.
        w.Add(i, (low - band) * swell * swell);
    }
    return w.Finish(0.6f);
}

std::vector<float> Win(int rate) {
    Writer w(rate, 1.2f);
    const float notes[] = {523.3f, 659.3f, 784.0f, 1046.5f};
    for (int n = 0; n < 4; ++n) {
        // Notes start 0.11 s apart; the last begins at 0.33 s and rings for 0.85 s, ending at 1.18
        // s within the 1.2 s buffer.
        const float start = 0.11f * static_cast<float>(n);
        w.Tone(start, n == 3 ? 0.85f : 0.3f, notes[n], 0.5f, n == 3 ? 3.5f : 7.0f);
    }
    return w.Finish(0.7f);
}

std::vector<float> Lose(int rate) {
    Writer w(rate, 1.1f);
    const float notes[] = {392.0f, 329.6f, 261.6f};
    for (int n = 0; n < 3; ++n) {
        // The last note runs from 0.44 s to 1.09 s, inside the 1.1 s buffer. A new length or
        // spacing has to keep that fit.
        const float start = 0.22f * static_cast<float>(n);
        w.Tone(start, n == 2 ? 0.65f : 0.3f, notes[n], 0.5f, n == 2 ? 3.0f : 6.0f, 0.012f);
    }
    return w.Finish(0.65f);
}

} // namespace

std::vector<float> SynthesizeSound(std::string_view name, int sampleRate) {
    if (sampleRate <= 0) {
        return {};
    }
    if (name == "coin") {
        return Coin(sampleRate);
    }
    if (name == "pop") {
        return Pop(sampleRate);
    }
    if (name == "hit") {
        return Hit(sampleRate);
    }
    if (name == "explosion") {
        return Explosion(sampleRate);
    }
    if (name == "click") {
        return Click(sampleRate);
    }
    if (name == "whoosh") {
        return Whoosh(sampleRate);
    }
    if (name == "win") {
        return Win(sampleRate);
    }
    if (name == "lose") {
        return Lose(sampleRate);
    }
    return {};
}

float DecibelsToGain(float decibels) {
    // Written as a negation so that NaN gives 0 too. For ordinary values, -20 dB gives 0.1 and +6
    // dB is capped at 1.
    if (!(decibels > SILENT_DECIBELS)) {
        return 0.0f;
    }
    return std::min(1.0f, std::pow(10.0f, decibels / 20.0f));
}

} // namespace tw
