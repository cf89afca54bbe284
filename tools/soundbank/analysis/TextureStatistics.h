#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"

#include <array>
#include <cstddef>
#include <vector>

namespace nimbrel::soundbank {

// The statistics a listener judges a sound texture by (rain, wind, a brook): not its spectrum
// alone but how the loudness of each auditory band moves, how bands move together, and how alike
// the two ears hear each band. Field recordings of rain give the figures the bank is held to.
//
// The sound is split into 30 bands spaced evenly on the ERB scale from 50 Hz to 16 kHz
// (half-cosine responses on the ERB-number axis whose squares sum to one). Each band's envelope
// is the magnitude of its analytic signal, compressed (^0.3) as the cochlea does, and low-passed
// and sampled at 400 Hz. Everything is measured on the mid signal (L + R) / 2, except the
// correlation between the channels.

inline constexpr std::size_t kTextureBands = 30;
// Modulation octave bands, centred at 0.5, 1, 2 ... 64 Hz.
inline constexpr std::size_t kModulationBands = 8;
inline constexpr std::array<double, kModulationBands> kModulationCentres { 0.5, 1, 2, 4, 8, 16, 32, 64 };
inline constexpr double kEnvelopeRate = 400.0;

struct TextureBand {
    double centreHz { 0.0 };
    double powerDb { 0.0 }; // the band's share of the whole signal's power (mid), dB
    double envelopeMean { 0.0 }; // of the compressed envelope
    double cv { 0.0 }; // standard deviation over mean
    double skew { 0.0 };
    double kurtosis { 0.0 }; // 3 for a Gaussian
    // The envelope's (mean removed) power in each modulation octave band over its mean squared, dB.
    std::array<double, kModulationBands> modulationDb {};
    double channelCorrelation { 0.0 }; // of the band's left and right waveforms: 1 mono, 0 independent
};

struct TextureStatistics {
    std::vector<TextureBand> bands; // low to high
    std::vector<std::vector<double>> envelopes; // each band's compressed envelope at 400 Hz

    // Pearson correlation of two bands' envelopes.
    double envelopeCorrelation(std::size_t a, std::size_t b) const;
    // The largest correlation of bands `apart` bands away from each other whose upper centre is
    // below `belowHz` (1: neighbours; 4: about an octave near 1 kHz).
    double largestEnvelopeCorrelation(std::size_t apart, double belowHz) const;
    // Modulation depth in one modulation band, averaged in power over the bands centred in
    // [lowHz, highHz), dB.
    double modulationDb(double lowHz, double highHz, std::size_t modulationBand) const;
    // The share in dB of the power in bands centred in [lowHz, highHz).
    double shareDb(double lowHz, double highHz) const;
    // The mean channel correlation over the bands centred in [lowHz, highHz).
    double channelCorrelation(double lowHz, double highHz) const;
    // The largest envelope kurtosis and skew over the bands centred in [lowHz, highHz).
    double largestKurtosis(double lowHz, double highHz) const;
    double largestSkew(double lowHz, double highHz) const;
};

// The figures the bank is held to, from the statistics of a stretch of rain.
struct TextureSummary {
    double kurtosis; // largest envelope kurtosis, bands 1.5-6 kHz
    double skew; // largest envelope skew, bands 1.5-6 kHz
    double neighbourCorrelation; // largest envelope correlation of neighbouring bands below 3 kHz
    double octaveCorrelation; // the same for bands four apart
    std::array<std::array<double, 6>, 3> modulationDb; // kFieldRainModulation's regions, 2-64 Hz
    double shareHighDb; // power share of 6-16 kHz
    double shareLowDb; // power share below 700 Hz
    double channelCorrelationLow; // mean over the bands below 2 kHz
    double channelCorrelationHigh; // mean over the bands above 4 kHz
};

// The centre frequencies of the 30 bands.
std::vector<double> textureBandCentres();

// Measures a stretch of sound (a few seconds at least: the slowest modulation band is 0.5 Hz).
TextureStatistics measureTexture(StereoBuffer const& sound);

TextureSummary summariseTexture(TextureStatistics const& statistics);

// A field recording of moderate, dense rain: modulation depth (dB) in the octave bands 2 ... 64 Hz
// (kModulationCentres[2..7]) for the regions below 700 Hz, 0.7-3 kHz and 3-16 kHz.
struct ModulationRegion {
    double lowHz;
    double highHz;
    std::array<double, 6> fieldDb;
};
inline constexpr std::array<ModulationRegion, 3> kFieldRainModulation { {
    { 50.0, 700.0, { -29.8, -27.4, -24.7, -22.1, -20.8, -22.2 } },
    { 700.0, 3000.0, { -35.2, -32.5, -29.5, -26.8, -24.0, -21.6 } },
    { 3000.0, 16001.0, { -36.2, -34.1, -32.2, -30.5, -28.8, -25.9 } },
} };

}
