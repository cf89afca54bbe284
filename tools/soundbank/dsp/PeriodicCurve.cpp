/*
 * Builds a smooth random curve as a sum of sines that each complete a whole number of cycles in
 * the loop, so its end meets its start without a jump. The constructor draws the terms, at
 * evaluates them at one position, and render fills a loop-long buffer from at.
 */
#include "tools/soundbank/dsp/PeriodicCurve.h"

#include <cmath>
#include <numbers>

namespace nimbrel::soundbank {

PeriodicCurve::PeriodicCurve(std::size_t loopFrames, int minCycles, int maxCycles, int terms, SynthRandom& random)
    : m_loopFrames(loopFrames)
{
    double total = 0.0;
    for (int i = 0; i < terms; ++i) {
        int const cycles
            = minCycles + static_cast<int>(random.below(static_cast<std::uint64_t>(maxCycles - minCycles + 1)));
        // Slower terms weigh more. The cycle count must not be 0, so minCycles has to be at least
        // 1.
        double const amplitude = 1.0 / cycles;
        m_terms.push_back({ static_cast<double>(cycles), amplitude, random.uniform(0.0, 2.0 * std::numbers::pi) });
        total += amplitude;
    }
    // Amplitudes now sum to 1, keeping the curve within -1 ... 1: cycles 1 and 4 give 0.8 and 0.2.
    for (auto& term : m_terms)
        term.amplitude /= total;
}

double PeriodicCurve::at(double frame) const
{
    double value = 0.0;
    double const position = 2.0 * std::numbers::pi * frame / static_cast<double>(m_loopFrames);
    for (auto const& term : m_terms)
        value += term.amplitude * std::sin(term.cycles * position + term.phase);
    return value;
}

std::vector<float> PeriodicCurve::render() const
{
    constexpr std::size_t step = 64;
    std::vector<float> out(m_loopFrames);
    double previous = at(0.0);
    for (std::size_t start = 0; start < m_loopFrames; start += step) {
        // The sines are evaluated once per 64 frames, with straight lines between. In a shortened
        // last block this point lies past the loop's end, where the curve simply repeats.
        double const next = at(static_cast<double>(start + step));
        for (std::size_t i = 0; i < step && start + i < m_loopFrames; ++i)
            out[start + i] = static_cast<float>(previous + (next - previous) * static_cast<double>(i) / step);
        previous = next;
    }
    return out;
}

}
