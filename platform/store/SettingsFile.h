#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/Result.h"

namespace nimbrel::platform {

// The settings file's format: one flat JSON object, key -> value, where a value is an integer,
// a float (always written with a decimal point or exponent), a boolean or a string. A null is
// kept as it is and reads as absent; an object or array as a value makes the file unusable (the
// store never writes one).
struct LoadedSettings {
    enum class Outcome {
        Missing, // no file yet: a fresh start
        Loaded,
        Unusable, // unreadable, corrupt, truncated or not an object: `problem` says why
    };
    Outcome outcome { Outcome::Missing };
    nlohmann::json values = nlohmann::json::object();
    std::string problem;
};

// Reads and checks the file. Never throws; a file larger than a settings file can plausibly be
// (16 MiB) counts as unusable rather than being read into memory.
// Only a regular file is read: a FIFO, device or folder in its place is unusable.
LoadedSettings loadSettingsFile(std::filesystem::path const& file);

// Checks the text of a settings file, as loadSettingsFile does once it has read it.
LoadedSettings parseSettings(std::string_view text);

// The file's text for `values`: two-space indented, keys sorted, ending in a newline.
std::string serializeSettings(nlohmann::json const& values);

// Moves an unusable file out of the way as "<name>.corrupt-<UTC time>" (with "-2", "-3", ...
// appended if that name is taken), never replacing another file, and returns the new path. Only the newest
// keptCopiesMovedAside copies are kept: older "<name>.corrupt-*" files are deleted (folders moved aside are the user's
// and stay).
Result<std::filesystem::path> moveAside(std::filesystem::path const& file);

// How many copies moved aside are kept: enough to recover the last few versions by hand, while a
// file that keeps getting damaged (a broken sync tool, a full disk) cannot fill the folder.
constexpr std::size_t keptCopiesMovedAside = 5;

}
