#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"

#include <cstdint>
#include <vector>

namespace nimbrel::soundbank {

// Click detection by linear prediction (after Godsill & Rayner): fit an AR(32) model to the
// 4096 samples around a position, take the prediction residual e, and score
// z = max |e| within +-64 samples / (1.4826 * MAD of e over +-2048 samples).
// A click stands out of the residual; smooth material scores around 2 to 4.
double clickScore(std::vector<float> const& samples, std::size_t position);
// The larger of the two channels' scores.
double clickScore(StereoBuffer const& signal, std::size_t position);

struct SeamRanking {
    double seamScore { 0.0 };
    // Share of the random points that score below the seam (0 = quieter than all of them).
    double rank { 0.0 };
    double percentile95 { 0.0 };
};

// Scores the seam at `seamPosition` against `randomCount` random positions of the same signal
// (drawn with a fixed seed, away from every position in `avoid`).
SeamRanking rankSeam(StereoBuffer const& signal, std::size_t seamPosition, std::vector<std::size_t> const& avoid,
    std::size_t randomCount = 400, std::uint64_t seed = 1770);

}
