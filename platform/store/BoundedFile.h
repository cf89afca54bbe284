#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace nimbrel::platform {

// A file read at start whose size the app does not control (a crash report, a hand-edited file):
// read whole only when it is a regular file no larger than the limit, never holding more than
// the limit in memory, even if the file grows while being read. Opened without blocking, so a
// FIFO in its place cannot stall the caller.
struct BoundedFile {
    enum class Outcome { Read, Missing, TooLarge, Unreadable };
    Outcome outcome { Outcome::Unreadable };
    std::string text; // with Read
    std::string problem; // with TooLarge and Unreadable: why, in a few words
};

// Missing: no file, or a folder on the way is missing or is a file.
BoundedFile readBoundedFile(std::filesystem::path const& file, std::size_t limit);

}
