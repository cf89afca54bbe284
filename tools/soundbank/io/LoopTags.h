#pragma once

#include <cstddef>

namespace nimbrel::soundbank {

// How the generator lays out a looping recording in its file: [last `start` frames of the loop |
// the loop (`length` frames) | first `start` frames of the loop], described by the loop tags
// (platform/audio/RecordingTags.h). A player plays [start, start + length) as one pass and blends
// the first `crossfade` frames of every later pass from the copy after the loop into the loop's
// head.
struct LoopLayout {
    std::size_t start { 4096 };
    std::size_t length { 0 };
    std::size_t crossfade { 2048 };
};

// AAC codes 1024-frame blocks; a loop of whole blocks keeps both copies of the head on the same
// block grid, so they decode alike.
inline constexpr std::size_t kLoopGranule = 1024;

}
