#pragma once

namespace nimbrel::platform::recordingTags {

// The metadata a recording carries for its players, written by the sound-bank generator and read
// by the decoder (a user's own file may carry them too).
//
// A looping recording is laid out as [last `start` frames of the loop | the loop (`length`
// frames) | first frames of the loop again]; every wrap blends the first `crossfade` frames from
// the copy after the loop into the loop's own head (LoopCrossfade.h). In 48 kHz frames.
inline constexpr char const* loopStart = "nimbrel_loop_start";
inline constexpr char const* loopLength = "nimbrel_loop_length";
inline constexpr char const* loopCrossfade = "nimbrel_loop_crossfade";
// A recording stored quieter than it is meant to play (a clap keeps its natural crest at a safe
// peak) says by how many decibels a player raises it, like a track gain.
inline constexpr char const* gainDb = "nimbrel_gain_db";

}
