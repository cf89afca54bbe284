#pragma once

#include <cstdint>
#include <string_view>

namespace nimbrel::web {

// What to send for a GET with an optional Range header (bytes only, one range). A header we do
// not understand (another unit, several ranges, bad syntax) is ignored and the whole file is
// sent, as HTTP allows; a well-formed range that starts past the end is unsatisfiable (416).
struct RangeRequest {
    enum class Kind { Whole, Partial, Unsatisfiable };
    Kind kind { Kind::Whole };
    std::uint64_t first { 0 }; // inclusive, for Partial
    std::uint64_t last { 0 }; // inclusive, for Partial

    std::uint64_t length() const { return last - first + 1; }
};

// `maxLength` caps a partial answer (a client asking for "bytes=0-" of a large video gets the
// first part and asks again; browsers' media loaders expect this).
RangeRequest parseRange(std::string_view header, std::uint64_t fileSize, std::uint64_t maxLength);

}
