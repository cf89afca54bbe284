/*
 * Turns a frequency, a Q and a gain into the normalised coefficients of a second-order filter,
 * runs that filter over buffers, and evaluates its gain at a frequency. The static designs share
 * angleFor and pass six raw coefficients to the private constructor, which divides them by a0.
 * Filtering changes the section's two state values, so consecutive calls continue one signal
 * unless reset is called between them. The pan law and the two magnitude responses are free
 * functions without state.
 */
#include "tools/soundbank/dsp/Biquad.h"

#include "tools/soundbank/dsp/StereoBuffer.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace nimbrel::soundbank {

namespace {

struct Angle {
    double cosw;
    double alpha;
};

Angle angleFor(double frequency, double q)
{
    double const w = 2.0 * std::numbers::pi * frequency / kSampleRate;
    return { std::cos(w), std::sin(w) / (2.0 * q) };
}

}

PanGains equalPowerPan(double position)
{
    // Maps -1 ... 1 to 0 ... pi/2, so the squared gains sum to one: the centre gives 0.707 on each
    // side.
    double const angle = (position + 1.0) * std::numbers::pi / 4.0;
    return { std::cos(angle), std::sin(angle) };
}

// process and magnitude both assume a0 = 1, so the division has to happen here.
Biquad::Biquad(double b0, double b1, double b2, double a0, double a1, double a2)
    : m_b0(b0 / a0)
    , m_b1(b1 / a0)
    , m_b2(b2 / a0)
    , m_a1(a1 / a0)
    , m_a2(a2 / a0)
{
}

Biquad Biquad::lowPass(double frequency, double q)
{
    // The numerator and denominator both sum to 2 - 2c at DC, hence unity gain there whatever the
    // Q.
    auto [c, a] = angleFor(frequency, q);
    return Biquad((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + a, -2 * c, 1 - a);
}

Biquad Biquad::highPass(double frequency, double q)
{
    auto [c, a] = angleFor(frequency, q);
    return Biquad((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + a, -2 * c, 1 - a);
}

Biquad Biquad::bandPass(double frequency, double q)
{
    auto [c, a] = angleFor(frequency, q);
    return Biquad(a, 0, -a, 1 + a, -2 * c, 1 - a);
}

Biquad Biquad::peaking(double frequency, double q, double gainDb)
{
    auto [c, a] = angleFor(frequency, q);
    // Divided by 40, not 20, because g enters twice: at the centre the gain is (a * g) / (a / g) =
    // g^2. For 6 dB, g is 1.41 and the gain 2.0.
    double const g = std::pow(10.0, gainDb / 40.0);
    return Biquad(1 + a * g, -2 * c, 1 - a * g, 1 + a / g, -2 * c, 1 - a / g);
}

Biquad Biquad::highShelf(double frequency, double gainDb)
{
    auto [c, a] = angleFor(frequency, std::sqrt(0.5));
    double const g = std::pow(10.0, gainDb / 40.0);
    double const s = 2 * std::sqrt(g) * a;
    // Works out to a gain of 1 at DC and g^2 at half the sample rate; the low shelf mirrors this.
    return Biquad(g * ((g + 1) + (g - 1) * c + s), -2 * g * ((g - 1) + (g + 1) * c), g * ((g + 1) + (g - 1) * c - s),
        (g + 1) - (g - 1) * c + s, 2 * ((g - 1) - (g + 1) * c), (g + 1) - (g - 1) * c - s);
}

Biquad Biquad::lowShelf(double frequency, double gainDb)
{
    auto [c, a] = angleFor(frequency, std::sqrt(0.5));
    double const g = std::pow(10.0, gainDb / 40.0);
    double const s = 2 * std::sqrt(g) * a;
    return Biquad(g * ((g + 1) - (g - 1) * c + s), 2 * g * ((g - 1) - (g + 1) * c), g * ((g + 1) - (g - 1) * c - s),
        (g + 1) + (g - 1) * c + s, -2 * ((g - 1) + (g + 1) * c), (g + 1) + (g - 1) * c - s);
}

void Biquad::apply(std::vector<float>& samples)
{
    for (auto& s : samples)
        s = static_cast<float>(process(s));
}

void Biquad::applyPeriodic(std::vector<float>& samples)
{
    // The output is dropped; this pass only leaves the state that the end of the loop hands to its
    // start.
    for (float s : samples)
        process(s);
    apply(samples);
}

double Biquad::magnitude(double frequency) const
{
    // This is z^-1 on the unit circle, so the powers below match the delays. The filter state is
    // not touched.
    auto const z = std::polar(1.0, -2.0 * std::numbers::pi * frequency / kSampleRate);
    auto const numerator = m_b0 + m_b1 * z + m_b2 * z * z;
    auto const denominator = 1.0 + m_a1 * z + m_a2 * z * z;
    return std::abs(numerator / denominator);
}

double lowPassResponse(double frequency, double cutoff, int order)
{
    return 1.0 / std::sqrt(1.0 + std::pow(frequency / cutoff, 2.0 * order));
}

double highPassResponse(double frequency, double cutoff, int order)
{
    // Avoids dividing by zero; the response tends to 0 there anyway.
    if (frequency <= 0.0)
        return 0.0;
    return 1.0 / std::sqrt(1.0 + std::pow(cutoff / frequency, 2.0 * order));
}

}
