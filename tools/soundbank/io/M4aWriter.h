#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"
#include "tools/soundbank/io/LoopTags.h"

#include <filesystem>
#include <optional>
#include <string>

namespace nimbrel::soundbank {

// Encodes a recording as AAC in an .m4a file with FFmpeg's own encoder (no perceptual noise
// substitution or intensity stereo: both would make the two copies of a loop's head decode
// differently and narrow the stereo image). With a loop layout the caller passes the laid-out
// frames and the tags are written; the movie time scale is 48 kHz so the edit list that hides
// the encoder delay is exact. The file is written beside the target and renamed into place.
// The first `hiddenLeadIn` frames are encoded but hidden by the edit list, like the encoder's
// own priming: decoding starts after them.
// Returns an error message, or nothing on success.
std::optional<std::string> writeM4a(std::filesystem::path const& path, StereoBuffer const& frames,
    std::optional<LoopLayout> const& loop, int bitRate, std::size_t hiddenLeadIn = 0);

// Lays a periodic loop out for encoding: [tail | loop | head], preceded by `hiddenLeadIn` more
// frames of the loop's end (for writeM4a to hide).
//
// Why a hidden lead-in: AAC's residual noise is rougher around its 1024-frame block edges, and
// with the layout's whole-block offsets the loop's start would sit exactly on one. Half a block
// of hidden lead-in moves the block grid so the seam falls mid-block, where the coding is as
// smooth as anywhere.
StereoBuffer layOutLoop(StereoBuffer const& loop, LoopLayout const& layout, std::size_t hiddenLeadIn = 0);
inline constexpr std::size_t kSeamBlockOffset = 512;

}
