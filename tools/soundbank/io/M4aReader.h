#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"
#include "platform/Result.h"
#include "tools/soundbank/io/LoopTags.h"

#include <filesystem>
#include <optional>
#include <string>

namespace nimbrel::platform {
class Decoder;
}

namespace nimbrel::soundbank {

struct DecodedRecording {
    StereoBuffer frames; // the whole file, delay-trimmed and cut at its duration
    std::optional<LoopLayout> loop; // from the loop tags, when they are valid
    double gainDb { 0.0 }; // the playback gain tag (0 without a valid one)
};

// The rest of the decoder's stream, from where it stands; shorter than its length only when the
// file ended early.
StereoBuffer readFrames(platform::Decoder& decoder);

// Decodes a recording through the app's own decoder, so what the generator checks and the
// report measures is what a player plays. A failure names the file and what went wrong.
platform::Result<DecodedRecording> readRecording(std::filesystem::path const& path);

// What a looping player plays: `passes` passes of the loop, every wrap blended as the layout
// says. Without a layout, the whole file repeated.
StereoBuffer playLoop(StereoBuffer const& frames, std::optional<LoopLayout> const& loop, int passes);
inline StereoBuffer playLoop(DecodedRecording const& recording, int passes)
{
    return playLoop(recording.frames, recording.loop, passes);
}

}
