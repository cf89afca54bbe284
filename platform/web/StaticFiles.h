#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

namespace nimbrel::web {

// Why a path is not served; the server answers 400, 403 and 404 respectively.
enum class FileRefusal { None, BadRequest, Forbidden, NotFound };

struct FileLookup {
    FileRefusal refusal { FileRefusal::None };
    std::filesystem::path path; // canonical, inside one of the roots
    std::string_view mimeType;
    std::uint64_t size { 0 };
    std::filesystem::file_time_type modified {};

    explicit operator bool() const { return refusal == FileRefusal::None; }
};

// Maps URL paths to files under exactly two roots: the page's assets ("/", "/app.js", ...) and
// the resource directory ("/resources/www/summer.html", "/resources/welcomeVideoE.mov").
//
// The path is split into segments before percent-decoding, so "%2F" can never make a new
// segment; empty and "." segments are dropped; a ".." segment (also spelled %2e%2e) is refused
// outright rather than resolved; a NUL or a bad escape is a bad request. The file found is then
// resolved through every symlink and must still lie inside its root's canonical path, so a link
// pointing out of a root is refused. Only regular files are served; "/" is the page itself, and
// a path ending in a slash names a folder, so never a file ("/resources/heavy.m4a/" is 404).
class StaticFiles {
public:
    static constexpr std::string_view resourcePrefix = "/resources/";

    StaticFiles(std::filesystem::path assetRoot, std::filesystem::path resourceRoot);

    // `urlPath` is the request target without its query.
    FileLookup resolve(std::string_view urlPath) const;

    std::filesystem::path const& assetRoot() const { return m_assetRoot; }
    std::filesystem::path const& resourceRoot() const { return m_resourceRoot; }

private:
    FileLookup resolveUnder(std::filesystem::path const& root, std::vector<std::string> const& segments) const;

    std::filesystem::path m_assetRoot;
    std::filesystem::path m_resourceRoot;
};

// Percent-decodes one path segment; a failure for a bad escape, a NUL or a decoded '/'.
platform::Result<std::string> decodePathSegment(std::string_view segment);

}
