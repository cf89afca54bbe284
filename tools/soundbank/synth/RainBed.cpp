#include "tools/soundbank/synth/RainBed.h"

#include "tools/soundbank/dsp/Biquad.h"
#include "tools/soundbank/dsp/PeriodicCurve.h"
#include "tools/soundbank/dsp/PeriodicNoise.h"
#include "tools/soundbank/synth/StereoShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nimbrel::soundbank {

namespace {

constexpr double kMicSpacing = 0.17; // metres between the two ears of the recording

Surface pickSurface(std::vector<SurfaceShare> const& surfaces, SynthRandom& random)
{
    double total = 0.0;
    for (auto const& s : surfaces)
        total += s.share;
    double pick = random.uniform() * total;
    for (auto const& s : surfaces) {
        if (pick < s.share)
            return s.surface;
        pick -= s.share;
    }
    return surfaces.empty() ? Surface::Ground : surfaces.back().surface;
}

Drop makeDrop(RainBedRecipe const& recipe, double diameter, Surface surface, SynthRandom& random)
{
    Drop drop {};
    drop.diameterMm = diameter;
    drop.speed = fallSpeed(diameter);
    drop.surface = surface;
    double const distance = std::sqrt(1.0 + random.uniform() * 99.0); // uniform over a 1-10 m ring
    drop.gain = std::pow(10.0, random.normal(0.0, 3.0) / 20.0) / distance;
    if (surface == Surface::Roof) {
        double const mode = recipe.roofModes[random.below(recipe.roofModes.size())];
        drop.resonance = mode * random.uniform(0.88, 1.12); // panels differ: no steady drone
        drop.quality = random.uniform(5.0, 10.0);
    } else if (surface == Surface::Leaves) {
        drop.resonance = recipe.leafLow * std::pow(recipe.leafHigh / recipe.leafLow, random.uniform());
        drop.quality = random.uniform(3.0, 8.0);
    }
    return drop;
}

Drop drawNearDrop(RainBedRecipe const& recipe, SynthRandom& random)
{
    double const diameter = drawDiameter(recipe.rainRate, random);
    Surface const surface = random.chance(recipe.bubbleShare) ? Surface::Water : pickSurface(recipe.surfaces, random);
    return makeDrop(recipe, diameter, surface, random);
}

Drop drawDrip(RainBedRecipe const& recipe, SynthRandom& random)
{
    Drop drop = makeDrop(recipe, random.uniform(3.0, 5.0), recipe.dripSurface, random);
    drop.speed *= random.uniform(0.4, 0.8); // drips fall from a few metres, short of terminal speed
    return drop;
}

// Frames by which the far ear hears a sound from `position` (-1 left ... 1 right) later: up to
// the 0.5 ms two ears 17 cm apart allow.
std::size_t interauralDelay(double position)
{
    return static_cast<std::size_t>(std::abs(position) * kMicSpacing / 343.0 * kSampleRate + 0.5);
}

// Near drops are panned by level only: they keep the two channels a little alike, as the close
// sounds of a real recording do, while the far floor (with its time differences) is diffuse.
void addVoice(StereoBuffer& out, std::vector<float> const& voice, std::size_t start, double position, double gain = 1.0)
{
    auto const [left, right] = equalPowerPan(position);
    std::size_t const n = out.frames();
    for (std::size_t i = 0; i < voice.size(); ++i) {
        std::size_t const at = (start + i) % n; // events wrap round the loop
        out.left[at] += static_cast<float>(voice[i] * left * gain);
        out.right[at] += static_cast<float>(voice[i] * right * gain);
    }
}

double meanPower(StereoBuffer const& buffer)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < buffer.frames(); ++i)
        sum += 0.5
            * (static_cast<double>(buffer.left[i]) * buffer.left[i]
                + static_cast<double>(buffer.right[i]) * buffer.right[i]);
    return sum / static_cast<double>(std::max<std::size_t>(1, buffer.frames()));
}

// Calls place(frame) for the drops of a Poisson process whose rate follows the gusts
// (thinning), over the loop.
void forEachDrop(std::size_t frames, double ratePerSecond, std::vector<float> const& gust, double gustDb,
    SynthRandom& random, auto&& place)
{
    if (ratePerSecond <= 0.0)
        return;
    double const peakRate = ratePerSecond * std::pow(10.0, gustDb / 10.0);
    double const seconds = static_cast<double>(frames) / kSampleRate;
    for (double t = random.exponential() / peakRate; t < seconds; t += random.exponential() / peakRate) {
        auto const frame = static_cast<std::size_t>(t * kSampleRate);
        double const rate = ratePerSecond * std::pow(10.0, gustDb * gust[frame] / 10.0);
        if (random.chance(rate / peakRate))
            place(frame);
    }
}

void scatter(StereoBuffer& out, double ratePerSecond, std::vector<float> const& gust, double gustDb,
    SynthRandom& random, auto&& draw)
{
    std::vector<float> voice;
    forEachDrop(out.frames(), ratePerSecond, gust, gustDb, random, [&](std::size_t frame) {
        Drop const drop = draw();
        voice.assign(voiceLength(drop), 0.0f);
        renderDrop(drop, voice, random);
        addVoice(out, voice, frame, random.uniform(-1.0, 1.0));
    });
}

// One floor layer: impulses with 1/r strengths over 2-20 m (area-uniform distances), panned with
// their time difference, then filtered round the loop.
StereoBuffer floorLayer(
    FloorLayer const& layer, std::size_t frames, std::vector<float> const& gust, double gustDb, SynthRandom& random)
{
    StereoBuffer out(frames);
    forEachDrop(frames, layer.dropsPerSecond, gust, gustDb, random, [&](std::size_t frame) {
        double const distance = std::sqrt(4.0 + random.uniform() * 396.0);
        double const strength = std::pow(10.0, random.normal(0.0, 4.0) / 20.0) / distance;
        double const position = random.uniform(-1.0, 1.0);
        auto const [left, right] = equalPowerPan(position);
        std::size_t const delay = interauralDelay(position);
        out.left[(frame + (position > 0.0 ? delay : 0)) % frames] += static_cast<float>(strength * left);
        out.right[(frame + (position < 0.0 ? delay : 0)) % frames] += static_cast<float>(strength * right);
    });
    for (int channel = 0; channel < 2; ++channel) {
        auto& x = out.channel(channel);
        for (double q : { 0.54, 1.31 }) {
            Biquad highPass = Biquad::highPass(layer.lowHz, q);
            highPass.applyPeriodic(x);
            Biquad lowPass = Biquad::lowPass(layer.highHz, q);
            lowPass.applyPeriodic(x);
        }
        if (layer.ringHz > 0.0) {
            Biquad ring = Biquad::bandPass(layer.ringHz, layer.ringQ);
            ring.applyPeriodic(x);
        }
    }
    return out;
}

// Power per 50 ms window over the loop (both channels), and its median.
double medianWindowPower(StereoBuffer const& buffer)
{
    std::size_t const window = static_cast<std::size_t>(0.05 * kSampleRate);
    std::vector<double> powers;
    for (std::size_t start = 0; start + window <= buffer.frames(); start += window) {
        double sum = 0.0;
        for (std::size_t i = start; i < start + window; ++i)
            sum += 0.5
                * (static_cast<double>(buffer.left[i]) * buffer.left[i]
                    + static_cast<double>(buffer.right[i]) * buffer.right[i]);
        powers.push_back(sum / static_cast<double>(window));
    }
    if (powers.empty())
        return 0.0;
    std::nth_element(powers.begin(), powers.begin() + static_cast<std::ptrdiff_t>(powers.size() / 2), powers.end());
    return powers[powers.size() / 2];
}

// The loudest 50 ms of a mono voice, as power.
double loudestWindowPower(std::vector<float> const& voice)
{
    std::size_t const window = static_cast<std::size_t>(0.05 * kSampleRate);
    double sum = 0.0, loudest = 0.0;
    for (std::size_t i = 0; i < voice.size(); ++i) {
        sum += static_cast<double>(voice[i]) * voice[i];
        if (i >= window)
            sum -= static_cast<double>(voice[i - window]) * voice[i - window];
        loudest = std::max(loudest, sum);
    }
    return loudest / static_cast<double>(window);
}

// Big drips, each at a level drawn between 6 dB under and kDripCapDb over the bed's median
// 50 ms power: heard as single drops, never as a landmark a listener could learn the loop by.
constexpr double kDripCapDb = 4.5;
void addDrips(
    StereoBuffer& out, RainBedRecipe const& recipe, std::vector<float> const& gust, SynthRandom& random, auto&& draw)
{
    double const bed = medianWindowPower(out);
    std::vector<float> voice;
    StereoBuffer drips(out.frames());
    forEachDrop(out.frames(), recipe.dripsPerSecond, gust, recipe.gustDb, random, [&](std::size_t frame) {
        Drop const drop = draw();
        voice.assign(voiceLength(drop), 0.0f);
        renderDrop(drop, voice, random);
        double const wanted = bed * std::pow(10.0, random.uniform(-6.0, kDripCapDb) / 10.0);
        double const own = loudestWindowPower(voice);
        // Equal-power pan: the louder side carries at most the voice's own power.
        addVoice(drips, voice, frame, random.uniform(-1.0, 1.0), own > 0.0 ? std::sqrt(wanted / own) : 0.0);
    });
    out.mix(drips, 1.0);
}

// Distant rumbles at random times: each swells over 0.4-1.5 s and fades over 0.8-2.5 s, at
// levels spread over 10 dB; the gaps between them are irregular (exponential, at least 3 s), so
// they never fall into a rhythm.
std::vector<float> rumbleEnvelope(std::size_t frames, double everySeconds, SynthRandom& random)
{
    std::vector<float> envelope(frames, 0.0f);
    double const seconds = static_cast<double>(frames) / kSampleRate;
    for (double t = random.uniform(0.0, everySeconds); t < seconds;
         t += 3.0 + random.exponential() * (everySeconds - 3.0)) {
        double const rise = random.uniform(0.4, 1.5);
        double const fall = random.uniform(0.8, 2.5);
        double const level = std::pow(10.0, random.uniform(-10.0, 0.0) / 20.0);
        auto const start = static_cast<std::size_t>(t * kSampleRate);
        auto const length = static_cast<std::size_t>((rise + 5.0 * fall) * kSampleRate);
        for (std::size_t i = 0; i < length; ++i) {
            double const u = static_cast<double>(i) / kSampleRate;
            double const shape
                = u < rise ? std::pow(std::sin(0.5 * std::numbers::pi * u / rise), 2.0) : std::exp(-(u - rise) / fall);
            auto& e = envelope[(start + i) % frames];
            e = std::max(e, static_cast<float>(level * shape));
        }
    }
    return envelope;
}

}

StereoBuffer renderRainBed(RainBedRecipe const& recipe, std::size_t frames, SynthRandom& random)
{
    // Gust swells wander: many whole-cycle sines, none dominant, so they form no rhythm.
    std::vector<float> const gust = PeriodicCurve(frames, 3, 60, 24, random).render();

    StereoBuffer drops(frames);
    scatter(
        drops, recipe.nearDropsPerSecond, gust, recipe.gustDb, random, [&] { return drawNearDrop(recipe, random); });
    double const nearPower = meanPower(drops);
    for (auto const& layer : recipe.floor) {
        StereoBuffer const part = floorLayer(layer, frames, gust, recipe.gustDb, random);
        drops.mix(part, std::sqrt(nearPower * std::pow(10.0, layer.levelDb / 10.0) / std::max(1e-30, meanPower(part))));
    }
    addDrips(drops, recipe, gust, random, [&] { return drawDrip(recipe, random); });

    if (recipe.rumbleDb > -100.0) {
        // A wide rumble (independent channels above 100 Hz), heard only when it swells.
        StereoBuffer rumble = periodicNoise(
            frames,
            [](double f) {
                return lowPassResponse(f, 200.0, 4) * highPassResponse(f, 28.0, 2) / std::sqrt(std::max(f, 1.0));
            },
            [](double f) { return diffuseFieldCoherence(f, 1.0); }, random);
        std::vector<float> const swell = rumbleEnvelope(frames, recipe.rumbleEverySeconds, random);
        double const rumbleGain = std::sqrt(meanPower(drops) * std::pow(10.0, recipe.rumbleDb / 10.0));
        for (std::size_t i = 0; i < frames; ++i) {
            double const level = rumbleGain * swell[i];
            drops.left[i] += static_cast<float>(rumble.left[i] * level);
            drops.right[i] += static_cast<float>(rumble.right[i] * level);
        }
    }
    // The body of the rain one wide source, the drops above it each somewhere else.
    shapeStereo(drops, [](double f) {
        constexpr double kBodyCorrelation = 0.85, kDropsCorrelation = 0.05;
        constexpr double kBodyTopHz = 1800.0, kDropsFromHz = 3500.0;
        if (f <= kBodyTopHz)
            return kBodyCorrelation;
        if (f >= kDropsFromHz)
            return kDropsCorrelation;
        double const x = std::log(f / kBodyTopHz) / std::log(kDropsFromHz / kBodyTopHz);
        return kBodyCorrelation + (kDropsCorrelation - kBodyCorrelation) * (0.5 - 0.5 * std::cos(std::numbers::pi * x));
    });
    return drops;
}

}
