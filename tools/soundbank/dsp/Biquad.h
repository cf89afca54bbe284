#pragma once

#include <cstddef>
#include <vector>

namespace nimbrel::soundbank {

// A second-order IIR section (transposed direct form II, double state) with the usual
// audio-cookbook designs. For a loop, applyPeriodic runs the filter twice around the buffer and
// keeps the second pass, so the output is the filter's periodic steady state: no seam.
class Biquad {
public:
    static Biquad lowPass(double frequency, double q);
    static Biquad highPass(double frequency, double q);
    // Band-pass with 0 dB gain at the centre.
    static Biquad bandPass(double frequency, double q);
    static Biquad peaking(double frequency, double q, double gainDb);
    static Biquad highShelf(double frequency, double gainDb);
    static Biquad lowShelf(double frequency, double gainDb);

    double process(double x)
    {
        double const y = m_b0 * x + m_z1;
        m_z1 = m_b1 * x - m_a1 * y + m_z2;
        m_z2 = m_b2 * x - m_a2 * y;
        return y;
    }
    void reset() { m_z1 = m_z2 = 0.0; }
    // Takes over another section's state (for filters whose coefficients change over time).
    void copyStateFrom(Biquad const& other)
    {
        m_z1 = other.m_z1;
        m_z2 = other.m_z2;
    }
    void apply(std::vector<float>& samples);
    void applyPeriodic(std::vector<float>& samples);
    // |H(f)|.
    double magnitude(double frequency) const;

private:
    Biquad(double b0, double b1, double b2, double a0, double a1, double a2);

    double m_b0, m_b1, m_b2, m_a1, m_a2;
    double m_z1 { 0.0 };
    double m_z2 { 0.0 };
};

// Butterworth-style magnitude responses, for shaping spectra directly.
double lowPassResponse(double frequency, double cutoff, int order);
double highPassResponse(double frequency, double cutoff, int order);

}
