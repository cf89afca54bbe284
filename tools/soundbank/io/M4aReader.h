#pragma once

#include "tools/soundbank/dsp/StereoBuffer.h"
#include "platform/Result.h"
#include "tools/soundbank/io/LoopTags.h"

#include <filesystem>
#include <optional>
#include <string>

namespace nimbrel::soundbank {

struct DecodedRecording {
    StereoBuffer frames; // the whole file, delay-trimmed and cut at its duration
    std::optional<LoopLayout> loop; // from the tags, when all three are present
    double gainDb { 0.0 }; // the playback gain tag (0 without one)
};

// Decodes a recording for the bank's report (the app has its own decoder). A failure names the
// file and what went wrong.
platform::Result<DecodedRecording> readRecording(std::filesystem::path const& path);

// What a looping player plays: `passes` passes of the loop, every wrap blended as the layout
// says. Without a layout, the whole file repeated.
StereoBuffer playLoop(DecodedRecording const& recording, int passes);

}
