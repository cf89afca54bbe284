/*
 * Turns a stereo signal into single figures, mostly by way of two shared steps: a band-pass where
 * a band is asked for, then mean power over sliding windows. Window index times hop gives the
 * times. Kurtosis works on the filtered samples instead. A signal shorter than a measure's window
 * yields no powers, and the measure then returns 0 or an empty list.
 */
#include "tools/soundbank/analysis/ListenerMeasures.h"

#include "tools/soundbank/dsp/Biquad.h"

#include <algorithm>
#include <cmath>

namespace nimbrel::soundbank {

namespace {

// Power per window of `window` frames every `hop` frames, both channels averaged.
std::vector<double> windowPowers(StereoBuffer const& signal, std::size_t window, std::size_t hop)
{
    // A running sum of power, so a window costs one subtraction whatever its length; doubles keep
    // small differences between large totals accurate.
    std::vector<double> prefix(signal.frames() + 1, 0.0);
    for (std::size_t i = 0; i < signal.frames(); ++i)
        prefix[i + 1] = prefix[i]
            + 0.5
                * (static_cast<double>(signal.left[i]) * signal.left[i]
                    + static_cast<double>(signal.right[i]) * signal.right[i]);
    std::vector<double> powers;
    for (std::size_t start = 0; start + window <= signal.frames(); start += hop)
        powers.push_back((prefix[start + window] - prefix[start]) / static_cast<double>(window));
    return powers;
}

double toDb(double power)
{
    // The floor reads silence as -200 dB, so levels stay finite and can be averaged and
    // subtracted.
    return 10.0 * std::log10(std::max(power, 1e-20));
}

std::size_t frames(double seconds)
{
    return static_cast<std::size_t>(seconds * kSampleRate);
}

}

StereoBuffer bandPassed(StereoBuffer const& signal, double low, double high)
{
    StereoBuffer out = signal;
    for (int channel = 0; channel < 2; ++channel)
        for (double q : { 0.54, 1.31 }) {
            if (low > 0.0) {
                Biquad highPass = Biquad::highPass(low, q);
                highPass.apply(out.channel(channel));
            }
            if (high < kSampleRate / 2) {
                Biquad lowPass = Biquad::lowPass(high, q);
                lowPass.apply(out.channel(channel));
            }
        }
    return out;
}

double bandKurtosis(StereoBuffer const& signal, double low, double high)
{
    StereoBuffer const band = bandPassed(signal, low, high);
    double total = 0.0;
    for (int channel = 0; channel < 2; ++channel) {
        // Moments are taken about zero: with the lows filtered out the mean is near 0, so the
        // second moment stands for the variance. If one sample in ten is 1 or -1 and the rest are
        // 0, both moments are 0.1 and the kurtosis is 0.1 / 0.01 = 10.
        double second = 0.0, fourth = 0.0;
        for (float s : band.channel(channel)) {
            double const square = static_cast<double>(s) * s;
            second += square;
            fourth += square * square;
        }
        double const n = static_cast<double>(std::max<std::size_t>(1, band.frames()));
        second /= n;
        fourth /= n;
        total += second > 0.0 ? fourth / (second * second) : 0.0;
    }
    return total / 2.0;
}

std::vector<double> shortEnvelopeDb(StereoBuffer const& signal)
{
    auto powers = windowPowers(signal, frames(0.005), frames(0.001));
    for (auto& p : powers)
        p = toDb(p);
    return powers;
}

double clapRiseSeconds(StereoBuffer const& signal)
{
    auto const envelope = shortEnvelopeDb(signal);
    if (envelope.empty())
        return 0.0;
    double const loudest = *std::max_element(envelope.begin(), envelope.end());
    auto const onset = std::find_if(envelope.begin(), envelope.end(), [&](double v) { return v >= loudest - 30.0; });
    // Searching from the onset keeps the difference at 0 or more, and the loudest window passes
    // both tests, so neither search fails. Onset at index 40 and near at 52 give 0.012 s.
    auto const near = std::find_if(onset, envelope.end(), [&](double v) { return v >= loudest - 6.0; });
    return static_cast<double>(near - onset) * 0.001;
}

double bandFallSeconds(StereoBuffer const& signal, double low, double high)
{
    auto const powers = windowPowers(bandPassed(signal, low, high), frames(0.1), frames(0.01));
    if (powers.empty())
        return 0.0;
    auto const loudest = std::max_element(powers.begin(), powers.end());
    double const floor = *loudest * 0.01; // -20 dB
    std::size_t last = static_cast<std::size_t>(loudest - powers.begin());
    // There is no early exit: a later return above the floor moves the end on. Loudest at window
    // 100 and last at 350 give 2.5 s.
    for (std::size_t i = last; i < powers.size(); ++i)
        if (powers[i] >= floor)
            last = i;
    return static_cast<double>(last - static_cast<std::size_t>(loudest - powers.begin())) * 0.01;
}

double largestSelfSimilarity(StereoBuffer const& loop, double minimumLagSeconds)
{
    double largest = 0.0;
    struct Band {
        double low, high;
    };
    for (Band const band : { Band { 0.0, 200.0 }, Band { 200.0, 2000.0 }, Band { 2000.0, kSampleRate } }) {
        auto levels = windowPowers(bandPassed(loop, band.low, band.high), frames(0.1), frames(0.1));
        std::size_t const n = levels.size();
        if (n < 4)
            continue;
        double mean = 0.0;
        for (auto& level : levels) {
            level = toDb(level);
            mean += level;
        }
        mean /= static_cast<double>(n);
        double variance = 0.0;
        for (auto& level : levels) {
            level -= mean;
            variance += level * level;
        }
        if (variance <= 0.0)
            continue;
        auto const firstLag = static_cast<std::size_t>(std::ceil(minimumLagSeconds / 0.1));
        // Lags L and n - L give the same circular sum, so the second half would only repeat the
        // first. A 240 s loop has 2400 levels and, by default, lags 50 to 1200. The variance is
        // left as a sum of squares, which scales lag 0 to 1.
        for (std::size_t lag = firstLag; lag <= n / 2; ++lag) {
            double sum = 0.0;
            for (std::size_t i = 0; i < n; ++i)
                sum += levels[i] * levels[(i + lag) % n];
            largest = std::max(largest, sum / variance);
        }
    }
    return largest;
}

double loudestEventOverMedianDb(StereoBuffer const& signal)
{
    auto powers = windowPowers(signal, frames(0.05), frames(0.01));
    if (powers.empty())
        return 0.0;
    double const loudest = *std::max_element(powers.begin(), powers.end());
    std::nth_element(powers.begin(), powers.begin() + static_cast<std::ptrdiff_t>(powers.size() / 2), powers.end());
    // A loudest power of 0.01 (-20 dB) over a median of 0.0001 (-40 dB) gives 20 dB.
    return toDb(loudest) - toDb(powers[powers.size() / 2]);
}

}
