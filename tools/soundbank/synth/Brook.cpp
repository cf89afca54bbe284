/*
 * Makes a looping brook in layers: random bubbles, a bed of filtered noise and a faint high spray.
 * One slow flow curve drives both the bubble rate and the level of the noise bed, so the two swell
 * together. The power of the bubbles is measured before anything is added and sets the gain of the
 * other layers, and the distance filter runs before the spray goes in; both steps depend on that
 * order.
 */
#include "tools/soundbank/synth/Brook.h"

#include "tools/soundbank/dsp/Biquad.h"
#include "tools/soundbank/dsp/PeriodicCurve.h"
#include "tools/soundbank/dsp/PeriodicNoise.h"
#include "tools/soundbank/synth/DropVoices.h"

#include <cmath>

namespace nimbrel::soundbank {

StereoBuffer renderBrook(std::size_t frames, SynthRandom& random)
{
    // Many whole-cycle sines, none dominant: the flow wanders with no rhythm to learn.
    std::vector<float> const flow = PeriodicCurve(frames, 3, 60, 24, random).render();
    StereoBuffer out(frames);
    double const seconds = static_cast<double>(frames) / kSampleRate;
    constexpr double kRate = 260.0;
    constexpr double kPeakRate = kRate * 1.3;
    std::vector<float> voice;
    // Candidates arrive at the peak rate of 338 a second with exponential gaps, and each is kept
    // with probability current rate over peak rate: at flow 0 that is 260 / 338, about 0.77. This
    // gives irregular arrivals whose density follows the flow, as long as the flow does not exceed
    // 1.
    for (double t = random.exponential() / kPeakRate; t < seconds; t += random.exponential() / kPeakRate) {
        auto const frame = static_cast<std::size_t>(t * kSampleRate);
        if (!random.chance(kRate * (1.0 + 0.3 * flow[frame]) / kPeakRate))
            continue;
        double const radius = 1.5e-3 * std::pow(6.0, random.uniform()); // 1.5-9 mm: 360 Hz-2.2 kHz
        // The same damping law as in DropVoices.cpp. A 3 mm bubble gets about 87 per second and a
        // pitch near 1.09 kHz.
        double const damping = 0.13 / radius + 0.0072 * std::pow(radius, -1.5);
        double const amplitude = std::pow(radius / 3e-3, 1.5) * std::pow(10.0, random.normal(0.0, 4.0) / 20.0);
        // Six time constants, about 69 ms for a 3 mm bubble, plus 64 frames to cover the 0.0005 s
        // start delay. Assigning also clears the previous bubble, since addBubble adds to what is
        // there.
        voice.assign(static_cast<std::size_t>(6.0 / damping * kSampleRate) + 64, 0.0f);
        addBubble(voice, 0.0005, 3.26 / radius, damping, random.uniform(0.1, 0.35), amplitude);
        auto const [left, right] = equalPowerPan(random.uniform(-0.7, 0.7));
        for (std::size_t i = 0; i < voice.size(); ++i) {
            std::size_t const at = (frame + i) % frames;
            out.left[at] += static_cast<float>(voice[i] * left);
            out.right[at] += static_cast<float>(voice[i] * right);
        }
    }
    // Mean power over both channels, taken while out holds nothing but bubbles.
    double bubblePower = 0.0;
    for (std::size_t i = 0; i < frames; ++i)
        bubblePower += 0.5 * (out.left[i] * out.left[i] + out.right[i] * out.right[i]);
    bubblePower /= static_cast<double>(frames);

    StereoBuffer rush = periodicNoise(
        frames, [](double f) { return highPassResponse(f, 150.0, 2) * lowPassResponse(f, 1800.0, 2); },
        [](double f) { return 0.3 * diffuseFieldCoherence(f, 0.17) + 0.2; }, random);
    // The square root turns a power ratio into a gain on samples: -4 dB is 0.40 in power and 0.63
    // in amplitude.
    double const rushGain = std::sqrt(bubblePower * std::pow(10.0, -4.0 / 10.0));
    for (std::size_t i = 0; i < frames; ++i) {
        double const g = rushGain * (1.0 + 0.15 * flow[i]);
        out.left[i] += static_cast<float>(rush.left[i] * g);
        out.right[i] += static_cast<float>(rush.right[i] * g);
    }
    // Two second-order sections with these Q values make one fourth-order Butterworth low-pass.
    // Each channel and stage gets a fresh filter, so no state leaks between them.
    for (int channel = 0; channel < 2; ++channel)
        for (double q : { 0.54, 1.31 }) {
            Biquad distance = Biquad::lowPass(3800.0, q);
            distance.applyPeriodic(out.channel(channel));
        }
    // A faint spray of droplets over the water: with nothing above the splashes the encoder
    // filled the empty top with steady lines of its own.
    StereoBuffer const spray = periodicNoise(
        frames, [](double f) { return highPassResponse(f, 3000.0, 2) * lowPassResponse(f, 14000.0, 2); },
        [](double f) { return diffuseFieldCoherence(f, 0.17); }, random);
    // Mixed in after the low-pass, which would otherwise remove most of it above 3.8 kHz.
    out.mix(spray, std::sqrt(bubblePower * std::pow(10.0, -42.0 / 10.0)));
    return out;
}

}
