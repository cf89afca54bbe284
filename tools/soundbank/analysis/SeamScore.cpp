/*
 * Scores how far a point in a signal stands out as a click, and ranks a seam's score among those
 * of random points. The predictor is fitted to the samples around the point, and what it fails to
 * predict is measured against its own typical size. rankSeam puts the seam and the random points
 * through the same clickScore, so their scores compare directly.
 */
#include "tools/soundbank/analysis/SeamScore.h"

#include "tools/soundbank/dsp/SynthRandom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace nimbrel::soundbank {

namespace {

constexpr std::size_t kOrder = 32;
constexpr std::size_t kHalfWindow = 2048;
constexpr std::size_t kHalfPeak = 64;

// Prediction coefficients a[1..order] (x[n] ~ sum a[k] x[n-k]) by Levinson-Durbin on the
// Hann-windowed autocorrelation.
std::array<double, kOrder + 1> fitPredictor(std::vector<double> const& x)
{
    std::size_t const n = x.size();
    std::vector<double> windowed(n);
    for (std::size_t i = 0; i < n; ++i)
        windowed[i] = x[i] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (static_cast<double>(i) + 0.5) / n));
    // Left undivided by the length: a common factor cancels in acc / error.
    std::array<double, kOrder + 1> r {};
    for (std::size_t lag = 0; lag <= kOrder; ++lag)
        for (std::size_t i = lag; i < n; ++i)
            r[lag] += windowed[i] * windowed[i - lag];
    r[0] *= 1.0 + 1e-9; // a whisper of white noise keeps the recursion well conditioned
    std::array<double, kOrder + 1> a {};
    // Silence leaves all coefficients zero, and the residual is then the signal itself.
    if (r[0] <= 0.0)
        return a;
    double error = r[0];
    for (std::size_t i = 1; i <= kOrder; ++i) {
        double acc = r[i];
        for (std::size_t j = 1; j < i; ++j)
            acc -= a[j] * r[i - j];
        double const k = acc / error;
        // Works on a copy because each new coefficient needs the previous order's a[j] and a[i -
        // j].
        std::array<double, kOrder + 1> next = a;
        next[i] = k;
        for (std::size_t j = 1; j < i; ++j)
            next[j] = a[j] - k * a[i - j];
        a = next;
        // The error energy left at this order; a k of 0.5 keeps 75 % of it.
        error *= 1.0 - k * k;
        if (error <= 0.0)
            break;
    }
    return a;
}

// Takes a copy, as nth_element reorders it. The input must not be empty; an even count gives the
// upper middle value, so 1, 2, 3, 4 gives 3.
double median(std::vector<double> values)
{
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}

double clickScore(std::vector<float> const& samples, std::size_t position)
{
    // The first prediction reaches 32 samples before the window, so 2080 samples are needed ahead
    // of the position and 2048 from it onwards. Positions too near an end score 0.
    if (position < kHalfWindow + kOrder || position + kHalfWindow > samples.size())
        return 0.0;
    std::size_t const from = position - kHalfWindow;
    std::vector<double> window(samples.begin() + static_cast<std::ptrdiff_t>(from),
        samples.begin() + static_cast<std::ptrdiff_t>(position + kHalfWindow));
    auto const a = fitPredictor(window);
    std::vector<double> residual(2 * kHalfWindow);
    for (std::size_t i = 0; i < residual.size(); ++i) {
        std::size_t const n = from + i;
        double prediction = 0.0;
        for (std::size_t k = 1; k <= kOrder; ++k)
            prediction += a[k] * samples[n - k];
        residual[i] = samples[n] - prediction;
    }
    double const centre = median(residual);
    std::vector<double> deviation(residual.size());
    for (std::size_t i = 0; i < residual.size(); ++i)
        deviation[i] = std::abs(residual[i] - centre);
    // The factor makes the MAD match the standard deviation of Gaussian noise. Being a median, it
    // hardly moves when a few click samples are huge.
    double const mad = 1.4826 * median(deviation);
    double peak = 0.0;
    for (std::size_t i = kHalfWindow - kHalfPeak; i <= kHalfWindow + kHalfPeak; ++i)
        peak = std::max(peak, std::abs(residual[i]));
    return mad > 0.0 ? peak / mad : 0.0;
}

double clickScore(StereoBuffer const& signal, std::size_t position)
{
    // A click in one channel counts in full instead of being averaged away.
    return std::max(clickScore(signal.left, position), clickScore(signal.right, position));
}

SeamRanking rankSeam(StereoBuffer const& signal, std::size_t seamPosition, std::vector<std::size_t> const& avoid,
    std::size_t randomCount, std::uint64_t seed)
{
    SeamRanking ranking;
    ranking.seamScore = clickScore(signal, seamPosition);
    std::size_t const margin = kHalfWindow + kOrder + 1;
    // Too short for random points: only seamScore is filled in.
    if (signal.frames() <= 2 * margin)
        return ranking;
    SynthRandom random(seed);
    std::vector<double> scores;
    while (scores.size() < randomCount) {
        std::size_t const position = margin + random.below(signal.frames() - 2 * margin);
        // From 4096 samples apart, the two analysis windows share no sample.
        bool const nearSeam = std::any_of(avoid.begin(), avoid.end(),
            [&](std::size_t seam) { return (position > seam ? position - seam : seam - position) < 2 * kHalfWindow; });
        if (!nearSeam)
            scores.push_back(clickScore(signal, position));
    }
    std::size_t below = 0;
    for (double score : scores)
        below += score < ranking.seamScore ? 1 : 0;
    ranking.rank = static_cast<double>(below) / static_cast<double>(scores.size());
    std::sort(scores.begin(), scores.end());
    // With 400 scores the index is 379.05, cut to 379: the 380th smallest.
    ranking.percentile95 = scores[static_cast<std::size_t>(0.95 * static_cast<double>(scores.size() - 1))];
    return ranking;
}

}
