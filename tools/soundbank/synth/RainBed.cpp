#include "tools/soundbank/synth/RainBed.h"

#include "tools/soundbank/dsp/Biquad.h"
#include "tools/soundbank/dsp/Fft.h"
#include "tools/soundbank/dsp/PeriodicCurve.h"
#include "tools/soundbank/dsp/PeriodicNoise.h"

#include <algorithm>
#include <cmath>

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

// The average power spectrum of this bed's near drops, smoothed over a sixth of an octave;
// returns amplitude (square root of power) as a function of frequency.
std::vector<double> averageDropAmplitude(RainBedRecipe const& recipe, SynthRandom& random)
{
    constexpr std::size_t kSize = 4096;
    Fft fft(kSize);
    std::vector<double> power(kSize / 2 + 1, 0.0);
    std::vector<float> voice;
    std::vector<Fft::Complex> data(kSize);
    for (int n = 0; n < 1500; ++n) {
        Drop drop = drawNearDrop(recipe, random);
        drop.gain = 1.0;
        voice.assign(kSize, 0.0f);
        renderDrop(drop, voice, random);
        for (std::size_t i = 0; i < kSize; ++i)
            data[i] = voice[i];
        fft.forward(data);
        for (std::size_t k = 0; k < power.size(); ++k)
            power[k] += std::norm(data[k]);
    }
    std::vector<double> smooth(power.size(), 0.0);
    double const factor = std::pow(2.0, 1.0 / 12.0);
    for (std::size_t k = 1; k < power.size(); ++k) {
        auto const low = static_cast<std::size_t>(std::max(1.0, k / factor));
        auto const high = std::min(power.size() - 1, static_cast<std::size_t>(k * factor) + 1);
        double sum = 0.0;
        for (std::size_t j = low; j <= high; ++j)
            sum += power[j];
        smooth[k] = std::sqrt(sum / static_cast<double>(high - low + 1));
    }
    smooth[0] = smooth[1];
    return smooth;
}

void addVoice(StereoBuffer& out, std::vector<float> const& voice, std::size_t start, double position)
{
    auto const [left, right] = equalPowerPan(position);
    std::size_t const n = out.frames();
    for (std::size_t i = 0; i < voice.size(); ++i) {
        std::size_t const at = (start + i) % n; // events wrap round the loop
        out.left[at] += static_cast<float>(voice[i] * left);
        out.right[at] += static_cast<float>(voice[i] * right);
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

// Drops as a Poisson process whose rate follows the gusts (thinning), placed modulo the loop.
void scatter(StereoBuffer& out, double ratePerSecond, std::vector<float> const& gust, double gustDb,
    SynthRandom& random, auto&& draw)
{
    if (ratePerSecond <= 0.0)
        return;
    double const peakRate = ratePerSecond * std::pow(10.0, gustDb / 10.0);
    double const seconds = static_cast<double>(out.frames()) / kSampleRate;
    std::vector<float> voice;
    for (double t = random.exponential() / peakRate; t < seconds; t += random.exponential() / peakRate) {
        auto const frame = static_cast<std::size_t>(t * kSampleRate);
        double const rate = ratePerSecond * std::pow(10.0, gustDb * gust[frame] / 10.0);
        if (!random.chance(rate / peakRate))
            continue;
        Drop const drop = draw();
        voice.assign(voiceLength(drop), 0.0f);
        renderDrop(drop, voice, random);
        addVoice(out, voice, frame, random.uniform(-1.0, 1.0));
    }
}

}

StereoBuffer renderRainBed(RainBedRecipe const& recipe, std::size_t frames, SynthRandom& random)
{
    std::vector<float> const gust = PeriodicCurve(frames, 2, 12, 5, random).render();

    StereoBuffer drops(frames);
    scatter(
        drops, recipe.nearDropsPerSecond, gust, recipe.gustDb, random, [&] { return drawNearDrop(recipe, random); });
    scatter(drops, recipe.dripsPerSecond, gust, recipe.gustDb, random, [&] { return drawDrip(recipe, random); });
    double const dropPower = meanPower(drops);

    auto const dropAmplitude = averageDropAmplitude(recipe, random);
    double const binWidth = kSampleRate / 4096.0;
    StereoBuffer sheet = periodicNoise(
        frames,
        [&](double f) {
            auto const k = std::min(dropAmplitude.size() - 1, static_cast<std::size_t>(f / binWidth));
            return dropAmplitude[k] * highPassResponse(f, recipe.sheetHighPass, 4)
                * lowPassResponse(f, recipe.sheetLowPass, 4);
        },
        [](double f) { return diffuseFieldCoherence(f, kMicSpacing); }, random);
    double const sheetGain = std::sqrt(dropPower * std::pow(10.0, recipe.sheetDb / 10.0));
    for (std::size_t i = 0; i < frames; ++i) {
        double const swell = sheetGain * std::pow(10.0, recipe.gustDb * gust[i] / 20.0);
        drops.left[i] += static_cast<float>(sheet.left[i] * swell);
        drops.right[i] += static_cast<float>(sheet.right[i] * swell);
    }

    if (recipe.rumbleDb > -100.0) {
        StereoBuffer rumble = periodicNoise(
            frames,
            [](double f) {
                return lowPassResponse(f, 200.0, 4) * highPassResponse(f, 28.0, 2) / std::sqrt(std::max(f, 1.0));
            },
            [](double f) { return diffuseFieldCoherence(f, kMicSpacing); }, random);
        std::vector<float> const swell = PeriodicCurve(frames, 5, 19, 4, random).render();
        double const rumbleGain = std::sqrt(meanPower(drops) * std::pow(10.0, recipe.rumbleDb / 10.0));
        for (std::size_t i = 0; i < frames; ++i) {
            double const level = rumbleGain * std::pow(0.6 + 0.4 * swell[i], 2.0) / 0.4;
            drops.left[i] += static_cast<float>(rumble.left[i] * level);
            drops.right[i] += static_cast<float>(rumble.right[i] * level);
        }
    }
    return drops;
}

}
