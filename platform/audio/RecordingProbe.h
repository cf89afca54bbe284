#pragma once

#include <filesystem>
#include <optional>

#include "platform/audio/RecordingProblems.h"

namespace nimbrel::platform {

// Checks a recording as a launch does, once and cheaply: the file is there, its container opens
// with an audio stream, and its first packets decode. Nothing when it will play; otherwise what
// is wrong (missing, unplayable, or damaged at its start). Damage later in the body is found
// only when it is played (RecordingProblems).
std::optional<RecordingProblems::Problem> probeRecording(std::filesystem::path const& path);

}
