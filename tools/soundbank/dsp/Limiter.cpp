#include "tools/soundbank/dsp/Limiter.h"

#include "tools/soundbank/analysis/Loudness.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace nimbrel::soundbank {

namespace {

// Sliding minimum of values over [n, n + width] (wrapping round when periodic).
std::vector<double> forwardMinimum(std::vector<double> const& values, std::size_t width, bool periodic)
{
    std::size_t const size = values.size();
    std::size_t const span = periodic ? size + width : size;
    std::vector<double> out(size, 1.0);
    std::deque<std::size_t> window; // indices (unwrapped) with increasing values
    auto valueAt = [&](std::size_t i) { return i < size ? values[i] : (periodic ? values[i % size] : 1.0); };
    // Walk backwards so that each output sees the `width` values after it.
    for (std::size_t step = span + width; step-- > 0;) {
        double const v = valueAt(step);
        while (!window.empty() && valueAt(window.back()) >= v)
            window.pop_back();
        window.push_back(step);
        while (window.front() > step + width)
            window.pop_front();
        if (step < size)
            out[step] = valueAt(window.front());
    }
    return out;
}

}

void limitPeaks(StereoBuffer& buffer, LimiterSettings const& settings)
{
    std::size_t const size = buffer.frames();
    if (size == 0)
        return;
    std::size_t const lookAhead
        = std::max<std::size_t>(1, static_cast<std::size_t>(settings.lookAheadSeconds * kSampleRate));
    // Peaks between samples count too: the limit holds for the reconstructed waveform.
    std::vector<double> needed(size);
    {
        auto const left = interSamplePeaks(buffer.left);
        auto const right = interSamplePeaks(buffer.right);
        for (std::size_t i = 0; i < size; ++i) {
            double const peak = std::max(left[i], right[i]);
            needed[i] = peak > settings.ceiling ? settings.ceiling / peak : 1.0;
        }
    }
    std::vector<double> const minimum = forwardMinimum(needed, lookAhead, settings.periodic);
    // A moving average of the look-ahead minimum over the preceding window ramps the gain down
    // before each peak and never above what the peak needs (every window averaged contains it).
    auto minimumAt = [&](std::ptrdiff_t j) {
        auto const n = static_cast<std::ptrdiff_t>(size);
        if (j >= 0 && j < n)
            return minimum[static_cast<std::size_t>(j)];
        return settings.periodic ? minimum[static_cast<std::size_t>(((j % n) + n) % n)] : 1.0;
    };
    auto const width = static_cast<std::ptrdiff_t>(lookAhead);
    std::vector<double> smooth(size);
    double sum = 0.0;
    for (std::ptrdiff_t j = -width + 1; j <= 0; ++j)
        sum += minimumAt(j);
    for (std::size_t i = 0; i < size; ++i) {
        if (i > 0) {
            auto const n = static_cast<std::ptrdiff_t>(i);
            sum += minimumAt(n) - minimumAt(n - width);
        }
        smooth[i] = std::min(sum / static_cast<double>(lookAhead), minimum[i]);
    }
    // Release: the gain may rise only exponentially, never above what is needed.
    double const recovery = 1.0 - std::exp(-1.0 / (settings.releaseSeconds * kSampleRate));
    double gain = 1.0;
    int const passes = settings.periodic ? 2 : 1;
    std::vector<double> finalGain(size);
    for (int pass = 0; pass < passes; ++pass) {
        for (std::size_t i = 0; i < size; ++i) {
            gain = std::min(smooth[i], gain + (1.0 - gain) * recovery);
            finalGain[i] = gain;
        }
    }
    for (std::size_t i = 0; i < size; ++i) {
        buffer.left[i] = static_cast<float>(buffer.left[i] * finalGain[i]);
        buffer.right[i] = static_cast<float>(buffer.right[i] * finalGain[i]);
    }
}

}
