#pragma once

#include <cstddef>

namespace nimbrel::soundbank {

// How a looping recording is laid out in its file: [last `start` frames of the loop | the loop
// (`length` frames) | first `start` frames of the loop], described by three format-level tags.
// A player plays [start, start + length) as one pass and blends the first `crossfade` frames of
// every later pass from the copy after the loop into the loop's head.
struct LoopLayout {
    std::size_t start { 4096 };
    std::size_t length { 0 };
    std::size_t crossfade { 2048 };
};

inline constexpr char const* kLoopStartTag = "nimbrel_loop_start";
inline constexpr char const* kLoopLengthTag = "nimbrel_loop_length";
inline constexpr char const* kLoopCrossfadeTag = "nimbrel_loop_crossfade";
// A recording stored quieter than it is meant to play (a clap keeps its natural crest at a safe
// peak) says by how many decibels a player raises it, like a track gain.
inline constexpr char const* kGainTag = "nimbrel_gain_db";

// AAC codes 1024-frame blocks; a loop of whole blocks keeps both copies of the head on the same
// block grid, so they decode alike.
inline constexpr std::size_t kLoopGranule = 1024;

}
