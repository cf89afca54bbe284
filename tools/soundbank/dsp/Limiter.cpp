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

void compress(StereoBuffer& buffer, CompressorSettings const& settings)
{
    std::size_t const size = buffer.frames();
    std::size_t const window = std::max<std::size_t>(1, static_cast<std::size_t>(settings.windowSeconds * kSampleRate));
    // Centred RMS over the window.
    std::vector<double> power(size + 1, 0.0);
    for (std::size_t i = 0; i < size; ++i) {
        double const l = buffer.left[i];
        double const r = buffer.right[i];
        power[i + 1] = power[i] + 0.5 * (l * l + r * r);
    }
    double const smoothing = 1.0 - std::exp(-1.0 / (settings.smoothingSeconds * kSampleRate));
    std::vector<double> gains(size);
    for (std::size_t i = 0; i < size; ++i) {
        std::size_t const from = i >= window / 2 ? i - window / 2 : 0;
        std::size_t const to = std::min(size, i + window / 2 + 1);
        double const rms = std::sqrt((power[to] - power[from]) / static_cast<double>(to - from));
        gains[i] = rms > settings.threshold ? std::pow(rms / settings.threshold, 1.0 / settings.ratio - 1.0) : 1.0;
    }
    // Smooth forwards and backwards: no lag, no pumping ahead of the attack.
    double state = gains.empty() ? 1.0 : gains[0];
    for (auto& g : gains) {
        state += (g - state) * smoothing;
        g = state;
    }
    state = gains.empty() ? 1.0 : gains.back();
    for (std::size_t i = size; i-- > 0;) {
        state += (gains[i] - state) * smoothing;
        gains[i] = state;
    }
    for (std::size_t i = 0; i < size; ++i) {
        buffer.left[i] = static_cast<float>(buffer.left[i] * gains[i]);
        buffer.right[i] = static_cast<float>(buffer.right[i] * gains[i]);
    }
}

}
