/*
 * Packs left and right into the real and imaginary parts of one complex transform, so a single FFT
 * carries both. A first pass over the bins sums mid and side power per band; a second rescales the
 * side from those totals and repacks the bins for the inverse. Loops under four frames stay
 * unchanged.
 */
#include "tools/soundbank/synth/StereoShape.h"

#include "tools/soundbank/dsp/Fft.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace nimbrel::soundbank {

void shapeStereo(StereoBuffer& loop, std::function<double(double)> const& targetCorrelation)
{
    using Complex = Fft::Complex;
    std::size_t const n = loop.frames();
    if (n < 4)
        return;
    Fft fft(n);
    std::vector<Complex> z(n);
    for (std::size_t i = 0; i < n; ++i)
        z[i] = Complex(loop.left[i], loop.right[i]);
    fft.forward(z);
    double const binHz = kSampleRate / static_cast<double>(n);
    // Mid and side power per sixth-octave band from 20 Hz.
    auto bandOf = [&](std::size_t k) {
        // The floor avoids log2(0) and puts everything below 20 Hz in band 0; 100 Hz falls in band
        // 13.
        double const f = std::max(20.0, static_cast<double>(k) * binHz);
        return static_cast<std::size_t>(6.0 * std::log2(f / 20.0));
    };
    std::size_t const bands = bandOf(n / 2) + 1;
    std::vector<double> midPower(bands, 0.0), sidePower(bands, 0.0);
    auto midSide = [&](std::size_t k) {
        Complex const a = z[k];
        // Both channels are real, so the mirrored bin's conjugate is left - i * right, which
        // separates them.
        Complex const b = std::conj(z[n - k]);
        Complex const left = 0.5 * (a + b);
        Complex const right = Complex(0.0, -0.5) * (a - b);
        return std::pair { 0.5 * (left + right), 0.5 * (left - right) };
    };
    // Stops before the mirrored half: n = 8 visits 1 to 3, leaving DC and bin 4 untouched.
    for (std::size_t k = 1; k < (n + 1) / 2; ++k) {
        auto const [mid, side] = midSide(k);
        midPower[bandOf(k)] += std::norm(mid);
        sidePower[bandOf(k)] += std::norm(side);
    }
    for (std::size_t k = 1; k < (n + 1) / 2; ++k) {
        auto const [mid, side] = midSide(k);
        std::size_t const band = bandOf(k);
        // The clamp keeps 1 + target above zero. With M = 4, S = 1 and target 0.5, the gain is
        // about 1.155.
        double const target = std::clamp(targetCorrelation(static_cast<double>(k) * binHz), -0.99, 0.99);
        // With mid power M and side power S the correlation is (M - S) / (M + S); scaling the
        // side by g gives (M - g^2 S) / (M + g^2 S).
        double const gain = sidePower[band] > 0.0
            ? std::sqrt(midPower[band] * (1.0 - target) / ((1.0 + target) * sidePower[band]))
            : 1.0;
        Complex const left = mid + gain * side;
        Complex const right = mid - gain * side;
        z[k] = left + Complex(0.0, 1.0) * right;
        z[n - k] = std::conj(left) + Complex(0.0, 1.0) * std::conj(right);
    }
    fft.inverse(z);
    for (std::size_t i = 0; i < n; ++i) {
        loop.left[i] = static_cast<float>(z[i].real());
        loop.right[i] = static_cast<float>(z[i].imag());
    }
}

}
