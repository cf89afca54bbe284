#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"
#include "platform/Result.h"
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
// With `gainDb` the file carries the playback gain tag.
// A failure names what went wrong.
platform::Status writeM4a(std::filesystem::path const& path, StereoBuffer const& frames,
    std::optional<LoopLayout> const& loop, int bitRate, std::size_t hiddenLeadIn = 0,
    std::optional<double> gainDb = std::nullopt);

// Lays a periodic loop out for encoding: [tail | loop | head], preceded by `hiddenLeadIn` more
// frames of the loop's end (for writeM4a to hide).
//
// A hidden lead-in would move AAC's 1024-frame block grid off the seam (the coding noise is a
// little rougher at block edges), but hiding a part of a block relies on the decoder re-timing
// a partly skipped frame, which not every decoder does. So the bank uses none (the seam check
// after encoding rotates the loop instead when its wrap comes out rough).
StereoBuffer layOutLoop(StereoBuffer const& loop, LoopLayout const& layout, std::size_t hiddenLeadIn = 0);
inline constexpr std::size_t kSeamBlockOffset = 0;

}
