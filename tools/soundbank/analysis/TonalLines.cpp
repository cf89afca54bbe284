/*
 * Adds up the power spectra of half-overlapping windowed frames of the mid signal, then walks the
 * bins of the requested range and compares each with the median of its surroundings. The bin with
 * the largest excess becomes the result. Summing all frames first lets a steady line stand out
 * while the noise evens out. The sum is never divided by the frame count, since only ratios
 * between bins are used.
 */
#include "tools/soundbank/analysis/TonalLines.h"

#include "tools/soundbank/dsp/Fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace nimbrel::soundbank {

TonalLine strongestTonalLine(StereoBuffer const& sound, double lowHz, double highHz)
{
    constexpr std::size_t kSize = 16384;
    constexpr std::size_t kGuardBins = 3; // a Hann line spreads over two bins each side
    constexpr double kAudibleRangeDb = 60.0;
    TonalLine strongest;
    // Less than one full frame gives the default result, 0 Hz and 0 dB.
    if (sound.frames() < kSize)
        return strongest;
    Fft fft(kSize);
    std::vector<double> power(kSize / 2, 0.0);
    std::vector<Fft::Complex> frame(kSize);
    for (std::size_t start = 0; start + kSize <= sound.frames(); start += kSize / 2) {
        for (std::size_t i = 0; i < kSize; ++i) {
            double const window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / kSize);
            frame[i] = 0.5 * window * (sound.left[start + i] + sound.right[start + i]);
        }
        fft.forward(frame);
        for (std::size_t k = 0; k < kSize / 2; ++k)
            power[k] += std::norm(frame[k]);
    }
    double const binHz = kSampleRate / kSize;
    // Lines far under the loudest part of the spectrum are masked by it (and in a clap's dulled
    // top, or above a brook's splashes, the encoder's own faint noise is all there is).
    double const loudest = *std::max_element(power.begin(), power.end());
    std::vector<double> neighbours;
    for (auto k = static_cast<std::size_t>(lowHz / binHz); k < kSize / 2 && static_cast<double>(k) * binHz <= highHz;
         ++k) {
        // 26% of the bin index is about a third of an octave (2^(1/3) = 1.26). At low bins the
        // minimum of 10 takes over: bin 13 would otherwise reach only 3 bins, all of them inside
        // the guard.
        auto const reach
            = std::max<std::size_t>(2 * kGuardBins + 4, static_cast<std::size_t>(0.26 * static_cast<double>(k)));
        neighbours.clear();
        // Starting at 1 leaves out DC, and testing k > reach first keeps the unsigned subtraction
        // from wrapping.
        for (std::size_t j = k > reach ? k - reach : 1; j <= std::min(kSize / 2 - 1, k + reach); ++j)
            if (j + kGuardBins < k || j > k + kGuardBins)
                neighbours.push_back(power[j]);
        if (neighbours.empty())
            continue;
        auto const middle = neighbours.begin() + static_cast<std::ptrdiff_t>(neighbours.size() / 2);
        // A median, unlike a mean, is hardly raised by another line nearby. This reorders the
        // list, which is rebuilt for each bin anyway.
        std::nth_element(neighbours.begin(), middle, neighbours.end());
        if (*middle < loudest * std::pow(10.0, -kAudibleRangeDb / 10.0))
            continue;
        // The floors keep silence finite: it gives 0 dB, which does not beat the initial 0.
        double const over = 10.0 * std::log10(std::max(power[k], 1e-30) / std::max(*middle, 1e-30));
        if (over > strongest.overNeighbourhoodDb)
            strongest = { static_cast<double>(k) * binHz, over };
    }
    return strongest;
}

}
