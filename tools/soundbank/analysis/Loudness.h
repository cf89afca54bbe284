#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"

#include <vector>

namespace nimbrel::soundbank {

// Loudness of a 48 kHz stereo signal after ITU-R BS.1770 (K-weighting, 400 ms gating blocks
// with 75 % overlap, absolute gate -70 LUFS, relative gate -10 LU) and EBU Tech 3342 (loudness
// range from 3 s short-term values, relative gate -20 LU, 10th to 95th percentile).
class Loudness {
public:
    explicit Loudness(StereoBuffer const& signal);

    // LUFS; -inf for silence.
    double integrated() const;
    // LU.
    double range() const;
    // Momentary loudness (400 ms windows) every 100 ms, LUFS; the value at index i is the window
    // ending at (i + 4) * 100 ms.
    std::vector<double> const& momentary() const { return m_momentary; }
    // Short-term loudness (3 s windows) every 100 ms, LUFS.
    std::vector<double> const& shortTerm() const { return m_shortTerm; }
    double maxMomentary() const;
    // Seconds between the first and the last momentary value within `belowPeakLu` of the
    // loudest one.
    double durationWithin(double belowPeakLu) const;

private:
    std::vector<double> m_blockPower; // K-weighted power summed over channels, per 100 ms
    std::vector<double> m_momentaryPower;
    std::vector<double> m_momentary;
    std::vector<double> m_shortTerm;
};

// Power (mean square summed over channels) to LUFS.
double powerToLufs(double power);

// For each frame, the largest magnitude of the signal between it and the next frame, after 4x
// oversampling (the sample itself included).
std::vector<float> interSamplePeaks(std::vector<float> const& samples);

// True peak in dBTP: the largest magnitude after 4x oversampling.
double truePeakDb(StereoBuffer const& signal);

}
