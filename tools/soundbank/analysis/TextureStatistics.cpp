/*
 * Describes a sound texture by the statistics of its band envelopes: level, shape of the
 * distribution, modulation, and correlation between bands and channels. measureTexture transforms
 * the whole sound once, then derives each band's power, stereo correlation and compressed envelope
 * from that one spectrum. The entries of bands and envelopes share their index, which the
 * correlation queries rely on. The other queries pool bands by centre frequency, and
 * summariseTexture calls them with fixed ranges to get a compact set of figures.
 */
#include "tools/soundbank/analysis/TextureStatistics.h"

#include "tools/soundbank/dsp/Fft.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>

namespace nimbrel::soundbank {

namespace {

using Complex = Fft::Complex;

constexpr double kLowestHz = 50.0;
constexpr double kHighestHz = 16000.0;
// The exponent applied to envelope amplitudes: one 10 times larger (20 dB) comes out only about 2
// times larger.
constexpr double kCompression = 0.3;
// The 400 Hz envelope rate divides 48 kHz by 120; the analytic band signals are taken at rates
// 48 kHz / D for a divisor D of 120, at least twice their band's width.
constexpr std::size_t kEnvelopeDecimation = 120;
// Must stay in descending order, since bandEnvelope takes the first that fits and so gets the
// lowest usable rate.
constexpr std::array<std::size_t, 16> kDecimations { 120, 60, 40, 30, 24, 20, 15, 12, 10, 8, 6, 5, 4, 3, 2, 1 };

// The ERB-number scale, on which equal steps are roughly equal steps of hearing resolution.
// textureBandCentres inverts this formula with the same constants, so the two have to change
// together.
double erbNumber(double hz)
{
    return 21.4 * std::log10(1.0 + 0.00437 * hz);
}

// Divides by one less than the band count, so that the first and last centres fall on the two
// limits.
double erbNumberStep()
{
    return (erbNumber(kHighestHz) - erbNumber(kLowestHz)) / static_cast<double>(kTextureBands - 1);
}

// The band's amplitude response at `hz`: a half cosine on the ERB-number axis reaching to the
// neighbouring centres.
double bandResponse(std::size_t band, double hz)
{
    double const step = erbNumberStep();
    // Distance from the band's centre in band steps. Between two centres the neighbours' responses
    // are a cosine and a sine of one angle, so their squares add up to 1: halfway, each is 0.707
    // and passes half the power.
    double const x = (erbNumber(hz) - (erbNumber(kLowestHz) + step * static_cast<double>(band))) / step;
    return std::abs(x) < 1.0 ? std::cos(0.5 * std::numbers::pi * x) : 0.0;
}

// The longest length no longer than `frames` whose FFT is fast (factors 2, 3 and 5 only) and that
// the 400 Hz envelope rate divides.
std::size_t measuredLength(std::size_t frames)
{
    // Tries each product of 120 with powers of 2, 3 and 5. For 1000 frames the result is 960,
    // which is 120 * 8; below 120 frames it stays 0.
    std::size_t best = 0;
    for (std::size_t a = kEnvelopeDecimation; a <= frames; a *= 2)
        for (std::size_t b = a; b <= frames; b *= 3)
            for (std::size_t c = b; c <= frames; c *= 5)
                best = std::max(best, c);
    return best;
}

// Builds one transform per size and lends it out. The bands ask for the same few sizes again and
// again, so sharing one instance through a measurement saves repeated set-up. The references stay
// valid as long as this object lives.
class FftPlans {
public:
    Fft& forSize(std::size_t size)
    {
        auto& plan = m_plans[size];
        // Looking up a new size inserts an empty pointer, which is filled here.
        if (!plan)
            plan = std::make_unique<Fft>(size);
        return *plan;
    }

private:
    std::map<std::size_t, std::unique_ptr<Fft>> m_plans;
};

// cv is the standard deviation over the mean. kurtosis is the plain fourth moment ratio, 3 for a
// Gaussian, with nothing subtracted.
struct Moments {
    double mean, cv, skew, kurtosis;
};

Moments moments(std::vector<double> const& x)
{
    double const n = static_cast<double>(x.size());
    double mean = 0.0;
    for (double v : x)
        mean += v;
    mean /= n;
    double m2 = 0.0, m3 = 0.0, m4 = 0.0;
    for (double v : x) {
        double const d = v - mean;
        m2 += d * d;
        m3 += d * d * d;
        m4 += d * d * d * d;
    }
    m2 /= n;
    m3 /= n;
    m4 /= n;
    // A constant envelope has no shape to describe, and the ratios below would divide by zero.
    if (m2 <= 0.0 || mean <= 0.0)
        return { mean, 0.0, 0.0, 0.0 };
    return { mean, std::sqrt(m2) / mean, m3 / std::pow(m2, 1.5), m4 / (m2 * m2) };
}

// Pearson correlation over the length of a; b must be at least as long. A constant series gives 0.
double correlation(std::vector<double> const& a, std::vector<double> const& b)
{
    double const n = static_cast<double>(a.size());
    double ma = 0.0, mb = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= n;
    mb /= n;
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// The band's compressed envelope at 400 Hz, from the positive-frequency spectrum of the mid
// signal: the band's bins moved down to 0 Hz (which leaves the magnitude alone) and transformed
// back at a lower rate, compressed, then low-passed at 200 Hz by keeping only those bins.
std::vector<double> bandEnvelope(std::vector<Complex> const& mid, std::size_t band, std::size_t length, FftPlans& plans)
{
    double const binHz = kSampleRate / static_cast<double>(length);
    std::size_t first = 0, last = 0;
    for (std::size_t k = 1; k < length / 2; ++k)
        if (bandResponse(band, static_cast<double>(k) * binHz) > 0.0) {
            // Zero can stand for "not found yet" because the scan starts at bin 1.
            first = first == 0 ? k : first;
            last = k;
        }
    std::size_t const width = last - first + 1;
    std::size_t decimation = 1;
    // The magnitude of a band can fluctuate at up to the band's full width in either direction,
    // hence twice the width. At a length of 48000, a band of 150 bins needs 300 points and gets
    // 400 (divisor 120); one of 250 bins needs 500 and gets 800 (divisor 60).
    for (std::size_t d : kDecimations)
        if (length / d >= 2 * width) {
            decimation = d;
            break;
        }
    std::size_t const size = length / decimation;
    std::vector<Complex> analytic(size);
    // Doubling makes up for the missing negative frequencies, so that the magnitude equals the
    // amplitude of the real band signal.
    for (std::size_t k = first; k <= last; ++k)
        analytic[k - first] = 2.0 * mid[k] * bandResponse(band, static_cast<double>(k) * binHz);
    plans.forSize(size).inverse(analytic);
    // Makes up for going forward over length points and back over size points, with an inverse
    // that divides by its own size. It has to come before the compression, which is not linear.
    double const scale = static_cast<double>(size) / static_cast<double>(length);
    std::vector<Complex> envelope(size);
    for (std::size_t i = 0; i < size; ++i)
        envelope[i] = std::pow(std::abs(analytic[i]) * scale, kCompression);
    plans.forSize(size).forward(envelope);
    std::size_t const outSize = length / kEnvelopeDecimation;
    std::vector<Complex> low(outSize);
    // Keeps the lowest frequencies and their negative counterparts. The divisor is at most 120, so
    // size is never below outSize and the bins exist. The bin at exactly 200 Hz stays zero.
    for (std::size_t j = 0; j < outSize / 2; ++j) {
        low[j] = envelope[j];
        if (j > 0)
            low[outSize - j] = envelope[size - j];
    }
    plans.forSize(outSize).inverse(low);
    std::vector<double> out(outSize);
    double const back = static_cast<double>(outSize) / static_cast<double>(size);
    for (std::size_t i = 0; i < outSize; ++i)
        out[i] = low[i].real() * back;
    return out;
}

std::array<double, kModulationBands> modulationDepths(std::vector<double> const& envelope, double mean, FftPlans& plans)
{
    std::size_t const size = envelope.size();
    std::vector<Complex> spectrum(size);
    for (std::size_t i = 0; i < size; ++i)
        spectrum[i] = envelope[i] - mean;
    plans.forSize(size).forward(spectrum);
    std::array<double, kModulationBands> depths {};
    double const binHz = kEnvelopeRate / static_cast<double>(size);
    // Twice the squared magnitude over the squared size is the variance a bin and its mirror
    // contribute; dividing by the squared mean makes it independent of level. A sinusoidal
    // modulation of full depth at a band's centre gives 0.5, about -3 dB.
    double const norm = 2.0 / (static_cast<double>(size) * static_cast<double>(size)) / std::max(1e-30, mean * mean);
    for (std::size_t m = 0; m < kModulationBands; ++m) {
        double power = 0.0;
        for (std::size_t j = 1; j < size / 2; ++j) {
            // The distance from the centre in octaves; the weight falls to zero one octave away on
            // either side and passes half the power at half an octave.
            double const octaves = std::log2(static_cast<double>(j) * binHz / kModulationCentres[m]);
            if (std::abs(octaves) >= 1.0)
                continue;
            double const w = std::cos(0.5 * std::numbers::pi * octaves);
            power += std::norm(spectrum[j]) * w * w;
        }
        depths[m] = 10.0 * std::log10(std::max(1e-30, power * norm));
    }
    return depths;
}

// Takes the mean, or with `largest` the maximum, of value(band) over the bands whose centre lies
// from lowHz up to but not including highHz. A range without bands gives 0 in both modes.
template <typename Value>
double overBands(std::vector<TextureBand> const& bands, double lowHz, double highHz, Value value, bool largest)
{
    double total = largest ? -1e300 : 0.0;
    std::size_t count = 0;
    for (auto const& band : bands)
        if (band.centreHz >= lowHz && band.centreHz < highHz) {
            double const v = value(band);
            total = largest ? std::max(total, v) : total + v;
            ++count;
        }
    if (count == 0)
        return 0.0;
    return largest ? total : total / static_cast<double>(count);
}

}

std::vector<double> textureBandCentres()
{
    std::vector<double> centres;
    for (std::size_t k = 0; k < kTextureBands; ++k) {
        // Equal steps on the ERB-number axis, turned back into Hz by solving erbNumber for its
        // argument.
        double const e = erbNumber(kLowestHz) + erbNumberStep() * static_cast<double>(k);
        centres.push_back((std::pow(10.0, e / 21.4) - 1.0) / 0.00437);
    }
    return centres;
}

TextureStatistics measureTexture(StereoBuffer const& sound)
{
    TextureStatistics result;
    std::size_t const length = measuredLength(sound.frames());
    // Under 480 usable frames there would be fewer than four envelope values; the result then has
    // no bands at all.
    if (length < 4 * kEnvelopeDecimation)
        return result;
    FftPlans plans;
    // Both channels in one transform: left real, right imaginary.
    std::vector<Complex> both(length);
    // Frames past the measured length are ignored.
    for (std::size_t i = 0; i < length; ++i)
        both[i] = Complex(sound.left[i], sound.right[i]);
    plans.forSize(length).forward(both);
    std::vector<Complex> left(length / 2), right(length / 2), mid(length / 2);
    double totalPower = 0.0;
    // Bin 0 and the middle bin are left out, so a constant offset adds nothing to any power.
    for (std::size_t k = 1; k < length / 2; ++k) {
        Complex const a = both[k];
        // For real channels this equals left - i * right, while a is left + i * right. Half the
        // sum is therefore the left spectrum, and the difference times -i/2 the right one.
        Complex const b = std::conj(both[length - k]);
        left[k] = 0.5 * (a + b);
        right[k] = Complex(0.0, -0.5) * (a - b);
        mid[k] = 0.5 * (left[k] + right[k]);
        totalPower += std::norm(mid[k]);
    }
    both = {};
    auto const centres = textureBandCentres();
    double const binHz = kSampleRate / static_cast<double>(length);
    for (std::size_t band = 0; band < kTextureBands; ++band) {
        TextureBand stats;
        stats.centreHz = centres[band];
        double power = 0.0, cross = 0.0, leftPower = 0.0, rightPower = 0.0;
        for (std::size_t k = 1; k < length / 2; ++k) {
            double const h = bandResponse(band, static_cast<double>(k) * binHz);
            // An exact comparison will do: bandResponse returns a literal zero outside the band.
            if (h == 0.0)
                continue;
            power += h * h * std::norm(mid[k]);
            // The real part of the cross spectrum, summed over the band, corresponds to the
            // product of the channels without delay.
            cross += h * h * (left[k] * std::conj(right[k])).real();
            leftPower += h * h * std::norm(left[k]);
            rightPower += h * h * std::norm(right[k]);
        }
        // Relative to the mid signal's total, so gain cancels out; the floors give -300 dB for
        // silence.
        stats.powerDb = 10.0 * std::log10(std::max(1e-30, power / std::max(1e-30, totalPower)));
        stats.channelCorrelation
            = leftPower > 0.0 && rightPower > 0.0 ? cross / std::sqrt(leftPower * rightPower) : 0.0;
        auto envelope = bandEnvelope(mid, band, length, plans);
        auto const m = moments(envelope);
        stats.envelopeMean = m.mean;
        stats.cv = m.cv;
        stats.skew = m.skew;
        stats.kurtosis = m.kurtosis;
        stats.modulationDb = modulationDepths(envelope, m.mean, plans);
        result.bands.push_back(stats);
        // Moved only now, after the moments and modulation depths have read it.
        result.envelopes.push_back(std::move(envelope));
    }
    return result;
}

double TextureStatistics::envelopeCorrelation(std::size_t a, std::size_t b) const
{
    return correlation(envelopes.at(a), envelopes.at(b));
}

double TextureStatistics::largestEnvelopeCorrelation(std::size_t apart, double belowHz) const
{
    double largest = -1.0;
    // Checking the upper band of the pair is enough, since centres rise with the index. If no pair
    // qualifies, the result stays -1.
    for (std::size_t a = 0; a + apart < bands.size(); ++a)
        if (bands[a + apart].centreHz < belowHz)
            largest = std::max(largest, envelopeCorrelation(a, a + apart));
    return largest;
}

double TextureStatistics::modulationDb(double lowHz, double highHz, std::size_t modulationBand) const
{
    // Averages powers, not decibels: 0 dB and -20 dB give 0.505, about -3 dB. A range without
    // bands ends at the -300 dB floor.
    double const power = overBands(
        bands, lowHz, highHz,
        [&](TextureBand const& band) { return std::pow(10.0, band.modulationDb.at(modulationBand) / 10.0); }, false);
    return 10.0 * std::log10(std::max(1e-30, power));
}

double TextureStatistics::shareDb(double lowHz, double highHz) const
{
    // The mean times the count below is the sum, so the count must use the same range test as
    // overBands. Two bands at -10 dB add up to about -7 dB.
    double const mean = overBands(
        bands, lowHz, highHz, [](TextureBand const& band) { return std::pow(10.0, band.powerDb / 10.0); }, false);
    std::size_t const count = static_cast<std::size_t>(std::count_if(bands.begin(), bands.end(),
        [&](TextureBand const& band) { return band.centreHz >= lowHz && band.centreHz < highHz; }));
    return 10.0 * std::log10(std::max(1e-30, mean * static_cast<double>(count)));
}

double TextureStatistics::channelCorrelation(double lowHz, double highHz) const
{
    return overBands(
        bands, lowHz, highHz, [](TextureBand const& band) { return band.channelCorrelation; }, false);
}

double TextureStatistics::largestKurtosis(double lowHz, double highHz) const
{
    return overBands(
        bands, lowHz, highHz, [](TextureBand const& band) { return band.kurtosis; }, true);
}

double TextureStatistics::largestSkew(double lowHz, double highHz) const
{
    return overBands(
        bands, lowHz, highHz, [](TextureBand const& band) { return band.skew; }, true);
}

TextureSummary summariseTexture(TextureStatistics const& statistics)
{
    TextureSummary summary {};
    summary.kurtosis = statistics.largestKurtosis(1500.0, 6000.0);
    summary.skew = statistics.largestSkew(1500.0, 6000.0);
    summary.neighbourCorrelation = statistics.largestEnvelopeCorrelation(1, 3000.0);
    summary.octaveCorrelation = statistics.largestEnvelopeCorrelation(4, 3000.0);
    // Slots 0 to 5 hold modulation bands 2 to 7; the two slowest-numbered bands, 0 and 1, are left
    // out.
    for (std::size_t r = 0; r < kFieldRainModulation.size(); ++r)
        for (std::size_t m = 0; m < 6; ++m)
            summary.modulationDb[r][m]
                = statistics.modulationDb(kFieldRainModulation[r].lowHz, kFieldRainModulation[r].highHz, m + 2);
    // The upper limit is exclusive and the top centre is 16000 Hz give or take rounding, so 16001
    // makes sure that band is included.
    summary.shareHighDb = statistics.shareDb(6000.0, 16001.0);
    summary.shareLowDb = statistics.shareDb(0.0, 700.0);
    summary.channelCorrelationLow = statistics.channelCorrelation(0.0, 2000.0);
    summary.channelCorrelationHigh = statistics.channelCorrelation(4000.0, 16001.0);
    return summary;
}

}
