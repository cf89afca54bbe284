/*
 * Reduces each clap to a list of level deviations, band after band, and compares claps by
 * correlating those lists. The onset is found on the unfiltered mid signal and shared by the
 * bands, so their frames stay aligned. Levels are logarithmic and lose their mean, so an overall
 * gain largely drops out of the comparison.
 */
#include "tools/soundbank/analysis/ClapSimilarity.h"

#include "tools/soundbank/analysis/FinePattern.h"

#include "tools/soundbank/dsp/Biquad.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace nimbrel::soundbank {

namespace {

constexpr std::size_t kFrameSamples = 480; // 10 ms
constexpr std::size_t kAverageFrames = 25; // 250 ms
constexpr double kOnsetDb = 30.0;
constexpr double kFloorDb = 40.0;

// Fourth-order Butterworth edges (two sections each), as the band's walls.
void filter(std::vector<float>& x, double lowEdge, double highEdge)
{
    for (double q : { 0.54, 1.31 }) {
        // An edge of 0 leaves that side open, as the lowest and highest bands need.
        if (lowEdge > 0.0)
            Biquad::highPass(lowEdge, q).apply(x);
        if (highEdge > 0.0)
            Biquad::lowPass(highEdge, q).apply(x);
    }
}

std::vector<double> frameEnergies(std::vector<float> const& x)
{
    // Integer division drops a last part frame: 1000 samples give 2 frames and the final 40 count
    // nowhere.
    std::vector<double> energies(x.size() / kFrameSamples, 0.0);
    for (std::size_t f = 0; f < energies.size(); ++f)
        for (std::size_t i = 0; i < kFrameSamples; ++i) {
            double const s = x[f * kFrameSamples + i];
            energies[f] += s * s;
        }
    return energies;
}

}

ClapPattern clapPattern(StereoBuffer const& clap)
{
    std::vector<float> mid(clap.frames());
    for (std::size_t i = 0; i < mid.size(); ++i)
        mid[i] = 0.5f * (clap.left[i] + clap.right[i]);

    auto const whole = frameEnergies(mid);
    double const loudest = whole.empty() ? 0.0 : *std::max_element(whole.begin(), whole.end());
    std::size_t onset = 0;
    // 30 dB is a power ratio of 1000. In a silent clap 0 >= 0 would pass, so the test for more
    // than 0 sends the onset to the end instead.
    while (onset < whole.size() && !(whole[onset] > 0.0 && whole[onset] >= loudest * std::pow(10.0, -kOnsetDb / 10.0)))
        ++onset;

    constexpr std::array<std::array<double, 2>, ClapPattern::bands> kEdges { { { 0.0, 150.0 }, { 150.0, 600.0 },
        { 600.0, 2400.0 }, { 2400.0, 0.0 } } };
    ClapPattern pattern;
    pattern.values.reserve(ClapPattern::bands * ClapPattern::frames);
    for (auto const& edges : kEdges) {
        std::vector<float> band = mid;
        filter(band, edges[0], edges[1]);
        auto const energies = frameEnergies(band);
        std::vector<double> level(ClapPattern::frames, 0.0);
        for (std::size_t f = 0; f < level.size(); ++f)
            level[f] = onset + f < energies.size() ? energies[onset + f] : 0.0;
        // The 1e-30 keeps the logarithm finite when more than half the frames are empty and the
        // median is 0.
        double const floor = std::max(median(level) * std::pow(10.0, -kFloorDb / 10.0), 1e-30);
        for (auto& e : level)
            e = 10.0 * std::log10(e + floor);
        // Only what changes faster than a quarter of a second: swells and decays do not count.
        auto const fine = minusMovingAverage(level, kAverageFrames);
        double mean = 0.0;
        for (double v : fine)
            mean += v;
        mean /= static_cast<double>(fine.size());
        for (double v : fine)
            pattern.values.push_back(v - mean);
    }
    return pattern;
}

double clapSimilarity(ClapPattern const& a, ClapPattern const& b)
{
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t i = 0; i < std::min(a.values.size(), b.values.size()); ++i) {
        ab += a.values[i] * b.values[i];
        aa += a.values[i] * a.values[i];
        bb += b.values[i] * b.values[i];
    }
    // Scale cancels: if b is twice a, 2 / sqrt(1 * 4) = 1. A flat pattern gives 0 rather than 0 /
    // 0.
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

double largestClapSimilarity(std::vector<ClapPattern> const& claps)
{
    // Starting at 0 means that negative correlations are reported as 0.
    double largest = 0.0;
    for (std::size_t i = 0; i < claps.size(); ++i)
        for (std::size_t j = i + 1; j < claps.size(); ++j)
            largest = std::max(largest, clapSimilarity(claps[i], claps[j]));
    return largest;
}

}
