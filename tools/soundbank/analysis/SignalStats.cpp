/*
 * Measures level, spectrum and stereo width of a whole signal as single figures or short profiles.
 * The spectral figures all rest on forEachFrame, which hands one magnitude spectrum at a time to a
 * callback; octaveBandProfile and shareBelowDb go through powerSpectrum and relate parts of it to
 * its total. Crest factor and phase correlation work on the samples directly.
 */
#include "tools/soundbank/analysis/SignalStats.h"

#include "tools/soundbank/dsp/Fft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nimbrel::soundbank {

namespace {

constexpr std::size_t kFrame = 4096;

// The periodic form, divided by kFrame and not kFrame - 1, so that copies half a frame apart add
// up to exactly one.
std::vector<double> hann()
{
    std::vector<double> w(kFrame);
    for (std::size_t i = 0; i < kFrame; ++i)
        w[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / kFrame);
    return w;
}

// Calls visit(magnitudes) for each 50 %-overlapped Hann frame of the mid signal.
template <typename Visit> void forEachFrame(StereoBuffer const& signal, Visit&& visit)
{
    static auto const window = hann();
    Fft fft(kFrame);
    std::vector<Fft::Complex> data(kFrame);
    std::vector<double> magnitude(kFrame / 2 + 1);
    // Only whole frames are visited: 8192 samples give three, starting at 0, 2048 and 4096, and
    // fewer than 4096 give none, which callers have to allow for.
    for (std::size_t start = 0; start + kFrame <= signal.frames(); start += kFrame / 2) {
        for (std::size_t i = 0; i < kFrame; ++i)
            data[i] = 0.5 * (signal.left[start + i] + signal.right[start + i]) * window[i];
        fft.forward(data);
        // The input is real, so the bins above the middle only mirror these.
        for (std::size_t k = 0; k <= kFrame / 2; ++k)
            magnitude[k] = std::abs(data[k]);
        // The same vector is refilled for the next frame; a visitor must copy what it wants to
        // keep.
        visit(magnitude);
    }
}

}

double crestFactorDb(StereoBuffer const& signal)
{
    double total = 0.0;
    for (int channel = 0; channel < 2; ++channel) {
        double peak = 0.0;
        double sum = 0.0;
        for (float s : signal.channel(channel)) {
            peak = std::max(peak, static_cast<double>(std::abs(s)));
            sum += static_cast<double>(s) * s;
        }
        double const rms = std::sqrt(sum / static_cast<double>(std::max<std::size_t>(1, signal.frames())));
        // A silent channel adds 0 dB but still counts in the mean: 12 dB beside silence comes out
        // as 6 dB.
        total += rms > 0.0 ? 20.0 * std::log10(peak / rms) : 0.0;
    }
    return total / 2.0;
}

double spectralCentroid(StereoBuffer const& signal, double floorDb)
{
    std::vector<double> centroids;
    std::vector<double> energies;
    double const binWidth = kSampleRate / kFrame;
    forEachFrame(signal, [&](std::vector<double> const& magnitude) {
        double weighted = 0.0;
        double sum = 0.0;
        double energy = 0.0;
        for (std::size_t k = 0; k < magnitude.size(); ++k) {
            weighted += magnitude[k] * static_cast<double>(k) * binWidth;
            sum += magnitude[k];
            energy += magnitude[k] * magnitude[k];
        }
        // An all-zero frame has no mean frequency and would divide zero by zero.
        if (sum > 0.0) {
            centroids.push_back(weighted / sum);
            energies.push_back(energy);
        }
    });
    if (centroids.empty())
        return 0.0;
    double const loudest = *std::max_element(energies.begin(), energies.end());
    // Energies are powers, hence the division by 10: a floorDb of 40 keeps frames down to 1/10000
    // of the loudest. For a floorDb of 0 or more the loudest frame passes, so count is at least 1.
    double const floor = loudest * std::pow(10.0, -floorDb / 10.0);
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < centroids.size(); ++i)
        if (energies[i] >= floor) {
            sum += centroids[i];
            ++count;
        }
    return sum / static_cast<double>(count);
}

double phaseCorrelation(StereoBuffer const& signal)
{
    constexpr std::size_t kBlock = 1920;
    double total = 0.0;
    std::size_t count = 0;
    for (std::size_t start = 0; start + kBlock <= signal.frames(); start += kBlock) {
        double lr = 0.0, ll = 0.0, rr = 0.0;
        for (std::size_t i = start; i < start + kBlock; ++i) {
            double const l = signal.left[i];
            double const r = signal.right[i];
            lr += l * r;
            ll += l * l;
            rr += r * r;
        }
        // Both channels need energy, so a block with sound on one side only is skipped, not
        // counted as 0.
        if (ll > 1e-12 && rr > 1e-12) {
            // Each block is normalised by itself, so quiet blocks weigh as much as loud ones.
            total += lr / std::sqrt(ll * rr);
            ++count;
        }
    }
    return count == 0 ? 0.0 : total / static_cast<double>(count);
}

std::vector<double> powerSpectrum(StereoBuffer const& signal)
{
    std::vector<double> sum(kFrame / 2 + 1, 0.0);
    std::size_t frames = 0;
    forEachFrame(signal, [&](std::vector<double> const& magnitude) {
        for (std::size_t k = 0; k < magnitude.size(); ++k)
            sum[k] += magnitude[k] * magnitude[k];
        ++frames;
    });
    // Without a whole frame the sums stay zero, and the divisor of 1 keeps them so.
    for (auto& value : sum)
        value /= static_cast<double>(std::max<std::size_t>(1, frames));
    return sum;
}

std::vector<double> octaveBandProfile(StereoBuffer const& signal)
{
    auto const spectrum = powerSpectrum(signal);
    double const binWidth = kSampleRate / kFrame;
    double total = 0.0;
    for (double p : spectrum)
        total += p;
    std::vector<double> bands;
    // Doubling is exact in floating point, so the last centre is exactly 16000 and the comparison
    // includes it: nine bands.
    for (double centre = 62.5; centre <= 16000.0; centre *= 2.0) {
        double sum = 0.0;
        for (std::size_t k = 0; k < spectrum.size(); ++k) {
            double const f = static_cast<double>(k) * binWidth;
            // Neighbouring bands meet at the shared edge without overlap; the one at 1000 Hz runs
            // from about 707 to 1414 Hz.
            if (f >= centre / std::numbers::sqrt2 && f < centre * std::numbers::sqrt2)
                sum += spectrum[k];
        }
        // The floors keep the logarithm finite. In complete silence both apply, and each band
        // reads 0 dB.
        bands.push_back(10.0 * std::log10(std::max(sum, 1e-30) / std::max(total, 1e-30)));
    }
    return bands;
}

double shareBelowDb(StereoBuffer const& signal, double frequency)
{
    auto const spectrum = powerSpectrum(signal);
    double const binWidth = kSampleRate / kFrame;
    double total = 0.0, below = 0.0;
    for (std::size_t k = 0; k < spectrum.size(); ++k) {
        total += spectrum[k];
        if (static_cast<double>(k) * binWidth < frequency)
            below += spectrum[k];
    }
    // A quarter of the power below the limit gives about -6 dB; a bin exactly at the limit counts
    // as above.
    return 10.0 * std::log10(std::max(below, 1e-30) / std::max(total, 1e-30));
}

}
