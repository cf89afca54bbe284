/*
 * Measures gated loudness in the manner of ITU-R BS.1770, and peaks between samples. The
 * constructor filters the signal once into 100 ms block powers and builds overlapping 400 ms and 3
 * s windows from them; the query methods only read those lists, so their order is free. Averages
 * are taken over powers and turned into LUFS last, since decibel values do not average. The peak
 * functions stand apart and work on the unfiltered samples.
 */
#include "tools/soundbank/analysis/Loudness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace nimbrel::soundbank {

namespace {

constexpr std::size_t kBlock = 4800; // 100 ms

struct Section {
    double b0, b1, b2, a1, a2;
    double z1 { 0.0 }, z2 { 0.0 };
    double process(double x)
    {
        double const y = b0 * x + z1;
        // This takes the old z2, so z1 must be updated before z2.
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Adds each 100 ms block's K-weighted mean square of `samples` to `blockPower`. The filter's
// two stages at 48 kHz are those the recommendation tabulates.
void addKWeightedBlocks(std::vector<float> const& samples, std::vector<double>& blockPower)
{
    // Declared outside the block loop so that the filter memory runs on across block borders; each
    // call starts afresh for its channel.
    Section shelf { 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 };
    Section highPass { 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };
    for (std::size_t b = 0; b < blockPower.size(); ++b) {
        double sum = 0.0;
        for (std::size_t i = b * kBlock; i < (b + 1) * kBlock; ++i) {
            double const y = highPass.process(shelf.process(samples[i]));
            sum += y * y;
        }
        // Channels add up rather than average: the same signal on both sides reads 3 dB louder
        // than on one.
        blockPower[b] += sum / kBlock;
    }
}

double mean(std::vector<double> const& values, std::size_t from, std::size_t count)
{
    double sum = 0.0;
    for (std::size_t i = from; i < from + count; ++i)
        sum += values[i];
    return sum / static_cast<double>(count);
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    // Needs at least one value, as size() - 1 would wrap on an empty list. With 5 values a
    // fraction of 0.10 gives position 0.4, four tenths of the way from the lowest to the next.
    double const position = fraction * static_cast<double>(values.size() - 1);
    auto const low = static_cast<std::size_t>(position);
    auto const high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (position - static_cast<double>(low));
}

}

double powerToLufs(double power)
{
    // Silence becomes minus infinity, which fails the -70 gates without a special case.
    if (power <= 0.0)
        return -std::numeric_limits<double>::infinity();
    return -0.691 + 10.0 * std::log10(power);
}

Loudness::Loudness(StereoBuffer const& signal)
{
    std::size_t const blocks = signal.frames() / kBlock;
    m_blockPower.assign(blocks, 0.0);
    addKWeightedBlocks(signal.left, m_blockPower);
    addKWeightedBlocks(signal.right, m_blockPower);
    // Adding on the left of the test avoids unsigned wrap-around: a signal under 4 blocks simply
    // gets no windows.
    for (std::size_t b = 0; b + 4 <= blocks; ++b) {
        m_momentaryPower.push_back(mean(m_blockPower, b, 4));
        m_momentary.push_back(powerToLufs(m_momentaryPower.back()));
    }
    for (std::size_t b = 0; b + 30 <= blocks; ++b)
        m_shortTerm.push_back(powerToLufs(mean(m_blockPower, b, 30)));
}

double Loudness::integrated() const
{
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < m_momentary.size(); ++i)
        if (m_momentary[i] > -70.0) {
            sum += m_momentaryPower[i];
            ++count;
        }
    if (count == 0)
        return -std::numeric_limits<double>::infinity();
    // The second gate lies 10 LU under the mean of what passed the first. With half the windows at
    // -20 and half at -50 LUFS, the mean is about -23, the gate -33 and the result -20.
    double const relativeGate = powerToLufs(sum / static_cast<double>(count)) - 10.0;
    sum = 0.0;
    count = 0;
    for (std::size_t i = 0; i < m_momentary.size(); ++i)
        if (m_momentary[i] > -70.0 && m_momentary[i] > relativeGate) {
            sum += m_momentaryPower[i];
            ++count;
        }
    return count == 0 ? -std::numeric_limits<double>::infinity() : powerToLufs(sum / static_cast<double>(count));
}

double Loudness::range() const
{
    std::vector<double> gated;
    double powerSum = 0.0;
    for (double value : m_shortTerm)
        if (value > -70.0) {
            gated.push_back(value);
            // Undoes powerToLufs, because the gate needs a mean of powers.
            powerSum += std::pow(10.0, (value + 0.691) / 10.0);
        }
    if (gated.empty())
        return 0.0;
    double const relativeGate = powerToLufs(powerSum / static_cast<double>(gated.size())) - 20.0;
    std::erase_if(gated, [&](double value) { return value <= relativeGate; });
    if (gated.empty())
        return 0.0;
    return percentile(gated, 0.95) - percentile(gated, 0.10);
}

double Loudness::maxMomentary() const
{
    double best = -std::numeric_limits<double>::infinity();
    for (double value : m_momentary)
        best = std::max(best, value);
    return best;
}

double Loudness::durationWithin(double belowPeakLu) const
{
    double const threshold = maxMomentary() - belowPeakLu;
    std::size_t first = m_momentary.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < m_momentary.size(); ++i)
        if (m_momentary[i] >= threshold) {
            first = std::min(first, i);
            last = i;
        }
    // Spans the first to the last window that qualifies, dips between them included: windows 12
    // and 30 give 1.8 s, a single window 0.
    return first > last ? 0.0 : static_cast<double>(last - first) * 0.1;
}

std::vector<float> interSamplePeaks(std::vector<float> const& x)
{
    // Polyphase 4x interpolator: a Blackman-windowed sinc, 16 taps per phase, each phase
    // normalised to unit gain at DC.
    constexpr int kPhases = 4;
    constexpr int kTaps = 16;
    static auto const coefficients = [] {
        std::array<std::array<float, kTaps>, kPhases> h {};
        // The centre falls at 31.5, between whole taps, so u is never 0 and the sinc never divides
        // by 0.
        double const centre = (kPhases * kTaps - 1) / 2.0;
        for (int p = 0; p < kPhases; ++p) {
            double sum = 0.0;
            for (int t = 0; t < kTaps; ++t) {
                int const n = t * kPhases + p;
                double const u = (n - centre) / kPhases;
                double const sinc = std::sin(std::numbers::pi * u) / (std::numbers::pi * u);
                double const w = 0.42 - 0.5 * std::cos(2.0 * std::numbers::pi * (n + 0.5) / (kPhases * kTaps))
                    + 0.08 * std::cos(4.0 * std::numbers::pi * (n + 0.5) / (kPhases * kTaps));
                h[static_cast<std::size_t>(p)][static_cast<std::size_t>(t)] = static_cast<float>(sinc * w);
                sum += sinc * w;
            }
            for (auto& c : h[static_cast<std::size_t>(p)])
                c = static_cast<float>(c / sum);
        }
        return h;
    }();
    std::size_t const size = x.size();
    std::vector<float> peaks(size);
    // Eight zeros on each side let the 16 taps reach past either end of the signal without a
    // bounds check.
    std::vector<float> padded(size + kTaps, 0.0f);
    std::copy(x.begin(), x.end(), padded.begin() + kTaps / 2);
    // The four phases fall at 1/8, 3/8, 5/8 and 7/8 of the way from m to m + 1, none on a sample
    // itself, so the sample's own magnitude has to go in first.
    for (std::size_t m = 0; m < size; ++m)
        peaks[m] = std::abs(x[m]);
    // Tap by tap over a block of outputs rather than output by output: the inner loop runs
    // across independent outputs, which the compiler vectorises, while each output still sums
    // its taps in the same order (the same result to the bit).
    constexpr std::size_t kBlock = 2048;
    std::array<float, kBlock> sums;
    for (std::size_t begin = 0; begin < size; begin += kBlock) {
        std::size_t const count = std::min(kBlock, size - begin);
        for (int p = 0; p < kPhases; ++p) {
            auto const& h = coefficients[static_cast<std::size_t>(p)];
            std::fill_n(sums.begin(), count, 0.0f);
            for (int t = 0; t < kTaps; ++t) {
                // padded[m + j] = x[m + j - kTaps / 2]: the window straddles the gap between m
                // and m + 1.
                float const* in = padded.data() + begin + kTaps - static_cast<std::size_t>(t);
                float const tap = h[static_cast<std::size_t>(t)];
                for (std::size_t i = 0; i < count; ++i)
                    sums[i] += tap * in[i];
            }
            for (std::size_t i = 0; i < count; ++i)
                peaks[begin + i] = std::max(peaks[begin + i], std::abs(sums[i]));
        }
    }
    return peaks;
}

double truePeakDb(StereoBuffer const& signal)
{
    float peak = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (float value : interSamplePeaks(signal.channel(channel)))
            peak = std::max(peak, value);
    // The peak is an amplitude, hence 20 rather than 10: 1.0 reads 0 dB, and silence minus
    // infinity.
    return peak > 0.0f ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

}
