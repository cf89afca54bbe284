#include "platform/audio/ClapBuild.h"

#include <algorithm>
#include <cmath>

#include "platform/random/Random.h"

namespace nimbrel::platform {

namespace {

constexpr double frameRate = 48000.0;
// The clap recordings open with this much silence before the sound.
constexpr double recordingLead = 0.08;

std::int64_t framesOf(double seconds)
{
    return static_cast<std::int64_t>(std::llround(seconds * frameRate));
}

double uniform(Random& random, double low, double high)
{
    return low + (high - low) * (static_cast<double>(random.arc4random()) / 4294967296.0);
}

}

ClapBuild drawClapBuild(Random& random, ClapPool const& pool, std::size_t body, std::int64_t bodyFrames)
{
    ClapBuild build;
    build.sources = pool.sources;
    build.body = body;
    auto add = [&build](ClapLayer const& layer) {
        if (build.layerCount < ClapBuild::maxLayers)
            build.layers[build.layerCount++] = layer;
    };
    auto const sourceCount = static_cast<std::uint32_t>(pool.sources.size());

    // 0 right overhead .. 1 at the edge of hearing: the highs go first, the roll comes later.
    double const distance = uniform(random, 0.0, 1.0);
    build.lowPassHz = static_cast<float>(12000.0 * std::pow(1400.0 / 12000.0, distance));
    build.rate = static_cast<float>(uniform(random, ClapBuild::slowestRate, ClapBuild::fastestRate));
    build.wanderDepth = 0.02f;
    build.rippleDb = static_cast<float>(uniform(random, 1.5, 2.5));
    build.seed = (static_cast<std::uint64_t>(random.arc4random()) << 32) | random.arc4random();

    // The body: its head up to the roll, then the roll itself, later the farther the strike, the
    // two joined by an equal-power cross-fade (the repeated stretch is rumble, never heard twice).
    // A start up to 40 ms into the sound enters the onset at another point of its attack each
    // time (a 2 ms fade keeps that from clicking).
    std::int64_t const start = framesOf(uniform(random, recordingLead - 0.04, recordingLead + 0.04));
    std::int64_t const split = std::min(framesOf(uniform(random, 0.8, 1.6)), std::max<std::int64_t>(bodyFrames / 3, 1));
    std::int64_t const rollDelay = framesOf(distance * uniform(random, 0.05, ClapBuild::longestRollDelay));
    auto const join = static_cast<std::int32_t>(framesOf(0.15));
    add({ static_cast<std::uint8_t>(body), start, split + rollDelay + join, 0, 1.0f,
        static_cast<std::int32_t>(framesOf(0.002)), join });
    add({ static_cast<std::uint8_t>(body), start + split, std::max<std::int64_t>(bodyFrames - start - split, 0),
        split + rollDelay, 1.0f, join, 0 });

    // Further return strokes through the same channel, each cut from a clap's onset.
    double strokeEnergy = 0.0;
    std::uint32_t const strokes = random.arc4random_uniform(4);
    std::int64_t at = 0;
    for (std::uint32_t s = 0; s < strokes && sourceCount > 0; ++s) {
        at += framesOf(uniform(random, 0.3, 1.1));
        auto const source = static_cast<std::uint8_t>(random.arc4random_uniform(sourceCount));
        double const from = uniform(random, 0.02, 0.5);
        auto const gain = static_cast<float>(uniform(random, 0.3, 0.75) * (1.0 - 0.4 * distance));
        strokeEnergy += gain * gain;
        add({ source, framesOf(from), framesOf(uniform(random, 0.7, 1.6)), at, gain,
            static_cast<std::int32_t>(framesOf(from < 0.1 ? 0.005 : 0.03)), static_cast<std::int32_t>(framesOf(0.4)) });
    }

    // A crack or none: a near strike cracks more often. A body heard close by cracks of its own;
    // another gets a near clap's crack on its onset.
    bool const bodyCracks = std::find(pool.cracks.begin(), pool.cracks.end(), body) != pool.cracks.end();
    if (!pool.cracks.empty() && !bodyCracks && uniform(random, 0.0, 1.0) < 0.7 * (1.0 - distance)) {
        auto const cracks = static_cast<std::uint32_t>(pool.cracks.size());
        auto const source = static_cast<std::uint8_t>(pool.cracks[random.arc4random_uniform(cracks)]);
        auto const gain = static_cast<float>(uniform(random, 0.3, 0.7));
        strokeEnergy += gain * gain;
        // Cut 20 ms before the crack's own onset, laid so that it opens the body's.
        std::int64_t const crackFrom = framesOf(recordingLead - 0.02);
        std::int64_t const bodyOnset = std::max<std::int64_t>(framesOf(recordingLead) - start, 0);
        add({ source, crackFrom, framesOf(0.3), std::max<std::int64_t>(bodyOnset - framesOf(0.02), 0), gain,
            static_cast<std::int32_t>(framesOf(0.002)), static_cast<std::int32_t>(framesOf(0.15)) });
    }

    // Strokes land beside the body's loudest moment as often as on it: half their energy counts
    // against the clap's loudness, which stays within about half a decibel of its body's.
    build.gain = static_cast<float>(1.0 / std::sqrt(1.0 + 0.5 * strokeEnergy));
    build.frames = static_cast<std::int64_t>(static_cast<double>(std::max<std::int64_t>(bodyFrames - start, 0))
                       / static_cast<double>(build.rate))
        + rollDelay;
    return build;
}

}
