/*
 * Makes and filters stereo loops in the frequency domain, with a transform exactly as long as the
 * loop, so the result wraps round without a seam. Both jobs pack the two real channels into one
 * complex signal, left as the real part and right as the imaginary part, and so need one inverse
 * transform instead of two. Noise is drawn bin by bin and then levelled; convolution splits the
 * packed spectra, multiplies channel by channel and packs the products again.
 */
#include "tools/soundbank/dsp/PeriodicNoise.h"

#include "tools/soundbank/dsp/Fft.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace nimbrel::soundbank {

namespace {

using Complex = Fft::Complex;

// Packs two real signals into one complex one, transforms once, and splits the two spectra.
void forwardPair(std::vector<float> const& a, std::vector<float> const& b, std::size_t size, Fft& fft,
    std::vector<Complex>& spectrumA, std::vector<Complex>& spectrumB)
{
    std::vector<Complex> z(size, 0.0);
    // Only a's length is checked, so b must be at least as long; a shorter pair is padded with
    // zeros up to size.
    for (std::size_t i = 0; i < a.size() && i < size; ++i)
        z[i] = Complex(a[i], b[i]);
    fft.forward(z);
    spectrumA.assign(size, 0.0);
    spectrumB.assign(size, 0.0);
    for (std::size_t k = 0; k < size; ++k) {
        Complex const zk = z[k];
        // For real a and b, z[k] is A + iB and the conjugate of the mirrored bin is A - iB, so
        // half the sum gives A and -i/2 times the difference gives B. The modulo pairs bin 0 with
        // itself.
        Complex const zc = std::conj(z[(size - k) % size]);
        spectrumA[k] = 0.5 * (zk + zc);
        spectrumB[k] = Complex(0.0, -0.5) * (zk - zc);
    }
}

void normaliseRms(std::vector<float>& samples)
{
    double sum = 0.0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    double const rms = std::sqrt(sum / static_cast<double>(samples.size()));
    // A silent channel has no level to scale and is left as it is.
    if (rms > 0.0)
        for (auto& s : samples)
            s = static_cast<float>(s / rms);
}

}

double diffuseFieldCoherence(double frequency, double spacingMetres)
{
    double const kd = 2.0 * std::numbers::pi * frequency / 343.0 * spacingMetres;
    // The ratio tends to 1 as kd goes to 0, where the division itself would be 0 / 0.
    return kd < 1e-9 ? 1.0 : std::sin(kd) / kd;
}

StereoBuffer periodicNoise(std::size_t frames, std::function<double(double)> const& amplitude,
    std::function<double(double)> const& coherence, SynthRandom& random)
{
    std::vector<Complex> z(frames, 0.0);
    double const binWidth = kSampleRate / static_cast<double>(frames);
    // Bin 0 stays zero, so the noise has no constant offset. For an even length the middle bin
    // stays zero too: 8 frames fill bins 1 to 3 and their mirrors 7 to 5.
    for (std::size_t k = 1; k < (frames + 1) / 2; ++k) {
        double const f = static_cast<double>(k) * binWidth;
        double const a = amplitude(f);
        double const c = std::clamp(coherence(f), -1.0, 1.0);
        Complex const shared(random.normal(), random.normal());
        Complex const ownLeft(random.normal(), random.normal());
        Complex const ownRight(random.normal(), random.normal());
        // The squared weights add up to 1, so coherence does not change a channel's power. For c =
        // -0.25 the weights are 0.5 and about 0.87; the shared part enters right with -0.5, and
        // 0.5 * -0.5 gives the wanted -0.25.
        double const sharedWeight = std::sqrt(std::abs(c));
        double const ownWeight = std::sqrt(1.0 - std::abs(c));
        Complex const left = a * (sharedWeight * shared + ownWeight * ownLeft);
        Complex const right = a * ((c < 0 ? -sharedWeight : sharedWeight) * shared + ownWeight * ownRight);
        // Hermitian symmetry for both real signals, packed as left + i * right.
        z[k] = left + Complex(0.0, 1.0) * right;
        z[frames - k] = std::conj(left) + Complex(0.0, 1.0) * std::conj(right);
    }
    Fft fft(frames);
    fft.inverse(z);
    StereoBuffer out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        out.left[i] = static_cast<float>(z[i].real());
        out.right[i] = static_cast<float>(z[i].imag());
    }
    // Scaling each channel by a single factor removes the scale of amplitude() and of the
    // transform without altering the coherence.
    normaliseRms(out.left);
    normaliseRms(out.right);
    return out;
}

void convolveCircular(StereoBuffer& loop, StereoBuffer const& impulseResponse)
{
    std::size_t const size = loop.frames();
    // forwardPair would silently drop the part of a response beyond the loop's length.
    assert(impulseResponse.frames() <= size);
    Fft fft(size);
    std::vector<Complex> signalLeft, signalRight, responseLeft, responseRight;
    forwardPair(loop.left, loop.right, size, fft, signalLeft, signalRight);
    forwardPair(impulseResponse.left, impulseResponse.right, size, fft, responseLeft, responseRight);
    std::vector<Complex> z(size);
    // The channels must be multiplied separately: a product of the packed spectra would mix left
    // into right.
    for (std::size_t k = 0; k < size; ++k)
        z[k] = signalLeft[k] * responseLeft[k] + Complex(0.0, 1.0) * (signalRight[k] * responseRight[k]);
    fft.inverse(z);
    for (std::size_t i = 0; i < size; ++i) {
        loop.left[i] = static_cast<float>(z[i].real());
        loop.right[i] = static_cast<float>(z[i].imag());
    }
}

}
