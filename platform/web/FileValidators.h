#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace nimbrel::web {

// What identifies one version of a served file, so the page's browser can cache it and ask
// "changed since?" instead of loading it again, and so a resumed download is only stitched
// onto the same version.
struct FileValidators {
    std::string etag; // strong: "<size>-<modification time in ns>", both hexadecimal, quoted
    std::string lastModified; // HTTP date, e.g. "Sun, 06 Nov 1994 08:49:37 GMT"
};

FileValidators validatorsFor(std::uint64_t size, std::filesystem::file_time_type modified);

// If-Range: the Range header counts only when this names the present version exactly (the
// strong ETag, or the Last-Modified date as sent); otherwise the whole file is the answer.
bool ifRangeHolds(std::string_view ifRange, FileValidators const& validators);

// If-None-Match (a list of ETags or "*", compared weakly), else If-Modified-Since (the date as
// sent): true when the browser's copy is the present version (answer 304).
bool browserCopyIsCurrent(
    std::string_view ifNoneMatch, std::string_view ifModifiedSince, FileValidators const& validators);

}
