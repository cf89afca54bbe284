#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace nimbrel::platform {

class Random;

// One stretch of a clap recording laid into a clap: the body's head or its roll, an extra return
// stroke, a crack. Positions are 48 kHz frames; `from` and `length` count source frames (read at
// the clap's rate), `at` counts output frames.
struct ClapLayer {
    std::uint8_t source { 0 }; // index into ClapBuild::sources
    std::int64_t from { 0 };
    std::int64_t length { 0 };
    std::int64_t at { 0 };
    float gain { 1.0f }; // before the ratio of the source's gain tag to the body's
    std::int32_t fadeIn { 0 }; // source frames, equal-power
    std::int32_t fadeOut { 0 };
};

// How one clap is assembled from the clap recordings, drawn on the main thread when the clap is
// scheduled so that a seeded storm sounds the same twice. The body (layers[0] and [1], from
// sources[body]) gives the clap its character, one of the bank's corners (near crack, mid peal,
// distant roll, rumbling peal); the rest makes this strike its own:
// - a random start within the body's onset, and its roll delayed by the distance;
// - 0-3 more return strokes cut from the claps' onsets, and a crack or none;
// - a playback rate a few per cent off, wandering slowly (each strike's channel is its own
//   length, so its arrivals spread differently);
// - the roll's ripple drawn anew (low and high parts each), since each channel ripples its own way;
// - the highs filtered more the farther the strike.
struct ClapBuild {
    static constexpr std::size_t maxLayers = 7;
    // Bounds of the draw: a clap lasts at most its body's length / slowestRate + longestRollDelay.
    static constexpr double slowestRate = 0.95;
    static constexpr double fastestRate = 1.05;
    static constexpr double longestRollDelay = 0.3; // seconds

    std::vector<std::filesystem::path> sources;
    std::size_t body { 0 };
    std::array<ClapLayer, maxLayers> layers {};
    std::size_t layerCount { 0 };
    float rate { 1.0f }; // mean source frames per output frame
    float wanderDepth { 0.0f }; // standard deviation of the rate's slow wander, relative
    float rippleDb { 0.0f }; // standard deviation of the roll's ripple
    float lowPassHz { 20000.0f }; // the distance's filter
    float gain { 1.0f }; // keeps the clap's loudness where its body alone stands
    std::uint64_t seed { 0 }; // the wander's and the ripple's noise
    std::int64_t frames { 0 }; // the clap's length as played
};

// The recordings a clap is assembled from: every clap recording (strokes come from any of them)
// and those whose onset is a near crack.
struct ClapPool {
    std::vector<std::filesystem::path> sources;
    std::vector<std::size_t> cracks;
};

// Draws a clap on `pool.sources[body]` (which holds `bodyFrames` frames). Every draw comes from
// `random`, so a seeded random source gives the same claps again.
ClapBuild drawClapBuild(Random& random, ClapPool const& pool, std::size_t body, std::int64_t bodyFrames);

}
