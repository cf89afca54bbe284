/*
 * Turns a sound into seven series of log band energies with their slow level taken out, then looks
 * for stretches that come back elsewhere in the same sound. Samples pass through monoAt16k,
 * bandEnergies and removeSlowLevel in that order; recurrencePattern chains the three, and
 * measureRecurrence correlates the result with itself. Nothing is kept between calls. Positions
 * and distances in the measure count 50 ms frames, not samples.
 */
#include "tools/soundbank/analysis/Recurrence.h"

#include "tools/soundbank/analysis/FinePattern.h"
#include "tools/soundbank/dsp/Biquad.h"
#include "tools/soundbank/dsp/Fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nimbrel::soundbank {

namespace {

constexpr double kRate = 16000.0;
constexpr std::size_t kDecimation = 3; // 48 kHz -> 16 kHz
constexpr std::size_t kFrame = 800; // 50 ms at 16 kHz
// Longer than a frame, so 224 samples stay zero; bins lie 15.625 Hz apart, which puts the octave
// edges from 62.5 Hz upwards on whole bins.
constexpr std::size_t kFftSize = 1024;
constexpr std::size_t kBands = 7; // octaves from 62.5 Hz to 8 kHz
constexpr std::size_t kAverageFrames = 5; // 250 ms
constexpr std::size_t kStretchFrames = 80; // 4 s
constexpr std::size_t kStretchStep = 40; // 2 s
// Larger than kStretchFrames, so a stretch is never compared with itself or with one that overlaps
// it.
constexpr std::size_t kMinimumDistance = 200; // 10 s
constexpr double kSilentShare = 0.1;

// Mono at 16 kHz: the mid signal through two 7 kHz low-pass sections (the decimation's
// anti-aliasing; the top band ends at 8 kHz anyway), every third sample.
std::vector<float> monoAt16k(StereoBuffer const& sound)
{
    // With these two Q values the cascade has a fourth-order Butterworth response.
    Biquad first = Biquad::lowPass(7000.0, 0.5412);
    Biquad second = Biquad::lowPass(7000.0, 1.3066);
    std::vector<float> out;
    out.reserve(sound.frames() / kDecimation + 1);
    for (std::size_t i = 0; i < sound.frames(); ++i) {
        double const mid = 0.5 * (static_cast<double>(sound.left[i]) + static_cast<double>(sound.right[i]));
        // Runs for the dropped samples too, because the filters carry state from each 48 kHz
        // sample to the next.
        double const filtered = second.process(first.process(mid));
        if (i % kDecimation == 0)
            out.push_back(static_cast<float>(filtered));
    }
    return out;
}

// Log band energies per frame, floored per band.
std::vector<std::vector<double>> bandEnergies(std::vector<float> const& mono)
{
    std::size_t const frames = mono.size() / kFrame;
    std::vector<std::vector<double>> bands(kBands, std::vector<double>(frames, 0.0));
    std::vector<double> window(kFrame);
    for (std::size_t i = 0; i < kFrame; ++i)
        window[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (static_cast<double>(i) + 0.5) / kFrame);
    Fft fft(kFftSize);
    std::vector<Fft::Complex> spectrum(kFftSize);
    double const binWidth = kRate / kFftSize;
    for (std::size_t f = 0; f < frames; ++f) {
        // The transform works in place, so the previous spectrum must go, above all from the
        // padding past kFrame that the next loop does not write.
        std::fill(spectrum.begin(), spectrum.end(), Fft::Complex {});
        for (std::size_t i = 0; i < kFrame; ++i)
            spectrum[i] = mono[f * kFrame + i] * window[i];
        fft.forward(spectrum);
        for (std::size_t b = 0; b < kBands; ++b) {
            double const low = 62.5 * std::pow(2.0, static_cast<double>(b));
            auto const first = static_cast<std::size_t>(std::ceil(low / binWidth));
            // The end is exclusive and equals the next band's start, so no bin counts twice: band
            // 0 takes bins 4 to 7, band 1 bins 8 to 15, band 6 bins 256 to 511.
            auto const last = std::min(kFftSize / 2, static_cast<std::size_t>(std::ceil(2.0 * low / binWidth)));
            double energy = 0.0;
            for (std::size_t k = first; k < last; ++k)
                energy += std::norm(spectrum[k]);
            bands[b][f] = 10.0 * std::log10(energy + 1e-30);
        }
    }
    for (auto& band : bands) {
        // A frame of zeros stands at -300 dB here, and unfloored that jump would swamp the
        // correlation. With a median of -20 dB, everything under -60 dB is raised to -60 dB.
        double const floor = median(band) - 40.0;
        for (auto& value : band)
            value = std::max(value, floor);
    }
    return bands;
}

// Each band minus its 250 ms moving average.
void removeSlowLevel(std::vector<std::vector<double>>& bands)
{
    for (auto& band : bands)
        band = minusMovingAverage(band, kAverageFrames);
}

}

std::vector<std::vector<float>> recurrencePattern(StereoBuffer const& sound)
{
    auto bands = bandEnergies(monoAt16k(sound));
    removeSlowLevel(bands);
    std::vector<std::vector<float>> pattern;
    for (auto const& band : bands)
        pattern.emplace_back(band.begin(), band.end());
    return pattern;
}

RecurrenceFigures measureRecurrence(StereoBuffer const& sound)
{
    auto const pattern = recurrencePattern(sound);
    std::size_t const frames = pattern.front().size();
    RecurrenceFigures figures;
    // The shortest usable sound has 280 frames, 14 s. It has 201 positions, of which only 0 and
    // 200 are far enough apart to be compared. Anything shorter returns zeros, with stretches at 0
    // to show that nothing was measured.
    if (frames < kStretchFrames + kMinimumDistance)
        return figures;
    std::size_t const positions = frames - kStretchFrames + 1;

    // Per position, the pooled sum of squares about each band's own mean: the correlation's
    // denominator, from running sums.
    std::vector<double> spread(positions, 0.0);
    for (auto const& band : pattern) {
        double sum = 0.0, squares = 0.0;
        for (std::size_t i = 0; i < kStretchFrames; ++i) {
            sum += band[i];
            squares += static_cast<double>(band[i]) * band[i];
        }
        for (std::size_t p = 0;; ++p) {
            // Squares minus sum squared over the count is the sum about the mean; rounding in the
            // running sums can push it just below zero, hence the clamp.
            spread[p] += std::max(0.0, squares - sum * sum / kStretchFrames);
            // Leaves before the update, since at the last position the entering index would equal
            // the frame count.
            if (p + 1 >= positions)
                break;
            double const leaving = band[p], entering = band[p + kStretchFrames];
            sum += entering - leaving;
            squares += entering * entering - leaving * leaving;
        }
    }
    std::vector<double> asked;
    for (std::size_t p = 0; p < positions; p += kStretchStep)
        asked.push_back(spread[p]);
    double const silent = kSilentShare * median(asked);

    std::vector<double> bestMatches;
    std::vector<float> query(kBands * kStretchFrames);
    std::vector<float> dots(positions);
    for (std::size_t p = 0; p < positions; p += kStretchStep) {
        // The second test matters when the threshold itself is 0: a flat stretch would otherwise
        // bring a division by zero.
        if (spread[p] < silent || spread[p] <= 0.0)
            continue;
        // The query with each band's mean removed: its dot product with any stretch then equals
        // the covariance with that stretch's own mean removed.
        for (std::size_t b = 0; b < kBands; ++b) {
            double mean = 0.0;
            for (std::size_t i = 0; i < kStretchFrames; ++i)
                mean += pattern[b][p + i];
            mean /= kStretchFrames;
            for (std::size_t i = 0; i < kStretchFrames; ++i)
                query[b * kStretchFrames + i] = static_cast<float>(pattern[b][p + i] - mean);
        }
        // Every position at once, one query value at a time: a loop the compiler vectorises.
        std::fill(dots.begin(), dots.end(), 0.0f);
        for (std::size_t b = 0; b < kBands; ++b)
            for (std::size_t i = 0; i < kStretchFrames; ++i) {
                float const x = query[b * kStretchFrames + i];
                // Shifted by i, so that y[q] is frame i of the stretch starting at q; the furthest
                // read, positions - 1 + 79, is the last frame.
                float const* y = &pattern[b][i];
                for (std::size_t q = 0; q < positions; ++q)
                    dots[q] += x * y[q];
            }
        // The lowest possible correlation doubles as the mark for a stretch that found no position
        // to compare with; such a stretch is left out of the figures.
        double best = -1.0;
        for (std::size_t q = 0; q < positions; ++q) {
            if ((q > p ? q - p : p - q) < kMinimumDistance || spread[q] < silent || spread[q] <= 0.0)
                continue;
            best = std::max(best, static_cast<double>(dots[q]) / std::sqrt(spread[p] * spread[q]));
        }
        if (best > -1.0)
            bestMatches.push_back(best);
    }
    if (bestMatches.empty())
        return figures;
    figures.stretches = bestMatches.size();
    figures.largest = *std::max_element(bestMatches.begin(), bestMatches.end());
    figures.median = median(bestMatches);
    return figures;
}

}
