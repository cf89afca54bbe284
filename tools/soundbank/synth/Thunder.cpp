#include "tools/soundbank/synth/Thunder.h"

#include "tools/soundbank/dsp/Biquad.h"
#include "tools/soundbank/dsp/PeriodicNoise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace nimbrel::soundbank {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSoundSpeed = 343.0;

struct Vec {
    double x, y, z;
    Vec operator+(Vec o) const { return { x + o.x, y + o.y, z + o.z }; }
    Vec operator*(double s) const { return { x * s, y * s, z * s }; }
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    Vec unit() const { return *this * (1.0 / length()); }
};

Vec cross(Vec a, Vec b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

struct Source {
    Vec position;
    double weight;
};

// Turns `direction` by a random angle (about 16 degrees) about a random perpendicular axis,
// then leans it towards `preferred`.
Vec turn(Vec direction, Vec preferred, double lean, SynthRandom& random)
{
    Vec helper = std::abs(direction.z) < 0.9 ? Vec { 0, 0, 1 } : Vec { 1, 0, 0 };
    Vec const u = cross(direction, helper).unit();
    Vec const v = cross(direction, u).unit();
    double const angle = std::abs(random.normal(0.0, 16.0 * kPi / 180.0));
    double const around = random.uniform(0.0, 2.0 * kPi);
    Vec const turned = direction * std::cos(angle) + (u * std::cos(around) + v * std::sin(around)) * std::sin(angle);
    return (turned + preferred * lean).unit();
}

// Walks a channel from `start` for `lengthMetres`, adding a point source every metre.
Vec walk(Vec start, Vec direction, Vec preferred, double lean, double lengthMetres, double weight,
    std::vector<Source>& sources, SynthRandom& random, std::vector<Vec>* path = nullptr)
{
    Vec at = start;
    double done = 0.0;
    while (done < lengthMetres) {
        double const segment = random.uniform(5.0, 70.0);
        double const segmentWeight = weight * std::pow(10.0, random.normal(0.0, 3.0) / 20.0);
        // Irregular spacing and strength: evenly spaced sources would arrive as a pulse train
        // and ring at its repetition rate. Even spacing that only wanders (uniform steps round
        // 1 m) left a hum at 343 Hz wherever the channel runs straight away from the listener;
        // Poisson spacing has no rate to ring at.
        for (double s = 0.0; s < segment;) {
            double const step = 0.05 + 0.95 * random.exponential();
            s += step;
            at = at + direction * step;
            sources.push_back({ at, segmentWeight * step * std::pow(10.0, random.normal(0.0, 2.0) / 20.0) });
            if (path)
                path->push_back(at);
        }
        done += segment;
        direction = turn(direction, preferred, lean, random);
    }
    return at;
}

// An N-wave of half-length `half` seconds (pressure jumps up, falls linearly, jumps back),
// integrated over each sample so that its edges do not alias.
void addNWave(std::vector<float>& out, double start, double half, double amplitude)
{
    auto const first = static_cast<std::ptrdiff_t>(std::floor(start * kSampleRate));
    auto const last = static_cast<std::ptrdiff_t>(std::ceil((start + 2.0 * half) * kSampleRate));
    auto const size = static_cast<std::ptrdiff_t>(out.size());
    // Antiderivative of the N shape 1 - t/half on [0, 2 half].
    auto integral = [&](double t) {
        t = std::clamp(t, 0.0, 2.0 * half);
        return t - t * t / (2.0 * half);
    };
    for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(0, first); i <= last && i < size; ++i) {
        double const a = static_cast<double>(i) / kSampleRate - start;
        double const value = (integral(a + 1.0 / kSampleRate) - integral(a)) * kSampleRate;
        out[static_cast<std::size_t>(i)] += static_cast<float>(amplitude * value);
    }
}

// Non-circular convolution by FFT (the buffer is long enough for the tail to die out).
void addEcho(StereoBuffer& sound, double levelDb, SynthRandom& random)
{
    std::size_t const length = static_cast<std::size_t>(3.5 * kSampleRate);
    // Padded to whole seconds (an FFT-friendly size) so the tail does not wrap round.
    std::size_t const padded = (sound.frames() + length + 47999) / 48000 * 48000;
    StereoBuffer response(padded);
    response.left[0] = response.right[0] = 1.0f;
    double const level = std::pow(10.0, levelDb / 20.0) * 0.02;
    double colourLeft = 0.0, colourRight = 0.0;
    for (std::size_t i = 1; i < length && i < response.frames(); ++i) {
        double const t = static_cast<double>(i) / kSampleRate;
        // Echoes from hills and woods build up over a few hundred milliseconds, then fade.
        double const envelope = level * (1.0 - std::exp(-t / 0.15)) * std::exp(-t / 1.4);
        double const alpha = 1.0 - std::exp(-2.0 * kPi * (2500.0 * std::exp(-t / 0.8) + 300.0) / kSampleRate);
        colourLeft += alpha * (random.normal() - colourLeft);
        colourRight += alpha * (random.normal() - colourRight);
        response.left[i] = static_cast<float>(envelope * colourLeft);
        response.right[i] = static_cast<float>(envelope * colourRight);
    }
    StereoBuffer wet(padded);
    std::copy(sound.left.begin(), sound.left.end(), wet.left.begin());
    std::copy(sound.right.begin(), sound.right.end(), wet.right.begin());
    convolveCircular(wet, response);
    std::copy_n(wet.left.begin(), sound.frames(), sound.left.begin());
    std::copy_n(wet.right.begin(), sound.frames(), sound.right.begin());
}

// The low-pass sliding down over the clap (coefficients renewed every 32 frames).
void dullOverTime(StereoBuffer& sound, ThunderRecipe const& recipe)
{
    for (int channel = 0; channel < 2; ++channel) {
        auto& x = sound.channel(channel);
        std::array<Biquad, 2> filters { Biquad::lowPass(recipe.brightHz, 0.54),
            Biquad::lowPass(recipe.brightHz, 1.31) };
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (i % 32 == 0) {
                double const t = static_cast<double>(i) / kSampleRate;
                double const cutoff
                    = recipe.dullHz + (recipe.brightHz - recipe.dullHz) * std::exp(-t / recipe.dullingSeconds);
                for (std::size_t f = 0; f < filters.size(); ++f) {
                    Biquad next = Biquad::lowPass(cutoff, f == 0 ? 0.54 : 1.31);
                    next.copyStateFrom(filters[f]);
                    filters[f] = next;
                }
            }
            double y = x[i];
            for (auto& filter : filters)
                y = filter.process(y);
            x[i] = static_cast<float>(y);
        }
    }
}

}

StereoBuffer renderThunder(ThunderRecipe const& recipe, SynthRandom& random)
{
    // The listener stands at the origin; the strike point lies distanceKm away.
    double const azimuth = random.uniform(-0.6, 0.6); // radians off straight ahead
    Vec const ground { recipe.distanceKm * 1000.0 * std::sin(azimuth), recipe.distanceKm * 1000.0 * std::cos(azimuth),
        0.0 };
    std::vector<Source> sources;
    std::vector<Vec> mainPath;
    Vec const up { 0, 0, 1 };
    Vec const top = walk(ground, up, up, 0.15, recipe.cloudBaseKm * 1000.0, 1.0, sources, random, &mainPath);
    // The return stroke is strongest where it leaves the ground and weakens with height: the
    // lowest few hundred metres give the crack.
    for (auto& source : sources)
        source.weight *= 1.0 + recipe.groundCrack * std::exp(-source.position.z / 250.0);
    // Straight away from the listener is the heading of the strike point itself.
    double const awayHeading = std::atan2(ground.y, ground.x);
    double const cloudHeading = awayHeading + (1.0 - recipe.cloudAway) * random.uniform(-kPi, kPi);
    Vec const flat { std::cos(cloudHeading), std::sin(cloudHeading), 0.0 };
    walk(top, turn(flat, flat, 0.0, random), flat, 0.25, recipe.cloudRunKm * 1000.0, 0.7, sources, random);
    for (int b = 0; b < recipe.branches && !mainPath.empty(); ++b) {
        Vec const from
            = mainPath[static_cast<std::size_t>(random.uniform(0.3, 0.95) * static_cast<double>(mainPath.size()))];
        Vec outwards = Vec { random.normal(), random.normal(), -0.6 };
        // Branches fork off sideways or away: one reaching towards the listener would be heard
        // before the strike itself and blunt its crack.
        if (outwards.x * ground.x + outwards.y * ground.y < 0.0)
            outwards = Vec { -outwards.x, -outwards.y, outwards.z };
        outwards = outwards.unit();
        walk(from, outwards, Vec { 0, 0, -1 }, 0.1, random.uniform(300.0, 1200.0), 0.45, sources, random);
    }

    auto const frames = static_cast<std::size_t>(recipe.seconds * kSampleRate);
    double nearest = 1e12;
    for (auto const& s : sources)
        nearest = std::max(1.0, std::min(nearest, s.position.length()));
    double const lead = 0.08; // the first sound arrives this long after the file starts
    // Sources are grouped by distance, each group low-passed more the farther it is (air
    // absorbs high frequencies over kilometres).
    constexpr std::array<double, 6> kBandEdgesKm { 0.9, 1.5, 3.0, 5.0, 8.0, 1e9 };
    constexpr std::array<double, 6> kBandCutoffs { 5000.0, 2600.0, 1700.0, 1150.0, 750.0, 480.0 };
    std::array<StereoBuffer, 6> bands;
    for (auto& band : bands)
        band = StereoBuffer(frames);
    double strokeDelay = 0.0;
    for (int stroke = 0; stroke < recipe.strokes; ++stroke) {
        // Return strokes follow each other a few tenths of a second apart, each its own crack.
        if (stroke > 0)
            strokeDelay += random.uniform(recipe.strokeGapLow, recipe.strokeGapHigh);
        double const strokeGain = stroke == 0 ? 1.0 : random.uniform(0.5, 0.85);
        double const half = random.uniform(1.6e-3, 3.2e-3);
        for (auto const& source : sources) {
            double const r = source.position.length();
            double const arrival = lead + strokeDelay + (r - nearest) / kSoundSpeed;
            if (arrival >= recipe.seconds - 0.1)
                continue;
            std::size_t band = 0;
            while (r / 1000.0 > kBandEdgesKm[band])
                ++band;
            // N-waves stretch as they travel (weak-shock ageing), each by its own path: N-waves
            // of one length would all share the nulls of its spectrum and colour the roll with
            // steady peaks between them.
            double const stretched = half * std::pow(r / 1000.0, 0.25) * std::exp(random.normal(0.0, 0.2));
            double const pan = std::clamp(
                source.position.x / std::max(1.0, std::hypot(source.position.x, source.position.y)), -1.0, 1.0);
            auto const [left, right] = equalPowerPan(0.85 * pan);
            double const amplitude = strokeGain * source.weight * 1000.0 / r;
            addNWave(bands[band].left, arrival, stretched, amplitude * left);
            addNWave(bands[band].right, arrival, stretched, amplitude * right);
        }
    }
    StereoBuffer sound(frames);
    for (std::size_t b = 0; b < bands.size(); ++b) {
        for (int channel = 0; channel < 2; ++channel)
            for (double q : { 0.54, 1.31 }) {
                Biquad filter = Biquad::lowPass(kBandCutoffs[b], q);
                filter.apply(bands[b].channel(channel));
            }
        sound.mix(bands[b], 1.0);
    }
    // Remove the DC an N-wave sum can carry and the lowest rumble of the ageing N-waves: most
    // of thunder's energy lies above 100 Hz, the deep roll below it is added on its own.
    for (int channel = 0; channel < 2; ++channel) {
        for (double q : { 0.54, 1.31 }) {
            Biquad filter = Biquad::highPass(110.0, q);
            filter.apply(sound.channel(channel));
        }
    }

    // The deep roll: low noise (LP 60 -> HP 30 -> x3.5 -> clip -> LP 80) following the channel's
    // own slow envelope, a little behind it.
    std::vector<double> envelope(frames, 0.0);
    {
        double state = 0.0;
        double const attack = 1.0 - std::exp(-1.0 / (0.25 * kSampleRate));
        double const release = 1.0 - std::exp(-1.0 / (1.6 * kSampleRate));
        for (std::size_t i = 0; i < frames; ++i) {
            double const power = 0.5 * (sound.left[i] * sound.left[i] + sound.right[i] * sound.right[i]);
            state += (power > state ? attack : release) * (power - state);
            envelope[i] = std::sqrt(state);
        }
    }
    double soundPower = 0.0;
    for (std::size_t i = 0; i < frames; ++i)
        soundPower += 0.5 * (sound.left[i] * sound.left[i] + sound.right[i] * sound.right[i]);
    double const peakEnvelope = *std::max_element(envelope.begin(), envelope.end());
    StereoBuffer roll(frames);
    for (int channel = 0; channel < 2; ++channel) {
        auto& x = roll.channel(channel);
        for (auto& s : x)
            s = static_cast<float>(random.normal());
        Biquad lp1 = Biquad::lowPass(60.0, 0.7), hp = Biquad::highPass(30.0, 0.7), lp2 = Biquad::lowPass(80.0, 0.7);
        lp1.apply(x);
        hp.apply(x);
        double power = 0.0;
        for (float s : x)
            power += s * s;
        double const norm = 1.0 / std::sqrt(power / static_cast<double>(frames));
        for (std::size_t i = 0; i < frames; ++i) {
            double const driven = 3.5 * x[i] * norm * 0.5;
            double const clipped = std::tanh(driven);
            x[i] = static_cast<float>(clipped * envelope[i] / std::max(1e-12, peakEnvelope));
        }
        lp2.apply(x);
    }
    double rollPower = 0.0;
    for (std::size_t i = 0; i < frames; ++i)
        rollPower += 0.5 * (roll.left[i] * roll.left[i] + roll.right[i] * roll.right[i]);
    sound.mix(roll, std::sqrt(soundPower / std::max(1e-20, rollPower)) * std::pow(10.0, recipe.deepRollDb / 20.0));

    addEcho(sound, recipe.echoDb, random);
    dullOverTime(sound, recipe);

    // Short fades keep the file's ends clean.
    std::size_t const fadeIn = static_cast<std::size_t>(0.01 * kSampleRate);
    std::size_t const fadeOut = static_cast<std::size_t>(2.5 * kSampleRate);
    for (std::size_t i = 0; i < frames; ++i) {
        double g = 1.0;
        if (i < fadeIn)
            g = static_cast<double>(i) / fadeIn;
        if (i + fadeOut > frames)
            g *= std::pow(static_cast<double>(frames - i) / fadeOut, 2.0);
        sound.left[i] = static_cast<float>(sound.left[i] * g);
        sound.right[i] = static_cast<float>(sound.right[i] * g);
    }
    return sound;
}

}
