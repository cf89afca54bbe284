/*
 * Synthesises single raindrops from four building blocks: a short wavelet for the impact, a
 * chirping bubble, a damped mode and a noise burst. A caller fills in a Drop, sizes a buffer with
 * voiceLength and passes both to renderDrop, which picks the blocks by surface. The blocks add
 * into the buffer and stop at its end, so a voice can be layered but the buffer must start out
 * cleared. The lengths in voiceLength mirror the delays and decays used in renderDrop, and the two
 * have to change together.
 */
#include "tools/soundbank/synth/DropVoices.h"

#include "tools/soundbank/dsp/StereoBuffer.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace nimbrel::soundbank {

namespace {

constexpr double kPi = std::numbers::pi;

// Negative times become frame 0, because converting a negative double to an unsigned type is
// undefined.
std::size_t frameAt(double seconds)
{
    return static_cast<std::size_t>(std::max(0.0, seconds) * kSampleRate);
}

// Bubble radius in metres for a drop diameter, after the drip heuristic a = 0.7 * D / 2.
double bubbleRadius(double diameterMm)
{
    return 0.7 * diameterMm / 2.0 * 1e-3;
}

}

// A 0.5 mm drop falls at about 2.0 m/s and a 5 mm drop at about 9.1 m/s. The formula turns
// negative below about 0.11 mm, well under the smallest diameter drawDiameter returns.
double fallSpeed(double diameterMm)
{
    return 9.65 - 10.3 * std::exp(-0.6 * diameterMm);
}

double drawDiameter(double rainRate, SynthRandom& random)
{
    // The rain rate must be above zero. Heavier rain lowers lambda and so favours big drops: 4.1
    // at 1 mm/h, about 2.5 at 10 mm/h.
    double const lambda = 4.1 * std::pow(rainRate, -0.21);
    // Conditioned on 0.5-5 mm by inverting the truncated exponential directly: the same as
    // rejection sampling, without the wasted draws at low rain rates.
    double const low = std::exp(-lambda * 0.5);
    double const high = std::exp(-lambda * 5.0);
    // A uniform draw of 0 gives exactly 0.5 mm and a draw near 1 approaches 5 mm.
    return -std::log(low - random.uniform() * (low - high)) / lambda;
}

void addRicker(std::vector<float>& out, double delay, double frequency, double amplitude)
{
    // At this distance from the centre the exponential has dropped to about 2e-10, so cutting
    // there is inaudible.
    double const width = 1.5 / frequency;
    std::size_t const first = frameAt(delay - width);
    std::size_t const last = std::min(out.size(), frameAt(delay + width) + 1);
    double const a = kPi * kPi * frequency * frequency;
    for (std::size_t i = first; i < last; ++i) {
        double const t = static_cast<double>(i) / kSampleRate - delay;
        double const t2 = t * t;
        out[i] += static_cast<float>(amplitude * (1.0 - 2.0 * a * t2) * std::exp(-a * t2));
    }
}

void addBubble(std::vector<float>& out, double delay, double frequency, double damping, double xi, double amplitude)
{
    // Besides avoiding aliasing, this keeps omega0 below 0.9 pi, so the length limit further down
    // cannot turn negative before its unsigned conversion.
    if (frequency >= 0.45 * kSampleRate)
        return;
    std::size_t const first = frameAt(delay);
    // The inner min keeps the unsigned subtraction from wrapping when the bubble would start past
    // the end; the length is then 0. Six time constants leave the ring about 52 dB down.
    std::size_t length = std::min(out.size() - std::min(out.size(), first), frameAt(6.0 / damping) + 1);
    // Phase 2 pi f0 t (1 + xi d t): the instantaneous frequency rises linearly, so the rotation
    // per sample itself rotates by a constant step.
    double const dt = 1.0 / kSampleRate;
    double const omega0 = 2.0 * kPi * frequency * dt;
    // The phase at sample n is omega0 * n + chirp * n * n. Going from n to n + 1 adds omega0 +
    // chirp * (2n + 1), hence a first step of omega0 + chirp and a growth of 2 * chirp per sample.
    double const chirp = 2.0 * kPi * frequency * xi * damping * dt * dt;
    std::complex<double> phase(1.0, 0.0);
    std::complex<double> step = std::polar(1.0, omega0 + chirp);
    std::complex<double> const stepChange = std::polar(1.0, 2.0 * chirp);
    double const decay = std::exp(-damping * dt);
    double envelope = amplitude;
    if (chirp > 0.0) // stop before the rising pitch reaches Nyquist
        length = std::min(length, static_cast<std::size_t>((0.9 * kPi - omega0) / (2.0 * chirp)));
    for (std::size_t i = 0; i < length; ++i) {
        // The imaginary part is the sine, which starts at zero, so the bubble sets in without a
        // click.
        out[first + i] += static_cast<float>(envelope * phase.imag());
        phase *= step;
        step *= stepChange;
        envelope *= decay;
    }
}

void addMode(std::vector<float>& out, double delay, double frequency, double q, double amplitude)
{
    if (frequency >= 0.45 * kSampleRate)
        return;
    // The amplitude decay rate of a resonance with this Q: 500 Hz at Q 10 gives 157 per second, so
    // the mode stops after 7 / 157, about 45 ms. q must be above zero.
    double const damping = kPi * frequency / q;
    std::size_t const first = frameAt(delay);
    std::size_t const length = std::min(out.size() - std::min(out.size(), first), frameAt(7.0 / damping) + 1);
    // The step's length carries the decay and its angle the rotation, so one multiplication per
    // sample does both.
    std::complex<double> const step = std::polar(std::exp(-damping / kSampleRate), 2.0 * kPi * frequency / kSampleRate);
    std::complex<double> state(amplitude, 0.0);
    for (std::size_t i = 0; i < length; ++i) {
        out[first + i] += static_cast<float>(state.imag());
        state *= step;
    }
}

void addNoiseBurst(std::vector<float>& out, double delay, double decaySeconds, double amplitude, SynthRandom& random)
{
    std::size_t const first = frameAt(delay);
    std::size_t const length = std::min(out.size() - std::min(out.size(), first), frameAt(6.0 * decaySeconds) + 1);
    double const decay = std::exp(-1.0 / (decaySeconds * kSampleRate));
    double envelope = amplitude;
    double previous = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        double const white = random.uniform(-1.0, 1.0);
        // First difference: a splash has little below a few hundred hertz.
        out[first + i] += static_cast<float>(envelope * (white - 0.6 * previous));
        previous = white;
        envelope *= decay;
    }
}

std::size_t voiceLength(Drop const& drop)
{
    switch (drop.surface) {
    case Surface::Water: {
        double const a = bubbleRadius(drop.diameterMm);
        double const damping = 0.13 / a + 0.0072 * std::pow(a, -1.5);
        // The 0.012 s cover the onset and the latest bubble start renderDrop can draw, 0.0012 +
        // 0.008 = 0.0092 s.
        return frameAt(0.012 + 6.0 / damping) + 2;
    }
    case Surface::Roof:
    case Surface::Leaves:
        // The same seven time constants as addMode. The floor of 100 Hz avoids dividing by a
        // resonance of 0 and bounds the length.
        return frameAt(0.002 + 7.0 * drop.quality / (kPi * std::max(drop.resonance, 100.0))) + 2;
    case Surface::Litter:
        // Enough for the later crackle, which starts by 0.0112 s and lasts 6 * 0.0008 s, ending
        // near 0.016 s.
        return frameAt(0.03);
    case Surface::Ground:
        break;
    }
    return frameAt(0.008);
}

void renderDrop(Drop const& drop, std::vector<float>& out, SynthRandom& random)
{
    double const d = drop.diameterMm;
    // A 2 mm drop at 6.5 m/s gives about 3.3 kHz; bigger drops tick lower. The diameter must not
    // be zero.
    double const tick = drop.speed / (d * 1e-3); // Ricker peak frequency v / D
    // Scaled so that a 2 mm drop counts as 1; a 4 mm drop gets about 2.8.
    double const size = std::pow(d / 2.0, 1.5); // bigger drops hit harder
    double const g = drop.gain * size;
    // Leaves room for the half of the wavelet that lies before its centre, about 0.46 ms at 3.3
    // kHz.
    double const onset = 0.0012;
    switch (drop.surface) {
    case Surface::Water: {
        // A soft slap on the surface, then (sometimes after a short delay) the bubble rings.
        addRicker(out, onset, tick * 0.6, 0.25 * g);
        addNoiseBurst(out, onset, 0.0004, 0.12 * g, random);
        // The spread keeps drops of equal size from ringing at one pitch; a 2 mm drop centres on
        // 0.7 mm, about 4.7 kHz.
        double const a = bubbleRadius(d) * random.uniform(0.75, 1.3);
        double const damping = 0.13 / a + 0.0072 * std::pow(a, -1.5);
        double const f0 = 3.26 / a;
        // Built from drop.gain and not g, because the bubble's own radius already brings in the
        // size.
        double const bubbleGain = drop.gain * std::pow(a / bubbleRadius(2.0), 1.5) * 0.9;
        addBubble(out, onset + random.uniform(0.001, 0.008), f0, damping, 0.1, bubbleGain);
        break;
    }
    case Surface::Ground:
        addRicker(out, onset, tick, 0.8 * g);
        addNoiseBurst(out, onset, 0.0005, 0.5 * g, random);
        if (d > 1.5)
            addNoiseBurst(out, onset + 0.0005, 0.0015, 0.12 * g, random);
        break;
    case Surface::Roof:
        addRicker(out, onset, tick, 0.35 * g);
        addMode(out, onset, drop.resonance, drop.quality, 0.5 * g);
        // The second mode sits at no whole multiple of the first, as in a struck plate. It is
        // higher and has a lower Q, so it dies first and fits the length set by the main mode.
        addMode(out, onset, drop.resonance * random.uniform(1.45, 1.75), drop.quality * 0.8, 0.25 * g);
        break;
    case Surface::Leaves:
        addRicker(out, onset, tick * 1.2, 0.3 * g);
        addMode(out, onset, drop.resonance, drop.quality, 0.55 * g);
        break;
    case Surface::Litter:
        // Wet leaf litter and soil: a dull, slightly crackly patter.
        addRicker(out, onset, tick * 0.35, 0.45 * g);
        addNoiseBurst(out, onset, 0.002, 0.18 * g, random);
        addNoiseBurst(out, onset + random.uniform(0.002, 0.01), 0.0008, 0.1 * g, random);
        break;
    }
}

}
