#pragma once

#include <string>
#include <utility>

namespace nimbrel::platform {

// The outcome of a file operation at the store's boundary: success, or one line naming the
// file and the system's reason. Nothing in the store throws past its interface.
struct FileStatus {
    std::string error; // empty on success

    bool ok() const { return error.empty(); }
    static FileStatus success() { return {}; }
    static FileStatus failure(std::string message) { return { std::move(message) }; }
};

}
