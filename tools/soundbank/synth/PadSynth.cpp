/*
 * Renders a looping pad chord by chord. chordSpectrum fills a table with one amplitude per bin,
 * periodicNoise turns it into a stereo layer, and padCoherence sets how alike the channels are at
 * each frequency. renderPad then weights the layers with a slow swell and sums them. Table and
 * lookup must share the same bin width.
 */
#include "tools/soundbank/synth/PadSynth.h"

#include "tools/soundbank/dsp/PeriodicNoise.h"

#include <cmath>
#include <numbers>

namespace nimbrel::soundbank {

namespace {

// Equal temperament around note 69 at 440 Hz: note 57 is twelve semitones lower, giving 220 Hz.
double noteFrequency(int midi)
{
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

std::vector<double> chordSpectrum(PadRecipe const& recipe, std::vector<int> const& chord, std::size_t frames)
{
    double const binWidth = kSampleRate / static_cast<double>(frames);
    std::vector<double> amplitude(frames / 2, 0.0);
    for (int note : chord) {
        double const f = noteFrequency(note);
        for (int h = 1; h <= recipe.harmonics; ++h) {
            double const centre = f * h;
            if (centre > 16000.0)
                break;
            double const gain = std::pow(h, -recipe.harmonicSlope) / (1.0 + std::pow(centre / recipe.rolloffHz, 2.0));
            double const width = (std::pow(2.0, recipe.bandwidthCents / 1200.0) - 1.0) * f * h; // Hz
            // Starting no lower than bin 1 keeps DC empty and the cast non-negative. Three widths
            // out, the bump has fallen to exp(-9), about 0.0001.
            auto const from = static_cast<std::size_t>(std::max(1.0, (centre - 3.0 * width) / binWidth));
            auto const to = std::min(amplitude.size() - 1, static_cast<std::size_t>((centre + 3.0 * width) / binWidth));
            for (std::size_t k = from; k <= to; ++k) {
                double const x = (static_cast<double>(k) * binWidth - centre) / width;
                // Dividing by the root of the width keeps a bump's summed power about constant, so
                // bandwidthCents changes the blur, not the balance between harmonics.
                amplitude[k] += gain * std::exp(-x * x) / std::sqrt(width);
            }
        }
    }
    return amplitude;
}

// The low end of a pad is one source (the same in both channels), so it neither thins out on a
// mono speaker nor sounds phasey against the rain's coherent body; above, independent phases in
// each channel give the pad its width.
double padCoherence(double frequency)
{
    constexpr double kMonoBelowHz = 270.0;
    constexpr double kWideAboveHz = 540.0;
    if (frequency <= kMonoBelowHz)
        return 1.0;
    if (frequency >= kWideAboveHz)
        return 0.0;
    // Raised cosine over log frequency: halfway, at about 382 Hz, the coherence is 0.5.
    return 0.5
        + 0.5 * std::cos(std::numbers::pi * std::log(frequency / kMonoBelowHz) / std::log(kWideAboveHz / kMonoBelowHz));
}

}

StereoBuffer renderPad(PadRecipe const& recipe, std::size_t frames, SynthRandom& random)
{
    double const binWidth = kSampleRate / static_cast<double>(frames);
    StereoBuffer out(frames);
    for (std::size_t c = 0; c < recipe.chords.size(); ++c) {
        auto const spectrum = chordSpectrum(recipe, recipe.chords[c], frames);
        StereoBuffer const layer = periodicNoise(
            frames,
            [&](double f) {
                auto const k = static_cast<std::size_t>(std::lround(f / binWidth));
                return k < spectrum.size() ? spectrum[k] : 0.0;
            },
            padCoherence, random);
        // Equal-power alternation between the chords, a whole number of swells per loop.
        for (std::size_t i = 0; i < frames; ++i) {
            double const phase
                = 2.0 * std::numbers::pi * recipe.swellCycles * static_cast<double>(i) / static_cast<double>(frames);
            // The angle swings between about 7 and 83 degrees, so with two chords the quieter one
            // keeps a gain near 0.12 while the squared gains sum to one.
            double const angle = std::numbers::pi / 4.0 * (1.0 + 0.85 * std::sin(phase));
            double const gain = recipe.chords.size() == 1 ? 1.0 : (c == 0 ? std::cos(angle) : std::sin(angle));
            out.left[i] += static_cast<float>(layer.left[i] * gain);
            out.right[i] += static_cast<float>(layer.right[i] * gain);
        }
    }
    return out;
}

}
